/*
 * Closes, checks and plays the open block, with all state held in the one RealTimeSystem that rt()
 * returns. fRTEBFinish first moves everything behind a halt by the wait for its trigger, then
 * takes the block's duration, then has receiver and gradients checked over that span. Only a block
 * that passes reaches play(), which tunes its events, hands a view to the sink and advances the
 * clock. A failure goes through refuse(), which drops the block and leaves the clock where it was.
 */
#include "platform/events/EventBlock.h"

#include "platform/events/EventStatus.h"
#include "platform/events/PhysioUnit.h"
#include "platform/events/Readout.h"
#include "platform/events/RealTimeSystem.h"
#include "platform/system/ScannerConfig.h"
#include "platform/system/TracePath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

using realtime::Oscillator;
using realtime::RealTimeSystem;
using realtime::rt;

constexpr double microsecondsPerMillisecond = 1000.0;

// A halt stops the block at its time: everything from there on plays `wait` later.
void delayFrom(OpenBlock& block, long haltTime, const events::SyncEvent* halt, long wait)
{
    // With a halt at 1000 us and a wait of 500 us, an event at 1000 moves to 1500, while one at
    // 990 keeps its start even if it runs across the halt.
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
        // The halt keeps its start, the time at which the waiting begins; another sync at that
        // same time moves.
        if (&e != halt)
            delay(e.start);
    }
    // The halt's own start was noted as an entry, so latestEntry is never before it and is moved
    // too: the block lasts at least until the trigger.
    delay(block.latestEntry);
}

// Halts are taken in time order, and delayFrom() moves the later ones while the loop runs. With
// halts at 1000 and 3000 us and a first wait of 500 us, the second trigger is looked for from 3500
// us.
Status waitForTriggers(OpenBlock& block, std::int64_t blockStart, long& totalWait, RefusalText& text)
{
    totalWait = 0;
    for (const events::SyncEvent& sync : block.syncs) {
        if (sync.kind != SyncKind::Halt)
            continue;
        const std::int64_t haltAt = blockStart + sync.start;
        std::int64_t trigger = 0;
        if (!physio::nextTrigger(sync.signal, haltAt, trigger)) {
            std::snprintf(text, refusalTextSize,
                          "halt '%s' at %ld us waits for a trigger of signal %ld, which never comes (flat line)",
                          sync.id, sync.start, static_cast<long>(sync.signal));
            return status::blockNoTrigger;
        }
        const long wait = static_cast<long>(trigger - haltAt);
        delayFrom(block, sync.start, &sync, wait);
        totalWait += wait;
    }
    return status::ok;
}

// Every end is a finite time after the block's start, so the larger of two is std::max's (no NaN to pass over).
long blockDuration(const OpenBlock& block)
{
    // Gradients do not count here: a lobe that outlasts the block reaches into the next one.
    double end = block.latestEntry;
    for (const auto& e : block.rfPulses)
        end = std::max(end, double(e.start + e.duration));
    for (const auto& e : block.readouts)
        end = std::max(end, readoutEnd(e.view));
    for (const auto& e : block.syncs)
        end = std::max(end, double(e.start + e.duration));
    // A readout can end on a fraction of a microsecond; rounding up keeps it inside the block, so
    // 1234.5 gives 1235.
    return static_cast<long>(std::ceil(end));
}

// RF pulses and readouts carry the oscillator's frequency and phase at their start. The oscillator walks through the
// block's frequency/phase events once, in time order, each applied when the walk reaches its time; RF pulses and
// readouts are visited in time order too (an RF pulse before a readout at the same time), so that one walk serves both.
void tuneEvents(OpenBlock& block, std::int64_t blockStart)
{
    Oscillator oscillator = rt().oscillator;
    const events::FrequencyPhaseEvent* next = block.frequencyPhases.begin();
    const events::FrequencyPhaseEvent* const last = block.frequencyPhases.end();
    // next only moves forward, so the times asked for must not decrease. An event at exactly t is
    // applied, so one placed at the start of an RF pulse already tunes that pulse.
    const auto applyUpTo = [&](long t) {
        for (; next != last && next->start <= t; ++next)
            oscillator.apply(*next, blockStart + next->start);
    };
    const auto tune = [&](long start, double& frequency, double& phase) {
        applyUpTo(start);
        frequency = oscillator.frequency;
        phase = oscillator.phaseAt(blockStart + start);
    };
    events::RFEvent* rf = block.rfPulses.begin();
    ReadoutEntry* readout = block.readouts.begin();
    while (rf != block.rfPulses.end() || readout != block.readouts.end()) {
        const bool rfFirst =
            readout == block.readouts.end() || (rf != block.rfPulses.end() && rf->start <= readout->view.start);
        if (rfFirst) {
            tune(rf->start, rf->frequency, rf->phase);
            ++rf;
        } else {
            tune(readout->view.start, readout->view.frequency, readout->view.phase);
            ++readout;
        }
    }
    applyUpTo(std::numeric_limits<long>::max()); // the events after the last RF pulse and readout
    // The next block goes on from the frequency and phase reached here.
    rt().oscillator = oscillator;
}

// Reads each readout's header now, with its own sample count; the recorded ones go to the sink.
void collectReadouts(OpenBlock& block)
{
    for (auto& entry : block.readouts) {
        // An object inserted twice in a block gives both entries its header as it stands now; only
        // the sample count is each entry's own.
        entry.view.header = entry.adc->getMDH();
        entry.view.header.setSamplesInScan(entry.view.columns);
        // Cleared for unrecorded readouts too, so a sequence sets it again for each readout that
        // needs it.
        entry.adc->setRelevantForMeasTime(false);
        // This block still plays; the next fRTEBFinish finds the flag and refuses its block.
        if (entry.view.header.isInEvalInfoMask(MDH_ABORTSCANNOW))
            rt().abortPending = true;
        if (entry.recorded)
            block.recordedReadouts.append() = entry.view;
    }
}

// The reason must already stand in rt().refusal, since it is traced from there.
Status refuse(Status s)
{
    // clear() resets insertStatus, which the finish may have passed in; s is a copy and keeps the
    // value.
    rt().block.clear();
    PLATFORM_TRACE_ERROR("fRTEBFinish 0x%08lx: %s", static_cast<unsigned long>(s), rt().refusal);
    return s;
}

// The receiver comes first, so a block that breaks both kinds of rule is refused with the
// receiver's reason.
Status checkBlock(OpenBlock& block, std::int64_t blockStart, long duration)
{
    RealTimeSystem& system = rt();
    Status s = system.receiver.check(block, blockStart, system.refusal);
    if (status::isFailure(s))
        return s;
    const ScannerConfig& scanner = currentScanner();
    const GradientLimits limits{scanner.maxAmplitudeAbsolute, scanner.minRiseTimeAbsolute};
    return system.gradients.check(block.gradients, block.rotation, blockStart, blockStart + duration, limits,
                                  system.refusal);
}

Status play(OpenBlock& block, std::int64_t blockStart, long duration, long triggerWait)
{
    RealTimeSystem& system = rt();
    // Tuning comes before collecting, because collectReadouts() copies the recorded readouts with
    // their frequency and phase for the sink.
    tuneEvents(block, blockStart);
    collectReadouts(block);
    system.receiver.played(block, blockStart);
    events::BlockView view;
    view.start = blockStart;
    view.duration = duration;
    view.triggerWait = triggerWait;
    view.rotation = block.rotation;
    view.rotationChanged = block.rotationChanged;
    // The ranges point into the block's reused arrays, so the sink must be called before clear(),
    // and it has to copy what it wants to keep.
    view.gradients = block.gradients.range();
    view.rfPulses = block.rfPulses.range();
    view.readouts = block.recordedReadouts.range();
    view.frequencyPhases = block.frequencyPhases.range();
    view.syncs = block.syncs.range();
    const Status sinkStatus = system.sink != nullptr ? system.sink->blockPlayed(view) : status::ok;
    if (sinkStatus == status::operatorStop)
        seqtrace::holdTracesAfterStop(true);
    // The clock advances whatever the sink returned: its status is passed on, but the block counts
    // as played.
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
    // clear() leaves the rotation of the block before, so it is set at each opening; null means no
    // rotation.
    block.rotation = rotation != nullptr ? *rotation : sROT_MATRIXUnity;
    block.rotationChanged = changed != 0;
    return status::ok;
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
        // The abort costs one block: with the flag reset, the next one is judged normally.
        system.abortPending = false;
        std::snprintf(system.refusal, refusalTextSize, "the previous block's readout carried ABORTSCANNOW");
        return refuse(status::blockAbortScan);
    }
    // noteInsertFailure() wrote the text when the insertion failed.
    if (status::isFailure(block.insertStatus))
        return refuse(block.insertStatus);
    const std::int64_t blockStart = system.now;
    long triggerWait = 0;
    Status s = waitForTriggers(block, blockStart, triggerWait, system.refusal);
    if (status::isFailure(s))
        return refuse(s);
    const long duration = blockDuration(block);
    s = checkBlock(block, blockStart, duration);
    if (status::isFailure(s))
        return refuse(s);
    // Under a TriggerWait the whole block counts as waiting: 10000 us with a halt of 2000 us is
    // reported as 10000, not 2000.
    return play(block, blockStart, duration, system.waitingForTrigger ? duration : triggerWait);
}

Status fRTWaitForWakeup()
{
    return status::wakeupOk;
}

void fRTSetReadoutEnable(long enable)
{
    // Read when a readout is inserted, so those already in the open block keep their setting.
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

// Indexed by the value of LogicalAxis, so the order must follow that enum.
const char* const axisNames[] = {"phase", "read", "slice"};

} // namespace

const char* axisName(LogicalAxis axis)
{
    return axisNames[static_cast<int>(axis)];
}

// The sink stays set, and an open block is dropped unplayed.
void resetRun()
{
    RealTimeSystem& system = rt();
    system.block.clear();
    system.now = 0;
    system.readoutsEnabled = true;
    system.abortPending = false;
    system.waitingForTrigger = false;
    system.oscillator = Oscillator{};
    system.gradients.reset();
    system.receiver.reset();
    system.refusal[0] = '\0';
    seqtrace::holdTracesAfterStop(false);
}

TriggerWait::TriggerWait(bool waiting) : m_previous(rt().waitingForTrigger)
{
    // A nested guard made with false does not end the wait of the outer one.
    rt().waitingForTrigger = m_previous || waiting;
}

TriggerWait::~TriggerWait()
{
    // Restores what the constructor found, so nested guards must end in reverse order.
    rt().waitingForTrigger = m_previous;
}

const char* lastRefusal()
{
    // The shared buffer itself: a later refusal overwrites it, so copy the text to keep it.
    return rt().refusal;
}

// The sink is not owned. Null is allowed, and blocks then play unheard; the returned sink lets a
// caller put the former one back.
EventSink* setEventSink(EventSink* sink)
{
    EventSink* previous = rt().sink;
    rt().sink = sink;
    seqtrace::holdTracesAfterStop(false); // a stop belongs to the run of the sink that asked for it
    return previous;
}

} // namespace events
