#pragma once
// A small sequence-like fixture for the dialog: it declares a few limits and prepares by simple timing rules, so that
// what the editor, the limit searches and the solvers do can be checked against rules known in advance.
//   minimum TE = 20 µs per base-resolution column (128 -> 2.56 ms); a second echo as long again after the first
//   minimum TR = TE + 2 ms
//   3D with more than one segment is refused.
//   each slice needs 2 ms of TR, a rule that a preparation which may change the protocol does not check.

#include "platform/dialog/ProtocolEditor.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"

#include <vector>

namespace fake {

constexpr long teMinPerColumn_us = 20;
constexpr long trOverTE_us = 2000;
constexpr long trPerSlice_us = 2000;

long teMin(const MrProt& prot);
long trMin(const MrProt& prot);

// Every context word fSEQPrep was called with, in order.
std::vector<long>& contextsSeen();

Status prepare(MrProt* prot, SeqLim* limits, SeqExpo* expo);
void declareLimits(SeqLim& limits);

// The limits, an editor installed before the limits are declared, and a default protocol that prepares.
struct Sequence
{
    SeqLim limits;
    SeqExpo expo;
    ProtocolEditor editor{limits, expo, prepare};
    MrProt prot;

    Sequence();
};

} // namespace fake
