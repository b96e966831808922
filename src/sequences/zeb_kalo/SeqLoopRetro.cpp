/*
 * Runs the acquisition loops so that a heartbeat, and not a fixed phase count, ends a segment
 * under retrospective gating. Control goes from the inner acquisitions through outer slices,
 * Hadamard steps and phases down to the inner slices. A found trigger is passed back up through
 * m_bTriggerFound: the phase, Hadamard and outer slice levels each break on it, and
 * runOuterSliceLoop clears it. Without retro gating the Hadamard and phase levels hand over to
 * SeqLoopBH. Failures travel as false with the reason in m_NLSStatus.
 */
#include "src/sequences/zeb_kalo/SeqLoopRetro.h"

#include "platform/events/EventBlock.h"
#include "platform/events/EventStatus.h"
#include "platform/events/MdhProxy.h"
#include "platform/events/Readout.h"
#include "platform/events/Sync.h"
#include "platform/loops/FillTime.h"
#include "platform/loops/KernelCallback.h"
#include "platform/loops/LoopStatus.h"
#include "platform/loops/LoopTrace.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SlicePos.h"
#include "src/common/Trace.h"

namespace {

// The phase level records while the phase counter is below the protocol's phases minus this margin; the last
// phases stay free for the heartbeat that closes the segment.
constexpr long recordMargin = 3;
// A heartbeat that froze its phases counts as exceeding the maximum for this many heartbeats in a row.
constexpr long maxFrozenHeartbeatsFlagged = 4;
constexpr long imagingModeBit = kernelmode::imaging;
constexpr const char* hadamardName = "SeqLoopRetro::runHadarmardLoop";
constexpr const char* dashLine = "-----------------------------------------------------------------";

} // namespace

bool SeqLoopRetro::isRetro() const
{
    return m_lPhysioMethod1 == SEQ::METHOD_RETROGATING;
}

// During a binary search protocols are expected to fail, so the error traces are held back. The
// limits pointer is null until prep or one of the loop entries has stored it, and then the answer
// is false.
bool SeqLoopRetro::searching() const
{
    return m_pRetroLim != nullptr && m_pRetroLim->isContextPrepForBinarySearch();
}

// A level that failed reports the loop's failure; the operator's stop stays what it is, no fault of the sequence.
void SeqLoopRetro::markLevelFailed()
{
    if (m_NLSStatus != status::operatorStop)
        m_NLSStatus = status::loopFailed;
}

// Returns false so that a level can trace, set its status and leave in one statement. The text is
// used as the format and needs one %s for the name.
bool SeqLoopRetro::failLevel(const char* name, const char* text)
{
    if (!searching())
        SEQ_TRACE_ERROR(text, name);
    markLevelFailed();
    return false;
}

// The block is built with the loop's own list of building blocks.
SeqLoopRetro::SeqLoopRetro() : m_SBBSteadyStateTriggerRetro(getSBBList()) {}

SeqLoopRetro::~SeqLoopRetro() = default;

// With retro gating the steady-state trigger is prepared with the loop's settings for it.
bool SeqLoopRetro::prep(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo)
{
    // Stored before any step that can fail, because searching() reads it to decide on tracing.
    m_pRetroLim = pLim;
    if (!SeqLoopBH::prep(pProt, pLim, pExpo)) {
        looptrace::write(traceDebug, "%s: SeqLoopBH::prep failed!\n", "SEQLoopRetro::prep");
        m_NLSStatus = status::loopFailed;
        return false;
    }
    if (!isRetro())
        return true;
    SeqBuildBlockSteadyStateTriggerRetro& block = m_SBBSteadyStateTriggerRetro;
    // The settings have to be in the block before its prep runs, as the preparation works from
    // them.
    block.setlNoOfKernelsPerTriggerCheck(m_lKernelsPerTriggerCheck);
    block.setbDebugModeActive(m_bSteadyStateDebugMode);
    block.setbPerformTRFill(m_bSteadyStateTRFill);
    block.setGSWDGradientPerformance(pProt, pLim);
    if (block.prep(pProt, pLim, pExpo))
        return true;
    // The block's own status is kept here, as it tells more than a general loop failure.
    m_NLSStatus = block.getNLSStatus();
    return false;
}

bool SeqLoopRetro::performStandardECG(MrProt* /*pProt*/, SeqLim* /*pLim*/)
{
    const long group = m_lInnerSliceNumber * m_lLinesPerTrigger;
    return group <= 0 || m_LineCounter % group == 0;
}

long SeqLoopRetro::getlSliceNumber(long lKernelMode) const
{
    return (lKernelMode & kernelmode::dummy) != 0 ? getlDummySliceCounter() : getlSliceInConcat();
}

// Reading clears the flag, so each steady-state run is reported to one caller; the next call gives
// false until another run sets it.
bool SeqLoopRetro::getbSteadyStateRunWasExecuted()
{
    const bool b = m_bSteadyStateRunWasExecuted;
    m_bSteadyStateRunWasExecuted = false;
    return b;
}

bool SeqLoopRetro::isLastAcquisition(bool bOuter) const
{
    // The counters start at 0, so the last of 3 acquisitions is the one with counter 2.
    return bOuter ? m_AcquisitionsOuter == m_lAcqOuterCounter + 1 : m_AcquisitionsInner == m_lAcqInnerCounter + 1;
}

bool SeqLoopRetro::runPreparingScans(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                     sSLICE_POS* pSlcPos, sREADOUT* pADC)
{
    static constexpr const char* name = "SeqLoopRetro::runPreparingScans";
    m_pRetroLim = pLim;
    const long slices = pProt->slices();
    SEQ_TRACE_INFO("%s: # Start of preparing scan; Slice %ld/%ld #\n", name, m_lConcatSliceOffset + 1, slices);
    if (!SeqLoopBH::runPreparingScans(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC)) {
        looptrace::write(traceDebug, "%s: SeqLoopBH::runPreparingScans failed!\n", name);
        markLevelFailed();
        return false;
    }
    SEQ_TRACE_INFO("%s: #   End of preparing scan; Slice %ld/%ld #\n", name, m_lConcatSliceOffset + 1, slices);
    return true;
}

// The first- and last-scan-in-slice flags of the readout as the counters of this segment give them.
void SeqLoopRetro::markSliceFlags(sREADOUT* pADC)
{
    MdhProxy& mdh = pADC->getMDH();
    // With just one of the two loops making several passes, the larger counter is the number of
    // the current average.
    mdh.setCacq(std::max(m_lAcqInnerCounter, m_lAcqOuterCounter));
    // The phase counter takes no part, so the flag holds for the whole first segment and not for a
    // single readout.
    m_bFirstScanInSlice =
        m_LineCounter == 0 && m_PartitionCounter == 0 && m_lAcqOuterCounter == 0 && m_lAcqInnerCounter == 0;
    if (m_bFirstScanInSlice) {
        mdh.addToEvalInfoMask(MDH_FIRSTSCANINSLICE);
        mdh.deleteFromEvalInfoMask(MDH_LASTSCANINSLICE);
    } else {
        mdh.deleteFromEvalInfoMask(MDH_FIRSTSCANINSLICE);
    }
    // Tested after the first-scan flag, so the last scan wins: with one line, one partition and
    // one acquisition both members are true, but the readout carries the last-scan flag alone.
    m_bLastScanInSlice = m_LineCounter + 1 == m_LinesToMeasure && m_PartitionCounter + 1 == m_PartitionsToMeasure &&
                         m_lAcqInnerCounter + 1 == m_AcquisitionsInner && m_lAcqOuterCounter + 1 == m_AcquisitionsOuter;
    if (m_bLastScanInSlice) {
        mdh.addToEvalInfoMask(MDH_LASTSCANINSLICE);
        mdh.deleteFromEvalInfoMask(MDH_FIRSTSCANINSLICE);
    } else {
        mdh.deleteFromEvalInfoMask(MDH_LASTSCANINSLICE);
    }
}

bool SeqLoopRetro::runInnerAcquisitionLoop(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                           sSLICE_POS* pSlcPos, sREADOUT* pADC)
{
    m_pRetroLim = pLim;
    static constexpr const char* name = "SeqLoopRetro::runInnerAcquisitionLoop";
    const looptrace::LevelTrace trace(pLim, name);
    if (looptrace::isOpen(pLim, looptrace::steps))
        looptrace::write(traceDebug, "%s:m_AcquisitionsInner     = %d\n", name, static_cast<int>(m_AcquisitionsInner));
    const DrawnLevel level(*this, name, "inner acquisitions", "inner acquisitions", m_AcquisitionsInner);
    for (m_lAcqInnerCounter = 0; m_lAcqInnerCounter < m_AcquisitionsInner; ++m_lAcqInnerCounter) {
        markSliceFlags(pADC);
        do {
            // Cleared before each pass, so that a request raised during the pass, and no older
            // one, plays the segment again with the same acquisition counter.
            m_bRepeatEntireSegment = false;
            m_lLoopMode = kernelmode::imaging;
            m_bRunPreparation = true;
            // The outer slice loop advances this offset, so a repeated segment has to start again
            // from the first slice of the concatenation.
            m_lRunningSliceOffset = m_lConcatSliceOffset;
            if (!runOuterSliceLoop(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC))
                return failLevel(name, "%s: Error encountered in runOuterSliceLoop(...).");
        } while (m_bRepeatEntireSegment);
        m_bRepeatEntireSegment = false;
    }
    // After the loop the counter equals the number of acquisitions. It goes back to the last valid
    // index, for example 1 for 2 acquisitions, so that isLastAcquisition still holds for the inner
    // loop.
    m_lAcqInnerCounter = m_AcquisitionsInner - 1;
    m_NLSStatus = status::loopOk;
    return true;
}

bool SeqLoopRetro::runOuterSliceLoop(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                     sSLICE_POS* pSlcPos, sREADOUT* pADC)
{
    m_pfKernel = pfKernel;
    static constexpr const char* name = "SeqLoopRetro::runOuterSliceLoop";
    const looptrace::LevelTrace trace(pLim, name);
    const SeqConcat& concat = m_SeqConcat[static_cast<std::size_t>(m_lConcatCounter)];
    m_lOuterSliceCounter = 0;
    traceLoopCounts(name);
    if (!outerSlices(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC, concat))
        return failLevel(name, "%s: Error encountered in runHadamardLoop(...).");
    // Cleared after the levels below have all left on it. If it stayed set, the next segment would
    // break off after its first phase step.
    m_bTriggerFound = false;
    // With a single phase the TR fill is played once here after the slices; with several phases
    // runPhaseStep plays it after each phase, so it is not played twice.
    if (m_lFillTime3 != 0 && m_PhasesToMeasure == 1 && !insertTRFillEnd(m_lFillTime3 * m_lHadamardLength)) {
        if (!searching())
            SEQ_TRACE_ERROR("%s: Error encountered in insertTRFillEnd.", name);
        return false;
    }
    m_NLSStatus = status::loopOk;
    return true;
}

// The outer slice steps, drawn as one level; false when a Hadamard level failed.
bool SeqLoopRetro::outerSlices(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                               sSLICE_POS* pSlcPos, sREADOUT* pADC, const SeqConcat& concat)
{
    static constexpr const char* name = "SeqLoopRetro::runOuterSliceLoop";
    const DrawnLevel level(*this, name, "outer slices", "loop outer", concat.m_LoopsOuter);
    for (m_lOuterSliceCounter = 0; m_lOuterSliceCounter < concat.m_LoopsOuter; ++m_lOuterSliceCounter) {
        // Lets slices be divided unevenly: with 5 slices, inner counts of 3 and 2 and a switch at
        // 1, step 0 plays 3 slices and step 1 plays 2.
        m_lInnerSliceNumber = concat.m_alLoopsInner[m_lOuterSliceCounter >= concat.m_LoopOuterSwitch ? 1 : 0];
        setFillTimes(pProt, pLim);
        if (!runHadamardLoop(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC))
            return false;
        // The offset moves on by the slices just played, so in that example the second step starts
        // at slice 3 of the concatenation.
        m_lRunningSliceOffset += m_lInnerSliceNumber;
        // The heartbeat has ended the segment, so the remaining outer steps are dropped. This
        // counts as success.
        if (m_bTriggerFound) {
            if (m_bRetroDebugMode)
                SEQ_TRACE_INFO("%s: BREAK Outer Slice Loop\n", name);
            break;
        }
    }
    return true;
}

// Without retro gating the framework's level triggers before every step, respiratory triggering included. With it
// the steady-state trigger plays where the loop-mode word lacks the imaging bit, which is the preparing scan: its
// beat aligns line 0, and every later beat is found by the kernel callback.
bool SeqLoopRetro::runHadamardLoop(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                   sSLICE_POS* pSlcPos, sREADOUT* pADC)
{
    static constexpr const char* name = hadamardName;
    const looptrace::LevelTrace trace(pLim, name);
    // runSteadyStateTrigger gets its kernel from this member, so it must be stored before the
    // trigger is played.
    m_pfKernel = pfKernel;
    if (!isRetro()) {
        if (SeqLoopBH::runHadamardLoop(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC))
            return true;
        markLevelFailed();
        return false;
    }
    const DrawnLevel level(*this, name, "Hadamard", "Hadamard", m_lHadamardLength);
    for (m_lHadamardCounter = 0; m_lHadamardCounter < m_lHadamardLength; ++m_lHadamardCounter) {
        // The trigger step has set its own status when it fails, so nothing is overwritten here.
        if (!triggerBeforePhases(pProt, pLim, pExpo, pSlcPos, pADC))
            return false;
        if (!runPhaseLoop(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC)) {
            if (!searching())
                SEQ_TRACE_ERROR("%s: Error encountered in runPhaseLoop(...).", name);
            markLevelFailed();
            return false;
        }
        // Tested after the phase loop, which leaves early on the same flag without clearing it.
        if (m_bTriggerFound) {
            if (m_bRetroDebugMode)
                SEQ_TRACE_INFO("%s: BREAK Hadamard Loop\n", name);
            break;
        }
    }
    // Reset on normal completion and after a trigger alike, so that later code does not see a
    // counter at or past the Hadamard length.
    m_lHadamardCounter = 0;
    m_NLSStatus = status::loopOk;
    return true;
}

bool SeqLoopRetro::triggerBeforePhases(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC)
{
    const bool bImaging = (m_lLoopMode & imagingModeBit) != 0;
    // The trigger is left out in check runs, while imaging, when each slice triggers for itself,
    // and on lines that do not start a trigger group. Returning true lets the phase loop follow
    // directly.
    if (m_bCheckRun || m_lLoopMode == kernelmode::check || bImaging || m_bTriggerPerSlice ||
        !performStandardECG(pProt, pLim))
        return true;
    // This kind of triggering plays fill times around the trigger halt and no steady-state
    // kernels.
    if (m_lTriggerKind == seqloop::triggerECGFill)
        return ecgFill(pADC);
    return runSteadyStateTrigger(pProt, pLim, pExpo, pSlcPos);
}

bool SeqLoopRetro::ecgFill(sREADOUT* pADC)
{
    const Status s = fSBBECGFillTimeRun(m_pTrigHalt.get(), m_lECGFillBefore, m_lECGFillAfter);
    if (status::isFailure(s)) {
        if (!searching())
            SEQ_TRACE_ERROR("%s: Error encountered in m_SBBSteadyStateTrigger.run(...).", hadamardName);
        // The status of the fill is kept as it is, so an operator's stop is not turned into a loop
        // failure.
        m_NLSStatus = s;
        return false;
    }
    if (!m_bADCCounting)
        pADC->setRelevantForMeasTime(true);
    return true;
}

bool SeqLoopRetro::runSteadyStateTrigger(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos)
{
    SeqBuildBlockSteadyStateTriggerRetro& block = m_SBBSteadyStateTriggerRetro;
    // The block plays the loop's kernel itself, so before each run it is given the kernel and the
    // current slice, line and partition.
    block.setpKernel(m_pfKernel);
    block.setlSliceOffset(m_lRunningSliceOffset);
    block.setlInnerSliceLoop(m_lInnerSliceNumber);
    block.setlLine(m_LineCounter);
    block.setlPartition(m_PartitionCounter);
    block.setRetroDebugMode(m_bRetroDebugMode);
    SEQ_TRACE_INFO("%s", dashLine);
    SEQ_TRACE_INFO("**Now calling m_SBBSteadyStateTriggerRetro.run (A) %9.3f ms **", sRT.getTime());
    // The slice position is the one at the running offset; without a position array the block gets
    // a null pointer instead of an offset from null.
    if (!block.run(pProt, pLim, pExpo, pSlcPos != nullptr ? &pSlcPos[m_lRunningSliceOffset] : nullptr)) {
        m_NLSStatus = block.getNLSStatus(); // an operator's stop during the dummy rounds stays a stop
        return failLevel(hadamardName, "%s: Error encountered in m_SBBSteadyStateTrigger.run(...).");
    }
    SEQ_TRACE_INFO("**Return from m_SBBSteadyStateTriggerRetro.run (A) %9.3f ms **", sRT.getTime());
    SEQ_TRACE_INFO("%s", dashLine);
    // Set after success only and taken back by getbSteadyStateRunWasExecuted.
    m_bSteadyStateRunWasExecuted = true;
    return true;
}

// Decides for one phase step whether the phase counter may move on, and switches the readouts
// accordingly. A frozen step still plays its kernels, so the sequence goes on while it waits for
// the heartbeat.
bool SeqLoopRetro::recordPhase(long lFrozen, bool bReadoutsOnEntry, bool& bFirstFreeze)
{
    // With 25 phases, steps 0 to 21 record. Then the counter stays at 22 until more than 50 steps
    // have been frozen, after which recording resumes. With 3 phases or fewer, freezing starts at
    // the first step.
    const bool bRecord = m_lPhaseCounter < m_PhasesToMeasure - recordMargin || lFrozen > 2 * m_PhasesToMeasure;
    // Readouts that were off on entry stay off; the level never enables what its caller had
    // disabled.
    const bool bEnable = bReadoutsOnEntry && bRecord;
    fRTSetReadoutEnable(bEnable ? 1 : 0);
    // The first frozen step of a heartbeat is the one that counts, so a long wait raises the
    // consecutive count by one and not once per step.
    if (bReadoutsOnEntry && !bEnable && bFirstFreeze) {
        ++m_lConsecutiveFrozen;
        // The flag is true for the first 4 frozen heartbeats in a row and false from the fifth on,
        // until a heartbeat without freezing resets the count.
        m_bMaxPhasesExceeded = m_lConsecutiveFrozen <= maxFrozenHeartbeatsFlagged;
        SEQ_TRACE_ERROR("runPhaseLoop: cPhs frozen; ConsecutiveCnt %d; Flag %s", static_cast<int>(m_lConsecutiveFrozen),
                        m_bMaxPhasesExceeded ? "TRUE" : "FALSE");
        bFirstFreeze = false;
    }
    // The recording decision is returned and not the readout state, so that the phase counter also
    // advances when readouts are off.
    return bRecord;
}

// A fill of the phase step; a failed one keeps its own status.
bool SeqLoopRetro::runFill(const char* name, long lDuration, Status& result)
{
    // On success the status goes back through result, and runPhaseLoop puts it into m_NLSStatus at
    // its end.
    result = fSBBFillTimeRun(lDuration);
    if (status::isSuccess(result))
        return true;
    if (!searching())
        SEQ_TRACE_ERROR("%s: Error encountered in fSBBFillTimeRun(...).", name);
    m_NLSStatus = result;
    return false;
}

// One phase step: the interleaved preparation pulses with the TI fill, the inner slices with the fill after them and,
// with several phases, the TR fill end. A failing step names itself.
bool SeqLoopRetro::runPhaseStep(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                sSLICE_POS* pSlcPos, sREADOUT* pADC, Status& result)
{
    static constexpr const char* name = "SeqLoopRetro::runPhaseLoop";
    const bool bPreparationPulse = m_lInversion != SEQ::INVERSION_OFF || m_lSatRecovery != SEQ::SATREC_NONE;
    // Applies when the pulses are interleaved over the slices: they are played for the inner
    // slices first, then one fill follows, then the readouts.
    if (m_bInterleavedIR && bPreparationPulse) {
        if (!runInnerSliceLoopPre(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC))
            return failLevel(name, "%s: Error encountered in runInnerSliceLoopPre(...).");
        if (m_lFillTime1 != 0 && !runFill(name, m_lFillTime1, result))
            return false;
    }
    if (!runInnerSliceLoopPost(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC))
        return failLevel(name, "%s: Error encountered in runInnerSliceLoopPost(...).");
    if (m_lFillTime2 != 0 && !runFill(name, m_lFillTime2, result))
        return false;
    // The counterpart of the single-phase fill in runOuterSliceLoop. The fill is multiplied by the
    // Hadamard length in both places.
    if (m_lFillTime3 != 0 && m_PhasesToMeasure > 1 && !insertTRFillEnd(m_lFillTime3 * m_lHadamardLength)) {
        if (!searching())
            SEQ_TRACE_ERROR("%s: Error encountered in insertTRFillEnd.", name);
        return false;
    }
    return true;
}

bool SeqLoopRetro::runPhaseLoop(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                sSLICE_POS* pSlcPos, sREADOUT* pADC)
{
    static constexpr const char* name = "SeqLoopRetro::runPhaseLoop";
    const looptrace::LevelTrace trace(pLim, name);
    m_pfKernel = pfKernel;
    if (!isRetro())
        return SeqLoopBH::runPhaseLoop(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC);

    const DrawnLevel level(*this, name, "phases", "phases", m_PhasesToMeasure);
    // Remembered because recordPhase switches the readouts at each step, and the state has to be
    // given back at the end.
    const bool bReadoutsOnEntry = fRTIsReadoutEnabled();
    // Describes the current heartbeat, so it starts as false; the consecutive count in contrast is
    // carried over from one heartbeat to the next.
    m_bMaxPhasesExceeded = false;
    long lFrozen = 0;
    bool bFirstFreeze = true;
    bool bOk = true;
    Status result = status::loopOk;
    // There is no upper bound on the phases here: a found trigger or a failed step ends the loop,
    // because the length of the heartbeat is not known beforehand.
    for (m_lPhaseCounter = 0; bOk;) {
        const bool bRecord = recordPhase(lFrozen, bReadoutsOnEntry, bFirstFreeze);
        bOk = runPhaseStep(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC, result);
        if (!bOk)
            break;
        // Each completed step raises one of the two counters. recordPhase reads both to decide
        // about the next step.
        if (bRecord)
            ++m_lPhaseCounter;
        else
            ++lFrozen;
        // Checked after counting, so the step in which the trigger was found is included in the
        // phase counter.
        if (m_bTriggerFound) {
            if (m_bRetroDebugMode)
                SEQ_TRACE_INFO("%s: BREAK Phase Loop %ld of %ld\n", name, m_lPhaseCounter, m_PhasesToMeasure);
            break;
        }
    }
    // One heartbeat that ended before the margin breaks the row, and the flag can then be raised
    // anew for the next 4 frozen ones.
    if (lFrozen == 0)
        m_lConsecutiveFrozen = 0;
    // Reached after a failed step too, as the loop breaks instead of returning; otherwise the
    // readouts could stay off after a frozen phase.
    fRTSetReadoutEnable(bReadoutsOnEntry ? 1 : 0);
    // After a failure m_NLSStatus already holds the reason and must not be replaced by result.
    if (bOk)
        m_NLSStatus = result;
    return bOk;
}
