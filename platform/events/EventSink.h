#pragma once
// Where played event blocks go. After each block that passed its checks, the registered sink receives a read-only view
// of it: start (us since the start of the run), duration (waits for a trigger included), rotation and every event with
// its time from the block's start. The view and everything it points to are valid only during the call.
//
// Gradients are given on their logical axis with the values they were inserted with; RF pulses and readouts carry the
// oscillator's frequency and phase at their start; a readout carries its raw-data header as it was when the block was
// finished, its sample count being the readout's columns. A readout played while recording is off is not in the view.

#include "platform/events/EventStatus.h"
#include "platform/events/MdhProxy.h"
#include "platform/events/RFPulse.h"
#include "platform/events/Sync.h"
#include "platform/protocol/RotationMatrix.h"

#include <cstddef>
#include <cstdint>

namespace events {

constexpr int eventIdSize = 32;

enum class LogicalAxis
{
    Phase,
    Read,
    Slice,
};
// "phase", "read", "slice".
const char* axisName(LogicalAxis axis);

struct GradientEvent
{
    char id[eventIdSize];
    LogicalAxis axis;
    long start;
    long rampUp;
    long duration; // ramp-up + flat top
    long rampDown;
    double amplitude; // mT/m
};

struct RFEvent
{
    char id[eventIdSize];
    RFRole role;
    long start;
    long duration;
    long centre;      // from the pulse's start
    double flip;      // degrees
    double energy;    // Ws
    double frequency; // Hz
    double phase;     // degrees, [0, 360)
    // A dual-band pulse plays a second band, offset in frequency (Hz) and phase (degrees) from the first.
    bool secondBand;
    double secondBandOffset;
    double secondBandPhase;
};

struct ReadoutEvent
{
    char id[eventIdSize];
    long start;
    long columns;
    long dwell_ns; // per column
    double frequency;
    double phase;
    MdhProxy header;
};

struct FrequencyPhaseEvent
{
    char id[eventIdSize];
    long start;
    double frequency; // what the event sets
    double phase;     // what the event adds
};

struct SyncEvent
{
    char id[eventIdSize];
    SyncKind kind;
    long start;
    long duration;
    long channel;             // of an oscillator bit
    SEQ::PhysioSignal signal; // whose trigger a halt waits for
};

// A read-only run of events, in time order.
template <class Event> struct EventRange
{
    const Event* first = nullptr;
    std::size_t count = 0;

    const Event* begin() const { return first; }
    const Event* end() const { return first + count; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const Event& operator[](std::size_t i) const { return first[i]; }
};

struct BlockView
{
    std::int64_t start = 0; // us since the start of the run
    long duration = 0;      // us, waits included
    long triggerWait = 0;   // us of the duration spent waiting for a trigger: all of it for a block that fills the wait
    sROT_MATRIX rotation;
    bool rotationChanged = false;
    EventRange<GradientEvent> gradients;
    EventRange<RFEvent> rfPulses;
    EventRange<ReadoutEvent> readouts;
    EventRange<FrequencyPhaseEvent> frequencyPhases;
    EventRange<SyncEvent> syncs;
};

// A block that fills the wait for a trigger altogether (a steady-state trigger's dummy kernels): its RF plays while
// the measurement waits.
inline bool fillsTriggerWait(const BlockView& block)
{
    return block.duration > 0 && block.triggerWait >= block.duration;
}

class EventSink
{
public:
    virtual ~EventSink() = default;
    // 0x28140002 to go on; any failure status (status::operatorStop for the operator's stop) is what fRTEBFinish then
    // returns, which ends the measurement. The block counts as played either way. After the operator's stop the
    // sequence's failure traces are held back, until a new run starts or the sink is replaced.
    virtual Status blockPlayed(const BlockView& block) = 0;
};

// Registers the sink (nullptr: blocks are played and dropped) and returns the previous one; traces held back after
// an operator's stop flow again.
EventSink* setEventSink(EventSink* sink);

} // namespace events
