#pragma once
// The measurement loop of retrospectively gated cine imaging. Its phase level keeps acquiring cardiac phases until
// the kernel callback reports the next accepted heartbeat, switches the readouts off when more phases arrive than the
// reconstruction takes, and every level above it stops as soon as the heartbeat has come; the inner acquisition
// level measures a segment again when the callback rejects its heartbeat. The steady-state trigger plays before the
// preparing scan only, so that line 0 starts on a heartbeat.

#include "src/sequences/zeb_kalo/SteadyStateTriggerRetro.h"

#include "platform/loops/SeqLoopBH.h"

class SeqLoopRetro : public SeqLoopBH
{
public:
    SeqLoopRetro();
    ~SeqLoopRetro() override;

    bool prep(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo) override;
    // True when the line counter is a multiple of inner slices x lines per trigger.
    bool performStandardECG(MrProt* pProt, SeqLim* pLim) override;

    // The slice of a kernel call; the dummy kernels of the steady-state trigger keep their own counter.
    long getlSliceNumber(long lKernelMode) const;
    void setlLinesPerTrigger(long lLines) { m_lLinesPerTrigger = lLines; }
    void setbRetroDebugMode(bool b) { m_bRetroDebugMode = b; }
    void setbTriggerFound(bool b) { m_bTriggerFound = b; }
    void setbRepeatEntireSegment(bool b) { m_bRepeatEntireSegment = b; }
    void setbLastHeartBeat(bool b) { m_bLastHeartBeat = b; }
    void setbSteadyStateRunWasExecuted(bool b) { m_bSteadyStateRunWasExecuted = b; }
    // Answers whether the steady-state trigger ran since the last question.
    bool getbSteadyStateRunWasExecuted();
    bool getbMaxPhasesExceeded() const { return m_bMaxPhasesExceeded; }
    long getlSteadyStateTimeStamp() const { return 0; }
    bool isLastAcquisition(bool bOuter) const;

protected:
    bool runPreparingScans(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos,
                           sREADOUT* pADC) override;
    bool runInnerAcquisitionLoop(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                 sSLICE_POS* pSlcPos, sREADOUT* pADC) override;
    bool runOuterSliceLoop(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos,
                           sREADOUT* pADC) override;
    bool runHadamardLoop(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos,
                         sREADOUT* pADC) override;
    bool runPhaseLoop(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos,
                      sREADOUT* pADC) override;

private:
    bool isRetro() const;
    bool searching() const;
    void markLevelFailed();
    bool failLevel(const char* name, const char* text);
    void markSliceFlags(sREADOUT* pADC);
    // The trigger of a Hadamard step: the ECG fill or the steady-state trigger.
    bool triggerBeforePhases(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC);
    bool ecgFill(sREADOUT* pADC);
    bool runSteadyStateTrigger(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos);
    bool outerSlices(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos,
                     sREADOUT* pADC, const SeqConcat& concat);
    bool runFill(const char* name, long lDuration, Status& result);
    bool runPhaseStep(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos,
                      sREADOUT* pADC, Status& result);
    // Readouts of one phase step, with the count of heartbeats in a row that had to freeze their phases.
    bool recordPhase(long lFrozen, bool bReadoutsOnEntry, bool& bFirstFreeze);

    SeqBuildBlockSteadyStateTriggerRetro m_SBBSteadyStateTriggerRetro;
    long m_lLinesPerTrigger = 1;
    bool m_bRetroDebugMode = false;
    bool m_bTriggerFound = false;
    bool m_bRepeatEntireSegment = false;
    bool m_bLastHeartBeat = false;
    bool m_bSteadyStateRunWasExecuted = false;
    bool m_bMaxPhasesExceeded = false;
    long m_lConsecutiveFrozen = 0;
    SeqLim* m_pRetroLim = nullptr;
};
