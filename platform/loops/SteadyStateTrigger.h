#pragma once
// The steady-state trigger: while the measurement waits for a physiological trigger, it keeps the magnetisation in
// steady state by playing rounds of dummy kernels (readouts off), checks for the trigger after every few rounds, and
// after the trigger plays the rounds that cover the trigger delay.

#include "platform/loops/KernelCallback.h"
#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;
class sSLICE_POS;

class SeqBuildBlockSteadyStateTrigger
{
public:
    SeqBuildBlockSteadyStateTrigger() = default;

    bool prep(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo);
    bool run(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos);
    bool isPrepared() const { return m_bPrepared; }
    bool isTriggerFound() const { return m_bTriggerFound; }

    void setpKernel(KernelCallback pfKernel) { m_pfKernel = pfKernel; }
    void setlSliceOffset(long l) { m_lSliceOffset = l; }
    void setlInnerSliceLoop(long l) { m_lInnerSliceLoop = l; }
    void setlLine(long l) { m_lLine = l; }
    void setlPartition(long l) { m_lPartition = l; }
    void setlTRFill(long l) { m_lTRFill = l; }
    long getlTRFill() const { return m_lTRFill; }
    void setlTRFillEnd(long l) { m_lTRFillEnd = l; }
    long getlTRFillEnd() const { return m_lTRFillEnd; }
    void setbPerformTRFill(bool b) { m_bPerformTRFill = b; }
    bool getbPerformTRFill() const { return m_bPerformTRFill; }
    void setlNoOfKernelsPerTriggerCheck(long l) { m_lKernelsPerTriggerCheck = l > 0 ? l : 1; }
    long getlNoOfKernelsPerTriggerCheck() const { return m_lKernelsPerTriggerCheck; }
    void setbDebugModeActive(bool b) { m_bDebugModeActive = b; }
    // After this long without a trigger one is assumed; by default 2 s for the heart and 10 s for the breath.
    void setdMaxDurationWithoutNewTriggerIn_ms(double d);
    long getlSliceLoopCounter() const { return m_lSliceLoopCounter; }
    long getlTriggerDelayRounds() const { return m_lTriggerDelayRounds; }
    // Waiting time of the last run, µs: from the first dummy round to the trigger.
    long getlLastWait() const { return m_lLastWait; }

    Status getNLSStatus() const { return m_NLSStatus; }

private:
    bool playRound(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, bool bFirst);
    bool fail(Status s);

    KernelCallback m_pfKernel = nullptr;
    long m_lSliceOffset = 0;
    long m_lInnerSliceLoop = 1;
    long m_lLine = 0;
    long m_lPartition = 0;
    long m_lTRFill = 0;
    long m_lTRFillEnd = 0;
    bool m_bPerformTRFill = true;
    long m_lKernelsPerTriggerCheck = 1;
    bool m_bDebugModeActive = false;
    double m_dMaxWithoutTrigger_ms = 0.0; // 0: by the signal, see prep
    long m_lMaxChecksWithoutTrigger = 0;
    long m_lTriggerDelayRounds = 0;
    long m_lPhysioSignal = 1;
    long m_lSliceLoopCounter = 0;
    long m_lLastWait = 0;
    bool m_bPrepared = false;
    bool m_bTriggerFound = false;
    Status m_NLSStatus = status::ok;
};
