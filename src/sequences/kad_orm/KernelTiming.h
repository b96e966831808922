#pragma once
// The timing of the kernel, one TR of a spoiled gradient echo: excitation, slice refocusing (optionally flow
// compensated), phase and partition encoding, a readout prephased (optionally flow compensated) so that the echo
// falls TE after the RF centre on the header's centre column, rewinders, and a spoiler on the readout axis.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;

// lSBBTime: what the saturation and spoiler blocks add per kernel call (us); lRampTime: the ramp of a full-amplitude
// lobe (us); MaxAmpl (mT/m) and dMinRiseTime (us per mT/m): the gradient performance the kernel may use.
Status fSEQCalculateKernel(MrProt* prot, SeqLim* lim, SeqExpo* expo, long lSBBTime, long lRampTime, double MaxAmpl,
                           double dMinRiseTime);

// Columns of the readout and the k-space centre column for a base resolution: an asymmetric echo that keeps the
// early side short.
struct ReadoutColumns
{
    long columns;
    long centre;
};
ReadoutColumns readoutColumnsFor(long baseResolution);
