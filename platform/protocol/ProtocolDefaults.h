#pragma once
// A new protocol as the editor makes it: the neutral protocol with every declared default written over it, followed by
// the values that depend on them.

#include "platform/protocol/MrProt.h"

#include <string>

class SeqLim;

// Writes the declared defaults into the protocol: each declared limit's default (every declared index of arrays), the
// first admitted physiological mode with the lowest signal of its mask, then the dependent values: the phase resolution
// from the declared lines, the dwell times from the declared bandwidths, the 3D slab from partition thickness x images
// per slab, concatenations = slices in sequential mode, and at least four coil elements, each on its own channel.
void applyDeclaredDefaults(MrProt& prot, const SeqLim& lim);

// The same on a new protocol.
MrProt makeDefaultProtocol(const SeqLim& lim);

// Keeps the stock relations after an edit of `editedTag`: the phase resolution follows an edit of the lines, the lines
// follow an edit of anything else (resolution, oversampling, base resolution, fields of view); concatenations follow
// the slices in sequential mode (past their declared limit).
void keepDependentValues(MrProt& prot, const SeqLim& lim, const std::string& editedTag = "");
