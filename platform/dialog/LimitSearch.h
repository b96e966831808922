#pragma once
// The values the editor offers for a parameter: its limits or options, searched as the parameter's get-limits
// handler asks (bisection by trial preparations, every value tried, or the limits trusted). Each trial writes the
// value through the link's handlers into the edited protocol and prepares it as a binary-search trial; the protocol
// is restored afterwards.

#include "platform/dialog/ProtocolEditor.h"
#include "platform/dialog/UILink.h"

#include <functional>

bool searchOfferedValues(MrUILinkBase& link, long index, OfferedValues& offered);

// Whether the editor accepts a value of the parameter when it is set alone.
using Accepts = std::function<bool(double value)>;
// Narrows each interval to the runs of its grid that are accepted: the ends of a run are sought by bisection from an
// accepted point (an end, the present value or the middle), and its inner points are tried (all of them when they are
// few, else evenly spread), a refused one splitting the run. An interval none of whose points tried is accepted goes.
// The inner points of a run are tried the quicker way: the sequence prepares with the value (a value it refuses is
// judged in full, as a solver may settle it).
struct Judges
{
    Accepts accepts;  // the editor's whole judgement of an edit
    Accepts prepares; // whether the sequence prepares with the value set alone
};
void narrowToAccepted(OfferedValues& offered, double present, const Judges& judges);
