#pragma once
// The gradient-echo kernel with the bookkeeping of retrospective cardiac gating: it follows the physiological time
// stamp from kernel to kernel, measures the RR period of each completed heartbeat, classifies it as early, regular or
// late, switches arrhythmia detection off after too many irregular beats in a row, and writes the gating results
// into the raw-data headers of its readouts. Timing and events are the gradient-echo kernel's.

#include "platform/events/PhysioUnit.h"
#include "platform/protocol/SeqEnums.h"
#include "src/kernels/gradient_echo/SeqBuildBlockZEBKernel.h"

class checkRetroUI;

class SeqBuildBlockTriggeredRetroKernel : public SeqBuildBlockZEBKernel
{
public:
    // The gating settings of the special card are read through `card`.
    SeqBuildBlockTriggeredRetroKernel(SBBList* pSBBList, const checkRetroUI& card);
    ~SeqBuildBlockTriggeredRetroKernel() override = default;

    virtual long getlLineNumber() const { return m_lLineNumber; }
    virtual long getlPreviousTimeStamp() const { return m_lPreviousTimeStamp; }
    virtual long getlCurrentTimeStamp() const { return m_lCurrentTimeStamp; }
    // Reads the next time stamp (ticks since the last trigger); a fall marks a new heartbeat.
    virtual long setlCurrentTimeStamp(SEQ::PhysioSignal signal);
    virtual void presetlCurrentTimeStamp(long lValue);
    virtual void setlCurrentRTClock();
    virtual long getlPMUTicksSinceLastKernel() const { return m_lPMUTicksSinceLastKernel; }
    // Completes a heartbeat: accumulates its RR period and classifies it. Returns the time-stamp correction.
    virtual long calclTimestampCorrection(MrProt* pMrProt, SEQ::PhysioSignal signal);
    virtual long calclPreviousRRPeriod();
    virtual void clearlTimestampCorrection() { m_lTimestampCorrection = 0; }
    virtual void clearlRRPeriodForMdh() { m_lRRPeriodForMdh = 0; }
    virtual void clearlArrhythmiaCounter() { m_lArrhythmiaCounter = 0; }
    virtual void incrementlArrhythmiaCounter() { ++m_lArrhythmiaCounter; }
    virtual long getlArrhythmiaCounter() const { return m_lArrhythmiaCounter; }
    virtual long getlTimestampCorrection() const { return m_lTimestampCorrection; }
    virtual long getlRRPeriodForMdh() const { return m_lRRPeriodForMdh; }
    virtual void setlPreScanDelayTime(long lValue) { m_lPreScanDelayTime = lValue; }
    // An event block that only lasts the pre-scan delay.
    virtual bool runPreScanDelayTime(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo, sSLICE_POS* pSLC);
    virtual void setADCFreeParameters(long lSegment, bool bAbortScanNow, bool bEndOfMeas, bool bRepeatThisHeartBeat,
                                      bool bRepeatPrevHeartBeat, bool bBreathHold);
    virtual void setORBU3(bool bValue) { m_bORBU3 = bValue; }
    virtual bool isORBU3() const { return m_bORBU3; }
    // True on every poll-interval-th call.
    virtual bool toggleWakeupBit();
    virtual void setPMUPollInterval(long lValue) { m_lPMUPollInterval = lValue; }
    virtual bool arrythmiaDetectionDisabled() const { return m_bArrhythmiaDetectionDisabled; }
    virtual void setMaxRelevantADCs(long lValue) { m_lMaxRelevantADCs = lValue; }

    bool isEarlyHB() const { return m_bEarlyHB; }
    bool isLateHB() const { return m_bLateHB; }
    bool isRegularHB() const { return m_bRegularHB; }
    bool wasPMUTriggerFound() const { return m_bPMUTriggerFound; }
    void clearPMUTriggerFound() { m_bPMUTriggerFound = false; }
    long getlNumberOfContrasts() const { return m_lNumberOfContrasts; }

private:
    void classify(MrProt* pMrProt);
    void countArrhythmia(MrProt* pMrProt);
    void writeHeader(MdhProxy& mdh, long lSegment, bool bAbortScanNow, bool bEndOfMeas, bool bRepeatThisHeartBeat,
                     bool bRepeatPrevHeartBeat) const;
    void markRelevant(bool bEndOfMeas, long lSegment, bool bRepeat, bool bBreathHold);

    const checkRetroUI& m_card;
    CPmuSequence m_pmu;
    sAD_STATUS m_sADStatus;

    long m_lPreviousTimeStamp = 0;
    long m_lCurrentTimeStamp = 0;
    bool m_bPMUTriggerFound = false;
    long m_lTimestampCorrection = 0;
    long m_lPreviousRTClock = 0;
    long m_lCurrentRTClock = 0;
    long m_lPMUTicksSinceLastKernel = 0;
    long m_lRRPeriodForMdh = 0;
    long m_lArrhythmiaCounter = 0;
    long m_lConsecutiveArrhythmias = 0;
    long m_lMaxConsecutiveArrhythmias = 20;
    bool m_bArrhythmiaDetectionDisabled = false;
    long m_lPreScanDelayTime = 0;
    bool m_bEarlyHB = false;
    bool m_bLateHB = false;
    bool m_bRegularHB = false;
    bool m_bORBU3 = false;
    long m_lWakeupCounter = 0;
    long m_lPMUPollInterval = 1;
    long m_lRelevantADCCounter = 0;
    long m_lMaxRelevantADCs = 0;
};
