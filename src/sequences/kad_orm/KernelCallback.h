#pragma once
// One kernel call: the line and partition of the reorder index, RF spoiling, encoding, header, saturations and the
// kernel's event block. The controller build gates the k-space centre on the respiratory signal.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;

Status fSEQRunKernel(MrProt* prot, SeqLim* lim, SeqExpo* expo, long lKernelMode, long lSlice, long lPartition,
                     long lLine);
