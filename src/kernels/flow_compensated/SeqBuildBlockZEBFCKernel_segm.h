#pragma once
// The shared-echo (view-sharing) cine kernel: the flow-compensated kernel whose k-space order comes from a shared-echo
// reordering of N line slots per cycle. One call plays the whole cycle but its first slot, or one of its two halves,
// as the phase mode set before the call says; lines off the two half-cycle boundaries are marked post-shared. 2D only.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"

// Which part of the shared-echo cycle of N slots a call plays.
enum MyPhaseType : long
{
    PHASE_FULL_CYCLE = 0,  // slots 1 .. N - 1
    PHASE_FIRST_HALF = 1,  // slots 0 .. N/2 - 1
    PHASE_SECOND_HALF = 2, // slots N/2 .. N - 1
};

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
    void setReorder(long segments, long slotsHalf);
    void setPhaseMode(MyPhaseType mode) { m_PhaseMode = mode; }
    MyPhaseType getPhaseMode() const { return m_PhaseMode; }
    long getCurrentHeartPhase() const;
    void calcDurationPerRequest(MyPhaseType mode);
    // RF energy of one call in the mode (first pulse of the first segment per line); 0 when not prepared.
    double getEnergyPerRequest(MyPhaseType mode);
    using SeqBuildBlockZEBFCKernel::getEnergyPerRequest;
    ReorderInfoSharedEcho& getSharedEchoReorderInfo() { return m_ReorderInfoSharedEcho; }

protected:
    // The slot range [start, end) of a mode; false for an unknown mode.
    bool slotRange(MyPhaseType mode, long& start, long& end) const;
    // Lines of a call in the mode; -1 for an unknown mode.
    long linesOfMode(MyPhaseType mode) const;
    bool playLine(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, long end, bool lastScanInMeasOnEntry,
                  bool lastScanInConcatOnEntry);
    void playFill(const MrProt* prot, bool lastLineOfCall);

    MyPhaseType m_PhaseMode = PHASE_FULL_CYCLE;
    ReorderInfoSharedEcho m_ReorderInfoSharedEcho{7, 8, reorder::unlimited, reorder::unlimited};

private:
    long m_Start = 0;
};

// A fill time rounded down to the 10 us raster, within 0 .. 3.6e9 us, saturating at the largest long.
long roundFillDown(double fill_us);
