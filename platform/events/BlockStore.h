#pragma once
// The open event block as the real-time system holds it: fixed arrays, reused from block to block.

#include "platform/events/EventBlock.h"
#include "platform/events/EventSink.h"
#include "platform/protocol/SeqEnums.h"

#include <array>
#include <cstddef>
#include <cstdint>

class sREADOUT;

// When an event starts, in us from its block's start.
template <class Event> long startOf(const Event& event)
{
    return event.start;
}

// Fixed-capacity storage of one kind of event.
template <class Event, int Capacity> struct EventArray
{
    std::array<Event, Capacity> items{};
    int count = 0;

    bool full() const { return count >= Capacity; }
    Event& append() { return items[count++]; }
    // The slot of a new event that starts at `start`, after every event that starts no later: the array stays in time
    // order as the block fills, equal times in the order of insertion. Most events come in time order and move none.
    // The caller fills every field of the slot.
    Event& insertByStart(long start)
    {
        int slot = count++;
        for (; slot > 0 && startOf(items[slot - 1]) > start; --slot)
            items[slot] = items[slot - 1];
        return items[slot];
    }
    Event& operator[](int i) { return items[i]; }
    const Event& operator[](int i) const { return items[i]; }
    Event* begin() { return items.data(); }
    Event* end() { return items.data() + count; }
    const Event* begin() const { return items.data(); }
    const Event* end() const { return items.data() + count; }
    events::EventRange<Event> range() const { return {items.data(), static_cast<std::size_t>(count)}; }
};

// A readout as inserted: its view, the object whose header is read at the finish, and whether recording was on.
struct ReadoutEntry
{
    events::ReadoutEvent view;
    sREADOUT* adc;
    bool recorded;
};

inline long startOf(const ReadoutEntry& entry)
{
    return entry.view.start;
}

struct OpenBlock
{
    bool open = false;
    sROT_MATRIX rotation;
    bool rotationChanged = false;
    long latestEntry = 0;
    Status insertStatus = status::ok; // the first failure of an insertion, reported by the finish

    EventArray<events::GradientEvent, maxGradientsPerBlock> gradients;
    EventArray<events::RFEvent, maxRFPulsesPerBlock> rfPulses;
    EventArray<ReadoutEntry, maxReadoutsPerBlock> readouts;
    EventArray<events::FrequencyPhaseEvent, maxFrequencyPhasesPerBlock> frequencyPhases;
    EventArray<events::SyncEvent, maxSyncsPerBlock> syncs;
    // The recorded readouts as the sink sees them, filled at the finish.
    EventArray<events::ReadoutEvent, maxReadoutsPerBlock> recordedReadouts;

    void clear()
    {
        open = false;
        rotationChanged = false;
        latestEntry = 0;
        insertStatus = status::ok;
        gradients.count = rfPulses.count = readouts.count = frequencyPhases.count = syncs.count = 0;
        recordedReadouts.count = 0;
    }
};

// A refusal's text: the event, the value and the limit.
constexpr std::size_t refusalTextSize = 256;
using RefusalText = char[refusalTextSize];
