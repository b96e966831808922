/*
 * Simulates heartbeat and breathing as functions of time and answers trigger, gate and
 * beat-classification queries from them. The physio setters write one shared state, and the
 * CPmuSequence methods read it at the current time of the real-time clock. No trigger is stored as
 * time passes: each query computes it again from the rhythm, so changing the rhythm also changes
 * which triggers count as past. Times are kept in microseconds, while the setters take
 * milliseconds.
 */
#include "platform/events/PhysioUnit.h"

#include "platform/events/EventBlock.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int64_t microsecondsPerMillisecond = 1000;

// The heart: trigger k at the sum of the first k intervals, the last interval repeating.
struct Heart
{
    // Stays false for the default rhythm, which still triggers; only averageCycle asks for it.
    bool connected = false; // a rhythm or a flat line was given: the unit watches a heart
    bool flatLine = false;
    std::vector<long> intervals_ms;         // the rhythm as given, the repeating interval last
    std::vector<std::int64_t> scriptStarts; // trigger times of the script (us), the first at 0
    std::int64_t regularStart = 0;          // the first trigger of the regular rhythm
    std::int64_t regularInterval = physio::defaultRRInterval_ms * microsecondsPerMillisecond;
};

struct Breath
{
    std::int64_t period = physio::defaultRespiratoryPeriod_ms * microsecondsPerMillisecond;
    std::int64_t gateOpen = physio::defaultGateOpen_ms * microsecondsPerMillisecond;
    std::int64_t gateClose = physio::defaultGateClose_ms * microsecondsPerMillisecond;
};

struct Physiology
{
    Heart heart;
    Breath breath;
};

// Built on first use and shared by every reader, so a setter's change is seen by all CPmuSequence
// objects at once.
Physiology& state()
{
    static Physiology physiology;
    return physiology;
}

bool isCardiac(SEQ::PhysioSignal signal)
{
    return signal == SEQ::SIGNAL_EKG || signal == SEQ::SIGNAL_PULSE || signal == SEQ::SIGNAL_EXT;
}

// Rounds towards minus infinity, where C++ division rounds towards zero: floorDiv(-1, 4) is -1,
// not 0. The divisor must not be 0, which the setters ensure by raising each interval and period
// to at least 1 ms.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The last heart trigger at or before t (>= 0) and the RR interval it ended: script triggers first, then the
// regular ones; the beat before the first is taken as regular.
bool lastHeartTrigger(std::int64_t t, std::int64_t& trigger, std::int64_t& interval)
{
    const Heart& heart = state().heart;
    if (heart.flatLine)
        return false;
    if (t >= heart.regularStart) {
        const std::int64_t k = floorDiv(t - heart.regularStart, heart.regularInterval);
        trigger = heart.regularStart + k * heart.regularInterval;
        interval = heart.regularInterval;
        // The first regular trigger ends the last script interval, not a regular one. With
        // intervals 800, 600, 1000 the script starts at 0 and 800 ms and the regular rhythm at
        // 1400 ms, so at 1500 ms the interval is 600 ms.
        if (k == 0 && !heart.scriptStarts.empty())
            interval = heart.regularStart - heart.scriptStarts.back();
        return true;
    }
    // Within the script: the clock never runs before its first trigger at 0.
    const auto& starts = heart.scriptStarts;
    // upper_bound finds the first start after t, so a trigger exactly at t counts as past. The
    // first start is 0 and t is not negative, hence next - 1 exists.
    const auto next = std::upper_bound(starts.begin(), starts.end(), t);
    trigger = *(next - 1);
    interval = next - 1 == starts.begin() ? heart.regularInterval : trigger - *(next - 2);
    return true;
}

bool lastBreathTrigger(std::int64_t t, std::int64_t& trigger)
{
    const Breath& breath = state().breath;
    trigger = floorDiv(t, breath.period) * breath.period;
    return true;
}

} // namespace

namespace physio {

// Adding 0.5 before truncating rounds to the nearest tick: 1 ms gives 0.9 and so tick 0, 2 ms
// gives 1.3 and so tick 1.
long ticks(std::int64_t t_us)
{
    const double ms = t_us / double(microsecondsPerMillisecond);
    return static_cast<long>(std::trunc(ticksPerMillisecond * ms + 0.5));
}

void setCardiacRhythm(const std::vector<long>& rrIntervals_ms)
{
    // Filled from scratch and assigned at the end, which also clears an earlier flat line.
    Heart heart;
    std::int64_t t = 0;
    // The last interval is left out because it becomes the regular one. Writing i + 1 < size also
    // keeps an empty list from wrapping the unsigned size.
    for (std::size_t i = 0; i + 1 < rrIntervals_ms.size(); ++i) {
        heart.scriptStarts.push_back(t);
        t += std::max<std::int64_t>(1, rrIntervals_ms[i]) * microsecondsPerMillisecond;
    }
    heart.regularStart = t;
    heart.connected = true;
    for (long rr : rrIntervals_ms)
        heart.intervals_ms.push_back(std::max(1L, rr));
    if (!rrIntervals_ms.empty())
        heart.regularInterval = std::max<std::int64_t>(1, rrIntervals_ms.back()) * microsecondsPerMillisecond;
    state().heart = heart;
}

void setCardiacFlatLine()
{
    state().heart = Heart{};
    state().heart.flatLine = true;
    state().heart.connected = true;
}

void setRespiratoryCycle(long period_ms, long gateOpen_ms, long gateClose_ms)
{
    Breath& breath = state().breath;
    breath.period = std::max<std::int64_t>(1, period_ms) * microsecondsPerMillisecond;
    // Both gate limits are held within 0 and the period, since they are compared with a phase that
    // stays below the period.
    breath.gateOpen = std::clamp<std::int64_t>(gateOpen_ms * microsecondsPerMillisecond, 0, breath.period);
    breath.gateClose = std::clamp<std::int64_t>(gateClose_ms * microsecondsPerMillisecond, 0, breath.period);
}

void resetPhysiology()
{
    state() = Physiology{};
}

bool averageCycle(SEQ::PhysioSignal signal, double& mean_ms, double& stdDev_ms)
{
    const Heart& heart = state().heart;
    // Comes before the choice of signal, so the breath too reports no cycle until a rhythm or flat
    // line has been set.
    if (!heart.connected)
        return false;
    if (signal == SEQ::SIGNAL_RESPIRATION) {
        mean_ms = static_cast<double>(state().breath.period) / microsecondsPerMillisecond;
        stdDev_ms = 0.0;
        return true;
    }
    if (!isCardiac(signal) || heart.flatLine || heart.intervals_ms.empty())
        return false;
    double sum = 0.0;
    for (long rr : heart.intervals_ms)
        sum += static_cast<double>(rr);
    const double n = static_cast<double>(heart.intervals_ms.size());
    mean_ms = sum / n;
    double squares = 0.0;
    for (long rr : heart.intervals_ms)
        squares += (static_cast<double>(rr) - mean_ms) * (static_cast<double>(rr) - mean_ms);
    // Divides by n, not n - 1, so a single interval gives 0. Intervals 800 and 1000 give mean 900
    // and deviation 100.
    stdDev_ms = std::sqrt(squares / n);
    return true;
}

bool lastTrigger(SEQ::PhysioSignal signal, std::int64_t t_us, std::int64_t& trigger_us)
{
    std::int64_t interval = 0;
    if (isCardiac(signal))
        return lastHeartTrigger(t_us, trigger_us, interval);
    if (signal == SEQ::SIGNAL_RESPIRATION)
        return lastBreathTrigger(t_us, trigger_us);
    return false;
}

bool nextTrigger(SEQ::PhysioSignal signal, std::int64_t t_us, std::int64_t& trigger_us)
{
    if (signal == SEQ::SIGNAL_RESPIRATION) {
        // The quotient plus one makes the result strictly later than t, even when t lies on a
        // trigger: with a 4000 ms period, 4000 ms gives 8000 ms.
        trigger_us = (floorDiv(t_us, state().breath.period) + 1) * state().breath.period;
        return true;
    }
    if (!isCardiac(signal) || state().heart.flatLine)
        return false;
    const Heart& heart = state().heart;
    if (t_us >= heart.regularStart) {
        trigger_us = heart.regularStart +
                     (floorDiv(t_us - heart.regularStart, heart.regularInterval) + 1) * heart.regularInterval;
        return true;
    }
    const auto next = std::upper_bound(heart.scriptStarts.begin(), heart.scriptStarts.end(), t_us);
    // Past the last script start, the next beat is the first regular one.
    trigger_us = next != heart.scriptStarts.end() ? *next : heart.regularStart;
    return true;
}

} // namespace physio

long CPmuSequence::getTimeStamp(SEQ::PhysioSignal signal) const
{
    const std::int64_t now = sRT.getTime_us();
    std::int64_t trigger = 0;
    if (!physio::lastTrigger(signal, now, trigger))
        trigger = 0;
    // Each time is rounded to ticks before subtracting, so the result can differ from the rounded
    // elapsed time: from a trigger at 801 ms to 802 ms it is 321 - 320 = 1, although 1 ms alone
    // rounds to 0.
    return physio::ticks(now) - physio::ticks(trigger);
}

long CPmuSequence::getGateStatus(SEQ::PhysioSignal signal) const
{
    if (signal != SEQ::SIGNAL_RESPIRATION)
        return 0;
    const Breath& breath = state().breath;
    // Time since the current breath began. The gate includes its opening and excludes its close:
    // by default 6500 ms has phase 2500 and is inside, 7600 ms has phase 3600 and is outside.
    const std::int64_t phase = sRT.getTime_us() - floorDiv(sRT.getTime_us(), breath.period) * breath.period;
    return phase >= breath.gateOpen && phase < breath.gateClose ? 1 : 0;
}

Status CPmuSequence::getADStatus(sAD_STATUS* record) const
{
    if (record == nullptr)
        return status::general;
    *record = sAD_STATUS{};
    std::int64_t trigger = 0;
    std::int64_t interval = 0;
    // With a flat line the record stays cleared, which reads as regular, and the call still
    // succeeds.
    if (!lastHeartTrigger(sRT.getTime_us(), trigger, interval))
        return status::ok;
    // A 600 ms beat against a regular 1000 ms gives 0.6, below 0.9, and is early. Exactly regular
    // beats give 1 and leave the classification at 0.
    const double ratio = double(interval) / state().heart.regularInterval;
    if (ratio < 1.0 - physio::arrhythmiaTolerance)
        record->shClassification = static_cast<std::int16_t>(adEarly);
    else if (ratio > 1.0 + physio::arrhythmiaTolerance)
        record->shClassification = static_cast<std::int16_t>(adLate);
    return status::ok;
}
