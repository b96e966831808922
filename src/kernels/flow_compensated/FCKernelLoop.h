#pragma once
// What the sequences of the flow-compensated family tell their measurement loop about the kernel: the lines per
// segment, the loop's shape by dimension, the lines its check plays; and the TR and TI the protocol needs after the
// loop's fill calculation.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqLoop;
class SeqBuildBlockZEBFCKernel;

namespace fc_kernel {

// The loop's lines (the kernel's lines to measure per segment, at least 1), its TR-effective and segmented switches
// by whether the kernel has one segment, the acoustic warning, and the 3dE length: none in 2D, the kernel's reordering
// indices in 3D. Any other dimension is a general failure; the loop is not prepared here.
Status setLoopShape(SeqLoop& loop, SeqBuildBlockZEBFCKernel& kernel, const MrProt& prot, long linesToMeasure);

// 2D: partition 0 and the first two and the last two lines of a segment's share, kept inside 0 .. n - 1 when the
// share is small. 3D: the lines 0 to 3 of one partition, with the kernel in check mode. Any other dimension is a
// general failure.
Status nameCheckedLines(SeqLoop& loop, SeqBuildBlockZEBFCKernel& kernel, const MrProt& prot);

// After the loop's fill calculation (`fits` its result): the host asks the loop for the TI and TR that would resolve a
// conflict and answers whether there are such; the controller answers with the protocol's own when the fills fit.
bool neededTRAndTI(const SeqLoop& loop, MrProt* prot, SeqLim* lim, bool fits, long* TIneeded, long* TRneeded);

} // namespace fc_kernel
