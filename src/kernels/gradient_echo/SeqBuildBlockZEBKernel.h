#pragma once
// The gradient-echo kernel: one repetition (one TR) of a spoiled or balanced gradient echo with one excitation, phase
// and partition encoding, one or two readouts (contrasts) and the gradients that prepare, rewind or spoil the
// magnetisation.
//
// The sequence gives the kernel its settings, lets it compute its timing (calculateTiming), prepares it (prep) and
// plays it once per kernel call (run), as exactly one event block. The timing chain, the preparation and the run are
// fixed chains of virtual steps so that derived kernels change single steps. Times are long us on the 10 us gradient
// raster, amplitudes mT/m, moments mT/m us, rise times us per mT/m, angles degrees.

#include "src/kernels/WaterExcitationTrains.h"

#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/blocks/SeqBuildBlock.h"
#include "platform/blocks/SeqBuildBlockBinomialPulses.h"
#include "platform/blocks/SeqBuildBlockPhaseStabScan.h"
#include "platform/events/FrequencyPhase.h"
#include "platform/events/GradientPulse.h"
#include "platform/events/RFPulse.h"
#include "platform/events/Readout.h"
#include "platform/events/Sync.h"
#include "platform/system/EntryPoints.h"

#include <memory>

class SEQ_EXPORT SeqBuildBlockZEBKernel : public SeqBuildBlock
{
public:
    // Which of the six binomial excitation blocks excites: 1-1 trains with a phase evolution of 45, "medium" (75), 90
    // or 180 degrees, 1-2-1 trains of 90 or 180 degrees.
    enum WEMode
    {
        WE_11_45 = 0,
        WE_11_MEDIUM = 1,
        WE_11_90 = 2,
        WE_11_180 = 3,
        WE_121_90 = 4,
        WE_121_180 = 5,
    };
    // A function, not a static member object: such an object of a plug-in would keep the plug-in loaded.
    static constexpr WaterExcitationTrains<WEMode> waterExcitationTrains()
    {
        return {WE_121_180, WE_11_180, WE_121_90, WE_11_MEDIUM};
    }

    // What follows the last readout.
    enum ROGradientType
    {
        Spoiler = 0,            // a lobe at maximum amplitude in the direction of the last readout
        Constant = 1,           // the readout gradient continues at its amplitude
        Rewinder = 2,           // a lobe that cancels the readout moment
        Symmetric_Rewinder = 3, // the mirror image of the prephaser; needs a symmetric ADC window
    };

    // The sign of readout 0; readouts alternate in sign. Positive readouts carry no reflect flag.
    enum ReadOutPolarity
    {
        Negative = -1,
        Positive = 1,
    };

    // Null: the kernel joins no list.
    explicit SeqBuildBlockZEBKernel(SBBList* pSBBList);
    ~SeqBuildBlockZEBKernel() override;

    bool prep(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo) override;
    bool run(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo, sSLICE_POS* pSLC) override;
    virtual bool updateGradPerf(SEQ::Gradients eGradientMode);
    virtual bool calculatePrepWEPulse(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo);
    // Hooks of a balanced pre-scan for derived kernels; this kernel plays none.
    virtual bool calculatePreScanTiming(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo);
    virtual bool prepPreScan(SeqLim* pSeqLim);
    virtual bool runPreScan(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo, sSLICE_POS* pSLC);
    virtual bool calculateInit(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo);

    // The whole timing chain: minimum TE per contrast, TE fill and minimum TR. False keeps the failing step's status;
    // 0xEE14000B says that only the protocol's TE cannot be reached.
    bool calculateTiming(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo);

    // The excitation pulse (and the balanced pre-scan's pre-pulse): borrowed, must be an excitation pulse and prepared.
    // Both forget a calculated timing.
    bool setRFPulseForExcitation(sRF_PULSE* pSRF);
    bool setRFPulseForExcitation(sRF_PULSE* pSRF_Exc, sRF_PULSE* pSRF_Pre);
    // The water-excitation pulse's frequency offset (Hz); off gives an offset of 0.
    void useWEOffsetFrequency(bool bUse, double dOffset);

    // Diagnostic dumps of the timing chain's inputs and results, gated by the debug mask.
    void printImports(MrProt* pMrProt, SeqLim* pSeqLim, const char* ptModule);
    void printResults(SeqLim* pSeqLim, const char* ptModule);

    // Settings.
    void setlFirstLineToMeasure(long lValue) { m_FirstLineToMeasure = lValue; }
    void setlLastLineToMeasure(long lValue) { m_lLastLineToMeasure = lValue; }
    void setlFirstPartToMeasure(long lValue) { m_lFirstPartToMeasure = lValue; }
    void setlLastPartToMeasure(long lValue) { m_lLastPartToMeasure = lValue; }
    void seteReadOutGradType(ROGradientType eValue) { m_ReadOutGradType = eValue; }
    void setbBalancedGradMomentSliceSelect(bool bValue) { m_bBalancedGradMomentSliceSelect = bValue; }
    void setbSendOscBit(bool bValue) { m_bSendOscBit = bValue; }
    void setdRelRODephasingMoment(double dValue) { m_dRelRODephasingMoment = dValue; }
    void setdRelSSDephasingMoment(double dValue) { m_dRelSSDephasingMoment = dValue; }
    void setbUseRewinder(bool bValue) { m_bUseRewinder = bValue; }
    void setbRampsOutsideOfEventBlock(bool bValue) { m_bRampsOutsideOfEventBlock = bValue; }
    void setbPrepareBelvanePreScan(bool bValue) { m_bPrepareBelvanePreScan = bValue; }
    void setbSendWakeUpBit(bool bValue) { m_bSendWakeUpBit = bValue; }
    void setlStartTimeWakeUp(long lValue) { m_lStartTimeWakeUp = lValue; }
    void setlTRFill(long lValue) { m_lTRFill = lValue; }
    void setlTRFillEnd(long lValue) { m_lTRFillEnd = lValue; }
    void setbPerformNegativeTEFillCheck(bool bValue) { m_bPerformNegativeTEFillCheck = bValue; }
    void setlLineNumber(long lValue) { m_lLineNumber = lValue; }
    void setlPartNumber(long lValue) { m_lPartNumber = lValue; }
    void setlKSpaceCenterLine(long lValue) { m_lKSpaceCenterLine = lValue; }
    void setlKSpaceCenterPartition(long lValue) { m_lKSpaceCenterPartition = lValue; }
    void setdRFSpoilPhase(double dValue) { m_dRFSpoilPhase = dValue; }
    void setdWEBandwidthTimeProduct(double dValue) { m_dWEBandwidthTimeProduct = dValue; }
    void setulUTIdent(unsigned long ulValue) { m_ulUTIdent = ulValue; }
    void setlBelvaneSSDephasingDuration(long lValue) { m_lBelvaneSSDephasingDuration = lValue; }
    void seteWEMode(WEMode eValue) { m_eWEMode = eValue; }
    void setbLastScanInConcat(bool bValue) { m_bLastScanInConcat = bValue; }
    void setbLastScanInMeas(bool bValue) { m_bLastScanInMeas = bValue; }
    void seteReadOutPolarity(ReadOutPolarity eValue) { m_eReadOutPolarity = eValue; }
    void setbSuppressTraces(bool bValue) { m_bSuppressTraces = bValue; }
    // The readout window of a contrast (0 or 1, not checked): relative width, asymmetry (echo position in the window)
    // and echo centre. Each forgets a calculated timing and the preparation.
    void setadRelWinWidthCol(long lContrast, double dValue);
    void setadRelWinAsymCol(long lContrast, double dValue);
    void setadRelCenterCol(long lContrast, double dValue);
    // Marks the slice's rotation matrix as changed for the next event block.
    void updateRotationMatrix() { m_bUpdateRotationMatrix = true; }

    // Results and state.
    const long* getalTEMin() const { return m_alTEMin.get(); }
    const long* getalTEFill() const { return m_alTEFill.get(); }
    long getlTRMin() const { return m_lTRMin; }
    long getlTRFill() const { return m_lTRFill; }
    long getlTRFillEnd() const { return m_lTRFillEnd; }
    long getlOverTime() const { return m_lOverTime; }
    bool getbPerformNegativeTEFillCheck() const { return m_bPerformNegativeTEFillCheck; }
    long getlKSpaceCenterLine() const { return m_lKSpaceCenterLine; }
    long getlKSpaceCenterPartition() const { return m_lKSpaceCenterPartition; }
    double getdRFSpoilPhase() const { return m_dRFSpoilPhase; }
    unsigned long getulUTIdent() const { return m_ulUTIdent; }
    WEMode geteWEMode() const { return m_eWEMode; }
    double getadRelWinAsymCol(long lContrast) const { return m_adRelWinAsymCol[lContrast]; }
    double getadRelCenterCol(long lContrast) const { return m_adRelCenterCol[lContrast]; }
    long getADCZeroBefore(long lContrast) const { return m_lADCZeroBefore[lContrast]; }
    long getADCZeroAfter(long lContrast) const { return m_lADCZeroAfter[lContrast]; }
    // The readout gradients and the readouts, contrast 0 first.
    sGRAD_PULSE_RO* sP_RO() { return m_sP_RO.get(); }
    sREADOUT* ADC() { return m_ADC; }

protected:
    virtual bool calculateCheckSetting(MrProt* pMrProt, SeqLim* pSeqLim);
    virtual bool calculateSelectWEPulse(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo);
    virtual void calculatePrepADC(MrProt* pMrProt, SeqLim* pSeqLim);
    virtual bool calculate3DGradientTables(MrProt* pMrProt, SeqLim* pSeqLim);
    virtual bool calculatePEGradientTables(MrProt* pMrProt);
    virtual void calculateROAmplitude();
    virtual bool calculateRORampUpTime(MrProt* pMrProt);
    virtual bool calculateRORampDownTime(MrProt* pMrProt);
    virtual bool calculateRODuration(MrProt* pMrProt);
    virtual bool calculateROP(MrProt* pMrProt, SeqLim* pSeqLim);
    virtual bool calculateROD(MrProt* pMrProt);
    virtual bool calculatePrephaseTime(MrProt* pMrProt, SeqLim* pSeqLim);
    virtual bool calculateRephaseTime(MrProt* pMrProt);
    virtual bool calculateOverTime(MrProt* pMrProt, SeqLim* pSeqLim);
    virtual bool calculateTEMin();
    virtual bool calculateTEFill(MrProt* pMrProt);
    virtual bool calculateTRMin(MrProt* pMrProt);
    virtual bool calculateTimeToADC1(MrProt* pMrProt);
    // us from the start of the second readout to its centre column.
    long secondReadoutToEcho() const;
    virtual bool calculateAddOn(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo);
    virtual bool prepAndCheck3D(MrProt* pMrProt);
    virtual bool prepAndCheckROP(MrProt* pMrProt, SeqLim* pSeqLim);
    virtual bool prepAndCheckRO(MrProt* pMrProt, SeqLim* pSeqLim);
    virtual bool prepAndCheckAddOn(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo);
    virtual void runSetMdh();
    virtual void runSetMdhCeco(long lContrast);
    virtual void runSetMdhCset(long lContrast);
    virtual void runSetMdhCutOff(MrProt* pMrProt, SeqLim* pSeqLim, long lContrast);
    virtual void runPhaseCycle();
    virtual bool runTiming(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo, sSLICE_POS* pSLC, long lLineOffset,
                           long lPartOffset);
    // Events of a derived kernel at the start of the open event block; *plDuration delays every kernel event.
    virtual bool runAdditionalTiming(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo, sSLICE_POS* pSLC,
                                     long* plDuration);

    // Members, in the order of construction.
    sGRAD_PULSE_3D m_sTB_3D;                   // partition encoding; carries the slice refocusing moment
    sGRAD_PULSE_3D m_sTB_3DR;                  // partition rewinder
    sGRAD_PULSE_TRAP m_sP_ROP;                 // readout prephaser
    sGRAD_PULSE_TRAP m_sP_ROP_FC;              // flow-compensation lobe of the readout prephaser
    sGRAD_PULSE_TRAP m_sP_3D_FC;               // flow-compensation lobe on the slice axis
    std::unique_ptr<sGRAD_PULSE_RO[]> m_sP_RO; // readout gradient per contrast
    sGRAD_PULSE_TRAP m_sP_ROD;                 // spoiler, continuation or rewinder after the last readout
    sGRAD_PULSE_PE m_sTB_PE;                   // phase encoding
    sGRAD_PULSE_PE m_sTB_PER;                  // phase rewinder
    SeqBuildBlockBinomialPulses m_RF_WE121_180;
    SeqBuildBlockBinomialPulses m_RF_WE121_90;
    SeqBuildBlockBinomialPulses m_RF_WE11_45;
    SeqBuildBlockBinomialPulses m_RF_WE11_medium;
    SeqBuildBlockBinomialPulses m_RF_WE11_180;
    SeqBuildBlockBinomialPulses* m_pRF_WE = nullptr; // the selected excitation block, one of the six
    sRF_PULSE* m_pRF_Exc = nullptr;                  // borrowed
    sREADOUT m_ADC[2];
    sFREQ_PHASE m_sADCSet[2];
    sFREQ_PHASE m_sADCNeg[2];
    sRF_PULSE* m_pRF_Pre = nullptr; // pre-pulse of the balanced pre-scan; borrowed
    long m_FirstLineToMeasure = 0;
    long m_lLastLineToMeasure = 0;
    long m_lFirstPartToMeasure = 0;
    long m_lLastPartToMeasure = 0;
    ROGradientType m_ReadOutGradType = Spoiler;
    bool m_bBalancedGradMomentSliceSelect = false;
    long m_lExcitationAllTime = 0;         // the excitation block and its lead time
    long m_lTEFromExcitation = 0;          // the part of TE inside the excitation block
    long m_lPrephaseTime = 0;              // end of the excitation to the first readout's flat top
    std::unique_ptr<long[]> m_lADCDatTime; // acquired window per readout
    long m_lRephaseTime = 0;               // after the last readout's flat top, for rewinders and spoiler
    double m_dMomentum_TB_3D = 0.0;
    double m_dMomentum_TB_3DR = 0.0;
    double m_dMomentum_ROP = 0.0;
    double m_dROMoment = 0.0;
    double m_dRelSSDephasingMoment = 0.0; // relative to the slice refocusing moment
    // Element 0: end of the excitation to readout 0; element 1: end of readout 0 to readout 1.
    std::unique_ptr<long[]> m_lTimeToADC;
    std::unique_ptr<long[]> m_lADCZeroBefore; // samples cut before the acquired window
    std::unique_ptr<long[]> m_lADCZeroAfter;  // and after it
    std::unique_ptr<long[]> m_lROFlatToEcho;  // start of the flat top to the echo
    std::unique_ptr<double[]> m_adRelWinWidthCol;
    std::unique_ptr<double[]> m_adRelWinAsymCol;
    std::unique_ptr<double[]> m_adRelCenterCol;
    double m_dFactorForPixelSizeRO = 1.0;
    double m_dFactorForUpperPixelSizeRO = 1.0;
    double m_dFactorForPixelSizePE = 1.0;
    double m_dFactorForPixelSize3D = 1.0;
    double m_dFactorForSliceThickness = 1.0;
    bool m_bUseRewinder = true;
    bool m_bRampsOutsideOfEventBlock = true;
    bool m_bPrepareBelvanePreScan = false;
    bool m_bSendWakeUpBit = false;
    long m_lStartTimeWakeUp = 500;
    std::unique_ptr<long[]> m_alTEMin;
    long m_lTRMin = 0;
    std::unique_ptr<long[]> m_alTEFill; // half the TE fill per contrast: each fill is played twice
    long m_lTRFill = 0;
    long m_lTRFillEnd = 0;
    unsigned long m_ulUTIdent = 0;
    bool m_bTimingCalculated = false;
    bool m_bAllocationOK = true;
    long m_lNumberOfContrasts = 1;
    WEMode m_eWEMode = WE_121_180;
    bool m_bUpdateRotationMatrix = false;
    long m_lPrephaseDeterminingAxis = 1; // 0 phase, 1 read, 2 slice, 3 the cut-off before the window
    long m_lSymmetricRewinderShift = 0;
    bool m_bUseWEOffsetFrequency = false;
    double m_dWEOffsetFrequency = 0.0;
    long m_lADCTailTime = 0;
    bool m_bLastScanInConcat = false;
    bool m_bLastScanInMeas = false;
    bool m_bROFlowComp = false;
    bool m_b3DFlowComp = false;
    long m_lPrephaseFillTimeRead = 0;
    long m_lPrephaseFillTimeSlice = 0;
    long m_lPrephaseFillTimePhase = 0;
    long m_lOverTime = 0; // the part of the last ramps that the next kernel's excitation lead may hide
    sRF_PULSE_SINC m_sWESubPulse0;
    sRF_PULSE_SINC m_sWESubPulse1;
    SeqBuildBlockPhaseStabScan m_PhaseStabScan;
    sSYNC_OSC m_sOsc0;
    sSYNC_WAKEUP m_sWakeUp;
    long m_lMinInterADCTime = 0;
    long m_lInterEchoGap = 0;
    double m_dWEBandwidthTimeProduct = 2.0;
    long m_lReadOutSpan = 0; // end of readout 0's ramp-up to the end of the last readout's flat top
    bool m_bSendOscBit = false;
    double m_dRFSpoilPhase = 0.0;
    ReadOutPolarity m_eReadOutPolarity = Positive;
    bool m_bSuppressTraces = false;
    SeqBuildBlockBinomialPulses m_RF_WE11_90;
    double m_dRelRODephasingMoment = 0.5;
    bool m_bPerformNegativeTEFillCheck = true;
    long m_lLineNumber = 0;
    long m_lKSpaceCenterLine = 0;
    long m_lPartNumber = 0;
    long m_lKSpaceCenterPartition = 0;
    long m_lBelvaneSSDephasingDuration = 0;

    // Pieces of the steps above that a derived kernel may reuse when it replaces one of them.
    // Times in the event block, from its start.
    struct EventTimes
    {
        long excitationEnd = 0;
        long firstFlatTop = 0;   // start of the first readout's flat top
        long lastFlatTopEnd = 0; // end of the last readout's flat top
        long fill0 = 0;          // the TE fills as played
        long fill1 = 0;
        long interEchoGap = 0;
    };
    EventTimes eventTimes(long t0) const;
    void insertEncoding(const EventTimes& times);
    void insertKernelEnd(const EventTimes& times, bool bPhaseStabilisation);
    void insertReadoutGradients(const EventTimes& times);
    void insertDephaser(const EventTimes& times, MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo, sSLICE_POS* pSLC);
    void insertReadouts(const EventTimes& times);
    void takeCalculationLimitFactors(MrProt* pMrProt);
    long symmetricWindowShift() const;
    bool isProtocolTEReachable(const MrProt* pMrProt) const;
    bool shortestTableTiming(sGRAD_PULSE_BASE& table, double dDeltaMoment, SEQ::Direction eDirection,
                             double dOffsetMoment, long lFirst, long lLast, const char* failureText);
    // Keeps a failed event's status and traces it when it is a failure; always false.
    bool failEvent(Status eventStatus, const char* text);
    bool prepAndCheckGradient(sGRAD_PULSE_BASE& gradient, const char* prepText, const char* checkText,
                              double dFromLevel, double dToLevel);
    bool prepAndCheckPhaseTables(MrProt* pMrProt);
    bool checkDephaser(MrProt* pMrProt);
    // The ramp-down that ends the kernel when no phase-stabilisation scan follows.
    long lastRampOfKernel() const;
    bool configurePhaseStabScan(MrProt* pMrProt);
    bool registerSubPulses(SeqBuildBlockBinomialPulses& block, const char* failureText, long lDuration_us,
                           double dBandwidthTimeProduct, long lSamples, double dThickness);
    bool prepAndCheckTable(sGRAD_PULSE_PE& table, MrProt* pMrProt, SEQ::Direction eDirection, long lFirst, long lLast,
                           const char* prepText, const char* checkText);
    bool prepAndCheckTable(sGRAD_PULSE_3D& table, MrProt* pMrProt, SEQ::Direction eDirection, double dMoment,
                           long lFirst, long lLast, const char* prepText, const char* checkText);
    void printIntermediateResults(SeqLim* pSeqLim, const char* ptModule);
    void printPrepBanner(SeqLim* pSeqLim, const char* ptModule);
    long lastContrast() const { return m_lNumberOfContrasts - 1; }
};
