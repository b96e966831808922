// One kernel call: the tagging that is due, the pre-scan delay of a gated slice, then per segment the wake-up bit, the
// RF spoiling, the encoding, the saturations with their spoiler, the heartbeat bookkeeping and the kernel, until an
// accepted heartbeat ends the segment.

#include "src/sequences/zeb_kalo/KernelCallback.h"

#include "src/sequences/zeb_kalo/KernelCall.h"
#include "src/sequences/zeb_kalo/KernelSetup.h"

#include "platform/events/EventBlock.h"
#include "platform/events/MdhProxy.h"
#include "platform/events/Readout.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "src/common/Trace.h"

#include <algorithm>

namespace retro_call {

CallbackState state;

const char* readoutState()
{
    return fRTIsReadoutEnabled() ? "ON" : "OFF";
}

const char* lastMark(const Call& c)
{
    return c.lastHB ? " LastHB" : "";
}

double clockMs()
{
    return sRT.getTime();
}

} // namespace retro_call

using namespace retro_call;

namespace {

constexpr unsigned long utIdentCheck = 9;
constexpr unsigned long utIdentRun = 11;

// Gives the shared gradient-echo steps the readout header of one contrast.
MdhProxy& header(long contrast)
{
    return ZEBKernel.ADC()[contrast].getMDH();
}

// The shared steps of a call reach the kernel only for its encoding, which this callback sets itself.
const gradient_echo::CallObjects objects{
    RunLoop, saturations, Reorder, reorderResults, encodes3DAsOneIndex, gradient_echo::kernelAccess<ZEBKernel>(header),
    true,
};

// Fills in the values of the call before anything is played. An unknown multi-slice mode ends the
// call here.
Status setUp(Call& c)
{
    c.retro = m_checkRetroUI.isRetroActive(c.prot);
    c.debug = m_checkRetroUI.isDebugMode(c.prot);
    c.orbuTrace = m_checkRetroUI.isORBUTrace(c.prot);
    // The closing flags must be read before the first encode, which rewrites them per segment.
    // With four segments encode clears them on segments 0 to 2 and sets them on segment 3, so a
    // later read would see the rewritten state.
    const MdhProxy& mdh = ZEBKernel.ADC()[0].getMDH();
    c.lastScanInMeas = mdh.isInEvalInfoMask(MDH_LASTSCANINMEAS);
    c.lastScanInConcat = mdh.isInEvalInfoMask(MDH_LASTSCANINCONCAT);
    c.longTerm = c.prot->kSpace().averagingMode == SEQ::OUTER_LOOP;
    c.breathHold = c.prot->physiology().rspCompMode == SEQ::RESP_COMP_BREATH_HOLD;
    const long segments = std::max(1L, c.prot->segments());
    c.lastHB = c.retro && !c.has(checkBit) && c.line == reorderResults.linesMeasured / segments;
    if (c.lastHB)
        c.line -= 1;
    switch (c.prot->kSpace().multiSliceMode) {
    case SEQ::MSM_SEQUENTIAL:
        c.segments = segments;
        break;
    case SEQ::MSM_INTERLEAVED:
        c.segments = 1;
        break;
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence multi slice mode = %d  ", functionName,
                        static_cast<int>(c.prot->kSpace().multiSliceMode));
        return status::general;
    }
    // A dummy call plays a single kernel whatever the slice mode, and encode gives it the last
    // reordering index used instead of a new one.
    if (c.has(dummyBit))
        c.segments = 1;
    ZEBKernel.setulUTIdent(c.has(checkBit) ? utIdentCheck : utIdentRun);
    return status::ok;
}

// The pre-scan delay before the first call of a slice in each repetition: it gives the monitoring unit its time.
Status runPreScanDelay(Call& c)
{
    if (!c.retro)
        return status::ok;
    const long repetition = ZEBKernel.ADC()[0].getMDH().getCrep();
    const bool check = c.has(checkBit);
    // A check looks at the slice alone. A measuring call also reacts to a new repetition, so a
    // single slice gets its delay again in each one, but fat saturation rules the delay out.
    const bool due = check ? c.slice != state.lPreScanSlice
                           : c.prot->preparations().fatSuppression != SEQ::FAT_SATURATION &&
                                 (c.slice != state.lPreScanSlice || repetition != state.lPreScanRepetition);
    if (due) {
        if (!check)
            RunLoop.setbSteadyStateRunWasExecuted(false);
        SEQ_TRACE_INFO(check ? "%s: Start of ZEBKernel.runPreScanDelayTime (CHECK) %8.3f ms\n"
                             : "%s: Start of ZEBKernel.runPreScanDelayTime %8.3f ms\n",
                       functionName, clockMs());
        if (!ZEBKernel.runPreScanDelayTime(c.prot, c.lim, c.expo, c.position())) {
            SEQ_TRACE_INFO(check ? "%s ZEBKernel.runPreScan(...) returns NLS error!_NLS_0x%lx"
                                 : "%s ZEBKernel.runPreScanDelayTime(...) returns NLS error!_NLS_0x%lx",
                           functionName, static_cast<unsigned long>(ZEBKernel.getNLSStatus()));
            return ZEBKernel.getNLSStatus();
        }
        SEQ_TRACE_INFO(check ? "%s: End   of ZEBKernel.runPreScan (CHECK) %8.3f ms\n"
                             : "%s: End   of Kernel.runPreScan %8.3f ms\n",
                       functionName, clockMs());
    }
    // The slice is noted even when no delay was due. A check leaves the repetition untouched:
    // after checking slice 0 the stored repetition is still -1, so the first measuring call of
    // slice 0 still counts as new.
    state.lPreScanSlice = c.slice;
    if (!check)
        state.lPreScanRepetition = repetition;
    return status::ok;
}

// Retro gating wakes the sequence after every poll interval's kernel (after every kernel with the third-generation
// unit); respiratory triggering on the first segment of a call that asks for it.
bool wakeUp(const Call& c, long i)
{
    if (c.retro) {
        if (ZEBKernel.isORBU3())
            return true;
        // Dummy kernels follow the mode bit and leave the kernel's own toggling alone.
        return c.has(dummyBit) ? c.has(wakeUpBit) : ZEBKernel.toggleWakeupBit();
    }
    const bool respiratory =
        retroPrepared.physioSignal1 == SEQ::SIGNAL_RESPIRATION && retroPrepared.physioMethod1 == SEQ::METHOD_TRIGGERING;
    return respiratory && c.has(wakeUpBit) && i == 0;
}

// The framework's check of the series answers for the call, its success value included.
Status spoilRF(Call& c)
{
    if (c.prot->fastImaging().rfSpoiling) {
        const Status s = gradient_echo::advanceRFSpoiling(objects, c.prot, c.lim, c.slice);
        if (status::isFailure(s))
            return s;
        // The value is kept for the end of the call, while the function itself returns ok: segment
        // compares with status::ok and would stop on any other success value.
        c.result = s;
    }
    // The phase is handed over with spoiling switched off as well, so the kernel takes the value
    // held in the run state.
    ZEBKernel.setdRFSpoilPhase(runState.rfSpoil.phase);
    return status::ok;
}

// Plays the kernel unless the trigger flag is already up; in that case nothing is played, and
// fSEQRunKernel clears the flag and leaves the segment loop.
Status playKernel(Call& c, long i)
{
    CallbackState& s = state;
    if (s.bTriggerFound)
        return status::ok;
    if (c.orbuTrace && c.lastHB && fRTIsReadoutEnabled())
        SEQ_TRACE_INFO("LAST SCAN: Running Kernel with Lin %3ld T %9.3f ms ADC%s%s", c.line, clockMs(), readoutState(),
                       lastMark(c));
    if (!ZEBKernel.run(c.prot, c.lim, c.expo, c.position())) {
        SEQ_TRACE_INFO("%s ZEBKernel.run(...) return NLS error!_NLS_0x%lx", functionName,
                       static_cast<unsigned long>(ZEBKernel.getNLSStatus()));
        return ZEBKernel.getNLSStatus();
    }
    // The repeat flags may be cleared only after the kernel has run, because segment has passed
    // them on for this kernel's readout.
    if (s.bClearRRPeriodAfterKernel) {
        ZEBKernel.clearlRRPeriodForMdh();
        s.bClearRRPeriodAfterKernel = s.bRepeatThisHeartBeat = s.bRepeatPrevHeartBeat = false;
    }
    if (c.debug && !c.has(kernelmode::preparing | checkBit))
        SEQ_TRACE_ERROR("%3ld Seg %3ld Lin %3ld Phs %3ld RR %4ld Time %4ld (Prev %4ld)", s.lKernelsInHeartBeat, i,
                        ZEBKernel.getlLineNumber(), RunLoop.getlPhaseCounter(),
                        static_cast<long>(static_cast<double>(s.lLastCorrection) * msPerTick),
                        static_cast<long>(static_cast<double>(ZEBKernel.getlCurrentTimeStamp()) * msPerTick),
                        static_cast<long>(static_cast<double>(ZEBKernel.getlPreviousTimeStamp()) * msPerTick));
    // The wait follows the kernel that sent the wake-up bit. It is left out when the mode asks for
    // the wake-up itself or when the method is not retrospective gating.
    if (!c.has(wakeUpBit) && retroPrepared.physioMethod1 == SEQ::METHOD_RETROGATING && c.wake)
        (void)fRTWaitForWakeup();
    return status::ok;
}

// Prepares and plays one segment. The order matters: wake-up bit, spoil phase and encoding are set
// before the kernel runs, and each failure ends the segment before the kernel is played.
Status segment(Call& c, long i)
{
    c.wake = wakeUp(c, i);
    ZEBKernel.setbSendWakeUpBit(c.wake);
    Status s = spoilRF(c);
    if (s == status::ok)
        s = encode(c, i);
    if (s != status::ok)
        return s;
    // The TR fill goes to the kernel when it is the only one of the call; with several segments
    // each kernel gets 0.
    ZEBKernel.setlTRFill(c.segments == 1 ? RunLoop.getlTRFill() : 0);
    ZEBKernel.setlTRFillEnd(0);
    s = gradient_echo::playSaturations(objects, c.prot, c.lim, c.expo, c.position(), i, c.due);
    if (s != status::ok)
        return s;
    // The bookkeeping has to precede the free parameters, which report the repeat flags it leaves
    // in the shared state.
    bookkeeping(c, i);
    bool repeatThis = state.bRepeatThisHeartBeat || state.bRepeatPending;
    // A last heartbeat that does not belong to the last acquisition is reported as one to repeat.
    if (c.lastHB && !RunLoop.isLastAcquisition(c.longTerm))
        repeatThis = true;
    ZEBKernel.setADCFreeParameters(i, c.abort, c.lastHB, repeatThis, state.bRepeatPrevHeartBeat, c.breathHold);
    return playKernel(c, i);
}

} // namespace

Status fSEQRunKernel(MrProt* prot, SeqLim* lim, SeqExpo* expo, long lKernelMode, long lSlice, long lPartition,
                     long lLine)
{
    Call c{prot, lim, expo, lKernelMode, lSlice, lPartition, lLine};
    Status s = setUp(c);
    if (s == status::ok)
        s = gradient_echo::playTagging(objects, prot, lim, expo, c.position());
    if (s != status::ok)
        return s;
    // The due saturations are worked out once per call, from the loop's slice number, and then
    // serve all its segments.
    c.due = gradient_echo::dueSaturations(saturationPlans, RunLoop.getlSliceNumber(lKernelMode));
    s = runPreScanDelay(c);
    if (s != status::ok)
        return s;
    // The loop header has no increment because a last heartbeat does not move on to another
    // segment: it makes one pass and leaves by one of the breaks below.
    for (long i = 0; i < c.segments;) {
        s = segment(c, i);
        if (s != status::ok)
            return s;
        if (c.lastHB) {
            RunLoop.setbTriggerFound(true);
            RunLoop.setbLastHeartBeat(true);
        } else {
            ++i;
        }
        // The flag outlives the call, so it is cleared here together with the kernel count;
        // otherwise the next call would skip its kernel.
        if (state.bTriggerFound) {
            state.bTriggerFound = false;
            state.lKernelsInHeartBeat = 0;
            break;
        }
        if (c.lastHB)
            break;
    }
    // The loop's last-heartbeat mark holds for this call alone and is taken back before returning.
    if (c.lastHB)
        RunLoop.setbLastHeartBeat(false);
    return c.result;
}
