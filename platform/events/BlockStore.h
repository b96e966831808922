#pragma once
// The open event block as the real-time system holds it: fixed arrays, reused from block to block.

#include "platform/events/EventBlock.h"
#include "platform/events/EventSink.h"
#include "platform/protocol/SeqEnums.h"

#include <array>
#include <cstddef>
#include <cstdint>

class sREADOUT;

// Fixed-capacity storage of one kind of event.
template <class Event, int Capacity> struct EventArray
{
    std::array<Event, Capacity> items{};
    int count = 0;

    bool full() const { return count >= Capacity; }
    Event& append() { return items[count++]; }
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

// A sync as inserted, with the signal a halt waits for.
struct SyncEntry
{
    events::SyncEvent view;
    SEQ::PhysioSignal signal;
};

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
    EventArray<SyncEntry, maxSyncsPerBlock> syncs;
    // The recorded readouts and the syncs as the sink sees them, filled at the finish.
    EventArray<events::ReadoutEvent, maxReadoutsPerBlock> recordedReadouts;
    EventArray<events::SyncEvent, maxSyncsPerBlock> syncViews;

    void clear()
    {
        open = false;
        rotationChanged = false;
        latestEntry = 0;
        insertStatus = status::ok;
        gradients.count = rfPulses.count = readouts.count = frequencyPhases.count = syncs.count = 0;
        recordedReadouts.count = syncViews.count = 0;
    }
};

// Sorts a few events by start time, keeping the order of insertion among equal times (allocates nothing).
template <class Event, class Start> void sortByStart(Event* first, Event* last, Start start)
{
    for (Event* i = first + (first != last ? 1 : 0); i < last; ++i) {
        if (!(start(*(i - 1)) > start(*i)))
            continue; // already in place: most events are inserted in time order
        Event moving = *i;
        Event* j = i;
        for (; j > first && start(*(j - 1)) > start(moving); --j)
            *j = *(j - 1);
        *j = moving;
    }
}

// A refusal's text: the event, the value and the limit.
constexpr std::size_t refusalTextSize = 256;
using RefusalText = char[refusalTextSize];
