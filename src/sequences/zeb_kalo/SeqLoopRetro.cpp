#include "src/sequences/zeb_kalo/SeqLoopRetro.h"

#include "platform/events/EventBlock.h"
#include "platform/events/EventStatus.h"
#include "platform/events/MdhProxy.h"
#include "platform/events/Readout.h"
#include "platform/loops/KernelCallback.h"
#include "platform/loops/LoopStatus.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "src/common/Trace.h"

namespace {

// The phase level records while the phase counter is below the protocol's phases minus this margin; the last
// phases stay free for the heartbeat that closes the segment.
constexpr long recordMargin = 3;
// A heartbeat that froze its phases counts as exceeding the maximum for this many heartbeats in a row.
constexpr long maxFrozenHeartbeatsFlagged = 4;
constexpr long imagingModeBit = kernelmode::imaging;

// Debug bits of the limits object that make the levels of the loop tell what they do.
constexpr unsigned long traceLevelEntry = 0x100001;
constexpr unsigned long traceLevelExit = 0x100002;
constexpr unsigned long traceOuterSliceCounts = 0x100004;
constexpr unsigned long traceAcquisitionsInner = 0x100020;

bool tracing(const SeqLim* pLim, unsigned long bits)
{
    return pLim != nullptr && (pLim->getSeqDebugMode() & bits) == bits && !pLim->isContextPrepForBinarySearch();
}

// Marks the start and the end of one level of the loop in the trace, however the level is left.
class LevelTrace
{
public:
    LevelTrace(const SeqLim* pLim, const char* name) : m_pLim(pLim), m_name(name)
    {
        if (tracing(m_pLim, traceLevelEntry))
            SEQ_TRACE_INFO("%s: %-8s -----------------------------------------", m_name, "running");
    }
    ~LevelTrace()
    {
        if (tracing(m_pLim, traceLevelExit))
            SEQ_TRACE_INFO("%s: %-8s -----------------------------------------", m_name, "finished");
    }
    LevelTrace(const LevelTrace&) = delete;
    LevelTrace& operator=(const LevelTrace&) = delete;

private:
    const SeqLim* m_pLim;
    const char* m_name;
};

} // namespace

bool SeqLoopRetro::isRetro() const
{
    return m_lPhysioMethod1 == SEQ::METHOD_RETROGATING;
}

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

bool SeqLoopRetro::failLevel(const char* text)
{
    if (!searching())
        SEQ_TRACE_ERROR(text, "SeqLoopRetro");
    markLevelFailed();
    return false;
}

// The dummy kernels that keep the steady state while the trigger is awaited cannot carry a magnetisation
// preparation: its recovery would not be in steady state when the segment starts.
bool SeqLoopRetro::refusesPreparationPulses(const MrProt& prot)
{
    const MrPreparations& preps = prot.preparations();
    const bool prepared =
        preps.inversion != SEQ::INVERSION_OFF || preps.saturationRecovery != SEQ::SATREC_NONE || preps.darkBlood;
    if (prot.physiology().method1 != SEQ::METHOD_RETROGATING || !prepared)
        return false;
    SEQ_TRACE_INFO("%s Magnetization preparation pulse (IR, SR, DB) is not supported.\n",
                   "SeqBuildBlockSteadyStateTriggerRetro::prep");
    m_NLSStatus = status::loopFailed;
    return true;
}

bool SeqLoopRetro::prep(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo)
{
    m_pRetroLim = pLim;
    if (refusesPreparationPulses(*pProt))
        return false;
    if (!SeqLoopBH::prep(pProt, pLim, pExpo)) {
        SEQ_TRACE_INFO("%s: SeqLoopBH::prep failed!\n", "SEQLoopRetro::prep");
        m_NLSStatus = status::loopFailed;
        return false;
    }
    return true;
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

bool SeqLoopRetro::getbSteadyStateRunWasExecuted()
{
    const bool b = m_bSteadyStateRunWasExecuted;
    m_bSteadyStateRunWasExecuted = false;
    return b;
}

bool SeqLoopRetro::isLastAcquisition(bool bOuter) const
{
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
        SEQ_TRACE_INFO("%s: SeqLoopBH::runPreparingScans failed!\n", name);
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
    mdh.setCacq(std::max(m_lAcqInnerCounter, m_lAcqOuterCounter));
    m_bFirstScanInSlice =
        m_LineCounter == 0 && m_PartitionCounter == 0 && m_lAcqOuterCounter == 0 && m_lAcqInnerCounter == 0;
    if (m_bFirstScanInSlice) {
        mdh.addToEvalInfoMask(MDH_FIRSTSCANINSLICE);
        mdh.deleteFromEvalInfoMask(MDH_LASTSCANINSLICE);
    } else {
        mdh.deleteFromEvalInfoMask(MDH_FIRSTSCANINSLICE);
    }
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
    const LevelTrace trace(pLim, name);
    if (tracing(pLim, traceAcquisitionsInner))
        SEQ_TRACE_INFO("%s:m_AcquisitionsInner     = %d\n", name, static_cast<int>(m_AcquisitionsInner));
    for (m_lAcqInnerCounter = 0; m_lAcqInnerCounter < m_AcquisitionsInner; ++m_lAcqInnerCounter) {
        markSliceFlags(pADC);
        do {
            m_bRepeatEntireSegment = false;
            m_lLoopMode = kernelmode::imaging;
            m_bRunPreparation = true;
            m_lRunningSliceOffset = m_lConcatSliceOffset;
            if (!runOuterSliceLoop(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC))
                return failLevel("%s: Error encountered in runOuterSliceLoop(...).");
        } while (m_bRepeatEntireSegment);
        m_bRepeatEntireSegment = false;
    }
    m_lAcqInnerCounter = m_AcquisitionsInner - 1;
    m_NLSStatus = status::loopOk;
    return true;
}

bool SeqLoopRetro::runOuterSliceLoop(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                     sSLICE_POS* pSlcPos, sREADOUT* pADC)
{
    m_pfKernel = pfKernel;
    static constexpr const char* name = "SeqLoopRetro::runOuterSliceLoop";
    const LevelTrace trace(pLim, name);
    const SeqConcat& concat = m_SeqConcat[static_cast<std::size_t>(m_lConcatCounter)];
    if (tracing(pLim, traceOuterSliceCounts) && m_lOuterSliceCounter == 0 && m_LineCounter == 0 &&
        m_PartitionCounter == 0) {
        SEQ_TRACE_INFO("%s:m_PhasesToMeasure       = %d\n", name, static_cast<int>(m_PhasesToMeasure));
        SEQ_TRACE_INFO("%s:m_LoopsOuter            = %d\n", name, static_cast<int>(concat.m_LoopsOuter));
    }
    for (m_lOuterSliceCounter = 0; m_lOuterSliceCounter < concat.m_LoopsOuter; ++m_lOuterSliceCounter) {
        m_lInnerSliceNumber = concat.m_alLoopsInner[m_lOuterSliceCounter >= concat.m_LoopOuterSwitch ? 1 : 0];
        setFillTimes(pProt, pLim);
        if (!runHadamardLoop(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC))
            return failLevel("%s: Error encountered in runHadamardLoop(...).");
        m_lRunningSliceOffset += m_lInnerSliceNumber;
        if (m_bTriggerFound) {
            if (m_bRetroDebugMode)
                SEQ_TRACE_INFO("%s: BREAK Outer Slice Loop\n", name);
            break;
        }
    }
    m_bTriggerFound = false;
    if (m_lFillTime3 != 0 && m_PhasesToMeasure == 1 && !insertTRFillEnd(m_lFillTime3 * m_lHadamardLength)) {
        if (!searching())
            SEQ_TRACE_ERROR("%s: Error encountered in insertTRFillEnd.", name);
        return false;
    }
    m_NLSStatus = status::loopOk;
    return true;
}

// Retrospective gating triggers only outside the imaging calls, which is the preparing scan: the beat of the
// steady-state trigger aligns line 0. There the framework's Hadamard level plays the trigger; the phase level then
// tells the callback that it ran.
bool SeqLoopRetro::runHadamardLoop(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                   sSLICE_POS* pSlcPos, sREADOUT* pADC)
{
    static constexpr const char* name = "SeqLoopRetro::runHadarmardLoop";
    const LevelTrace trace(pLim, name);
    m_pfKernel = pfKernel;
    const bool bImaging = (m_lLoopMode & imagingModeBit) != 0;
    if (!isRetro() || !bImaging) {
        m_bTriggerDue =
            isRetro() && !m_bCheckRun && m_lLoopMode != kernelmode::check && performStandardECG(pProt, pLim);
        if (m_bTriggerDue) {
            SEQ_TRACE_INFO("-----------------------------------------------------------------");
            SEQ_TRACE_INFO("**Now calling m_SBBSteadyStateTriggerRetro.run (A) %9.3f ms **", sRT.getTime());
        }
        if (!SeqLoopBH::runHadamardLoop(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC)) {
            if (!searching())
                SEQ_TRACE_ERROR("%s: Error encountered in m_SBBSteadyStateTrigger.run(...).", name);
            markLevelFailed();
            return false;
        }
        return true;
    }
    for (m_lHadamardCounter = 0; m_lHadamardCounter < m_lHadamardLength; ++m_lHadamardCounter) {
        if (!runPhaseLoop(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC)) {
            if (!searching())
                SEQ_TRACE_ERROR("%s: Error encountered in runPhaseLoop(...).", name);
            markLevelFailed();
            return false;
        }
        if (m_bTriggerFound) {
            if (m_bRetroDebugMode)
                SEQ_TRACE_INFO("%s: BREAK Hadamard Loop\n", name);
            break;
        }
    }
    m_lHadamardCounter = 0;
    m_NLSStatus = status::loopOk;
    return true;
}

bool SeqLoopRetro::recordPhase(long lFrozen, bool bReadoutsOnEntry, bool& bFirstFreeze)
{
    const bool bRecord = m_lPhaseCounter < m_PhasesToMeasure - recordMargin || lFrozen > 2 * m_PhasesToMeasure;
    const bool bEnable = bReadoutsOnEntry && bRecord;
    fRTSetReadoutEnable(bEnable ? 1 : 0);
    if (bReadoutsOnEntry && !bEnable && bFirstFreeze) {
        ++m_lConsecutiveFrozen;
        m_bMaxPhasesExceeded = m_lConsecutiveFrozen <= maxFrozenHeartbeatsFlagged;
        SEQ_TRACE_INFO("runPhaseLoop: cPhs frozen; ConsecutiveCnt %d; Flag %s", static_cast<int>(m_lConsecutiveFrozen),
                       m_bMaxPhasesExceeded ? "TRUE" : "FALSE");
        bFirstFreeze = false;
    }
    return bRecord;
}

bool SeqLoopRetro::runPhaseLoop(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                sSLICE_POS* pSlcPos, sREADOUT* pADC)
{
    static constexpr const char* name = "SeqLoopRetro::runPhaseLoop";
    const LevelTrace trace(pLim, name);
    m_pfKernel = pfKernel;
    if (m_bTriggerDue) {
        SEQ_TRACE_INFO("**Return from m_SBBSteadyStateTriggerRetro.run (A) %9.3f ms **", sRT.getTime());
        SEQ_TRACE_INFO("-----------------------------------------------------------------");
        m_bSteadyStateRunWasExecuted = true;
        m_bTriggerDue = false;
    }
    if (!isRetro())
        return SeqLoopBH::runPhaseLoop(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC);

    const bool bReadoutsOnEntry = fRTIsReadoutEnabled();
    m_bMaxPhasesExceeded = false;
    long lFrozen = 0;
    bool bFirstFreeze = true;
    bool bOk = true;
    for (m_lPhaseCounter = 0; bOk;) {
        const bool bRecord = recordPhase(lFrozen, bReadoutsOnEntry, bFirstFreeze);
        bOk = runEchoLevel(pProt, pLim, pExpo, pSlcPos, pADC, true);
        if (!bOk)
            break;
        if (bRecord)
            ++m_lPhaseCounter;
        else
            ++lFrozen;
        if (m_bTriggerFound) {
            if (m_bRetroDebugMode)
                SEQ_TRACE_INFO("%s: BREAK Phase Loop %ld of %ld\n", name, m_lPhaseCounter, m_PhasesToMeasure);
            break;
        }
    }
    if (lFrozen == 0)
        m_lConsecutiveFrozen = 0;
    fRTSetReadoutEnable(bReadoutsOnEntry ? 1 : 0);
    if (!bOk) {
        if (!searching())
            SEQ_TRACE_ERROR("%s: Error encountered in runInnerSliceLoopPost(...).", name);
        markLevelFailed();
        return false;
    }
    return true;
}
