#pragma once
// The shared-echo flow-encoding kernel: the slots of the shared-echo cycle that the phase mode picks, every line once
// per velocity encoding (all encodings of a line before the next), each encoding in an event block of its own. 2D only;
// no phase-stabilisation scan is played.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFQKernel.h"
#include "src/kernels/flow_compensated/SharedEchoCycle.h"

class SeqBuildBlockZEBFQKernel_segm : public SeqBuildBlockZEBFQKernel
{
public:
    explicit SeqBuildBlockZEBFQKernel_segm(SBBList* list = nullptr);
    ~SeqBuildBlockZEBFQKernel_segm() override;

    bool run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) override;
    bool reorder(MrProt* prot, SeqLim* lim, SeqExpo* expo) override;
    void setCurrentIndices() override;
    // The duration of a half cycle (the request the loop counts).
    void calcDurationPerRequest() override;
    long getNoOfReorderIndices() override;
    bool setFTFlags(SeqExpo* expo) override;
    bool runTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) override;

    void setReorder(long segments, long slotsHalf) { m_Cycle.setReorder(segments, slotsHalf); }
    void setPhaseMode(MyPhaseType mode) { m_Cycle.m_PhaseMode = mode; }
    MyPhaseType getPhaseMode() const { return m_Cycle.m_PhaseMode; }
    long getCurrentHeartPhase() const { return m_Readout.getMDH().getCphs(); }
    void calcDurationPerRequest(MyPhaseType mode);
    double getEnergyPerRequest(MyPhaseType mode);
    using SeqBuildBlockZEBFCKernel::getEnergyPerRequest;
    ReorderInfoSharedEcho& getSharedEchoReorderInfo() { return m_Cycle.m_ReorderInfoSharedEcho; }

protected:
    bool playEncoding(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, long start, long end,
                      bool lastInMeas, bool lastInConcat);

    SharedEchoCycle m_Cycle;
};
