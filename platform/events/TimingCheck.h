#pragma once
// The checks of a block's RF and readout timing: no two RF pulses or readouts at once, no RF while a readout samples,
// and the receiver's gaps after a readout (to the next readout and to the next RF pulse), also across blocks.

#include "platform/events/BlockStore.h"

#include <cstdint>

class ReceiverTiming
{
public:
    // Checks the block, whose events are sorted by start, as it starts at `blockStart`.
    Status check(const OpenBlock& block, std::int64_t blockStart, RefusalText& text) const;
    // Remembers the block's last readout for the gaps of the next blocks.
    void played(const OpenBlock& block, std::int64_t blockStart);
    void reset() { m_hasReadout = false; }

private:
    Status checkOverlaps(const OpenBlock& block, RefusalText& text) const;
    Status checkGaps(const OpenBlock& block, std::int64_t blockStart, RefusalText& text) const;

    bool m_hasReadout = false;
    double m_lastEnd = 0.0;
    double m_lastSampleDwell = 0.0;
    char m_lastId[events::eventIdSize] = {};
};

// The end of a readout in us from its block's start. Inline: the finish asks it of each readout several times.
inline double readoutEnd(const events::ReadoutEvent& adc)
{
    // The product in doubles: a long of 32 bits would overflow for long readouts.
    return adc.start + double(adc.columns) * adc.dwell_ns * 1e-3;
}
