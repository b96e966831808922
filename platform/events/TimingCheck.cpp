/*
 * Checks the RF and readout timing of a block in two passes: first overlaps inside the block, then
 * the receiver's gaps, which reach back to the last readout played in an earlier block. Both
 * passes rely on events sorted by start, and the first violation ends the check with its status
 * and a text naming the two events. Checking changes no state; played() carries the last readout
 * over to later checks, so it has to be called for each block that is played, with the same block
 * start.
 */
#include "platform/events/TimingCheck.h"

#include "platform/events/EventStatus.h"
#include "platform/system/HardwareProxies.h"

#include <cstdio>
#include <cstring>

namespace {

// The receiver samples every readout column twice (the readout oversampling); its gaps count in samples.
constexpr double samplesPerColumn = 2.0;

double sampleDwell_us(const events::ReadoutEvent& adc)
{
    // A column of 5000 ns gives samples of 2.5 us.
    return adc.dwell_ns * 1e-3 / samplesPerColumn;
}

double rfEnd(const events::RFEvent& rf)
{
    return double(rf.start + rf.duration);
}

bool overlap(double start1, double end1, double start2, double end2)
{
    // Touching intervals do not overlap: a pulse that ends at 100 us and a readout that starts at
    // 100 us pass here and are left to the gap check.
    return start1 < end2 && start2 < end1;
}

} // namespace

Status ReceiverTiming::checkOverlaps(const OpenBlock& block, RefusalText& text) const
{
    // Comparing neighbours is enough, because in start order an event that begins after its
    // predecessor's end also begins after all earlier ones.
    for (int i = 1; i < block.rfPulses.count; ++i) {
        const events::RFEvent& earlier = block.rfPulses[i - 1];
        const events::RFEvent& later = block.rfPulses[i];
        if (later.start < rfEnd(earlier)) {
            std::snprintf(text, refusalTextSize, "RF pulse '%s' at %ld us starts before RF pulse '%s' ends at %.0f us",
                          later.id, later.start, earlier.id, rfEnd(earlier));
            return status::blockOverlap;
        }
    }
    for (int i = 1; i < block.readouts.count; ++i) {
        const events::ReadoutEvent& earlier = block.readouts[i - 1].view;
        const events::ReadoutEvent& later = block.readouts[i].view;
        if (later.start < readoutEnd(earlier)) {
            std::snprintf(text, refusalTextSize, "readout '%s' at %ld us starts before readout '%s' ends at %.1f us",
                          later.id, later.start, earlier.id, readoutEnd(earlier));
            return status::blockOverlap;
        }
    }
    // Pulses and readouts are sorted in separate lists, so here each pulse is compared with each
    // readout.
    for (int r = 0; r < block.rfPulses.count; ++r) {
        const events::RFEvent& rf = block.rfPulses[r];
        for (int a = 0; a < block.readouts.count; ++a) {
            const events::ReadoutEvent& adc = block.readouts[a].view;
            if (!overlap(rf.start, rfEnd(rf), adc.start, readoutEnd(adc)))
                continue;
            std::snprintf(text, refusalTextSize,
                          "RF pulse '%s' (%ld to %.0f us) sends while readout '%s' samples (%ld to %.1f us)", rf.id,
                          rf.start, rfEnd(rf), adc.id, adc.start, readoutEnd(adc));
            return status::blockRFDuringADC;
        }
    }
    return status::ok;
}

// Walks the block's readouts and RF pulses in time order, each measured against the readout that ended last.
Status ReceiverTiming::checkGaps(const OpenBlock& block, std::int64_t blockStart, RefusalText& text) const
{
    const RX4Proxy receiver;
    // The walk works on copies of the remembered readout, so a block that is refused leaves the
    // members as they were.
    bool hasReadout = m_hasReadout;
    // The remembered end is absolute. With an end at 9950 and a block start of 10000 it becomes
    // -50, so a pulse at 20 us has a gap of 70 us.
    double lastEnd = m_lastEnd - blockStart;
    double lastDwell = m_lastSampleDwell;
    const char* lastId = m_lastId;
    int r = 0;
    int a = 0;
    while (r < block.rfPulses.count || a < block.readouts.count) {
        // Merges the two sorted lists; at equal starts the readout goes first.
        const bool takeRF = a >= block.readouts.count ||
                            (r < block.rfPulses.count && block.rfPulses[r].start < block.readouts[a].view.start);
        const double start = takeRF ? block.rfPulses[r].start : block.readouts[a].view.start;
        const char* id = takeRF ? block.rfPulses[r].id : block.readouts[a].view.id;
        if (hasReadout && start >= lastEnd) {
            const double needed = takeRF ? receiver.getMinDurationBetweenReadoutAndRFPulse(lastDwell)
                                         : receiver.getMinDurationBetweenReadoutAndReadout(lastDwell);
            if (start - lastEnd < needed) {
                std::snprintf(text, refusalTextSize,
                              "%s '%s' at %.0f us starts %.1f us after readout '%s' ends, receiver needs %.1f us",
                              takeRF ? "RF pulse" : "readout", id, start, start - lastEnd, lastId, needed);
                return status::blockReceiverGap;
            }
        }
        if (takeRF) {
            // A pulse does not replace the last readout, so whatever follows it is still measured
            // from that readout's end.
            ++r;
            continue;
        }
        const events::ReadoutEvent& adc = block.readouts[a++].view;
        hasReadout = true;
        lastEnd = readoutEnd(adc);
        lastDwell = sampleDwell_us(adc);
        lastId = adc.id;
    }
    return status::ok;
}

Status ReceiverTiming::check(const OpenBlock& block, std::int64_t blockStart, RefusalText& text) const
{
    const Status s = checkOverlaps(block, text);
    // The gap walk takes the latest started readout as the last to end, which holds only once
    // overlaps are ruled out.
    return status::isSuccess(s) ? checkGaps(block, blockStart, text) : s;
}

void ReceiverTiming::played(const OpenBlock& block, std::int64_t blockStart)
{
    // A block without readouts keeps the older one, so its gap still counts across such blocks.
    if (block.readouts.count == 0)
        return;
    const events::ReadoutEvent& last = block.readouts[block.readouts.count - 1].view;
    m_hasReadout = true;
    m_lastEnd = blockStart + readoutEnd(last);
    m_lastSampleDwell = sampleDwell_us(last);
    // A played event's identifier is always terminated within its buffer, which is copied whole.
    static_assert(sizeof(m_lastId) == sizeof(last.id));
    std::memcpy(m_lastId, last.id, sizeof(m_lastId));
}
