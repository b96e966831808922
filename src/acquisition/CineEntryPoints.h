#pragma once
// What the entry points of the sequences on the flow-compensated kernel (the cardiac cines, the flow cine and the field
// map) do alike with their kernel and loop: fSEQInit hands the kernel the calculation limits, fSEQCheck plays the lines
// the kernel names.

#include "platform/loops/KernelCallback.h"
#include "platform/system/Status.h"

class KernelCalculationLimits;
class MrProt;
class SeqBuildBlock;
class SeqBuildBlockZEBFCKernel;
class SeqExpo;
class SeqLim;
class SeqLoop;
class sSLICE_POS;

namespace cine {

// The kernel works within `limits`; when it refuses them, `failure` names that in the traces and the kernel's status
// is returned.
Status giveCalculationLimits(SeqBuildBlock& kernel, KernelCalculationLimits& limits, const char* failure);

// The check of the measurement: the loop plays the lines that the kernel names, with the kernel's readout.
Status checkNamedLines(SeqLoop& loop, SeqBuildBlockZEBFCKernel& kernel, KernelCallback callback, MrProt* prot,
                       SeqLim* lim, SeqExpo* expo, sSLICE_POS* slices);

} // namespace cine
