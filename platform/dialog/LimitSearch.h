#pragma once
// The values the editor offers for a parameter: its limits or options, searched as the parameter's get-limits
// handler asks (bisection by trial preparations, every value tried, or the limits trusted). Each trial writes the
// value through the link's handlers into the edited protocol and prepares it as a binary-search trial; the protocol
// is restored afterwards.

#include "platform/dialog/ProtocolEditor.h"
#include "platform/dialog/UILink.h"

bool searchOfferedValues(MrUILinkBase& link, long index, OfferedValues& offered);
