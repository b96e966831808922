#pragma once
// Event blocks on the real-time system's virtual clock.
//
// A sequence opens a block with fRTEBInit (the slice's rotation), inserts events with fRTEI at times from the block's
// start, in any order, and closes it with fRTEBFinish. Gradient, RF and frequency/phase events are copied when
// inserted; a readout's raw-data header is read when the block is finished. The block lasts until its latest entry
// time or the end of its last RF, readout or sync event; an entry without events marks a time (a wait, the end of a
// kernel).
//
// fRTEBFinish checks the block as the hardware would: gradients on the 10 us raster; per MAGNET axis, after rotation
// and with overlapping lobes summed (lobes of the previous block that reach into this one included), the absolute
// amplitude and rise time of the gradient system; no RF while a readout samples; the receiver's gaps after a readout.
// A refused block names the event, the value and the limit (lastRefusal()). A block that passes goes to the event sink
// and advances the clock; a halt in it first waits for the next physiological trigger.
//
// The storage is fixed and reused: no block allocates.

#include "platform/protocol/RotationMatrix.h"
#include "platform/system/Status.h"

#include <cstdint>

class sFREQ_PHASE;
class sRF_PULSE;
class sREADOUT;
class sGRAD_PULSE_BASE;
class sSYNC;

// What one block holds at most.
constexpr int maxGradientsPerBlock = 512;
constexpr int maxRFPulsesPerBlock = 128;
constexpr int maxReadoutsPerBlock = 128;
constexpr int maxFrequencyPhasesPerBlock = 512;
constexpr int maxSyncsPerBlock = 128;

// Opens a block with the rotation of its slice (magnet = R x (phase, read, slice)); `changed` says whether the rotation
// differs from the previous block's. A block still open is dropped.
Status fRTEBInit(const sROT_MATRIX* rotation, long changed = 0);
inline Status fRTEBInit(const sROT_MATRIX& rotation, bool changed = false)
{
    return fRTEBInit(&rotation, changed ? 1L : 0L);
}
namespace realtime {
// The insertions of fRTEI, an event each. Each asks for an open block and a start within it, and notes the start as an
// entry of the block; a failure is kept for the block's finish, which refuses the block.
Status insertTimeMark(long startTime);
Status insertEvent(long startTime, const sFREQ_PHASE& frequencyPhase);
Status insertEvent(long startTime, const sRF_PULSE& rf);
Status insertEvent(long startTime, sREADOUT& adc);
Status insertPhaseGradient(long startTime, const sGRAD_PULSE_BASE& gradient);
Status insertReadGradient(long startTime, const sGRAD_PULSE_BASE& gradient);
Status insertSliceGradient(long startTime, const sGRAD_PULSE_BASE& gradient);
Status insertEvent(long startTime, const sSYNC& sync);
} // namespace realtime

// Inserts the given events at `startTime` (us from the block's start), in the order of the slots; null slots are
// empty, and none at all marks a time. The first insertion that fails ends the call with its status: the block is
// refused at its finish. Inline, since most calls name one event and every block makes a dozen: each call site makes
// just the insertions of the slots it fills.
inline Status fRTEI(long startTime, sFREQ_PHASE* frequencyPhase = nullptr, sRF_PULSE* rf = nullptr,
                    sREADOUT* adc = nullptr, sGRAD_PULSE_BASE* phaseGradient = nullptr,
                    sGRAD_PULSE_BASE* readGradient = nullptr, sGRAD_PULSE_BASE* sliceGradient = nullptr,
                    sSYNC* sync = nullptr)
{
    const bool none = frequencyPhase == nullptr && rf == nullptr && adc == nullptr && phaseGradient == nullptr &&
                      readGradient == nullptr && sliceGradient == nullptr && sync == nullptr;
    if (none)
        return realtime::insertTimeMark(startTime);
    Status s = status::ok;
    if (frequencyPhase != nullptr)
        s = realtime::insertEvent(startTime, *frequencyPhase);
    if (rf != nullptr && status::isSuccess(s))
        s = realtime::insertEvent(startTime, *rf);
    if (adc != nullptr && status::isSuccess(s))
        s = realtime::insertEvent(startTime, *adc);
    if (phaseGradient != nullptr && status::isSuccess(s))
        s = realtime::insertPhaseGradient(startTime, *phaseGradient);
    if (readGradient != nullptr && status::isSuccess(s))
        s = realtime::insertReadGradient(startTime, *readGradient);
    if (sliceGradient != nullptr && status::isSuccess(s))
        s = realtime::insertSliceGradient(startTime, *sliceGradient);
    if (sync != nullptr && status::isSuccess(s))
        s = realtime::insertEvent(startTime, *sync);
    return s;
}
// Checks and plays the open block; 0x28140002 when it was played.
Status fRTEBFinish();

// Returns 0x280A0001 at once: the virtual real-time system has always played the wake-up already.
Status fRTWaitForWakeup();

// The recording of the following readouts: on (1) or off (0). Off, a readout plays but its data are not recorded.
void fRTSetReadoutEnable(long enable);
bool fRTIsReadoutEnabled();

// The real-time clock: virtual time since the start of the run, advanced by each played block.
class RealTimeClock
{
public:
    double getTime() const; // ms
    std::int64_t getTime_us() const;
};
extern const RealTimeClock sRT;

namespace events {

// For the driver: starts a run afresh (clock 0, readouts on, no open block, no lobes reaching in, no pending abort, no
// wait for a trigger).
void resetRun();

// While it lives, the blocks played fill the wait for a physiological trigger: a steady-state trigger keeps the
// magnetisation with dummy kernels until the trigger comes, and that time counts as the trigger's wait, as the time a
// halt waits does. How long it lasts depends on the patient, so no exported time or energy can hold it.
class TriggerWait
{
public:
    explicit TriggerWait(bool waiting = true);
    ~TriggerWait();
    TriggerWait(const TriggerWait&) = delete;
    TriggerWait& operator=(const TriggerWait&) = delete;

private:
    bool m_previous;
};
// Why the last block was refused ("" when none was).
const char* lastRefusal();

} // namespace events
