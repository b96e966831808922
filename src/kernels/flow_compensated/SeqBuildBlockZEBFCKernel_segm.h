#pragma once
// The shared-echo (view-sharing) cine kernel: the flow-compensated kernel whose k-space order comes from a shared-echo
// reordering of N line slots per cycle. One call plays the whole cycle but its first slot, or one of its two halves,
// as the phase mode set before the call says; lines off the two half-cycle boundaries are marked post-shared. 2D only.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"
#include "src/kernels/flow_compensated/SharedEchoCycle.h"

class SeqBuildBlockZEBFCKernel_segm : public SeqBuildBlockZEBFCKernel
{
public:
    explicit SeqBuildBlockZEBFCKernel_segm(SBBList* list = nullptr);
    ~SeqBuildBlockZEBFCKernel_segm() override;

    bool run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) override;
    bool reorder(MrProt* prot, SeqLim* lim, SeqExpo* expo) override;
    void setCurrentIndices() override;
    // The duration of a half cycle (the request the loop counts).
    void calcDurationPerRequest() override;
    // Lines of the order: its indices per cycle times the segments; 0 without slots.
    long getNoOfReorderIndices() override;
    bool setFTFlags(SeqExpo* expo) override;

    // Segments S and half the slots per cycle: N = 2 x slotsHalf.
    void setReorder(long segments, long slotsHalf) { m_Cycle.setReorder(segments, slotsHalf); }
    void setPhaseMode(MyPhaseType mode) { m_Cycle.m_PhaseMode = mode; }
    MyPhaseType getPhaseMode() const { return m_Cycle.m_PhaseMode; }
    long getCurrentHeartPhase() const;
    void calcDurationPerRequest(MyPhaseType mode);
    // RF energy of one call in the mode (first pulse of the first segment per line); 0 when not prepared.
    double getEnergyPerRequest(MyPhaseType mode);
    using SeqBuildBlockZEBFCKernel::getEnergyPerRequest;
    ReorderInfoSharedEcho& getSharedEchoReorderInfo() { return m_Cycle.m_ReorderInfoSharedEcho; }

protected:
    bool playLine(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, long end, bool lastScanInMeasOnEntry,
                  bool lastScanInConcatOnEntry);

    SharedEchoCycle m_Cycle;

private:
    long m_Start = 0;
};
