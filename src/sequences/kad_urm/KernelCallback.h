#pragma once
// The kernel callback of the loop: one kernel event block per segment, with the quick saturation when it is due.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;

Status fSEQRunKernel(MrProt* prot, SeqLim* lim, SeqExpo* expo, long lKernelMode, long lSlice, long lPartition,
                     long lLine);
