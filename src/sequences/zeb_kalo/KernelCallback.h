#pragma once
// The kernel callback that the loop and the steady-state trigger call once per kernel call. Besides the kernel, its
// saturations and its RF spoiling it follows the heartbeats: it accepts, ignores or repeats each one, ends the segment
// on an accepted beat and writes the gating results into the readout headers.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;

Status fSEQRunKernel(MrProt* prot, SeqLim* lim, SeqExpo* expo, long lKernelMode, long lSlice, long lPartition,
                     long lLine);
