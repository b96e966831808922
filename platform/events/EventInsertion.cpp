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

Status noteInsertFailure(Status s, const char* format, ...)
{
    OpenBlock& block = rt().block;
    if (status::isSuccess(block.insertStatus)) {
        block.insertStatus = s;
        std::va_list args;
        va_start(args, format);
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
void copyEventIdent(char (&target)[events::eventIdSize], const char* identBuffer)
{
    std::memcpy(target, identBuffer, events::eventIdSize);
}

events::LogicalAxis axisOfSlot(int slot)
{
    return static_cast<events::LogicalAxis>(slot);
}

// Only times and lengths already known not to be negative are asked, so the remainder is taken unsigned, which costs
// less: every gradient of every block is asked four times.
bool onGradientRaster(long t)
{
    return static_cast<unsigned long>(t) % static_cast<unsigned long>(gradientRaster_us) == 0;
}

Status insertGradient(OpenBlock& block, long start, const sGRAD_PULSE_BASE& gradient, events::LogicalAxis axis)
{
    const bool timingValid = gradient.getRampUpTime() >= 0 && gradient.getRampDownTime() >= 0 &&
                             gradient.getDuration() >= gradient.getRampUpTime() &&
                             std::isfinite(gradient.getAmplitude());
    if (!timingValid)
        return noteInsertFailure(status::blockInvalidEvent,
                                 "gradient '%s' (%s) at %ld us cannot be played: ramp-up %ld, duration %ld, "
                                 "ramp-down %ld us, amplitude %g mT/m",
                                 gradient.getIdent(), events::axisName(axis), start, gradient.getRampUpTime(),
                                 gradient.getDuration(), gradient.getRampDownTime(), gradient.getAmplitude());
    const long times[] = {start, gradient.getRampUpTime(), gradient.getDuration(), gradient.getRampDownTime()};
    for (long t : times) {
        if (!onGradientRaster(t))
            return noteInsertFailure(
                status::blockRaster,
                "gradient '%s' (%s) at %ld us is off the %ld us raster: ramp-up %ld, duration %ld, "
                "ramp-down %ld us",
                gradient.getIdent(), events::axisName(axis), start, gradientRaster_us, gradient.getRampUpTime(),
                gradient.getDuration(), gradient.getRampDownTime());
    }
    if (block.gradients.full())
        return noteInsertFailure(status::blockFull, "gradient '%s': a block holds at most %d gradients",
                                 gradient.getIdent(), maxGradientsPerBlock);
    events::GradientEvent& event = block.gradients.append();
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
    if (rf.getDuration() < 0 || !std::isfinite(rf.getFlipAngle()))
        return noteInsertFailure(status::blockInvalidEvent, "RF pulse '%s' at %ld us has a duration of %ld us",
                                 rf.getIdent(), start, rf.getDuration());
    if (rf.isPreparedWithoutHardware())
        return noteInsertFailure(status::blockInvalidEvent,
                                 "RF pulse '%s' at %ld us was prepared for timing only, not for the transmitter",
                                 rf.getIdent(), start);
    if (block.rfPulses.full())
        return noteInsertFailure(status::blockFull, "RF pulse '%s': a block holds at most %d RF pulses", rf.getIdent(),
                                 maxRFPulsesPerBlock);
    events::RFEvent& event = block.rfPulses.append();
    copyEventIdent(event.id, rf.getIdent());
    event.role = rf.getRole();
    event.start = start;
    event.duration = rf.getDuration();
    event.centre = rf.getCenterTime();
    event.flip = rf.getFlipAngle();
    event.energy = rf.getEnergy() + rf.getAdditionalBandEnergy();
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
        return noteInsertFailure(status::blockInvalidEvent, "readout '%s' at %ld us has %ld columns of %ld ns",
                                 adc.getIdent(), start, adc.getColumns(), adc.getDwellTime());
    if (block.readouts.full())
        return noteInsertFailure(status::blockFull, "readout '%s': a block holds at most %d readouts", adc.getIdent(),
                                 maxReadoutsPerBlock);
    ReadoutEntry& entry = block.readouts.append();
    copyEventIdent(entry.view.id, adc.getIdent());
    entry.view.start = start;
    entry.view.columns = adc.getColumns();
    entry.view.dwell_ns = adc.getDwellTime();
    entry.adc = &adc;
    entry.recorded = readoutsEnabled;
    return status::ok;
}

Status insertFrequencyPhase(OpenBlock& block, long start, const sFREQ_PHASE& fp)
{
    if (block.frequencyPhases.full())
        return noteInsertFailure(status::blockFull, "frequency/phase event '%s': a block holds at most %d",
                                 fp.getIdent(), maxFrequencyPhasesPerBlock);
    events::FrequencyPhaseEvent& event = block.frequencyPhases.append();
    copyEventIdent(event.id, fp.getIdent());
    event.start = start;
    event.frequency = fp.getFrequency();
    event.phase = fp.getPhase();
    return status::ok;
}

Status insertSync(OpenBlock& block, long start, const sSYNC& sync)
{
    if (sync.getDuration() < 0)
        return noteInsertFailure(status::blockInvalidEvent, "sync '%s' at %ld us has a duration of %ld us",
                                 sync.getIdent(), start, sync.getDuration());
    if (block.syncs.full())
        return noteInsertFailure(status::blockFull, "sync '%s': a block holds at most %d syncs", sync.getIdent(),
                                 maxSyncsPerBlock);
    SyncEntry& entry = block.syncs.append();
    copyEventIdent(entry.view.id, sync.getIdent());
    entry.view.kind = sync.getKind();
    entry.view.start = start;
    entry.view.duration = sync.getDuration();
    entry.view.channel = sync.getChannel();
    entry.signal = sync.getSignal();
    return status::ok;
}

} // namespace

Status fRTEI(long startTime, sFREQ_PHASE* frequencyPhase, sRF_PULSE* rf, sREADOUT* adc, sGRAD_PULSE_BASE* phaseGradient,
             sGRAD_PULSE_BASE* readGradient, sGRAD_PULSE_BASE* sliceGradient, sSYNC* sync)
{
    realtime::RealTimeSystem& system = rt();
    OpenBlock& block = system.block;
    if (!block.open)
        return status::blockNotOpen;
    if (startTime < 0)
        return noteInsertFailure(status::blockRaster, "an event at %ld us lies before the start of its block",
                                 startTime);
    block.latestEntry = std::max(block.latestEntry, startTime);
    Status s = status::ok;
    const auto keep = [&s](Status inserted) {
        if (status::isSuccess(s))
            s = inserted;
    };
    if (frequencyPhase != nullptr)
        keep(insertFrequencyPhase(block, startTime, *frequencyPhase));
    if (rf != nullptr)
        keep(insertRF(block, startTime, *rf));
    if (adc != nullptr)
        keep(insertReadout(block, startTime, *adc, system.readoutsEnabled));
    sGRAD_PULSE_BASE* const gradients[] = {phaseGradient, readGradient, sliceGradient};
    for (int slot = 0; slot < 3; ++slot) {
        if (gradients[slot] != nullptr)
            keep(insertGradient(block, startTime, *gradients[slot], axisOfSlot(slot)));
    }
    if (sync != nullptr)
        keep(insertSync(block, startTime, *sync));
    return s;
}
