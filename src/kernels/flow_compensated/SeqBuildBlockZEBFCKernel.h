#pragma once
// The flow-compensated gradient-echo kernel of the segmented cardiac cine sequences. One kernel call plays, for every
// segment of the call (and for each preparing excitation before them), one gradient-echo line in an event block of its
// own: a Hadamard excitation with a flow-compensated slice-select gradient, phase and partition encoding, one or two
// readouts on flow-compensated readout gradients, rewinders and a spoiler, and optionally a phase-stabilisation readout
// placed before the readout prephasers ("early") or after the rewinders ("late"). In-kernel saturations play in blocks
// of their own before each line.
//
// All times are us within a line's event block, whose time 0 is the start of the line. The derived kernels (shared
// echo, flow encoding) reuse the members directly and override the virtual hooks.

#include "platform/blocks/SeqBuildBlock.h"
#include "platform/blocks/SeqBuildBlockHadamard.h"
#include "platform/events/FrequencyPhase.h"
#include "platform/events/GradientPulse.h"
#include "platform/events/RFPulse.h"
#include "platform/events/Readout.h"
#include "platform/events/Sync.h"
#include "platform/reordering/ReorderInfo.h"

#include <iosfwd>

class SeqBuildBlockTSat;
class SeqBuildBlockSpoilGrad;
class SeqBuildBlockMSat;
class SeqBuildBlockRSat;
class SeqBuildBlockCSat;

// Which Fourier transforms the last readouts of a line trigger (bit set).
enum My_FT_Flag_Type : long
{
    FT_NONE = 0,
    FT_PHASE = 1,
    FT_PARTITION = 2,
};

class SeqBuildBlockZEBFCKernel : public SeqBuildBlock
{
public:
    static constexpr long maxSegments = 25;
    static constexpr long maxContrasts = 2;
    static constexpr long maxVelocityEncodings = 4;
    static constexpr long axisCount = 3;

    // Index of m_MaxBPGradDuration.
    enum DIRECTION
    {
        DIR_PHASE = 0,
        DIR_READOUT = 1,
        DIR_SLICE = 2,
    };
    // Alignment of moveUpStartTime: the end of the ramp-up, or the start.
    enum eStartType
    {
        START_RAMP_UP_END = 0,
        START_BEGIN = 1,
    };
    // Alignment of moveUpEndTime: the end of the flat top, of the ramp-down, or both in turn.
    enum eEndType
    {
        END_FLAT_TOP = 0,
        END_RAMP_DOWN = 1,
        END_BOTH = 2,
    };

    explicit SeqBuildBlockZEBFCKernel(SBBList* list = nullptr);
    ~SeqBuildBlockZEBFCKernel() override;

    // Base operations.
    // The flip angle of every segment: the given one, or with a variable flip angle the series atan(sin(next)).
    void setFlipAngle(double flipAngle) override;
    bool prep(MrProt* prot, SeqLim* lim, SeqExpo* expo) override;
    // Plays one kernel call; an unprepared kernel plays nothing and succeeds.
    bool run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) override;
    // The prepared energy per request, 0 before a preparation.
    double getEnergyPerRequest() override;
    void updateGradientPerformance(SEQ::Gradients mode) override;

    // The kernel's own hooks, overridden by the derived kernels.
    virtual bool reorder(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    virtual void enableCheckMode();
    virtual void disableCheckMode();
    virtual void setCurrentIndices();
    virtual bool prepSSGradient(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    virtual bool prepROGradient(MrProt* prot);
    virtual bool prepTAB(MrProt* prot);
    virtual void calcDurationPerRequest();
    virtual long getNoOfReorderIndices();
    virtual bool setFTFlags(SeqExpo* expo);
    virtual bool runTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice);
    // The echo time of the first readout, from its excitation's centre (us), and the echo counter its header carries:
    // the protocol's first TE and 0; a kernel that measures one echo of several answers with its own.
    virtual long firstEchoTime(const MrProt* prot) const;
    virtual long firstEchoNumber() const { return 0; }
    // Called after each line's events are placed, for a debug build's report to the test bench; none by default.
    virtual void reportLineToTestBench(MrProt* /*prot*/, SeqLim* /*lim*/, SeqExpo* /*expo*/) {}
    // The operation that the failure traces of a line's event block name.
    virtual const char* runOperationName() const { return "SeqBuildBlockZEBFCKernel::run"; }
    // The debug line of a finished preparation (mask bit 0x80, outside a dialog): the kernel's address.
    virtual void reportPrepared() const;

    // Saturation blocks of the sequence, played inside the kernel; the kernel never owns them.
    void setPointerToTSat(SeqBuildBlockTSat* tsat);
    void setPointerToSpoilGrad(SeqBuildBlockSpoilGrad* spoiler);
    void setPointerToSats(SeqBuildBlockMSat* msat, SeqBuildBlockRSat* rsats, int rsatCount,
                          SeqBuildBlockCSat* csatWater, SeqBuildBlockCSat* csatFat);
    bool isTSatRequired() const { return m_TSatRequired; }
    bool isRegularSat() const { return m_RegularSat; }
    // A required travelling saturation, or with regular saturations any of them, is prepared.
    bool isSatPulseInKernel();

    // Segments' pulses and excitations.
    void setRFStart(long t);
    void initFlipAnglePhase(double phase);
    // Whether the next preparations ready the excitation pulses for the transmitter: trials of the timing leave it
    // off, and the kernel then plays only after a last preparation with it on.
    void setPrepHardware(bool prepare);
    void passHadamardLoopCounter(long counter);
    void passHadamardSlicePosObject(sSLICE_POS* partner);
    sREADOUT* getReadOutAddress() { return &m_Readout; }

    // Preparation helpers.
    void setEmpiricalFactor(MrProt* prot);
    void setAsymmetry(double asymmetry, MrProt* prot);
    bool setDummyPulse(sGRAD_PULSE_TRAP& pulse);
    void moveUpStartTime(sGRAD_PULSE_TRAP& pulse, sGRAD_PULSE_TRAP& reference, eStartType type);
    void moveUpEndTime(sGRAD_PULSE_TRAP& pulse, sGRAD_PULSE_BASE& reference, eEndType type);
    long getGradDefRampTime();

    // RF spoiling of the call; the sequence asks before run.
    bool verifyRFSpoil(MrProt* prot, SeqLim* lim, long mode);
    double getSpoilPhaseNextRF(MrProt* prot);

    // Plain settings.
    void setSegments(long segments);
    long getSegments() const { return m_Segments; }
    void setContrasts(long contrasts) { m_Contrasts = contrasts; }
    long getContrasts() const { return m_Contrasts; }
    void setFlipAngle(long segment, double flipAngle);
    double getFlipAngle(long segment) const;
    void setVariableFlipAngle(bool variable) { m_VariableFlipAngle = variable; }
    bool getVariableFlipAngle() const { return m_VariableFlipAngle; }
    double getAsymmetry() const { return m_Asymmetry; }
    void setEmpiricalFactor(double factor) { m_EmpiricalFactor = factor; }
    double getEmpiricalFactor() const { return m_EmpiricalFactor; }
    void setADCOSFactor(double factor) { m_ADCOSFactor = factor; }
    double getADCOSFactor() const { return m_ADCOSFactor; }
    long getRFSpacing() const { return m_RFSpacing; }
    long getKernelTimeBasic() const { return m_KernelTimeBasic; }
    long getEchoStart() const { return m_echostart; }
    long getEchoStart2() const { return m_echostart2; }
    void setRFSpoilIncrement(double increment) { m_RFSpoilIncrement = increment; }
    double getRFSpoilPhase() const { return m_RFSpoilPhase; }
    void setPrepScans(long scans) { m_PrepScans = scans; }
    long getPrepScans() const { return m_PrepScans; }
    void setKernelMode(long mode) { m_KernelMode = mode; }
    long getKernelMode() const { return m_KernelMode; }
    void setUnitTestMode();
    long getUnitTestMode() const { return m_RTEBOrigin; }
    void setPartitionCounter(long c) { m_PartitionCounter = c; }
    long getPartitionCounter() const { return m_PartitionCounter; }
    void setLineCounter(long c) { m_LineCounter = c; }
    long getLineCounter() const { return m_LineCounter; }
    void setSliceCounter(long c) { m_SliceCounter = c; }
    long getSliceCounter() const { return m_SliceCounter; }
    void setSegmentCounter(long c) { m_SegmentCounter = c; }
    long getSegmentCounter() const { return m_SegmentCounter; }
    void setPhaseCounter(long c) { m_PhaseCounter = c; }
    long getPhaseCounter() const { return m_PhaseCounter; }
    void setSliceIndex(long c) { m_SliceIndex = c; }
    long getSliceIndex() const { return m_SliceIndex; }
    void setLinesToMeasure(long lines) { m_LinesToMeasure = lines; }
    long getLinesToMeasure() const { return m_LinesToMeasure; }
    void setGradMaxAmpl(double amplitude) { m_GradMaxAmpl = amplitude; }
    double getGradMaxAmpl() const { return m_GradMaxAmpl; }
    void setGradMinRiseTime(double riseTime) { m_GradMinRiseTime = riseTime; }
    double getGradMinRiseTime() const { return m_GradMinRiseTime; }
    void setFlowGradAmplMax(double amplitude) { m_FlowGradAmplMax = amplitude; }
    double getFlowGradAmplMax() const { return m_FlowGradAmplMax; }
    void setTSatRequired(bool required) { m_TSatRequired = required; }
    bool getTSatRequired() const { return m_TSatRequired; }
    void setRegularSat(bool regular) { m_RegularSat = regular; }
    bool getRegularSat() const { return m_RegularSat; }
    void setFirstTSatOffset(bool offset) { m_FirstTSatOffset = offset; }
    bool getFirstTSatOffset() const { return m_FirstTSatOffset; }
    void setFirstTSatGap(double gap) { m_FirstTSatGap = gap; }
    double getFirstTSatGap() const { return m_FirstTSatGap; }
    void setPhaseStabilization(bool on) { m_PhaseStabilization = on; }
    bool getPhaseStabilization() const { return m_PhaseStabilization; }
    bool isPhaseStabilization() const { return m_PhaseStabilization; }
    void setPhaseStabilizationBeforeROAllowed(bool allowed) { m_PhaseStabilizationBeforeROAllowed = allowed; }
    bool getPhaseStabilizationBeforeROAllowed() const { return m_PhaseStabilizationBeforeROAllowed; }
    void setPhaseStabilizationBeforeROSelected(bool selected) { m_PhaseStabilizationBeforeROSelected = selected; }
    bool getPhaseStabilizationBeforeROSelected() const { return m_PhaseStabilizationBeforeROSelected; }
    void setPhaseStabilizationRODuration(long duration) { m_PhaseStabilizationRODuration = duration; }
    long getPhaseStabilizationRODuration() const { return m_PhaseStabilizationRODuration; }
    void setMaxBPGradDuration(DIRECTION direction, long duration) { m_MaxBPGradDuration[direction] = duration; }
    long getMaxBPGradDuration(DIRECTION direction) const { return m_MaxBPGradDuration[direction]; }
    void setMaxBPGradDuration(long duration);
    void setNeedFlowCompCalculation(bool need) { m_NeedFlowCompCalculation = need; }
    bool getNeedFlowCompCalculation() const { return m_NeedFlowCompCalculation; }
    bool isNeedFlowCompCalculation() const { return m_NeedFlowCompCalculation; }
    void setNoOfVenc(long count);
    long getNoOfVenc() const { return m_NoOfVenc; }
    void setcurrentvenc(long index);
    long getcurrentvenc() const { return m_currentvenc; }
    void setPerformFT(My_FT_Flag_Type flags) { m_PerformFT = flags; }
    My_FT_Flag_Type getPerformFT() const { return m_PerformFT; }
    bool isPhaseFT() const { return (m_PerformFT & FT_PHASE) != 0; }
    bool isPartitionFT() const { return (m_PerformFT & FT_PARTITION) != 0; }
    void setlInnerTRFillTime(long t) { m_lInnerTRFillTime = t; }
    long getlInnerTRFillTime() const { return m_lInnerTRFillTime; }
    void setlOuterTRFillTime(long t) { m_lOuterTRFillTime = t; }
    long getlOuterTRFillTime() const { return m_lOuterTRFillTime; }
    void setContextPrepForDialog(bool trial) { m_ContextPrepForDialog = trial; }
    bool isContextPrepForDialog() const { return m_ContextPrepForDialog; }
    long getDebugMaskRegistry() const { return m_DebugMaskRegistry; }
    // Reads the family's debug mask "DEBUG_SEQ_CARDIAC" (registry on the host, environment on the controller).
    void setDebugMaskRegistry();
    void setdEnergyPerRequest_Ws(double energy_Ws) { setEnergyPerRequest(energy_Ws); }
    // The energy of one call from the excitations of its lines.
    void setdEnergyPerRequest_Ws();
    bool TuneTiming(MrProt*, SeqLim*, SeqExpo*) { return true; }
    bool prepSecondROCompPulse() { return true; }
    // The kernel's own reordering (the shared-echo kernel has its own besides).
    ReorderInfoCineBelva& getReorderInfo() { return m_ReorderInfo; }
    SeqBuildBlockHadamard& getExcitation(long segment);

    // Dumps.
    void printstarttimes() const;
    void print() const;
    friend std::ostream& operator<<(std::ostream& out, const SeqBuildBlockZEBFCKernel& kernel);

protected:
    // Preparation steps.
    bool prepSRF(MrProt* prot, SeqLim* lim, SeqExpo* expo);
    bool prepRO(MrProt* prot);
    bool prepTAB3D(MrProt* prot);
    bool prepPostRO(MrProt* prot);
    bool prepSpoil(MrProt* prot);
    bool prepPhaseStab(MrProt* prot);
    virtual bool prepTiming(MrProt* prot);
    long prepPhaseStabTiming(long t, sREADOUT& previous);
    long prepEndTiming(long t, sREADOUT& last);
    // Parts of prepTiming: the rewinders, spoiler and late phase-stabilisation events by dimension; the window of
    // each imaging readout in which only its own gradient may play; the early or late phase stabilisation.
    bool placeRewindersAndSpoiler(MrProt* prot);
    bool placeSingleContrastSpoiler();
    bool checkReadoutWindow(MrProt* prot, sREADOUT& adc, long windowEnd, long nonReadoutStart, const char* label);
    bool checkReadoutWindows(MrProt* prot);
    bool placePhaseStabilization(long lockTime);

    // Run steps.
    bool CalculatePhaseEncode(MrProt* prot, sGRAD_PULSE_PE& table);
    bool Calculate3DEncode(MrProt* prot, sGRAD_PULSE_3D& table);
    bool runPhaseStab(sREADOUT& imaging, MrProt* prot);
    bool runSats(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice);
    // Header of the line about to play: counters, Fourier-transform marks, time since the excitation.
    void markLine(long S, long C);
    // The last-scan marks the loop set on the call: they belong to the call's last readout alone.
    struct CallMarks
    {
        bool lastInMeas;
        bool lastInConcat;
        bool lastInSlice;
    };
    // One event block: the line of the current segment counter in one velocity encoding.
    bool playLineEncoding(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, long encoding,
                          const CallMarks& marks);
    // The end of a line: the next line's RF spacing, or after the last segment the closing oscillator (last encoding)
    // and, in 2D, the last-in-slice marks of the last line.
    void closeLine(const MrProt& prot, long segment);
    // A readout between its frequency/phase events, which carry the RF-spoiling phase.
    void playReadout(sFREQ_PHASE& set, sREADOUT& adc, sFREQ_PHASE& neg);
    // The excitation with the spoil phase; false, with its status traced for `operation`, when it fails.
    bool runExcitation(SeqBuildBlockHadamard& excitation, MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice,
                       const char* operation);
    // The partition tables of a 3D line; false for a dimension other than 2D and 3D.
    bool runPartitionTables(const MrProt& prot, const char* operation);
    // A fill time on the gradient raster within 0 .. 3.6e9 us: rounded down here.
    virtual long roundFillTime(long fill_us) const;
    static void setEvalFlag(MdhProxy& mdh, MdhFlag flag, bool on);

    // Steps of a shared-echo line, shared by the shared-echo kernels: the frequency/phase events (the stabilisation
    // pair only for a stabilisation readout when asked so), RF spoiling, the line's header, the end of the line (the
    // oscillator or the spacing, the last-in-slice marks), the fill and the block's end, the per-line flags.
    void prepSharedEchoFrequencies(sSLICE_POS& slice, bool onlyWithStabColumns);
    void advanceSharedEchoSpoil(const MrProt* prot);
    void markSharedEchoLine(const MrProt* prot, const ReorderInfo& order, bool postShared);
    void closeSharedEchoLine(const MrProt* prot, bool firstOfCall, bool lastLine, bool playOscillator);
    bool finishSharedEchoBlock(const MrProt* prot, bool outerFill, const char* operation);
    void clearSharedEchoLineFlags();
    // Opens the event block of a line with the slice's rotation.
    bool openLineBlock(sSLICE_POS* slice);
    // Sums a quantity of every in-kernel saturation block (the regional ones, magnetisation transfer, water, fat,
    // the travelling one and the spoiler) as calcDurationPerRequest counts them.
    long inKernelSaturationDuration() const;

    // Shared by the preparation steps: the scaled limits of the flow-compensation and encoding lobes, the unscaled
    // ones of readout and phase-stabilisation gradients.
    void useScaledLimits(sGRAD_PULSE_BASE& lobe, SEQ::GradientAxis axis) const;
    void useUnscaledLimits(sGRAD_PULSE_BASE& lobe, SEQ::GradientAxis axis) const;
    // A failed preparation or check of the lobe becomes the kernel's status.
    bool checked(sGRAD_PULSE_BASE& lobe, bool prepared);
    bool isDebug(long bits) const { return (m_DebugMaskRegistry & bits) != 0 && !m_ContextPrepForDialog; }
    // The last imaging readout gradient and readout.
    sGRAD_PULSE_RO& lastReadoutGradient() { return m_Contrasts == 2 ? m_RO2 : m_RO; }
    sREADOUT& lastReadout() { return m_Contrasts == 2 ? m_Readout2 : m_Readout; }

    double m_Asymmetry = 0.5;
    double m_EmpiricalFactor = 1.0;
    sFREQ_PHASE m_SRF01zSet{"m_SRF01zSet"};
    sFREQ_PHASE m_SRF01zNeg{"m_SRF01zNeg"};
    sFREQ_PHASE m_ADC01zSet{"m_ADC01zSet"};
    sFREQ_PHASE m_ADC01zNeg{"m_ADC01zNeg"};
    sFREQ_PHASE m_ADC02zSet{"m_ADC02zSet"};
    sFREQ_PHASE m_ADC02zNeg{"m_ADC02zNeg"};
    sFREQ_PHASE m_PhasStabzSet{"m_PhasStabzSet"};
    sFREQ_PHASE m_PhasStabzNeg{"m_PhasStabzNeg"};
    long m_KernelTimeBasic = 0;
    long m_RFSpacing = 0;
    long m_echostart = 0;
    long m_echostart2 = 0;
    long m_duration = 0;
    long m_ADCEndNoOS = 0;
    long m_ADCEndNoOS2 = 0;
    double m_ADCOSFactor = 1.0;
    double m_FlipAngle[maxSegments] = {};
    sRF_PULSE_SINC m_SRF01[maxSegments];
    sRF_PULSE_SINC m_SRF01H[maxSegments];
    bool m_VariableFlipAngle = false;
    long m_Segments = 0;
    double m_RFSpoilIncrement = 0.0;
    long m_PrepScans = 0;
    long m_Line = 0;
    long m_LineFromCenter = 0;
    long m_Partition = 0;
    long m_PartitionFromCenter = 0;
    long m_KernelMode = 0;
    long m_RTEBOrigin = 0;
    double m_RFPrevSlicePosSag = 999999.0;
    double m_RFPrevSlicePosCor = 999999.0;
    double m_RFPrevSlicePosTra = 999999.0;
    double m_RFPrevSliceNormalSag = 999999.0;
    double m_RFPrevSliceNormalCor = 999999.0;
    double m_RFPrevSliceNormalTra = 999999.0;
    double m_RFSpoilPhase = 0.0;
    double m_RFSpoilPhasePrevSlice = 0.0;
    double m_RFSpoilIncrPrevSlice = 0.0;
    long m_PartitionCounter = 0;
    long m_LineCounter = 0;
    long m_SliceCounter = 0;
    long m_SegmentCounter = 0;
    long m_PhaseCounter = 0;
    long m_SliceIndex = 0;
    long m_DebugMaskRegistry = 0;
    double m_GradMaxAmpl = 0.0;
    double m_GradMinRiseTime = 99999.0;
    double m_GradScalingRefoc = 1.0;
    long m_Contrasts = 1;
    bool m_TSatRequired = false;
    int m_NoOfRSats = 0;
    bool m_PhaseStabilization = false;
    bool m_PhaseStabilizationBeforeROAllowed = false;
    bool m_PhaseStabilizationBeforeROSelected = false;
    long m_MaxBPGradDuration[axisCount] = {};
    bool m_NeedFlowCompCalculation = true;
    long m_NoOfVenc = 1;
    My_FT_Flag_Type m_PerformFT = FT_NONE;
    long m_currentvenc = 0;
    long m_lInnerTRFillTime = 0;
    long m_lOuterTRFillTime = 0;
    double m_FlowGradAmplMax = 0.0;
    SeqBuildBlockHadamard m_SBBExcitation[maxSegments];
    sGRAD_PULSE_TRAP m_SSRefoc{"SSRefoc"};
    sGRAD_PULSE_TRAP m_SSpoil{"SSpoil"};
    sGRAD_PULSE_TRAP m_RODephas{"RODephas"};
    sGRAD_PULSE_TRAP m_ROComp{"ROComp"};
    sGRAD_PULSE_TRAP m_SSComp{"SSComp"};
    sGRAD_PULSE_PE m_TABPE{"TabKy"};
    sGRAD_PULSE_PE m_TABPERefoc{"TABPERefoc"};
    sREADOUT m_Readout{"Readout"};
    sSYNC_OSC m_OSC1{"OSC1", oscillatorDuration_us};
    sSYNC_OSC m_OSC2{"OSC2", oscillatorDuration_us};
    sGRAD_PULSE_3D m_TAB3D{"TAB3D"};
    sGRAD_PULSE_3D m_TAB3DRefoc{"TAB3DRefoc"};
    sREADOUT m_Readout2{"Readout2"};
    sGRAD_PULSE_TRAP m_ROComp2{"ROComp2"};
    sGRAD_PULSE_TRAP m_ROComp2b{"ROComp2b"};
    sGRAD_PULSE_TRAP m_ROComp2c{"ROComp2c"};
    sGRAD_PULSE_TRAP m_ROComp2a{"ROComp2a"};
    SeqBuildBlockTSat* m_pTSat = nullptr;
    SeqBuildBlockSpoilGrad* m_pSpoilGrad = nullptr;
    SeqBuildBlockMSat* m_pMSat = nullptr;
    SeqBuildBlockRSat* m_pRSat = nullptr;
    SeqBuildBlockCSat* m_pCSatFat = nullptr;
    SeqBuildBlockCSat* m_pCSatWat = nullptr;
    sGRAD_PULSE_RO m_PhaseStabRO{"PhaseStabRO"};
    sGRAD_PULSE_TRAP m_PhaseStabDephase{"PhaseStabDephase"};
    sREADOUT m_PhaseStabReadout{"PhaseStabRO"};
    sGRAD_PULSE_RO m_RO2{"RO2"};
    sGRAD_PULSE_RO m_RO{"PulRO"};
    sGRAD_PULSE_TRAP m_PhaseStabEarlyPost{"PhaseStabEarlyPost"};
    sGRAD_PULSE_TRAP m_PhaseStabEarlyPre{"PhaseStabEarlyPre"};
    sREADOUT m_PhaseStabEarlyReadout{"PhaseStabEarlyReadout"};
    sGRAD_PULSE_RO m_PhaseStabEarlyRO{"PhaseStabEarlyRO"};
    ReorderInfoCineBelva m_ReorderInfo{reorder::unlimited, reorder::unlimited};
    bool m_ContextPrepForDialog = false;
    long m_LinesToMeasure = 0;
    bool m_RegularSat = false;
    bool m_FirstTSatOffset = false;
    double m_FirstTSatGap = 0.0;
    long m_PhaseStabilizationRODuration = 3840;

private:
    static constexpr long oscillatorDuration_us = 50;
    // Physiological method stored at the first run (the controller build is loaded afresh for each measurement).
    long m_StoredPhysioMethod = 0;
    bool m_PhysioMethodStored = false;
};

std::istream& operator>>(std::istream& in, SeqBuildBlockZEBFCKernel& kernel);
