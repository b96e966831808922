#pragma once
// Moved: the sequence on the host is now HostSequence.
#include "scansim/HostSequence.h"
