#pragma once
// The host's dialog of the field map: the echo-time and contrasts handlers and the framework's standard set-up.

#include "platform/system/Status.h"

class SeqLim;

Status initialiseHost(SeqLim& lim);
