#pragma once
// The shared-echo (view-sharing) cine kernel: the flow-compensated kernel whose k-space order comes from a shared-echo
// reordering of N line slots per cycle. One call plays the whole cycle but its first slot, or one of its two halves,
// as the phase mode set before the call says; lines off the two half-cycle boundaries are marked post-shared. 2D only.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"
#include "src/kernels/flow_compensated/SharedEchoKernel.h"

class SeqBuildBlockZEBFCKernel_segm : public SharedEchoKernel<SeqBuildBlockZEBFCKernel>
{
public:
    explicit SeqBuildBlockZEBFCKernel_segm(SBBList* list = nullptr);
    ~SeqBuildBlockZEBFCKernel_segm() override;

protected:
    bool playSlot(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, long start, long end, bool lastInMeas,
                  bool lastInConcat) override;
};
