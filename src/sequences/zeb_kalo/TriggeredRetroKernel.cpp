/*
 * Tracks the cardiac time stamp from kernel to kernel, derives the length of each heartbeat from
 * it, and writes timing and arrhythmia state into the readout headers. The stamp and the real-time
 * clock each keep a current and a previous reading, and the heartbeat calculation needs both pairs
 * taken for the same kernel. calclTimestampCorrection then extends the running correction and
 * judges the beat, and setADCFreeParameters passes the result on with the readouts. The remaining
 * methods play the pre-scan delay and pace the wake-ups.
 */
#include "src/sequences/zeb_kalo/TriggeredRetroKernel.h"

#include "src/sequences/zeb_kalo/GatingCard.h"

#include "platform/events/EventBlock.h"
#include "platform/events/MdhProxy.h"
#include "platform/events/Readout.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SlicePos.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"

namespace {

// The host has no monitoring unit: its stamp runs up by this much per reading and restarts after a simulated beat.
constexpr long hostStampStep = 10;
constexpr long hostStampPeriod = 400;
constexpr unsigned short lowWord = 0xFFFF;

// Header parameters are 16 bits wide, so larger values wrap: 70000 is written as 4464 and -1 as
// 65535.
unsigned short low16(long value)
{
    return static_cast<unsigned short>(static_cast<unsigned long>(value) & lowWord);
}

// Clearing matters as much as setting, because a flag left from an earlier readout would otherwise
// remain in the header.
void setFlag(MdhProxy& mdh, MdhFlag flag, bool on)
{
    if (on)
        mdh.addToEvalInfoMask(flag);
    else
        mdh.deleteFromEvalInfoMask(flag);
}

} // namespace

SeqBuildBlockTriggeredRetroKernel::SeqBuildBlockTriggeredRetroKernel(SBBList* pSBBList, const checkRetroUI& card)
    : SeqBuildBlockZEBKernel(pSBBList), m_card(card)
{
}

long SeqBuildBlockTriggeredRetroKernel::setlCurrentTimeStamp(SEQ::PhysioSignal signal)
{
    m_lPreviousTimeStamp = m_lCurrentTimeStamp;
    if constexpr (build::isController) {
        m_lCurrentTimeStamp = m_pmu.getTimeStamp(signal);
    } else {
        // After 400 the next value would be 410, which passes the period and becomes 0; that fall
        // then counts as a beat below.
        m_lCurrentTimeStamp = m_lPreviousTimeStamp + hostStampStep;
        if (m_lCurrentTimeStamp > hostStampPeriod)
            m_lCurrentTimeStamp = 0;
    }
    // The flag is only raised here; a reading without a beat does not clear it.
    if (m_lCurrentTimeStamp < m_lPreviousTimeStamp)
        m_bPMUTriggerFound = true;
    return m_lCurrentTimeStamp;
}

void SeqBuildBlockTriggeredRetroKernel::presetlCurrentTimeStamp(long lValue)
{
    // The preset moves the stamps on without looking for a beat, so a lower value raises no
    // trigger. On the host the simulated stamp keeps running and the value is ignored.
    if constexpr (build::isController) {
        m_lPreviousTimeStamp = m_lCurrentTimeStamp;
        m_lCurrentTimeStamp = lValue;
    }
}

void SeqBuildBlockTriggeredRetroKernel::setlCurrentRTClock()
{
    m_lPreviousRTClock = m_lCurrentRTClock;
    // The absolute clock is scaled and rounded before the difference is taken, so rounding errors
    // do not add up over many kernels. A time of 1002 gives 400.8 and is stored as 401.
    m_lCurrentRTClock = static_cast<long>(sRT.getTime() * 0.4 + 0.5);
    m_lPMUTicksSinceLastKernel = m_lCurrentRTClock - m_lPreviousRTClock;
}

long SeqBuildBlockTriggeredRetroKernel::calclPreviousRRPeriod()
{
    // With stamps of 380 and then 15, and 35 ticks between the kernels, the beat lasted 35 + 380 -
    // 15 = 400 ticks. Without a beat in between, stamps of 380 and 400 with 20 ticks elapsed give
    // 0.
    return m_lPMUTicksSinceLastKernel + m_lPreviousTimeStamp - m_lCurrentTimeStamp;
}

long SeqBuildBlockTriggeredRetroKernel::calclTimestampCorrection(MrProt* pMrProt, SEQ::PhysioSignal signal)
{
    const long rr = calclPreviousRRPeriod();
    // Adding the finished beat keeps stamp plus correction rising across it: after 380, a stamp of
    // 15 with a correction of 400 gives 415, which is 35 ticks later. Calling this twice for the
    // same readings would add the beat twice.
    m_lTimestampCorrection += rr;
    m_lRRPeriodForMdh += rr;
    const long setting = isCardiacSignal(signal) ? pMrProt->physiology().signal(signal).arrhythmiaDetection : 0;
    if (setting == SEQ::AD_NONE) {
        m_bArrhythmiaDetectionDisabled = true;
    } else {
        classify(pMrProt);
        countArrhythmia(pMrProt);
    }
    // This comes after the counting, so the very beat that switches the detection off is already
    // reported as regular.
    if (m_bArrhythmiaDetectionDisabled) {
        m_bRegularHB = true;
        m_bEarlyHB = m_bLateHB = false;
    }
    return m_lTimestampCorrection;
}

void SeqBuildBlockTriggeredRetroKernel::classify(MrProt* pMrProt)
{
    if constexpr (build::isHost) {
        m_bRegularHB = true;
        m_bEarlyHB = m_bLateHB = false;
        return;
    }
    if (m_card.fixedWindow(pMrProt)) {
        const long minTicks = msToTicks(m_card.getMinRR_ms(pMrProt));
        const long maxTicks = msToTicks(m_card.getMaxRR_ms(pMrProt));
        // Both limits belong to the regular range: with 300 and 500 ticks, 300 is regular, 299
        // early and 501 late.
        m_bEarlyHB = m_lTimestampCorrection < minTicks;
        m_bLateHB = m_lTimestampCorrection > maxTicks;
        m_bRegularHB = !m_bEarlyHB && !m_bLateHB;
        return;
    }
    (void)m_pmu.getADStatus(&m_sADStatus);
    // A classification other than these three leaves all flags false, and countArrhythmia then
    // counts the beat as irregular.
    const long entry = m_sADStatus.shClassification;
    m_bRegularHB = entry == adRegular;
    m_bEarlyHB = entry == adEarly;
    m_bLateHB = entry == adLate;
}

void SeqBuildBlockTriggeredRetroKernel::countArrhythmia(MrProt* pMrProt)
{
    if (m_bArrhythmiaDetectionDisabled || pMrProt->specialCard().longs[card::arrhythmiaMode] == card::arrhythmiaNone)
        return;
    // Only irregular beats in a row count. With a maximum of 3, two irregular beats followed by a
    // regular one start again at 0, while a third in a row disables the detection.
    m_lConsecutiveArrhythmias = m_bRegularHB ? 0 : m_lConsecutiveArrhythmias + 1;
    if (m_lConsecutiveArrhythmias >= m_lMaxConsecutiveArrhythmias) {
        SEQ_TRACE_INFO("calclTimestampCorrection: arrhythmia detection is DISABLED; %ld conseutive arrhythmias",
                       m_lMaxConsecutiveArrhythmias);
        m_bArrhythmiaDetectionDisabled = true;
    }
}

bool SeqBuildBlockTriggeredRetroKernel::runPreScanDelayTime(MrProt* /*pMrProt*/, SeqLim* /*pSeqLim*/,
                                                            SeqExpo* /*pSeqExpo*/, sSLICE_POS* pSLC)
{
    static constexpr const char* name = "SeqBuildBlockTriggeredRetroKernel::runPreScanDelayTime";
    SEQ_TRACE_INFO("Executing %s", name);
    // The rotation matrix is marked for update only when the flag asks for it, and the flag is
    // then cleared for later calls. Each further step runs only if the one before succeeded, so s
    // ends as the status of the first failure.
    Status s = fRTEBInit(pSLC->getROT_MATRIX(), m_bUpdateRotationMatrix ? 1L : 0L);
    m_bUpdateRotationMatrix = false;
    if (status::isSuccess(s))
        s = fRTEI(m_lPreScanDelayTime);
    if (status::isSuccess(s))
        s = fRTEBFinish();
    setNLSStatus(s);
    if (status::isSuccess(s))
        return true;
    SEQ_TRACE_INFO("%s : fRTEBFinish() [*0010*] returned with an error : NLS_CODE : 0x%lx", name,
                   static_cast<unsigned long>(s));
    return false;
}

void SeqBuildBlockTriggeredRetroKernel::writeHeader(MdhProxy& mdh, long lSegment, bool bAbortScanNow, bool bEndOfMeas,
                                                    bool bRepeatThisHeartBeat, bool bRepeatPrevHeartBeat) const
{
    setFlag(mdh, MDH_ARRDETDISABLED, m_bArrhythmiaDetectionDisabled);
    setFlag(mdh, MDH_ABORTSCANNOW, bAbortScanNow);
    setFlag(mdh, MDH_REPEATTHISHEARTBEAT, bRepeatThisHeartBeat);
    setFlag(mdh, MDH_REPEATPREVHEARTBEAT, bRepeatPrevHeartBeat);
    setFlag(mdh, MDH_ENDOFMEAS | MDH_DUMMYSCAN, bEndOfMeas);
    // Stamp and correction together place the readout on a time axis that does not restart with
    // each beat, up to the 16-bit wrap.
    mdh.setFreeParameterByIndex(0, low16(m_lCurrentTimeStamp + m_lTimestampCorrection));
    mdh.setFreeParameterByIndex(1, low16(m_lRRPeriodForMdh));
    mdh.setFreeParameterByIndex(2, low16(m_lArrhythmiaCounter));
    mdh.setFreeParameterByIndex(3, low16(lSegment));
}

void SeqBuildBlockTriggeredRetroKernel::markRelevant(bool bEndOfMeas, long lSegment, bool bRepeat, bool bBreathHold)
{
    const MdhProxy& mdh = m_ADC[0].getMDH();
    const bool firstCounters = mdh.getCphs() == 0 && mdh.getCset() == 0;
    bool mark = false;
    if (bBreathHold) {
        // In breath-hold mode only end-of-measurement readouts with phase, set and acquisition
        // counters at 0 qualify.
        mark = bEndOfMeas && firstCounters && mdh.getCacq() == 0;
        if (mark)
            SEQ_TRACE_INFO("HB: Checking m_lRelevantADCCounter %d < m_lMaxRelevantADCs %d",
                           static_cast<int>(m_lRelevantADCCounter), static_cast<int>(m_lMaxRelevantADCs));
    } else {
        // Otherwise the first segment's readout at phase and set 0 qualifies, and repeated
        // heartbeats are left out so that they do not use up the limited number of marks.
        mark = !bEndOfMeas && lSegment == 0 && firstCounters && !bRepeat;
    }
    if (mark && m_lRelevantADCCounter < m_lMaxRelevantADCs) {
        m_ADC[0].setRelevantForMeasTime(true);
        ++m_lRelevantADCCounter;
    }
}

void SeqBuildBlockTriggeredRetroKernel::setADCFreeParameters(long lSegment, bool bAbortScanNow, bool bEndOfMeas,
                                                             bool bRepeatThisHeartBeat, bool bRepeatPrevHeartBeat,
                                                             bool bBreathHold)
{
    writeHeader(m_ADC[0].getMDH(), lSegment, bAbortScanNow, bEndOfMeas, bRepeatThisHeartBeat, bRepeatPrevHeartBeat);
    // With readouts switched off nothing is acquired, so such a call must not use up a mark.
    if (fRTIsReadoutEnabled())
        markRelevant(bEndOfMeas, lSegment, bRepeatThisHeartBeat || bRepeatPrevHeartBeat, bBreathHold);
    // The second contrast carries the same header values but is never marked, so a pair of
    // readouts counts once.
    if (m_lNumberOfContrasts == 2)
        writeHeader(m_ADC[1].getMDH(), lSegment, bAbortScanNow, bEndOfMeas, bRepeatThisHeartBeat, bRepeatPrevHeartBeat);
}

bool SeqBuildBlockTriggeredRetroKernel::toggleWakeupBit()
{
    // With an interval of 3 the answers run false, false, true and repeat. The test is for
    // equality, so the interval must be at least 1 and the counter must start below it.
    if (++m_lWakeupCounter == m_lPMUPollInterval) {
        m_lWakeupCounter = 0;
        return true;
    }
    return false;
}
