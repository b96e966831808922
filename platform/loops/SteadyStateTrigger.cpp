#include "platform/loops/SteadyStateTrigger.h"

#include "platform/events/EventBlock.h"
#include "platform/events/PhysioUnit.h"
#include "platform/loops/FillTime.h"
#include "platform/loops/LoopStatus.h"
#include "platform/protocol/MrProt.h"
#include "platform/system/BlockTrace.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr double usPerMs = 1000.0;
constexpr double cardiacTimeout_ms = 2000.0;
constexpr double respiratoryTimeout_ms = 10000.0;
constexpr Status wokenNormally = status::wakeupOk;

} // namespace

void SeqBuildBlockSteadyStateTrigger::setdMaxDurationWithoutNewTriggerIn_ms(double d)
{
    m_bPrepared = false;
    m_dMaxWithoutTrigger_ms = d;
}

bool SeqBuildBlockSteadyStateTrigger::fail(Status s)
{
    m_NLSStatus = s;
    return false;
}

// The rounds that cover the trigger delay and the number of checks after which a missing trigger is assumed.
bool SeqBuildBlockSteadyStateTrigger::prep(MrProt* pProt, SeqLim* /*pLim*/, SeqExpo* /*pExpo*/)
{
    m_bPrepared = false;
    if (!pProt)
        return fail(status::loopFailed);
    m_lPhysioSignal = pProt->physiology().signal1;
    const long lSegments = pProt->segments();
    const long lTR = pProt->tr()[0];
    if (MrPhysiology::indexOf(m_lPhysioSignal) < 0) {
        blockTrace(traceInfo, "%s No valid physio signal found. \n", "SeqBuildBlockSteadyStateTrigger::prep");
        return fail(status::loopFailed);
    }
    if (lSegments <= 0 || m_lInnerSliceLoop <= 0 || lTR <= 0) {
        blockTrace(traceInfo, "%s No of segments, inner loops, or TR are equal or smaller than zero. \n",
                   "SeqBuildBlockSteadyStateTrigger::prep");
        return fail(status::loopFailed);
    }
    const long lDelay = pProt->physiology().signal(m_lPhysioSignal).triggerDelay_us;
    // A round plays one kernel for each inner slice, TR in all: the whole rounds that cover the delay.
    m_lTriggerDelayRounds = (std::max(0L, lDelay) + lTR - 1) / lTR;
    const double dTimeout = m_dMaxWithoutTrigger_ms > 0.0                ? m_dMaxWithoutTrigger_ms
                            : m_lPhysioSignal == SEQ::SIGNAL_RESPIRATION ? respiratoryTimeout_ms
                                                                         : cardiacTimeout_ms;
    m_lMaxChecksWithoutTrigger = static_cast<long>(dTimeout * usPerMs / lTR * lSegments);
    m_NLSStatus = status::ok;
    m_bPrepared = true;
    return true;
}

// One round of dummy kernels, one per slice, each followed by the TR fill; the TR fill end closes the round.
bool SeqBuildBlockSteadyStateTrigger::playRound(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, bool bFirst)
{
    for (m_lSliceLoopCounter = 0; m_lSliceLoopCounter < m_lInnerSliceLoop; ++m_lSliceLoopCounter) {
        const long lMode = bFirst && m_lSliceLoopCounter == 0 ? kernelmode::firstDummy : kernelmode::dummy;
        if (m_bDebugModeActive)
            blockTrace(traceInfo, "%s Waiting for trigger  lSlice: %3ld    lLine: %3ld    lPartition: %3ld\n",
                       "SeqBuildBlockSteadyStateTrigger::run", m_lSliceOffset + m_lSliceLoopCounter, m_lLine,
                       m_lPartition);
        const Status s =
            m_pfKernel(pProt, pLim, pExpo, lMode, m_lSliceOffset + m_lSliceLoopCounter, m_lPartition, m_lLine);
        if (status::isFailure(s))
            return fail(s);
        if (m_bPerformTRFill && m_lTRFill != 0) {
            const Status f = fSBBFillTimeRun(m_lTRFill);
            if (status::isFailure(f))
                return fail(f);
        }
    }
    m_lSliceLoopCounter = 0;
    if (m_lTRFillEnd != 0) {
        const Status f = fSBBFillTimeRun(m_lTRFillEnd);
        if (status::isFailure(f))
            return fail(f);
    }
    return true;
}

// Dummy rounds until the unit shows a new trigger (its time stamp falls) or the time-out assumes one; then the rounds
// of the trigger delay. The rounds before the first check play whenever a trigger is awaited; those after a check that
// found none fill the wait for the trigger. The readouts stay off throughout and come back as they were.
bool SeqBuildBlockSteadyStateTrigger::run(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* /*pSlcPos*/)
{
    if (!m_bPrepared || !m_pfKernel)
        return fail(status::loopFailed);
    const bool bReadouts = fRTIsReadoutEnabled();
    fRTSetReadoutEnable(0);
    m_bTriggerFound = false;
    const std::int64_t start = sRT.getTime_us();
    const CPmuSequence pmu;
    const auto signal = static_cast<SEQ::PhysioSignal>(m_lPhysioSignal);
    long lPrevious = pmu.getTimeStamp(signal);
    long lChecks = 0;
    bool bFirst = true;
    while (!m_bTriggerFound) {
        const events::TriggerWait waiting(!bFirst);
        for (long k = 0; k < m_lKernelsPerTriggerCheck; ++k) {
            if (!playRound(pProt, pLim, pExpo, bFirst && k == 0))
                return false;
        }
        bFirst = false;
        const Status w = fRTWaitForWakeup();
        if (w != wokenNormally)
            return fail(w);
        const long lStamp = pmu.getTimeStamp(signal);
        m_bTriggerFound = lStamp < lPrevious || ++lChecks > m_lMaxChecksWithoutTrigger;
        lPrevious = lStamp;
    }
    m_lLastWait = static_cast<long>(sRT.getTime_us() - start);
    for (long r = 0; r < m_lTriggerDelayRounds; ++r)
        if (!playRound(pProt, pLim, pExpo, false))
            return false;
    fRTSetReadoutEnable(bReadouts ? 1 : 0);
    m_NLSStatus = status::ok;
    return true;
}
