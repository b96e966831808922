#pragma once
// What the files of the shared preparation steps share among themselves.

#include "platform/system/Status.h"

class MrProt;

namespace gradient_echo {

// The name under which the shared steps trace.
constexpr const char* preparationFunction = "fSEQPrep";
constexpr long ms_per_s = 1000;

// Traces the protocol's multi-slice mode as an unknown `what` and fails.
Status unknownMultiSliceMode(const MrProt& prot, const char* what);

} // namespace gradient_echo
