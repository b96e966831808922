#pragma once
// What the two shared-echo kernels (flow-compensated and flow-encoding) share: the shared-echo order of N slots per
// cycle for S segments, the phase mode that picks the slots of a call, the duration and energy of a call in a mode,
// and the fill after each line with the last heart phase taking up the rounding.

#include "platform/reordering/ReorderInfo.h"

class MrProt;
class SeqLim;

// Which part of the shared-echo cycle of N slots a call plays.
enum MyPhaseType : long
{
    PHASE_FULL_CYCLE = 0,  // slots 1 .. N - 1
    PHASE_FIRST_HALF = 1,  // slots 0 .. N/2 - 1
    PHASE_SECOND_HALF = 2, // slots N/2 .. N - 1
};

// A fill time rounded down to the 10 us raster, within 0 .. 3.6e9 us, saturating at the largest 32-bit long.
long roundFillDown(double fill_us);

class SharedEchoCycle
{
public:
    // Segments S and half the slots per cycle: N = 2 x slotsHalf, taken as they come.
    void setReorder(long segmentCount, long slotsHalf);
    long segments() const { return m_ReorderInfoSharedEcho.getNumber_SEG(); }
    long slots() const { return m_ReorderInfoSharedEcho.getNumber_RF(); }
    // The slot range [start, end) of a mode; false for an unknown mode.
    bool slotRange(MyPhaseType mode, long& start, long& end) const;
    // Lines of a call in the mode (S, or N/2 for a half); -1 for an unknown mode.
    long linesOfMode(MyPhaseType mode) const;
    // Indices of the order per cycle times the segments; 0 without slots.
    long getNoOfReorderIndices() const;
    // A slot off the two half-cycle boundaries plays a line shared with the neighbouring heart phase.
    bool isPostShared(long slot) const { return slot != 0 && slot != slots() / 2; }

    // Duration of a call: `lines` x `encodings` lines `spacing` apart ending with the kernel time, and the in-kernel
    // saturations of each line; false (and nothing set) for an unknown mode.
    bool duration(MyPhaseType mode, long kernelTime, long spacing, long saturationsPerLine, long encodings,
                  long& result) const;
    // Energy of a call from the energy of one excitation; false for an unknown mode.
    bool energy(MyPhaseType mode, double perExcitation, long encodings, double& result) const;
    // End of the fill of a line, or -1 without fill times.
    static long fillEnd(long kernelTime, long spacing, long outerFill, long innerFill, bool lastLineOfCall,
                        long heartPhase, long phases);

    ReorderInfoSharedEcho m_ReorderInfoSharedEcho{7, 8, reorder::unlimited, reorder::unlimited};
    MyPhaseType m_PhaseMode = PHASE_FULL_CYCLE;
};
