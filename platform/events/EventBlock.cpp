#include "platform/events/EventBlock.h"

#include "platform/events/BlockStore.h"
#include "platform/events/EventStatus.h"
#include "platform/events/FrequencyPhase.h"
#include "platform/events/GradientLimitCheck.h"
#include "platform/events/GradientPulse.h"
#include "platform/events/Ident.h"
#include "platform/events/PhysioUnit.h"
#include "platform/events/RFPulse.h"
#include "platform/events/Readout.h"
#include "platform/events/Sync.h"
#include "platform/events/TimingCheck.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/TracePath.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr double degreesPerCycle = 360.0;
constexpr double secondsPerMicrosecond = 1e-6;
constexpr double microsecondsPerMillisecond = 1000.0;

// The transmit/receive oscillator: its frequency, and its phase at a time (absolute us).
struct Oscillator
{
    double frequency = 0.0;
    double phase = 0.0;
    double time = 0.0;

    double phaseAt(double t) const
    {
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
    Oscillator oscillator;
    MagnetAxisCheck gradients;
    ReceiverTiming receiver;
    events::EventSink* sink = nullptr;
    RefusalText refusal = {};
};

RealTimeSystem& rt()
{
    static RealTimeSystem system;
    return system;
}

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

events::LogicalAxis axisOfSlot(int slot)
{
    return static_cast<events::LogicalAxis>(slot);
}

bool onGradientRaster(long t)
{
    return t % gradientRaster_us == 0;
}

Status insertGradient(long start, const sGRAD_PULSE_BASE& gradient, events::LogicalAxis axis)
{
    OpenBlock& block = rt().block;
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
    copyIdent(event.id, gradient.getIdent());
    event.axis = axis;
    event.start = start;
    event.rampUp = gradient.getRampUpTime();
    event.duration = gradient.getDuration();
    event.rampDown = gradient.getRampDownTime();
    event.amplitude = gradient.getAmplitude();
    return status::ok;
}

Status insertRF(long start, const sRF_PULSE& rf)
{
    OpenBlock& block = rt().block;
    if (rf.getDuration() < 0 || !std::isfinite(rf.getFlipAngle()))
        return noteInsertFailure(status::blockInvalidEvent, "RF pulse '%s' at %ld us has a duration of %ld us",
                                 rf.getIdent(), start, rf.getDuration());
    if (block.rfPulses.full())
        return noteInsertFailure(status::blockFull, "RF pulse '%s': a block holds at most %d RF pulses", rf.getIdent(),
                                 maxRFPulsesPerBlock);
    events::RFEvent& event = block.rfPulses.append();
    copyIdent(event.id, rf.getIdent());
    event.role = rf.getRole();
    event.start = start;
    event.duration = rf.getDuration();
    event.centre = rf.getCenterTime();
    event.flip = rf.getFlipAngle();
    event.energy = rf.getEnergy();
    event.frequency = 0.0;
    event.phase = 0.0;
    return status::ok;
}

Status insertReadout(long start, sREADOUT& adc)
{
    OpenBlock& block = rt().block;
    if (!adc.isPrepared())
        return noteInsertFailure(status::blockInvalidEvent, "readout '%s' at %ld us has %ld columns of %ld ns",
                                 adc.getIdent(), start, adc.getColumns(), adc.getDwellTime());
    if (block.readouts.full())
        return noteInsertFailure(status::blockFull, "readout '%s': a block holds at most %d readouts", adc.getIdent(),
                                 maxReadoutsPerBlock);
    ReadoutEntry& entry = block.readouts.append();
    copyIdent(entry.view.id, adc.getIdent());
    entry.view.start = start;
    entry.view.columns = adc.getColumns();
    entry.view.dwell_ns = adc.getDwellTime();
    entry.adc = &adc;
    entry.recorded = rt().readoutsEnabled;
    return status::ok;
}

Status insertFrequencyPhase(long start, const sFREQ_PHASE& fp)
{
    OpenBlock& block = rt().block;
    if (block.frequencyPhases.full())
        return noteInsertFailure(status::blockFull, "frequency/phase event '%s': a block holds at most %d",
                                 fp.getIdent(), maxFrequencyPhasesPerBlock);
    events::FrequencyPhaseEvent& event = block.frequencyPhases.append();
    copyIdent(event.id, fp.getIdent());
    event.start = start;
    event.frequency = fp.getFrequency();
    event.phase = fp.getPhase();
    return status::ok;
}

Status insertSync(long start, const sSYNC& sync)
{
    OpenBlock& block = rt().block;
    if (sync.getDuration() < 0)
        return noteInsertFailure(status::blockInvalidEvent, "sync '%s' at %ld us has a duration of %ld us",
                                 sync.getIdent(), start, sync.getDuration());
    if (block.syncs.full())
        return noteInsertFailure(status::blockFull, "sync '%s': a block holds at most %d syncs", sync.getIdent(),
                                 maxSyncsPerBlock);
    SyncEntry& entry = block.syncs.append();
    copyIdent(entry.view.id, sync.getIdent());
    entry.view.kind = sync.getKind();
    entry.view.start = start;
    entry.view.duration = sync.getDuration();
    entry.signal = sync.getSignal();
    return status::ok;
}

void sortBlock(OpenBlock& block)
{
    sortByStart(block.gradients.begin(), block.gradients.end(), [](const events::GradientEvent& e) { return e.start; });
    sortByStart(block.rfPulses.begin(), block.rfPulses.end(), [](const events::RFEvent& e) { return e.start; });
    sortByStart(block.readouts.begin(), block.readouts.end(), [](const ReadoutEntry& e) { return e.view.start; });
    sortByStart(block.frequencyPhases.begin(), block.frequencyPhases.end(),
                [](const events::FrequencyPhaseEvent& e) { return e.start; });
    sortByStart(block.syncs.begin(), block.syncs.end(), [](const SyncEntry& e) { return e.view.start; });
}

// A halt stops the block at its time: everything from there on plays `wait` later.
void delayFrom(OpenBlock& block, long haltTime, const SyncEntry* halt, long wait)
{
    const auto delay = [&](long& start) {
        if (start >= haltTime)
            start += wait;
    };
    for (auto& e : block.gradients)
        delay(e.start);
    for (auto& e : block.rfPulses)
        delay(e.start);
    for (auto& e : block.readouts)
        delay(e.view.start);
    for (auto& e : block.frequencyPhases)
        delay(e.start);
    for (auto& e : block.syncs) {
        if (&e != halt)
            delay(e.view.start);
    }
    delay(block.latestEntry);
}

Status waitForTriggers(OpenBlock& block, std::int64_t blockStart, long& totalWait, RefusalText& text)
{
    totalWait = 0;
    for (const SyncEntry& sync : block.syncs) {
        if (sync.view.kind != SyncKind::Halt)
            continue;
        const std::int64_t haltAt = blockStart + sync.view.start;
        std::int64_t trigger = 0;
        if (!physio::nextTrigger(sync.signal, haltAt, trigger)) {
            std::snprintf(text, refusalTextSize,
                          "halt '%s' at %ld us waits for a trigger of signal %ld, which never comes (flat line)",
                          sync.view.id, sync.view.start, static_cast<long>(sync.signal));
            return status::blockNoTrigger;
        }
        const long wait = static_cast<long>(trigger - haltAt);
        delayFrom(block, sync.view.start, &sync, wait);
        totalWait += wait;
    }
    return status::ok;
}

long blockDuration(const OpenBlock& block)
{
    double end = block.latestEntry;
    for (const auto& e : block.rfPulses)
        end = std::fmax(end, e.start + e.duration);
    for (const auto& e : block.readouts)
        end = std::fmax(end, readoutEnd(e.view));
    for (const auto& e : block.syncs)
        end = std::fmax(end, e.view.start + e.view.duration);
    return static_cast<long>(std::ceil(end));
}

// The oscillator at t (us from the block's start), the block's frequency/phase events up to t applied.
Oscillator oscillatorAt(const OpenBlock& block, std::int64_t blockStart, long t)
{
    Oscillator oscillator = rt().oscillator;
    for (const auto& fp : block.frequencyPhases) {
        if (fp.start > t)
            break;
        oscillator.apply(fp, blockStart + fp.start);
    }
    return oscillator;
}

void tuneEvents(OpenBlock& block, std::int64_t blockStart)
{
    for (auto& rf : block.rfPulses) {
        const Oscillator oscillator = oscillatorAt(block, blockStart, rf.start);
        rf.frequency = oscillator.frequency;
        rf.phase = oscillator.phaseAt(blockStart + rf.start);
    }
    for (auto& entry : block.readouts) {
        const Oscillator oscillator = oscillatorAt(block, blockStart, entry.view.start);
        entry.view.frequency = oscillator.frequency;
        entry.view.phase = oscillator.phaseAt(blockStart + entry.view.start);
    }
    for (const auto& fp : block.frequencyPhases)
        rt().oscillator.apply(fp, blockStart + fp.start);
}

// Reads each readout's header now, with its own sample count; the recorded ones go to the sink.
void collectReadouts(OpenBlock& block)
{
    for (auto& entry : block.readouts) {
        entry.view.header = entry.adc->getMDH();
        entry.view.header.setSamplesInScan(entry.view.columns);
        entry.adc->setRelevantForMeasTime(false);
        if (entry.view.header.isInEvalInfoMask(MDH_ABORTSCANNOW))
            rt().abortPending = true;
        if (entry.recorded)
            block.recordedReadouts.append() = entry.view;
    }
    for (const auto& sync : block.syncs)
        block.syncViews.append() = sync.view;
}

Status refuse(Status s)
{
    rt().block.clear();
    PLATFORM_TRACE_ERROR("fRTEBFinish 0x%08lx: %s", static_cast<unsigned long>(s), rt().refusal);
    return s;
}

Status checkBlock(OpenBlock& block, std::int64_t blockStart, long duration)
{
    RealTimeSystem& system = rt();
    Status s = system.receiver.check(block, blockStart, system.refusal);
    if (status::isFailure(s))
        return s;
    const GPAProxy gpa;
    const GradientLimits limits{gpa.getGradMaxAmplAbsolute(), gpa.getGradMinRiseTimeAbsolute()};
    return system.gradients.check(block.gradients, block.rotation, blockStart, blockStart + duration, limits,
                                  system.refusal);
}

Status play(OpenBlock& block, std::int64_t blockStart, long duration, long triggerWait)
{
    RealTimeSystem& system = rt();
    tuneEvents(block, blockStart);
    collectReadouts(block);
    system.receiver.played(block, blockStart);
    events::BlockView view;
    view.start = blockStart;
    view.duration = duration;
    view.triggerWait = triggerWait;
    view.rotation = block.rotation;
    view.rotationChanged = block.rotationChanged;
    view.gradients = block.gradients.range();
    view.rfPulses = block.rfPulses.range();
    view.readouts = block.recordedReadouts.range();
    view.frequencyPhases = block.frequencyPhases.range();
    view.syncs = block.syncViews.range();
    const Status sinkStatus = system.sink != nullptr ? system.sink->blockPlayed(view) : status::ok;
    system.now = blockStart + duration;
    block.clear();
    return sinkStatus;
}

} // namespace

Status fRTEBInit(const sROT_MATRIX* rotation, long changed)
{
    OpenBlock& block = rt().block;
    block.clear();
    block.open = true;
    block.rotation = rotation != nullptr ? *rotation : sROT_MATRIXUnity;
    block.rotationChanged = changed != 0;
    return status::ok;
}

Status fRTEI(long startTime, sFREQ_PHASE* frequencyPhase, sRF_PULSE* rf, sREADOUT* adc, sGRAD_PULSE_BASE* phaseGradient,
             sGRAD_PULSE_BASE* readGradient, sGRAD_PULSE_BASE* sliceGradient, sSYNC* sync)
{
    OpenBlock& block = rt().block;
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
        keep(insertFrequencyPhase(startTime, *frequencyPhase));
    if (rf != nullptr)
        keep(insertRF(startTime, *rf));
    if (adc != nullptr)
        keep(insertReadout(startTime, *adc));
    sGRAD_PULSE_BASE* const gradients[] = {phaseGradient, readGradient, sliceGradient};
    for (int slot = 0; slot < 3; ++slot) {
        if (gradients[slot] != nullptr)
            keep(insertGradient(startTime, *gradients[slot], axisOfSlot(slot)));
    }
    if (sync != nullptr)
        keep(insertSync(startTime, *sync));
    return s;
}

Status fRTEBFinish()
{
    RealTimeSystem& system = rt();
    OpenBlock& block = system.block;
    if (!block.open) {
        std::snprintf(system.refusal, refusalTextSize, "fRTEBFinish without an open event block (fRTEBInit)");
        return refuse(status::blockNotOpen);
    }
    if (system.abortPending) {
        system.abortPending = false;
        std::snprintf(system.refusal, refusalTextSize, "the previous block's readout carried ABORTSCANNOW");
        return refuse(status::blockAbortScan);
    }
    if (status::isFailure(block.insertStatus))
        return refuse(block.insertStatus);
    const std::int64_t blockStart = system.now;
    sortBlock(block);
    long triggerWait = 0;
    Status s = waitForTriggers(block, blockStart, triggerWait, system.refusal);
    if (status::isFailure(s))
        return refuse(s);
    const long duration = blockDuration(block);
    s = checkBlock(block, blockStart, duration);
    if (status::isFailure(s))
        return refuse(s);
    return play(block, blockStart, duration, triggerWait);
}

Status fRTWaitForWakeup()
{
    return status::wakeupOk;
}

void fRTSetReadoutEnable(long enable)
{
    rt().readoutsEnabled = enable != 0;
}

bool fRTIsReadoutEnabled()
{
    return rt().readoutsEnabled;
}

const RealTimeClock sRT{};

double RealTimeClock::getTime() const
{
    return rt().now / microsecondsPerMillisecond;
}

std::int64_t RealTimeClock::getTime_us() const
{
    return rt().now;
}

namespace events {

namespace {

const char* const axisNames[] = {"phase", "read", "slice"};

} // namespace

const char* axisName(LogicalAxis axis)
{
    return axisNames[static_cast<int>(axis)];
}

void resetRun()
{
    RealTimeSystem& system = rt();
    system.block.clear();
    system.now = 0;
    system.readoutsEnabled = true;
    system.abortPending = false;
    system.oscillator = Oscillator{};
    system.gradients.reset();
    system.receiver.reset();
    system.refusal[0] = '\0';
}

const char* lastRefusal()
{
    return rt().refusal;
}

EventSink* setEventSink(EventSink* sink)
{
    EventSink* previous = rt().sink;
    rt().sink = sink;
    return previous;
}

} // namespace events
