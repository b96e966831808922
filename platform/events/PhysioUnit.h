#pragma once
// The physiological monitoring unit. It simulates a heart and a breath, each a pure function of the real-time clock,
// so that every CPmuSequence object reads the same state and two reads at one instant agree.
//
// The heart beats after a script of RR intervals whose last one repeats (by default 1000 ms), the first trigger at 0;
// or it shows a flat line and never triggers. The cardiac signals (ECG, pulse, external) share its triggers. The breath
// triggers at the start of each respiratory cycle and lies inside its gate for part of the cycle.
//
// Time stamps are PMU ticks of 2.5 ms: tick(t) = trunc(0.4 x ms + 0.5), so 1000 ms give exactly 400.

#include "platform/protocol/SeqEnums.h"
#include "platform/system/Status.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The arrhythmia-detection record (80 bytes); the classification of the last beat is the 16-bit entry at byte 40.
struct sAD_STATUS
{
    std::int32_t alHeader[10] = {};
    std::int16_t shClassification = 0; // 0 regular, -1 early, 1 late
    std::int16_t shReserved = 0;
    std::int32_t alReserved[9] = {};
};
static_assert(sizeof(sAD_STATUS) == 80, "the arrhythmia-detection record is 80 bytes");
static_assert(offsetof(sAD_STATUS, shClassification) == 40, "the classification sits at byte 40");

constexpr long adRegular = 0;
constexpr long adEarly = -1;
constexpr long adLate = 1;

class CPmuSequence
{
public:
    // Ticks since the last trigger of the signal at or before now (ticks since the start without any trigger).
    long getTimeStamp(SEQ::PhysioSignal signal) const;
    // Non-zero while the signal lies inside its gate; only the breath has one.
    long getGateStatus(SEQ::PhysioSignal signal) const;
    // Classifies the last complete heartbeat against the regular RR interval; 0x28140002.
    Status getADStatus(sAD_STATUS* record) const;
};

namespace physio {

constexpr double ticksPerMillisecond = 0.4;
constexpr long defaultRRInterval_ms = 1000;
// A beat more than this fraction shorter or longer than the regular RR interval is early or late.
constexpr double arrhythmiaTolerance = 0.1;
constexpr long defaultRespiratoryPeriod_ms = 4000;
constexpr long defaultGateOpen_ms = 2000;  // end of inspiration
constexpr long defaultGateClose_ms = 3600; // before the next breath

// tick(t) of a time in us.
long ticks(std::int64_t t_us);

// The heart: RR intervals in ms, the last one repeating; an empty list gives the default rhythm.
void setCardiacRhythm(const std::vector<long>& rrIntervals_ms);
void setCardiacFlatLine();
// The breath: its period and the part of each cycle inside the gate (ms from the cycle's start).
void setRespiratoryCycle(long period_ms, long gateOpen_ms, long gateClose_ms);
// The mean cycle of a signal and its standard deviation (ms), as the unit measures them: over the given rhythm, each
// interval once; the breath has its fixed period. False while no rhythm was given (no unit watches the patient), for a
// flat line and for a signal without cycle.
bool averageCycle(SEQ::PhysioSignal signal, double& mean_ms, double& stdDev_ms);
// Back to the default heart and breath, with no unit connected.
void resetPhysiology();

// The last trigger of the signal at or before t, and the first one after it. False when there is none (flat line,
// or no such signal).
bool lastTrigger(SEQ::PhysioSignal signal, std::int64_t t_us, std::int64_t& trigger_us);
bool nextTrigger(SEQ::PhysioSignal signal, std::int64_t t_us, std::int64_t& trigger_us);

} // namespace physio
