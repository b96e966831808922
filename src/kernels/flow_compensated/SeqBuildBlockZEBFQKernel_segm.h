#pragma once
// The shared-echo flow-encoding kernel: the slots of the shared-echo cycle that the phase mode picks, every line once
// per velocity encoding (all encodings of a line before the next), each encoding in an event block of its own. 2D only;
// no phase-stabilisation scan is played.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFQKernel.h"
#include "src/kernels/flow_compensated/SharedEchoKernel.h"

class SeqBuildBlockZEBFQKernel_segm : public SharedEchoKernel<SeqBuildBlockZEBFQKernel>
{
public:
    explicit SeqBuildBlockZEBFQKernel_segm(SBBList* list = nullptr);
    ~SeqBuildBlockZEBFQKernel_segm() override;

    bool runTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) override;

protected:
    bool playSlot(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, long start, long end, bool lastInMeas,
                  bool lastInConcat) override;
    long encodingsPerLine() const override { return m_NoOfVenc; }

private:
    bool playEncoding(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, long start, long end,
                      bool lastInMeas, bool lastInConcat);
};
