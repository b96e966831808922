#pragma once
// The kernel callback that the loop calls once per kernel call.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;

Status fSEQRunKernel(MrProt* prot, SeqLim* lim, SeqExpo* expo, long lKernelMode, long lSlice, long lPartition,
                     long lLine);
