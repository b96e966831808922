// The heartbeat bookkeeping of the kernel calls: the monitoring unit's time stamps, the acceptance window of the
// card, the arrhythmia modes that ignore a beat or repeat its segment, and the traces of each beat.

#include "src/sequences/zeb_kalo/KernelCall.h"

#include "platform/events/EventBlock.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/MrProt.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"

namespace retro_call {

namespace {

constexpr long firstStampAfterSteadyState = 999999;

void traceAccepted(const Call& c)
{
    if (!c.orbuTrace)
        return;
    // The beat is numbered after the early return above, so accepted beats advance the counter
    // only while the trace is on, and only for imaging calls with the readout enabled.
    const bool acceptedBeat = fRTIsReadoutEnabled() && c.mode == kernelmode::imaging;
    if (acceptedBeat)
        ++state.lHeartBeatCounter;
    const long cacq = RunLoop.getCacq(c.longTerm);
    const double rr = static_cast<double>(ZEBKernel.getlRRPeriodForMdh()) * msPerTick;
    const double correction = static_cast<double>(ZEBKernel.getlTimestampCorrection()) * msPerTick;
    if (acceptedBeat)
        SEQ_TRACE_INFO("HB%2ld Lin%3ld Acq%1d ECG%9.3fms CPhs%3ld PrRR%8.3f TSCor%3.1f ADC%s%s\n",
                       state.lHeartBeatCounter, c.line, static_cast<int>(cacq), clockMs(), RunLoop.getlPhaseCounter(),
                       rr, correction, readoutState(), lastMark(c));
    else
        SEQ_TRACE_INFO("K%2.2lx Lin%3ld Acq%1d ECG%9.3fms CPhs%3ld PrRR%8.3f TSCor%3.1f ADC%s%s\n", c.mode, c.line,
                       static_cast<int>(cacq), clockMs(), RunLoop.getlPhaseCounter(), rr, correction, readoutState(),
                       lastMark(c));
}

void handleArrhythmia(Call& c, long i)
{
    CallbackState& s = state;
    long m = m_checkRetroUI.getArrhythmiaMode(c.prot);
    // A repeat left pending by an earlier call overrides the card's mode and is used up here.
    // Under a dynamic window a late beat also forces a repeat, even if the card says ignore.
    if (s.bRepeatPending) {
        m = card::arrhythmiaRepeat;
        s.bRepeatPending = false;
    } else if (m_checkRetroUI.dynamicWindow(c.prot) && ZEBKernel.isLateHB()) {
        m = card::arrhythmiaRepeat;
    }
    // An ignored beat is withdrawn from the loop as if no trigger had come; it only adds to the
    // arrhythmia count.
    if (m == card::arrhythmiaIgnore) {
        s.bTriggerFound = false;
        RunLoop.setbTriggerFound(false);
        RunLoop.setbRepeatEntireSegment(false);
        ZEBKernel.incrementlArrhythmiaCounter();
        if (c.orbuTrace)
            SEQ_TRACE_INFO(
                "IGN K%2.2lx Lin%3ld ECG%9.3fms CPhs%3ld PrRR%8.3f TSCorr%8.3f ADC%s%s\n", c.mode, c.line, clockMs(),
                RunLoop.getlPhaseCounter(), static_cast<double>(ZEBKernel.getlRRPeriodForMdh()) * msPerTick,
                static_cast<double>(ZEBKernel.getlTimestampCorrection()) * msPerTick, readoutState(), lastMark(c));
        return;
    }
    if (m != card::arrhythmiaRepeat)
        return;
    // An early or late beat also spoils the next one. After an early beat the flag stays set, so a
    // regular beat that follows is still handled as a repeat; that pass clears the flag, and the
    // beat after it can be accepted again.
    s.bRepeatPending = s.bRepeatPrevHeartBeat = ZEBKernel.isEarlyHB() || ZEBKernel.isLateHB();
    if (c.orbuTrace && ZEBKernel.isEarlyHB())
        SEQ_TRACE_INFO("         [RR TOO SHORT]");
    if (c.orbuTrace && ZEBKernel.isLateHB())
        SEQ_TRACE_INFO("         [RR TOO LONG]");
    // The first beat after the steady state does not raise the trigger, and since the same flag
    // drives the segment repeat, it does not request one by itself either.
    if (!s.bFirstHeartBeat)
        s.bTriggerFound = true;
    RunLoop.setbTriggerFound(s.bTriggerFound);
    RunLoop.setbRepeatEntireSegment(s.bTriggerFound);
    ZEBKernel.incrementlArrhythmiaCounter();
    ZEBKernel.clearlTimestampCorrection();
    // The RR period is only marked for clearing, because the trace below still reads it.
    s.bClearRRPeriodAfterKernel = true;
    if (fRTIsReadoutEnabled() && c.mode == kernelmode::imaging)
        ++s.lHeartBeatCounter;
    if (c.orbuTrace)
        SEQ_TRACE_INFO("REP HB%2ld Lin%3ld ECG%9.3fms CPhs%3ld PrRR%8.3f Seg %3ld %s\n", s.lHeartBeatCounter, c.line,
                       clockMs(), RunLoop.getlPhaseCounter(),
                       static_cast<double>(ZEBKernel.getlRRPeriodForMdh()) * msPerTick, i, lastMark(c));
}

void readMonitoringUnit(Call& c)
{
    CallbackState& s = state;
    if constexpr (build::isHost)
        return;
    // Without retrogating the trigger is discarded, so bookkeeping goes on to noHeartbeat unless
    // the first-beat flag is set.
    if (retroPrepared.physioMethod1 != SEQ::METHOD_RETROGATING) {
        ZEBKernel.clearPMUTriggerFound();
        return;
    }
    s.bFirstHeartBeat = RunLoop.getbSteadyStateRunWasExecuted();
    if (s.bFirstHeartBeat) {
        if (c.orbuTrace)
            SEQ_TRACE_INFO("K%2.2lx FIRSTTIME %8.3f ms; ADC%s%s\n", c.mode, clockMs(), readoutState(), lastMark(c));
        // The preset has to come before the real stamp is set, or it would replace the value just
        // read.
        ZEBKernel.presetlCurrentTimeStamp(firstStampAfterSteadyState);
    }
    ZEBKernel.setlCurrentTimeStamp(c.signal());
    ZEBKernel.setlCurrentRTClock();
}

void heartbeatEvent(Call& c, long i)
{
    CallbackState& s = state;
    ++s.lKernelsInHeartBeat;
    // The trigger is consumed here, so that a later kernel call does not handle the same beat
    // twice.
    ZEBKernel.clearPMUTriggerFound();
    s.lLastCorrection = ZEBKernel.calclTimestampCorrection(c.prot, c.signal());
    // The first beat has no predecessor to measure from, so the card's minimum RR stands in for
    // the correction: 600 ms become 240 ticks. The RR period and the arrhythmia count start
    // afresh.
    if (s.bFirstHeartBeat) {
        s.lLastCorrection = msToTicks(m_checkRetroUI.getMinRR_ms(c.prot));
        ZEBKernel.clearlRRPeriodForMdh();
        ZEBKernel.clearlArrhythmiaCounter();
    }
    bool accepted = false;
    if (!s.bRepeatPending) {
        // The card's window is fixed (1) or dynamic (2); any other value leaves the decision to the detection.
        const checkRetroUI& ui = m_checkRetroUI;
        // A fixed window lets a late beat pass because noHeartbeat watches the upper limit there
        // and sets the pending repeat, which skips this test. isArrhythmiaModeActive comes last
        // and runs only if neither window accepted the beat; it also rewrites the card's mode.
        accepted = (ui.fixedWindow(c.prot) && (ZEBKernel.isRegularHB() || ZEBKernel.isLateHB())) ||
                   (ui.dynamicWindow(c.prot) && ZEBKernel.isRegularHB()) || !ui.isArrhythmiaModeActive(c.prot);
    }
    // The last heartbeat is taken whatever its length and even with a repeat pending.
    if (!accepted && !c.lastHB) {
        handleArrhythmia(c, i);
        return;
    }
    if (!s.bFirstHeartBeat) {
        s.bTriggerFound = true;
        RunLoop.setbTriggerFound(true);
    }
    ZEBKernel.clearlTimestampCorrection();
    s.bClearRRPeriodAfterKernel = true;
    traceAccepted(c);
}

void noHeartbeat(Call& c)
{
    CallbackState& s = state;
    s.bTriggerFound = false;
    ++s.lKernelsInHeartBeat;
    if (c.prot->specialCard().longs[card::arrhythmiaMode] != card::arrhythmiaNone &&
        !ZEBKernel.arrythmiaDetectionDisabled()) {
        s.lMaxRRTicks = msToTicks(m_checkRetroUI.getMaxRR_ms(c.prot));
        if (m_checkRetroUI.fixedWindow(c.prot) && !s.bRepeatPending) {
            // Both sides are in ticks: a maximum RR of 1100 ms is 440 ticks, so the repeat is
            // requested from 441 on, without waiting for the late trigger. A repeat already
            // pending is left alone.
            s.bRepeatPending = s.bRepeatThisHeartBeat = ZEBKernel.getlCurrentTimeStamp() > s.lMaxRRTicks;
            if (s.bRepeatPending && c.orbuTrace)
                SEQ_TRACE_INFO("        [RR TOO LONG]");
        }
    }
    // Running out of phases forces a repeat regardless of the window type and the arrhythmia mode.
    if (RunLoop.getbMaxPhasesExceeded())
        s.bRepeatPending = s.bRepeatThisHeartBeat = true;
    // The scan is given up two phases before the protocol's count: with 25 phases, once the
    // counter reaches 23. The flag in the call only requests the abort; nothing is stopped here.
    c.abort = c.retro && RunLoop.getlPhaseCounter() >= c.prot->phases() - 2;
    if (c.abort)
        SEQ_TRACE_ERROR("Aborting scan at [%9.3f] ms because cPhs %ld >= %ld MaxPhs", clockMs(),
                        RunLoop.getlPhaseCounter(), c.prot->phases() - 2);
}

} // namespace

void bookkeeping(Call& c, long i)
{
    if (!c.has(bookkeepingBits))
        return;
    // The read comes first because it refreshes the first-beat flag and the trigger state that
    // choose the branch. A first beat counts as a heartbeat even without a trigger.
    readMonitoringUnit(c);
    if (state.bFirstHeartBeat || ZEBKernel.wasPMUTriggerFound())
        heartbeatEvent(c, i);
    else
        noHeartbeat(c);
}

} // namespace retro_call
