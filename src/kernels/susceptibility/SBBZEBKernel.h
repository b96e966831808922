/*
 * Keeps one set of RF, gradient, readout and sync events whose timing is worked out once and which
 * are then played for every repetition. The order of use is settings and excitation pulse,
 * calculateTiming, prep, and then run, with line and partition set before each call. The stages
 * communicate through members: calculateTiming leaves times and moments behind, prep checks the
 * gradients against them, and run only changes amplitudes, phases and headers. Installing another
 * excitation pulse sends the kernel back to the start of this chain. Virtual steps let a derived
 * kernel replace single stages, and a step that returns false ends the stage that called it.
 */
#pragma once
// The kernel of the susceptibility-weighted sequence: one repetition of a 3D gradient echo as one event block. A
// binomial water-selective excitation, slice refocusing with partition encoding, phase encoding and the readout
// prephaser in parallel, one readout block per echo (up to 16, alternating or equal in polarity), an optional
// phase-stabilisation echo, the phase and partition rewinders, the readout dephaser and a TR fill. With flow
// compensation the first echo has zero first moment on the axes that ask for it.
//
// calculateTiming turns the protocol into the timing (minimum TE per echo, the TE fills, the minimum TR); prep checks
// every gradient for the extreme lines and finishes the events; run plays one repetition for the line and partition
// set before.

#include "src/kernels/WaterExcitationTrains.h"
#include "src/kernels/susceptibility/LocalBlocks.h"
#include "src/kernels/susceptibility/SBBPhaseEncode.h"
#include "src/kernels/susceptibility/SBBReadOut.h"
#include "src/kernels/susceptibility/ZEBForbidden.h"

#include "platform/blocks/SeqBuildBlock.h"
#include "platform/events/GradientPulse.h"
#include "platform/events/RFPulse.h"
#include "platform/events/Sync.h"
#include "platform/system/EntryPoints.h"

#include <memory>

// The unique_ptr members rule out copying, and the declared destructor suppresses the implicit
// move, so a kernel stays where it was constructed.
class SEQ_EXPORT SBBZEBKernel : public SeqBuildBlock
{
public:
    // Length of all arrays kept per contrast. They are allocated at this size whatever the
    // protocol asks for, so valid indices run from 0 to 15.
    static constexpr long maxContrasts = 16;

    // The name gives the train and its variant: 11 has two sub-pulses, 121 has three. The
    // constructor gives each mode its own block, with 75 degrees for WE11_medium.
    enum WEMode : long
    {
        WE11_45 = 0,
        WE11_medium = 1,
        WE11_90 = 2,
        WE11_180 = 3,
        WE121_90 = 4,
        WE121_180 = 5,
    };
    // A function, not a static member object: such an object of a plug-in would keep the plug-in loaded.
    static constexpr WaterExcitationTrains<WEMode> waterExcitationTrains()
    {
        // The order is positional and differs from the numeric order of the enumeration, so
        // entries must not be sorted. WE11_45 and WE11_90 do not appear in it.
        return {WE121_180, WE11_180, WE121_90, WE11_medium};
    }
    // The values fall into two groups for timing and checking: Spoiler and Constant continue from
    // the running readout gradient, while both rewinders begin after it has ramped down.
    enum ROGradientType : long
    {
        Spoiler = 0,
        Constant = 1,
        Rewinder = 2,
        Symmetric_Rewinder = 3,
    };
    enum ReadOutPolarity : long
    {
        Alternating = 0,
        Positive = 1,
    };

    explicit SBBZEBKernel(SBBList* list = nullptr);
    ~SBBZEBKernel() override;

    bool prep(MrProt* prot, SeqLim* lim, SeqExpo* expo) override;
    bool run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) override;

    // Has to succeed before prep, which refuses to work as long as no timing has been calculated.
    bool calculateTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    virtual bool calculatePrepWEPulse(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    virtual bool calculatePreScanTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    virtual bool prepPreScan(SeqLim* lim);
    virtual bool runPreScan(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice);
    virtual bool initForbiddenTRHandling(long* source, long harmonics);
    virtual long getAllowedTR_us(long tr) const;

    bool printImports(MrProt* prot, SeqLim* lim, const char* caller);
    bool printResults(SeqLim* lim, const char* caller);

    bool setRFPulseForExcitation(sRF_PULSE* pSRF);
    bool setRFPulseForExcitation(sRF_PULSE* pSRF_Exc, sRF_PULSE* pSRF_Pre);
    void useWEOffsetFrequency(bool use, double frequency);
    // Only raises a flag; the next event block hands it on and clears it. Call it again for each
    // further change of orientation.
    void updateRotationMatrix() { m_bRotationMatrixChanged = true; }

    // The index is not checked: it must be below maxContrasts, and the readout array must have
    // been allocated.
    sREADOUT& ADC(long contrast) { return m_pReadOut[contrast].ADC(); }
    // Set flags meant for all echoes on contrast 0, since run copies that header to the others.
    // With several contrasts the last-scan flags are also removed from contrast 0 during run and
    // must be set anew when needed.
    MdhProxy& Mdh(long contrast) { return m_pReadOut[contrast].Mdh(); }

    // Settings.
    void setlFirstLineToMeasure(long v) { m_FirstLineToMeasure = v; }
    // First and last line are the only ones for which prep tests the phase-encoding gradients, so
    // they have to enclose every line played later.
    void setlLastLineToMeasure(long v) { m_lLastLineToMeasure = v; }
    void setlFirstPartToMeasure(long v) { m_lFirstPartToMeasure = v; }
    void setlLastPartToMeasure(long v) { m_lLastPartToMeasure = v; }
    void seteReadOutGradType(ROGradientType t) { m_ReadOutGradType = t; }
    void seteReadOutPolarity(ReadOutPolarity p) { m_eReadOutPolarity = p; }
    // Takes precedence over the relative slice dephasing moment, which is used only while this is
    // false.
    void setbBalancedGradMomentSliceSelect(bool b) { m_bBalancedGradMomentSliceSelect = b; }
    void setbSendOscBit(bool b) { m_bSendOscBit = b; }
    void setbSendWakeUpBit(bool b) { m_bSendWakeUpBit = b; }
    // Counted from the start of the excitation part, after any offset that runAdditionalTiming
    // reports.
    void setlStartTimeWakeUp(long t) { m_lStartTimeWakeUp = t; }
    void setdRelRODephasingMoment(double m) { m_dRelRODephasingMoment = m; }
    void setdRelSSDephasingMoment(double m) { m_dRelSSDephasingMoment = m; }
    void setbRampsOutsideOfEventBlock(bool b) { m_bRampsOutsideOfEventBlock = b; }
    void setbUsePERewinder(bool b) { m_bUsePERewinder = b; }
    void setbPrepareBelvanePreScan(bool) {}
    void setlBelvaneSSDephasingDuration(long d) { m_lBelvaneSSDephasingDuration = d; }
    // This and the next two getters expose the kernel's own arrays. The pointers are valid only as
    // long as the kernel lives and must not be deleted.
    const long* getalTEMin() const { return m_alTEMin.get(); }
    const long* getalTEFill() const { return m_alTEFill.get(); }
    const bool* getabNegativeTE() const { return m_abNegativeTE.get(); }
    long getlTRMin() const { return m_lTRMin; }
    long getlTRFill() const { return m_lTRFill; }
    // Belongs before prep: prep adds the fill to the reported duration, whereas runTiming reads it
    // afresh each time, so a later change would make the two disagree.
    void setlTRFill(long t) { m_lTRFill = t; }
    long getlTRFillEnd() const { return m_lTRFillEnd; }
    // Extra time after the regular end of the block, played as a separate empty event and only
    // when positive.
    void setlTRFillEnd(long t) { m_lTRFillEnd = t; }
    bool getbPerformNegativeTEFillCheck() const { return m_bPerformNegativeTEFillCheck; }
    void setbPerformNegativeTEFillCheck(bool b) { m_bPerformNegativeTEFillCheck = b; }
    // An absolute line number; run subtracts the centre line to get the encoding offset. The
    // partition number works the same way.
    void setlLineNumber(long v) { m_lLineNumber = v; }
    long getlLineNumber() const { return m_lLineNumber; }
    void setlPartNumber(long v) { m_lPartNumber = v; }
    long getlPartNumber() const { return m_lPartNumber; }
    void setlKSpaceCenterLine(long v) { m_lKSpaceCenterLine = v; }
    long getlKSpaceCenterLine() const { return m_lKSpaceCenterLine; }
    void setlKSpaceCenterPartition(long v) { m_lKSpaceCenterPartition = v; }
    long getlKSpaceCenterPartition() const { return m_lKSpaceCenterPartition; }
    void setdRFSpoilPhase(double p) { m_dRFSpoilPhase = p; }
    double getdRFSpoilPhase() const { return m_dRFSpoilPhase; }
    void setdWEBandwidthTimeProduct(double p) { m_dWEBandwidthTimeProduct = p; }
    void setulUTIdent(unsigned long id) { m_ulUTIdent = id; }
    unsigned long getulUTIdent() const { return m_ulUTIdent; }
    void seteWEMode(WEMode mode) { m_eWEMode = mode; }
    WEMode geteWEMode() const { return m_eWEMode; }
    // Besides the header flags, the phase-stabilisation block has to know about the last scan; run
    // passes both markers on to it.
    void setbLastScanInConcat(bool b) { m_bLastScanInConcat = b; }
    void setbLastScanInMeas(bool b) { m_bLastScanInMeas = b; }
    void setbFlowCompRead(bool b) { m_bFlowCompRead = b; }
    bool getbFlowCompRead() const { return m_bFlowCompRead; }
    void setbFlowCompPhase(bool b) { m_bFlowCompPhase = b; }
    bool getbFlowCompPhase() const { return m_bFlowCompPhase; }
    void setbFlowCompSliceSelection(bool b) { m_bFlowCompSliceSelection = b; }
    bool getbFlowCompSliceSelection() const { return m_bFlowCompSliceSelection; }
    void setbFlowCompPartitionEncode(bool b) { m_bFlowCompPartitionEncode = b; }
    bool getbFlowCompPartitionEncode() const { return m_bFlowCompPartitionEncode; }
    // Sets both slice options at once; the separate setters above can still make them differ
    // afterwards.
    void setbFlowCompSlice(bool b) { m_bFlowCompSliceSelection = m_bFlowCompPartitionEncode = b; }
    // True only if both parts are on, so a kernel with just one of them reports false here.
    bool getbFlowCompSlice() const { return m_bFlowCompSliceSelection && m_bFlowCompPartitionEncode; }
    long getlOverTime() const { return m_lOverTime; }
    void setbSuppressTraces(bool b) { m_bSuppressTraces = b; }
    void setbAvoidAcousticResonances(bool b) { m_bAvoidAcousticResonances = b; }
    bool getbAvoidAcousticResonances() const { return m_bAvoidAcousticResonances; }
    // Writes straight into the array without a range check, so the contrast must lie between 0 and
    // 15.
    void setadROAsymmetry(long contrast, double a) { m_adROAsymmetry[contrast] = a; }
    double getadROAsymmetry(long contrast) const { return m_adROAsymmetry[contrast]; }

    // Read access for the sequence and the tests.
    SeqBuildBlockReadOut& readOut(long contrast) { return m_pReadOut[contrast]; }
    LocalSeqBuildBlockPhaseStabScan& phaseStabScan() { return m_PhaseStabScan; }
    // Null until an excitation has been selected; the kernel keeps ownership of the block.
    LocalSeqBuildBlockBinomialPulses* selectedExcitation() const { return m_pRF_WE; }
    long getlExcitationAllTime() const { return m_lExcitationAllTime; }
    long getlPrephaseTime() const { return m_lPrephaseTime; }
    long getlRephaseTime() const { return m_lRephaseTime; }
    long getlReadOutTime() const { return m_lReadOutTime; }

    // Rounds up to a multiple of 10: 41 gives 50 and 40 stays 40. Integer division cuts towards
    // zero, so this holds for t >= 0.
    static long RoundUpGRT(long t) { return (t + 9) / 10 * 10; }
    // Drops the remainder, so 47 gives 40; as above, the direction holds for t >= 0 only.
    static long RoundDownGRT(long t) { return t / 10 * 10; }
    static long minimum(long a, long b) { return a < b ? a : b; }
    static long maximum(long a, long b) { return a > b ? a : b; }
    // Inside the class this name hides the library's fabs, so unqualified calls in member
    // functions end up here.
    static double fabs(double v) { return v < 0.0 ? -v : v; }

protected:
    virtual bool calculateInit(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    virtual bool updateGradPerf(SEQ::Gradients mode);
    virtual bool calculateCheckSetting(MrProt* prot, SeqLim* lim);
    virtual bool calculateSelectWEPulse(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    virtual bool calculate3DGradientTables(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    virtual bool calculatePEGradientTables(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    virtual bool calculateRORampDownTime(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    virtual bool calculatePrepRO(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    virtual bool calculateROP(MrProt* prot, SeqLim* lim);
    virtual bool calculateROD(MrProt* prot);
    virtual bool calculatePrephaseTime(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    virtual bool calculateRephaseTime(MrProt* prot);
    virtual bool calculateOverTime(MrProt* prot, SeqLim* lim);
    virtual bool calculateTEMin(MrProt* prot);
    virtual bool calculateTEFill(MrProt* prot);
    virtual bool calculateTRMin(MrProt* prot);
    virtual bool calculateROStartTime(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    virtual bool calculateAddOn(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    // prep calls these three through the virtual table; the checks of phase encoding and readout
    // dephaser are private and stay fixed.
    virtual bool prepAndCheck3D(MrProt* prot, SeqLim* lim);
    virtual bool prepAndCheckROP(MrProt* prot, SeqLim* lim);
    virtual bool prepAndCheckAddOn(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    virtual void runSetMdh();
    virtual void runSetMdhCeco(long contrast);
    virtual void runSetMdhCset(long contrast);
    virtual double runPhaseCycle();
    // An override takes over the whole event block, including its opening with fRTEBInit and its
    // closing with fRTEBFinish. The two offsets are passed for its benefit.
    virtual bool runTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, long lineOffset,
                           long partitionOffset);
    virtual bool runAdditionalTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, long* startOffset);

private:
    // Used as "return fail(...)" on error paths that have no status from a lower block; the
    // default code then stands in for one.
    bool fail(const char* operation, const char* text, Status s = 0xEE14000Du);
    bool failQuiet(const SeqLim& lim, const char* operation, const char* text, Status s = 0xEE14000Du);
    bool takeStatus(Status s, const SeqLim& lim, const char* text);
    bool flowCompensated() const;
    bool phaseStabilisation(const MrProt& prot) const;
    bool setUpPhaseStabScan(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    bool registerSubPulses(LocalSeqBuildBlockBinomialPulses& block, long duration, double product, long samples,
                           double thicknessFactor, const MrProt& prot, const char* failureText);
    bool checkNegativeTEFill(MrProt* prot, SeqLim* lim);
    bool prepAndCheckEncoding(MrProt* prot, SeqLim* lim);
    bool prepAndCheckTable(sGRAD_PULSE_PE& table, SEQ::Direction direction, long first, long last, MrProt* prot,
                           SeqLim* lim, const char* prepText, const char* checkText);
    bool prepAndCheckROD(MrProt* prot, SeqLim* lim);
    bool setEncodingForRun(MrProt* prot, const SeqLim& lim, long lineOffset, long partitionOffset);
    void copyHeaders(MrProt* prot);
    void writeHeaders(MrProt* prot);
    long fillSum() const;
    long numberOfContrasts() const { return m_lNoOfContrasts; }
    // Relies on m_lNoOfContrasts being at least 1; with 0 the index would be -1.
    SeqBuildBlockReadOut& lastReadOut() { return m_pReadOut[m_lNoOfContrasts - 1]; }
    void dumpIntermediate(SeqLim* lim);
    bool dumps(const SeqLim& lim, unsigned long mask) const;

    // Gradient events.
    sGRAD_PULSE_TRAP m_sP_3D;
    // Played before m_sP_3D, and only with flow-compensated slice selection.
    sGRAD_PULSE_TRAP m_sP_3D_FC;
    SBBPhaseEncode m_TB_3D;
    // Carries two moments at once: the reversed partition encoding and the slice moment in
    // m_dMomentum_TB_3DR.
    sGRAD_PULSE_3D m_sTB_3DR;
    sGRAD_PULSE_TRAP m_sP_ROP;
    sGRAD_PULSE_TRAP m_sP_ROP_FC;
    sGRAD_PULSE_TRAP m_sP_ROD;
    sGRAD_PULSE_PE m_sTB_PE;
    // Takes the place of m_sTB_PE when phase flow compensation is on; a repetition plays one or
    // the other.
    SBBPhaseEncode m_PE_FC;
    sGRAD_PULSE_PE m_sTB_PER;

    // Excitations, one per water-excitation mode.
    LocalSeqBuildBlockBinomialPulses m_RF_WE121_180;
    LocalSeqBuildBlockBinomialPulses m_RF_WE121_90;
    LocalSeqBuildBlockBinomialPulses m_RF_WE11_45;
    LocalSeqBuildBlockBinomialPulses m_RF_WE11_medium;
    LocalSeqBuildBlockBinomialPulses m_RF_WE11_90;
    LocalSeqBuildBlockBinomialPulses m_RF_WE11_180;
    sRF_PULSE_SINC m_sSRF_WE0;
    sRF_PULSE_SINC m_sSRF_WE1;
    sSYNC_OSC m_sOscBit;
    sSYNC_WAKEUP m_sWakeUp;
    LocalSeqBuildBlockPhaseStabScan m_PhaseStabScan;

    // Owns the readout blocks, one per possible contrast; only the first m_lNoOfContrasts are
    // played.
    std::unique_ptr<SeqBuildBlockReadOut[]> m_pReadOut;
    // Does not own its target. prep, run and runTiming test it for null, as it has no target until
    // one is selected.
    LocalSeqBuildBlockBinomialPulses* m_pRF_WE = nullptr;
    sRF_PULSE* m_pRF_Exc = nullptr;
    sRF_PULSE* m_pRF_Pre = nullptr;

    std::unique_ptr<long[]> m_alTEMin;
    // Entry 0 has a special role: it delays the prephasing on the phase and read axes, while the
    // sum over the fills moves the end of the readouts.
    std::unique_ptr<long[]> m_alTEFill;
    std::unique_ptr<bool[]> m_abNegativeTE;
    std::unique_ptr<double[]> m_adROAsymmetry;

    bool m_bRampsOutsideOfEventBlock = true;
    bool m_bUsePERewinder = true;
    bool m_bBalancedGradMomentSliceSelect = false;
    bool m_bSendOscBit = false;
    bool m_bSendWakeUpBit = false;
    long m_lStartTimeWakeUp = 500;
    // Starts as false, so the first event block reports a new matrix only if
    // updateRotationMatrix() was called before it.
    bool m_bRotationMatrixChanged = false;
    bool m_bPerformNegativeTEFillCheck = true;
    bool m_bSuppressTraces = false;
    WEMode m_eWEMode = WE121_180;
    bool m_bUseWEOffsetFrequency = false;
    double m_dWEOffsetFrequency = 0.0;
    double m_dWEBandwidthTimeProduct = 2.0;
    double m_dRelRODephasingMoment = 0.5;
    // The default of 0 leaves no slice moment over after an unbalanced repetition.
    double m_dRelSSDephasingMoment = 0.0;
    ROGradientType m_ReadOutGradType = Spoiler;
    long m_lNoOfContrasts = 1;
    ReadOutPolarity m_eReadOutPolarity = Alternating;
    long m_FirstLineToMeasure = 0;
    long m_lLastLineToMeasure = 0;
    long m_lFirstPartToMeasure = 0;
    long m_lLastPartToMeasure = 0;
    long m_lLineNumber = 0;
    long m_lPartNumber = 0;
    long m_lKSpaceCenterLine = 0;
    long m_lKSpaceCenterPartition = 0;
    double m_dRFSpoilPhase = 0.0;
    bool m_bLastScanInConcat = false;
    bool m_bLastScanInMeas = false;
    bool m_bFlowCompRead = false;
    bool m_bFlowCompPhase = false;
    bool m_bFlowCompSliceSelection = false;
    bool m_bFlowCompPartitionEncode = false;
    bool m_bAvoidAcousticResonances = false;
    long m_lBelvaneSSDephasingDuration = 0;
    unsigned long m_ulUTIdent = 0;

    // The times from here on are results, not settings. This one marks the end of the excitation,
    // from which runTiming places the gradients that follow.
    long m_lExcitationAllTime = 0;
    long m_lTEFromExcitation = 0;
    long m_lPrephaseTime = 0;
    long m_lRephaseTime = 0;
    long m_lReadOutTime = 0;
    // Subtracted from the end of the block, so a larger value shortens the repetition.
    long m_lOverTime = 0;
    // One waiting time per axis, so that prephasing gradients of different length can share the
    // same prephasing interval.
    long m_lPrephaseFillTimeRead = 0;
    long m_lPrephaseFillTimeSlice = 0;
    long m_lPrephaseFillTimePhase = 0;
    long m_eCriticalPrephaseAxis = 1;
    long m_lMinEndGap = 0;
    long m_lTRMin = 0;
    long m_lTRFill = 0;
    long m_lTRFillEnd = 0;
    double m_dMomentumSliceSelect = 0.0;
    // Derived in prep3D's preparation step, and only while rewinding is on.
    double m_dMomentum_TB_3DR = 0.0;
    double m_dMomentumROP = 0.0;
    double m_dFactorForPixelSizeRO = 1.0;
    double m_dFactorForUpperPixelSizeRO = 1.0;
    double m_dFactorForPixelSizePE = 1.0;
    double m_dFactorForPixelSize3D = 1.0;
    double m_dFactorForSliceThickness = 1.0;

    // Gate between calculateTiming and prep; both overloads of setRFPulseForExcitation clear it.
    bool m_bKernelCalculated = false;
    // Result of the allocations in the constructor, kept because that is the only way to learn of
    // a failure afterwards.
    bool m_bMemoryAllocated = false;

    ZEB_Forbidden m_ForbiddenTR;
};
