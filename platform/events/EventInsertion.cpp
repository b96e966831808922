/*
 * Turns the pulses given to fRTEI into events of the open block. Each insertion passes enter(),
 * which checks the block and the start time, then a function for its kind of event that validates
 * the pulse, checks for room, takes a slot in time order and fills it. Values are copied, so a
 * pulse can be changed afterwards, but a readout is also kept by address until the finish.
 * Failures go to noteInsertFailure(), which holds the first one for fRTEBFinish.
 */
#include "platform/events/EventBlock.h"

#include "platform/events/EventStatus.h"
#include "platform/events/GradientPulse.h"
#include "platform/events/RFPulse.h"
#include "platform/events/Readout.h"
#include "platform/events/RealTimeSystem.h"
#include "platform/events/Sync.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace realtime {

// Only the first failure of a block sets its status and text; a later one would otherwise
// overwrite the cause with a consequence. The caller still gets the status of its own failure.
Status noteInsertFailure(Status s, const char* format, ...)
{
    OpenBlock& block = rt().block;
    if (status::isSuccess(block.insertStatus)) {
        block.insertStatus = s;
        std::va_list args;
        va_start(args, format);
        // A longer text is cut to fit the buffer and still terminated.
        std::vsnprintf(rt().refusal, refusalTextSize, format, args);
        va_end(args);
    }
    return s;
}

} // namespace realtime

namespace {

using realtime::noteInsertFailure;
using realtime::rt;

// Every event keeps its identifier in a buffer of the played event's size, always terminated: it is copied whole.
static_assert(sGRAD_PULSE_BASE::identSize == events::eventIdSize && sRF_PULSE::identSize == events::eventIdSize &&
              sREADOUT::identSize == events::eventIdSize && sFREQ_PHASE::identSize == events::eventIdSize &&
              sSYNC::identSize == events::eventIdSize);
// identBuffer must be a full buffer of eventIdSize bytes, not just any string: the copy does not
// stop at the terminator and would read past a shorter one.
void copyEventIdent(char (&target)[events::eventIdSize], const char* identBuffer)
{
    std::memcpy(target, identBuffer, events::eventIdSize);
}

// The refusals of insertions. They are rare, and kept out of the way of the insertions that pass: each names the event,
// its values and the limit.
[[gnu::cold]] Status refuseGradient(Status s, const sGRAD_PULSE_BASE& gradient, events::LogicalAxis axis, long start)
{
    // The status picks the text, so it must be one that insertGradient() passes.
    if (s == status::blockFull)
        return noteInsertFailure(s, "gradient '%s': a block holds at most %d gradients", gradient.getIdent(),
                                 maxGradientsPerBlock);
    // Any of the four times can be the one off the raster, so the text gives them all.
    if (s == status::blockRaster)
        return noteInsertFailure(s,
                                 "gradient '%s' (%s) at %ld us is off the %ld us raster: ramp-up %ld, duration %ld, "
                                 "ramp-down %ld us",
                                 gradient.getIdent(), events::axisName(axis), start, gradientRaster_us,
                                 gradient.getRampUpTime(), gradient.getDuration(), gradient.getRampDownTime());
    return noteInsertFailure(s,
                             "gradient '%s' (%s) at %ld us cannot be played: ramp-up %ld, duration %ld, "
                             "ramp-down %ld us, amplitude %g mT/m",
                             gradient.getIdent(), events::axisName(axis), start, gradient.getRampUpTime(),
                             gradient.getDuration(), gradient.getRampDownTime(), gradient.getAmplitude());
}

[[gnu::cold]] Status refuseRF(Status s, const sRF_PULSE& rf, long start)
{
    if (s == status::blockFull)
        return noteInsertFailure(s, "RF pulse '%s': a block holds at most %d RF pulses", rf.getIdent(),
                                 maxRFPulsesPerBlock);
    // Several causes share the status blockInvalidEvent, so the pulse is asked again to choose the
    // text. This condition has to stay in step with the one in insertRF().
    if (rf.getDuration() < 0 || !std::isfinite(rf.getFlipAngle()))
        return noteInsertFailure(s, "RF pulse '%s' at %ld us has a duration of %ld us", rf.getIdent(), start,
                                 rf.getDuration());
    return noteInsertFailure(s, "RF pulse '%s' at %ld us was prepared for timing only, not for the transmitter",
                             rf.getIdent(), start);
}

[[gnu::cold]] Status refuseReadout(Status s, const sREADOUT& adc, long start)
{
    if (s == status::blockFull)
        return noteInsertFailure(s, "readout '%s': a block holds at most %d readouts", adc.getIdent(),
                                 maxReadoutsPerBlock);
    // What remains is a readout that was not prepared; its columns and dwell time show what it was
    // given.
    return noteInsertFailure(s, "readout '%s' at %ld us has %ld columns of %ld ns", adc.getIdent(), start,
                             adc.getColumns(), adc.getDwellTime());
}

// Takes no status, since a full block is the only reason to refuse such an event.
[[gnu::cold]] Status refuseFrequencyPhase(const sFREQ_PHASE& fp)
{
    return noteInsertFailure(status::blockFull, "frequency/phase event '%s': a block holds at most %d", fp.getIdent(),
                             maxFrequencyPhasesPerBlock);
}

[[gnu::cold]] Status refuseSync(Status s, const sSYNC& sync, long start)
{
    if (s == status::blockFull)
        return noteInsertFailure(s, "sync '%s': a block holds at most %d syncs", sync.getIdent(), maxSyncsPerBlock);
    return noteInsertFailure(s, "sync '%s' at %ld us has a duration of %ld us", sync.getIdent(), start,
                             sync.getDuration());
}

// The duration includes the ramp-up and so cannot be shorter: a ramp-up of 200 us in 1000 us
// leaves 800 us of flat top, while 300 us in 200 us is refused. Equal times give a lobe without a
// flat top. The amplitude must be finite because NaN compares false with any limit.
bool playable(const sGRAD_PULSE_BASE& gradient)
{
    return gradient.getRampUpTime() >= 0 && gradient.getRampDownTime() >= 0 &&
           gradient.getDuration() >= gradient.getRampUpTime() && std::isfinite(gradient.getAmplitude());
}

// With the start and all three lengths on the raster, each corner of the lobe is on it too, being
// a sum of them. A start of 100 us with a duration of 995 us is refused.
bool playedOnRaster(long start, const sGRAD_PULSE_BASE& gradient)
{
    return onGradientRaster(start) && onGradientRaster(gradient.getRampUpTime()) &&
           onGradientRaster(gradient.getDuration()) && onGradientRaster(gradient.getRampDownTime());
}

// Events are placed in time order as they come, so the finish needs no sorting.
inline Status insertGradient(OpenBlock& block, long start, const sGRAD_PULSE_BASE& gradient, events::LogicalAxis axis)
{
    // All refusals come before insertByStart(), which raises the count at once: a later one would
    // leave a half-filled event in the block. Shape comes before raster, so a negative ramp is
    // reported as unplayable whether or not it is a multiple of the raster.
    if (!playable(gradient))
        return refuseGradient(status::blockInvalidEvent, gradient, axis, start);
    if (!playedOnRaster(start, gradient))
        return refuseGradient(status::blockRaster, gradient, axis, start);
    if (block.gradients.full())
        return refuseGradient(status::blockFull, gradient, axis, start);
    // With gradients at 0, 500 and 1000 us, a new one at 500 lands behind the existing 500 and
    // moves only the 1000. The slot can still hold values of an earlier event, so each field has
    // to be set below.
    events::GradientEvent& event = block.gradients.insertByStart(start);
    copyEventIdent(event.id, gradient.getIdent());
    event.axis = axis;
    event.start = start;
    event.rampUp = gradient.getRampUpTime();
    event.duration = gradient.getDuration();
    event.rampDown = gradient.getRampDownTime();
    event.amplitude = gradient.getAmplitude();
    return status::ok;
}

Status insertRF(OpenBlock& block, long start, const sRF_PULSE& rf)
{
    // A pulse prepared for timing only is turned away here, though its times may be valid.
    if (rf.getDuration() < 0 || !std::isfinite(rf.getFlipAngle()) || rf.isPreparedWithoutHardware())
        return refuseRF(status::blockInvalidEvent, rf, start);
    if (block.rfPulses.full())
        return refuseRF(status::blockFull, rf, start);
    events::RFEvent& event = block.rfPulses.insertByStart(start);
    copyEventIdent(event.id, rf.getIdent());
    event.role = rf.getRole();
    event.start = start;
    event.duration = rf.getDuration();
    event.centre = rf.getCenterTime();
    event.flip = rf.getFlipAngle();
    // One figure for the whole pulse, the additional band included.
    event.energy = rf.getEnergy() + rf.getAdditionalBandEnergy();
    // Placeholders until tuneEvents() at the finish: a frequency/phase event inserted after this
    // pulse may still start before it.
    event.frequency = 0.0;
    event.phase = 0.0;
    event.secondBand = rf.hasSecondBand();
    event.secondBandOffset = rf.getSecondBandOffset();
    event.secondBandPhase = rf.getSecondBandPhase();
    return status::ok;
}

Status insertReadout(OpenBlock& block, long start, sREADOUT& adc, bool readoutsEnabled)
{
    if (!adc.isPrepared())
        return refuseReadout(status::blockInvalidEvent, adc, start);
    if (block.readouts.full())
        return refuseReadout(status::blockFull, adc, start);
    // Frequency, phase and header stay unset here; the finish fills them.
    ReadoutEntry& entry = block.readouts.insertByStart(start);
    copyEventIdent(entry.view.id, adc.getIdent());
    entry.view.start = start;
    // Taken now, so each entry keeps its own sample count even if the object is prepared anew
    // before the finish.
    entry.view.columns = adc.getColumns();
    entry.view.dwell_ns = adc.getDwellTime();
    // The object must outlive the block's finish, which reads its header through this pointer.
    entry.adc = &adc;
    entry.recorded = readoutsEnabled;
    return status::ok;
}

Status insertFrequencyPhase(OpenBlock& block, long start, const sFREQ_PHASE& fp)
{
    if (block.frequencyPhases.full())
        return refuseFrequencyPhase(fp);
    // Events with the same start keep their order of insertion, and the oscillator applies them in
    // that order.
    events::FrequencyPhaseEvent& event = block.frequencyPhases.insertByStart(start);
    copyEventIdent(event.id, fp.getIdent());
    event.start = start;
    event.frequency = fp.getFrequency();
    event.phase = fp.getPhase();
    return status::ok;
}

Status insertSync(OpenBlock& block, long start, const sSYNC& sync)
{
    // A duration of zero is accepted.
    if (sync.getDuration() < 0)
        return refuseSync(status::blockInvalidEvent, sync, start);
    if (block.syncs.full())
        return refuseSync(status::blockFull, sync, start);
    events::SyncEvent& event = block.syncs.insertByStart(start);
    copyEventIdent(event.id, sync.getIdent());
    // The finish finds halts by this kind and waits for the trigger of the signal stored below.
    event.kind = sync.getKind();
    event.start = start;
    event.duration = sync.getDuration();
    event.channel = sync.getChannel();
    event.signal = sync.getSignal();
    return status::ok;
}

// Every insertion asks for an open block and a time within it, and notes the time as one of the block's entries.
Status enter(OpenBlock& block, long startTime)
{
    // Returned without a note: the next fRTEBInit would wipe it, and a finish without an open
    // block writes its own text.
    if (!block.open)
        return status::blockNotOpen;
    // Zero is the earliest start. A negative one is noted, so the block is refused at its finish
    // even if the caller ignores the status.
    if (startTime < 0)
        return noteInsertFailure(status::blockRaster, "an event at %ld us lies before the start of its block",
                                 startTime);
    // Entries can come in any order, so only a later one counts: 2000 after 5000 leaves 5000.
    block.latestEntry = std::max(block.latestEntry, startTime);
    return status::ok;
}

// The insert functions rely on this gate: they run only with an open block and a start of zero or
// more. The callable is used before the return, so it may capture by reference.
template <class Insert> Status insertAt(long startTime, Insert insert)
{
    OpenBlock& block = rt().block;
    const Status s = enter(block, startTime);
    return status::isSuccess(s) ? insert(block) : s;
}

} // namespace

namespace realtime {

// Adds no event but can lengthen the block: a mark at 20000 us behind a last event that ends at
// 12000 us makes it last 20000 us.
Status insertTimeMark(long startTime)
{
    return enter(rt().block, startTime);
}

Status insertEvent(long startTime, const sFREQ_PHASE& frequencyPhase)
{
    return insertAt(startTime,
                    [&](OpenBlock& block) { return insertFrequencyPhase(block, startTime, frequencyPhase); });
}

Status insertEvent(long startTime, const sRF_PULSE& rf)
{
    return insertAt(startTime, [&](OpenBlock& block) { return insertRF(block, startTime, rf); });
}

// The readout is not const because the finish clears its measuring-time flag.
Status insertEvent(long startTime, sREADOUT& adc)
{
    return insertAt(startTime,
                    [&](OpenBlock& block) { return insertReadout(block, startTime, adc, rt().readoutsEnabled); });
}

// The axis comes from the call, not from the pulse, so one gradient object can be played on
// several axes.
Status insertPhaseGradient(long startTime, const sGRAD_PULSE_BASE& gradient)
{
    return insertAt(startTime, [&](OpenBlock& block) {
        return insertGradient(block, startTime, gradient, events::LogicalAxis::Phase);
    });
}

Status insertReadGradient(long startTime, const sGRAD_PULSE_BASE& gradient)
{
    return insertAt(startTime, [&](OpenBlock& block) {
        return insertGradient(block, startTime, gradient, events::LogicalAxis::Read);
    });
}

Status insertSliceGradient(long startTime, const sGRAD_PULSE_BASE& gradient)
{
    return insertAt(startTime, [&](OpenBlock& block) {
        return insertGradient(block, startTime, gradient, events::LogicalAxis::Slice);
    });
}

Status insertEvent(long startTime, const sSYNC& sync)
{
    return insertAt(startTime, [&](OpenBlock& block) { return insertSync(block, startTime, sync); });
}

} // namespace realtime
