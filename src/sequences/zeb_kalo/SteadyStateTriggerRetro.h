#pragma once
// The steady-state trigger of retrospective gating. While the measurement waits for the next cardiac trigger it calls
// the kernel callback again and again with readouts off, so that the magnetisation stays in steady state; it waits for
// the real-time wake-up after each round of calls and checks whether a new trigger has come. After the trigger it
// plays the rounds that cover the trigger delay, then restores the readout switch. The controller reads the trigger
// from the monitoring unit's time stamp; the host, which has none, finds one on every fifth check.

#include "platform/blocks/SeqBuildBlock.h"
#include "platform/events/PhysioUnit.h"
#include "platform/loops/KernelCallback.h"

#include <memory>

class SeqBuildBlockSteadyStateTriggerRetro : public SeqBuildBlock
{
public:
    explicit SeqBuildBlockSteadyStateTriggerRetro(SBBList* pList);
    ~SeqBuildBlockSteadyStateTriggerRetro() override;

    bool prep(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo) override;
    bool run(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos) override;
    // The trigger check: a fallen time stamp, or the time-out.
    bool isTriggerFound();

    void setRetroDebugMode(bool b) { m_bRetroDebugMode = b; }
    long getlSliceLoopCounter() const { return m_lSliceLoopCounter; }
    void setlTRFillEnd(long l) { m_lTRFillEnd = l; }
    long getlTRFillEnd() const { return m_lTRFillEnd; }
    void setlTRFill(long l) { m_lTRFill = l; }
    long getlTRFill() const { return m_lTRFill; }
    void setbPerformTRFill(bool b) { m_bPerformTRFill = b; }
    bool getbPerformTRFill() const { return m_bPerformTRFill; }
    void setlLine(long l) { m_lLine = l; }
    void setlPartition(long l) { m_lPartition = l; }
    void setlInnerSliceLoop(long l) { m_lInnerSliceLoop = l; }
    void setlSliceOffset(long l) { m_lSliceOffset = l; }
    void setpKernel(KernelCallback pfKernel) { m_pfKernel = pfKernel; }
    void setbDebugModeActive(bool b) { m_bDebugModeActive = b; }
    bool getbDebugModeActive() const { return m_bDebugModeActive; }
    long getlNoOfDebugDummyScans() const { return m_lDebugDummyScans + 1; }
    void setlNoOfKernelsPerTriggerCheck(long l) { m_lKernelsPerTriggerCheck = l > 0 ? l : 1; }
    // A new time-out needs a new preparation.
    void setdMaxDurationWithoutNewTriggerIn_ms(double d);

private:
    // The first round of a wait, the further rounds before its trigger check, and the rounds of the trigger delay.
    enum class Round
    {
        first,
        further,
        delay
    };
    bool refuse(const char* text);
    bool stopOn(Status s);
    bool callKernel(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, long lMode, Round round);
    bool playRound(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, Round round);
    bool waitForTrigger(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo);

    bool m_bTriggerFound = false;
    bool m_bDebugModeActive = false;
    long m_lDebugDummyScans = 4;
    long m_lKernelsPerTriggerCheck = 1;
    double m_dMaxDurationWithoutNewTrigger_ms = 2000.0;
    KernelCallback m_pfKernel = nullptr;
    long m_lSliceOffset = 0;
    long m_lInnerSliceLoop = 1;
    long m_lPartition = 0;
    long m_lLine = 0;
    bool m_bPerformTRFill = true;
    long m_lTRFill = 0;
    long m_lTRFillEnd = 0;
    long m_lSliceLoopCounter = 0;
    std::unique_ptr<CPmuSequence> m_pPmu;
    long m_lTriggerDelayRounds = 0;
    long m_lCurrentTimeStamp = 0;
    long m_lPreviousTimeStamp = 0;
    long m_lChecksWithoutNewTrigger = 0;
    long m_lMaxChecksWithoutNewTrigger = 0;
    long m_lPhysioSignal = SEQ::SIGNAL_NONE;
    bool m_bRetroDebugMode = false;
};
