#pragma once
// What the real-time system keeps from block to block: the open block, the clock, the oscillator, the lobes and the
// readout that reach into the next block, and where played blocks go.

#include "platform/events/BlockStore.h"
#include "platform/events/FrequencyPhase.h"
#include "platform/events/GradientLimitCheck.h"
#include "platform/events/TimingCheck.h"

#include <cmath>
#include <cstdint>

namespace realtime {

constexpr double degreesPerCycle = 360.0;
constexpr double secondsPerMicrosecond = 1e-6;

// The transmit/receive oscillator: its frequency, and its phase at a time (absolute us).
struct Oscillator
{
    double frequency = 0.0;
    double phase = 0.0;
    double time = 0.0;

    double phaseAt(double t) const
    {
        // The phase is kept wrapped, and a wrapped phase wraps to itself: at rest, and at the time it was set (where a
        // finite frequency adds nothing), the oscillator holds it as it is.
        if (frequency == 0.0 || (t == time && std::isfinite(frequency)))
            return phase;
        return wrapPhase(phase + degreesPerCycle * frequency * (t - time) * secondsPerMicrosecond);
    }
    void apply(const events::FrequencyPhaseEvent& event, double t)
    {
        phase = wrapPhase(phaseAt(t) + event.phase);
        frequency = event.frequency;
        time = t;
    }
};

// Everything the real-time system keeps from block to block.
struct RealTimeSystem
{
    OpenBlock block;
    std::int64_t now = 0; // us since the start of the run: the start of the open (or next) block
    bool readoutsEnabled = true;
    bool abortPending = false;
    bool waitingForTrigger = false; // the blocks played now fill the wait for a trigger
    Oscillator oscillator;
    MagnetAxisCheck gradients;
    ReceiverTiming receiver;
    events::EventSink* sink = nullptr;
    RefusalText refusal = {};
};

// The one real-time system; inline, since every insertion and finish reaches it.
inline RealTimeSystem& rt()
{
    static RealTimeSystem system;
    return system;
}

// Keeps the first failure of an insertion and its text; the block's finish reports it.
Status noteInsertFailure(Status s, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

} // namespace realtime
