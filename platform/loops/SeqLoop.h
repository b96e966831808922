#pragma once
// The measurement loop: it distributes the slices over concatenations and inner slice loops, computes the TR and TI
// fills, the measurement time and the RF energy of its own preparation pulses, and plays the measurement by calling the
// sequence's kernel once per kernel call.
//
// Nest of a run: measurements, concatenations; in each the preparing scans and the reference passes, then outer
// averages, lines (or the 3dE index), partitions, inner averages, outer slices, Hadamard steps (where a trigger is
// awaited), phases, inner slices, kernel calls. Partitions run inside lines.
//
// The levels below the averages are virtual so that derived loops replace single levels; their state is open to them.
// run() and check() and the reference passes go through RunInnerLoops(); run_new() goes through the levels.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/loops/KernelCallback.h"
#include "platform/loops/LoopTrace.h"
#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;
class sSLICE_POS;
class sREADOUT;
class SBBList;
class SeqBuildBlock;
class SeqBuildBlockIRsel;
class SeqBuildBlockIRns;
class SeqBuildBlockDB;
class SeqBuildBlockSteadyStateTrigger;
class SeqBuildBlockRSat;
class sSYNC_OSC;
class sSYNC_HALT;
class SEQData;

namespace seqloop {
// Slice-loop modes of the loop (not the protocol's multi-slice values).
constexpr long sliceLoopInterleaved = 2;
constexpr long sliceLoopSequential = 4;
// Trigger kinds: the ECG fill halts until the trigger; any other kind runs the steady-state trigger block, which plays
// dummy kernels while it waits.
constexpr long triggerECGFill = 1;
constexpr long triggerSteadyState = 2;
// Preparing-scan modes: in every measurement, in the first only, in none.
constexpr long preparingEveryMeasurement = 0;
constexpr long preparingFirstMeasurement = 1;
constexpr long preparingNever = 2;
constexpr long sliceLoopFromProtocol = 0;
// Lines that check() can be told by index (the partitions alike).
constexpr int maxCheckLines = 768;
constexpr int maxCheckPairs = 768;
// Simultaneous excitation pairs each slice with the one two places further along the normal, in groups of four
// places, (4g, 4g + 2) and (4g + 1, 4g + 3); each pair is played in two Hadamard steps.
constexpr long hadamardSteps = 2;
constexpr long hadamardPartnerDistance = 2;
constexpr long hadamardSliceGroup = 4;
} // namespace seqloop

// Loop structure of one concatenation. Outer loops 0 .. m_LoopOuterSwitch - 1 hold m_alLoopsInner[0] slices, the rest
// m_alLoopsInner[1].
struct SeqConcat
{
    long m_PreparingScans = 0;
    long m_Slices = 0;
    long m_LoopsOuter = 0;
    long m_alLoopsInner[2] = {0, 0};
    long m_LoopOuterSwitch = 0;
    long m_TRFill = 0;
    long m_TRFillEnd = 0;
    long m_TIFill[2] = {0, 0};
};

class SeqLoop
{
public:
    SeqLoop();
    virtual ~SeqLoop();
    SeqLoop(const SeqLoop&) = delete;
    SeqLoop& operator=(const SeqLoop&) = delete;

    // ---- life cycle -----------------------------------------------------------------------------------------------
    virtual bool init(SeqLim* pLim);
    bool initRegistryEntries();
    bool convProt(const MrProt* pSource, MrProt* pTarget);
    // Feedback that arrives while the measurement runs; the plain loop takes it and answers true.
    bool receive(SeqLim* pLim, SeqExpo* pExpo, SEQData* pData);
    bool receive(SeqLim* pLim, SeqExpo* pExpo, SEQData& data) { return receive(pLim, pExpo, &data); }

    // ---- preparation ----------------------------------------------------------------------------------------------
    // Copies the protocol's loop counts, prepares the loop's own preparation blocks and the steady-state trigger.
    virtual bool prep(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo);
    // Interleaving, slice distribution and every fill; then the times, the relevant readouts and the TR export.
    virtual bool TrTiFillTimes(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, long lScanTime, long lMultiplier,
                               long lTIMinAdd1, long lTIMinAdd2, long lDummyScanTime, long lDummySBBTime,
                               long* plNegativeFill);
    virtual void calcMeasurementTimeUsec(MrProt* pProt, SeqLim* pLim);
    virtual void calcNoOfRelevantADCs();
    bool handleTRConflict();
    bool handleTIConflict(long& lTI, const long& lTIMin);
    void exportTRFillTimeAndPosition(MrProt* pProt, SeqExpo* pExpo);

    // ---- results --------------------------------------------------------------------------------------------------
    // lMeasurement 0: the first measurement, 1: each further one.
    double getMeasurementTimeUsec(MrProt* pProt, SeqLim* pLim, long lMeasurement = 0) const;
    void setdMeasureTimeUsec(double dTime, long lMeasurement = 0);
    double getTotalMeasTimeUsec(MrProt* pProt, SeqLim* pLim) const;
    double getdScanTimeTrigHalt(long lMeasurement) const;
    double getPrepareTimeUsec() const { return m_dPrepareTimeUsec; }
    long getTrigHaltDuration() const; // one trigger as the times count it: halt event and delay, not the wait, µs
    long getTokTokTokTime() const;    // the acoustic warning before the measurement, µs
    // Kernel calls of one measurement, times the kernels per call.
    long getKernelRequestsPerMeasurement(SeqLim* pLim, long lKernelsPerCall) const;
    long getNumberOfRelevantADCs() const { return m_lRelevantADCs; }
    double getRfEnergyDB() const;          // dark-blood preparation, Ws per request
    double getRfEnergyRecovery() const;    // inversion or saturation-recovery preparation, Ws per request
    double getEnergy(MrProt* pProt) const; // the loop's own preparation pulses over all measurements, Ws
    // MB/s of raw data when n readouts are acquired per kernel call.
    double getDataRateMBytePerSec(MrProt* pProt, SeqLim* pLim, long lReadoutsPerCall) const;
    double calcDataAmount_MByte(MrProt* pProt, SeqLim* pLim, long lReadoutsPerCall) const;
    // The most data one measurement may write (MB), the site's limit read by initRegistryEntries; 0 before.
    double getMaxDataAmount_MByte() const { return m_dMaxDataAmount_MByte; }
    // The reconstruction program for the data rate and scheme (1 lines, 2 partitions innermost); names an offline
    // program above the online reconstruction's data rate.
    bool setRavaProgram(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, double dDataRate, long lScheme);
    long getMaxReceiverChannels() const { return m_lMaxReceiverChannels; }
    long getlTRneeded() const { return m_lTRneeded; }
    long getlTIneeded() const { return m_lTIneeded; }
    long getlTRMin() const { return m_lTRMin; }
    long getlPreparingScans() const; // preparing scans per concatenation and measurement
    long getlConcatenations() const { return m_lConcatenations; }
    long getlSlicesToMeasure() const { return m_SlicesToMeasure; }
    bool getbPhaseCorrectionScan() const { return m_bPhaseCorrection; } // the reference pass of mode 2
    // Kernel calls of the preparing scans in one measurement (each plays the preparation pulses like an imaging call).
    long getlPreparingKernelCalls() const;
    long getSpoilGradTime() const { return 0; } // the loop plays no spoiler after the kernel
    long getScanTimeDB() const;
    long getScanTimeRecovery() const;
    long getScanTimeOscBit() const;

    // ---- settings that the sequences write before prep --------------------------------------------------------------
    void setlPreparingTime(long lPreparingTime) { m_lPreparingTime = lPreparingTime; }
    void setlPreparingScanMode(long lMode) { m_lPreparingScanMode = lMode; }
    void setLinesToMeasure(long lLines) { m_LinesToMeasure = lLines; }
    void setPartitionsToMeasure(long lPartitions) { m_PartitionsToMeasure = lPartitions; }
    void setPhasesToMeasure(long lPhases) { m_PhasesToMeasure = lPhases; }
    void setLoopLength3dE(long lLength) { m_l3dELength = lLength; }
    // Without simultaneous excitation (which has two steps).
    void setHadamardLoopLength(long lLength) { m_lHadamardLengthSetting = lLength > 0 ? lLength : 1; }
    void setSliceLoopMode(long lMode) { m_lSliceLoopMode = lMode; }
    void setTriggerKind(long lKind) { m_lTriggerKind = lKind; }
    // The second timing value of the ECG halt: the fill after the trigger, µs.
    void setlECGFillAfterTrigger(long lFill_us) { m_lECGFillAfter = lFill_us; }
    void setbTriggerPerSlice(bool b) { m_bTriggerPerSlice = b; }
    void setlKernelsPerTriggerCheck(long l) { m_lKernelsPerTriggerCheck = l; }
    void setbSteadyStateUnitTest(bool b) { m_bSteadyStateUnitTest = b; }
    void setbSteadyStateDebugMode(bool b) { m_bSteadyStateDebugMode = b; }
    void setbSteadyStateTRFill(bool b) { m_bSteadyStateTRFill = b; }
    void setTReffective(bool b) { m_bTREffective = b; }
    void setPerformOscBit(bool b) { m_bPerformOscBit = b; }
    void setPerformTokTokTok(bool b) { m_bPerformTokTokTok = b; }
    void setbHandleTRTIConflict(bool b) { m_bHandleTRTIConflict = b; }
    void setbSegmentedLinesOrPartitions(bool b) { m_bSegmented = b; }
    void setInterleavedIRAllowed(bool b) { m_bInterleavedIRAllowed = b; }
    void setbTRFillAfterKernel(bool b) { m_bTRFillAfterKernel = b; } // else the kernel plays the TR fill
    void setbPhaseCorrectionScan(bool b) { m_bPhaseCorrection = b; }
    void setbParallelAcquisition(bool b) { m_bParallelAcquisition = b; }
    void setbRFSpoiling(bool b) { m_bRFSpoiling = b; }
    void setbADCCounting(bool b, long lStep)
    {
        m_bADCCounting = b;
        m_ADCCounterStep = lStep;
    }
    void setdIRThicknessFactor(double d) { m_dIRThicknessFactor = d; }
    void setdDBThicknessFactor(double d) { m_dDBThicknessFactor = d; }
    void setlFurtherLoopLength(long l) { m_lFurtherLoopLength = l; }
    void setlQuickSatTimeInsideTR(long l) { m_lQuickSatTimeInsideTR = l; }
    void setlNoOfSlicesPerQuickSat(long l) { m_lNoOfSlicesPerQuickSat = l; }
    void setTDFillTime(long l) { m_TDFillTime = l; }
    void setMaxDataRate_MBytePerSec(double d) { m_dMaxOnlineDataRate = d; }
    void setlTriggerDivisor(long l) { m_lTriggerDivisor = l > 0 ? l : 1; }
    void setlMSatPeriod(long l) { m_lMSatPeriod = l > 0 ? l : 1; }

    // The line and partition pairs that check() plays, by index or as a list.
    void setPairsOfLinesPartitionToCheck(long lLine, long lPartition);
    void setlinesToCheck(long lCount) { m_lLinesToCheck = clampCheckCount(lCount); }
    void setpartitionsToCheck(long lCount) { m_lPartitionsToCheck = clampCheckCount(lCount); }
    void setlineNoToCheck(long lIndex, long lLine);
    void setparNoToCheck(long lIndex, long lPartition);

    // ---- running --------------------------------------------------------------------------------------------------
    virtual bool run(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos,
                     sREADOUT* pADC);
    virtual bool run_new(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos,
                         sREADOUT* pADC);
    virtual bool check(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos,
                       sREADOUT* pADC);

    // When a trigger is awaited: the standard one is asked once per Hadamard step where the physiological method
    // triggers or gates, the single shot per slice with the trigger per slice.
    virtual bool performStandardECG(MrProt* pProt, SeqLim* pLim);
    virtual bool performSingleShotECG(MrProt* pProt, SeqLim* pLim);

    // What the kernel callback asks while it runs.
    long getlTRFill() const { return m_lTRFill; }        // the TR fill of the current kernel call
    bool isTaggingDue() const { return m_bFirstKernel; } // first cardiac phase of the first inner slice
    bool isFirstSliceOfTR() const { return m_bFirstSlice; }
    bool isSaturationDue() const { return m_bMSatDue; }
    long getlHadamardCounter() const { return m_lHadamardCounter; } // 0 outside its loop
    bool isLastScanInMeas() const { return m_bLastScanInMeas; }
    bool isLastScanInConcat() const { return m_bLastScanInConcat; }
    long getlKernelCallsInConcat() const { return m_lKernelCallsInConcat; } // dummies excepted
    long getlSliceInConcat() const { return m_lSliceInConcat; }             // position of the slice in its TR
    long getlDummySliceCounter() const;                                     // the same for the dummy kernels
    // Rounds of dummy kernels that each trigger plays besides its wait: those before the first look for the trigger
    // and those that cover the trigger delay. 0 for a loop that waits with halts, which play no kernel.
    long getlSteadyStateRoundsPerTrigger() const;
    // The slices of the current concatenation; none before preparation. Inline: a local loop asks at every trigger
    // check.
    long getlSlicesInConcat() const
    {
        if (m_SeqConcat.empty())
            return 0;
        const long last = static_cast<long>(m_SeqConcat.size()) - 1;
        return m_SeqConcat[static_cast<std::size_t>(std::clamp(m_lConcatCounter, 0L, last))].m_Slices;
    }
    long getlCurrentConcat() const { return m_lConcatCounter; }
    long getlPhaseCounter() const { return m_lPhaseCounter; }
    long getCacq(bool bOuter) const { return bOuter ? m_lAcqOuterCounter : m_lAcqInnerCounter; }

    Status getNLSStatus() const { return m_NLSStatus; }
    void setNLSStatus(Status s) { m_NLSStatus = s; }

protected:
    // ---- levels of the run ----------------------------------------------------------------------------------------
    virtual bool runPreparingScans(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                   sSLICE_POS* pSlcPos, sREADOUT* pADC);
    virtual bool runInnerAcquisitionLoop(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                         sSLICE_POS* pSlcPos, sREADOUT* pADC);
    virtual bool runOuterSliceLoop(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                   sSLICE_POS* pSlcPos, sREADOUT* pADC);
    virtual bool runHadamardLoop(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                 sSLICE_POS* pSlcPos, sREADOUT* pADC);
    virtual bool runPhaseLoop(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos,
                              sREADOUT* pADC);
    // Pre: the interleaved preparation pulses of all inner slices. Post: the inner slices with their kernel calls, in
    // the kernel mode of the loop-mode word; it neither bounds the phase counter nor touches the readout switch.
    virtual bool runInnerSliceLoopPre(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                      sSLICE_POS* pSlcPos, sREADOUT* pADC);
    virtual bool runInnerSliceLoopPost(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                       sSLICE_POS* pSlcPos, sREADOUT* pADC);
    // Outer slices, Hadamard steps, phases and inner slices of one line and partition, for the given kernel mode.
    virtual bool RunInnerLoops(KernelCallback pfKernel, long lKernelMode, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                               sSLICE_POS* pSlcPos, sREADOUT* pADC, long lSliceOffset, bool bRunPreparation);
    // One pass over the inner slices inside a phase (echoPass); a loop with an echo level runs it once per echo.
    // bLevels: reached through the virtual levels, so that the pass calls runInnerSliceLoopPre and -Post.
    virtual bool runEchoLevel(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC,
                              bool bLevels);
    bool echoPass(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC, bool bLevels);
    // runEchoLevel with its branch of the drawing.
    bool playEchoLevel(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC, bool bLevels);
    virtual long echoFactor() const { return 1; }    // passes per phase, for the times and the TR fill end
    virtual bool isLastEcho() const { return true; } // for the last-scan flags
    virtual long currentEcho() const { return 0; }   // the header's echo counter
    // The names under which the loop traces; a derived loop hands its own.
    virtual const SeqLoopTraceNames& traceNames() const;
    // The name under which the inner loops report a failing step and draw their levels, fetched once a run.
    const char* innerLoopsName() const { return m_RunNames.innerLoops; }
    // The drawing of the nest (gate looptrace::structure), each level, closing and event once a run.
    void ShowLoopStart(const char* pszFunction, const char* pszLevel, long lLength);
    void ShowLoopEnd(const char* pszFunction, const char* pszClosing);
    void ShowEvent(const char* pszFunction, const char* pszEvent);
    // A level's branch of the drawing for as long as the object lives.
    class DrawnLevel
    {
    public:
        DrawnLevel(SeqLoop& loop, const char* pszFunction, const char* pszLevel, const char* pszClosing, long lLength);
        ~DrawnLevel();
        DrawnLevel(const DrawnLevel&) = delete;
        DrawnLevel& operator=(const DrawnLevel&) = delete;

    private:
        SeqLoop& m_loop;
        const char* m_pszFunction;
        const char* m_pszClosing;
    };
    // The counts of the outer slice level and the fills of a Hadamard step, on the first outer step of line 0 and
    // partition 0.
    void traceLoopCounts(const char* pszFunction) const;
    void traceFillTimes(const char* pszFunction) const;
    bool atFirstOuterStep() const;
    // Called for every contrast of the first kernel calls of a run, one pass of inner slices long, so that a derived
    // loop can start its clocks between repetitions; the plain loop has none.
    virtual void doClockInitTRBetweenRepetetitions(MrProt* /*pProt*/, SeqLim* /*pLim*/, SeqExpo* /*pExpo*/,
                                                   long /*lSliceIndex*/, long /*lContrast*/)
    {
    }
    // Fills of the current concatenation and inner-loop group, for the Hadamard step.
    virtual void setFillTimes(MrProt* pProt, SeqLim* pLim);
    bool insertTRFillEnd(long lDuration);

    // ---- state open to derived loops ------------------------------------------------------------------------------
    // Counts from the protocol and the sequence.
    long m_SlicesToMeasure = 1;
    long m_lConcatenations = 1;
    long m_LinesToMeasure = 1;
    long m_PartitionsToMeasure = 1;
    long m_PhasesToMeasure = 1;
    long m_l3dELength = 0;
    long m_lHadamardLength = 1;
    long m_lHadamardLengthSetting = 1;
    long m_lFurtherLoopLength = 1;
    long m_lRepetitions = 0; // further measurements after the first
    long m_AcquisitionsOuter = 1;
    long m_AcquisitionsInner = 1;
    long m_lPreparingTime = 0;
    long m_lPreparingScanMode = seqloop::preparingEveryMeasurement;
    long m_lSliceLoopMode = seqloop::sliceLoopFromProtocol; // as set by the sequence
    long m_lSliceMode = seqloop::sliceLoopSequential;       // in effect since prep
    long m_lSliceSeriesMode = 1;
    long m_lMultiSliceMode = 1;
    long m_lInversion = 4;
    long m_lSatRecovery = 1;
    bool m_bDarkBlood = false;
    bool m_b3D = false;
    bool m_bSimultaneousExcitation = false;
    long m_lSlicePositions = 1; // the protocol's slices, the filled part of the slice array
    long m_lSegments = 1;
    long m_lContrasts = 1;
    long m_lAverages = 1;
    long m_lTR = 0;
    // Physiology.
    long m_lPhysioSignal1 = 1;
    long m_lPhysioMethod1 = 1;
    long m_lPhysioSignal2 = 1;
    long m_lPhysioMethod2 = 1;
    long m_lTriggerKind = seqloop::triggerECGFill;
    bool m_bTriggerPerSlice = false;
    long m_lTriggerDelay = 0; // µs, of the first signal
    long m_lKernelsPerTriggerCheck = 1;
    bool m_bSteadyStateUnitTest = false;
    bool m_bSteadyStateDebugMode = false;
    bool m_bSteadyStateTRFill = true;
    // Switches. The TR-effective, segmented and unit-test switches and the two thickness factors are kept for the
    // sequences that set them; this loop plays nothing differently for them.
    bool m_bTREffective = true;
    bool m_bPerformOscBit = false;
    bool m_bPerformTokTokTok = false;
    bool m_bHandleTRTIConflict = false;
    bool m_bSegmented = false;
    bool m_bInterleavedIRAllowed = true;
    bool m_bTRFillAfterKernel = true;
    bool m_bPhaseCorrection = false;
    bool m_bPhaseStabilisation = false;
    bool m_bParallelAcquisition = false;
    bool m_bRFSpoiling = false;
    bool m_bADCCounting = false;
    long m_ADCCounterStep = 1;
    long m_lADCCounter = 0;
    double m_dIRThicknessFactor = 0.0;
    double m_dDBThicknessFactor = 0.0;
    long m_lQuickSatTimeInsideTR = 0;
    long m_lNoOfSlicesPerQuickSat = 0;
    long m_TDFillTime = 0;
    double m_dMaxOnlineDataRate = 0.0;
    long m_lMaxReceiverChannels = 0;
    bool m_bSecondMeasurement = false;
    long m_lTriggerDivisor = 1;
    long m_lECGAsks = 0;
    long m_lMSatPeriod = 1;
    double m_dMaxDataAmount_MByte = 0.0;
    long m_lMSatCounter = 0;
    bool m_bMSatDue = true;
    long m_lPreparingScans = 0; // per concatenation and measurement
    long m_lIntroDuration = 0;

    // Results of the fill calculation.
    long m_lActualTR = 0;
    long m_lEffScanTime = 0;
    long m_lTRMin = 0;
    bool m_bInterleavedIR = false;
    std::vector<SeqConcat> m_SeqConcat;
    long m_lTotalInnerLoops = 0;
    long m_DummySatTime = 0;
    long m_DummyScanTime = 0;
    long m_DummyIRTime = 0;
    long m_lTRneeded = 0;
    long m_lTIneeded = 0;
    long m_lRelevantADCs = 0;
    double m_dPrepareTimeUsec = 0.0;
    double m_dPhaseCorTimeUsec = 0.0;
    double m_dTrigHaltTimeUsec[2] = {0.0, 0.0};
    double m_dImageScanningTimeUsec = 0.0;
    double m_dMeasureTimeUsec[2] = {0.0, 0.0};
    double m_dTriggers[2] = {0.0, 0.0}; // trigger halts of the first and of each further measurement

    // Counters of the run.
    long m_lRepetitionCounter = 0;
    long m_lConcatCounter = 0;
    long m_lPreparingCounter = 0;
    long m_lAcqOuterCounter = 0;
    long m_lAcqInnerCounter = 0;
    long m_LineCounter = 0;
    long m_PartitionCounter = 0;
    long m_l3dECounter = 0;
    long m_lOuterSliceCounter = 0;
    long m_lInnerSliceNumber = 0;
    long m_lInnerSliceCounter = 0;
    long m_lHadamardCounter = 0;
    long m_lPhaseCounter = 0;
    long m_lKernelCallCounter = 0;
    long m_lKernelCallsPerSlice = 1;
    long m_lFurtherLoopCounter = 0;
    long m_lKernelCallsInConcat = 0;
    long m_lClockInitCounter = 0;
    long m_lSliceInConcat = 0;
    long m_lRunningSliceOffset = 0;
    long m_lConcatSliceOffset = 0; // first slice of the current concatenation
    long m_lECGFillBefore = 0;     // around the trigger halt
    long m_lECGFillAfter = 0;
    bool m_bEnclosingLoopsLast = false;
    bool m_bCheckRun = false;

    // The call in progress: what RunInnerLoops and the levels share.
    KernelCallback m_pfKernel = nullptr;
    long m_lLoopMode = kernelmode::imaging; // the loop-mode word: the kernel mode of the calls
    bool m_bRunPreparation = true;
    long m_lTRFill = 0;
    long m_lKernelFillTime1 = 0;
    long m_lKernelFillTime2 = 0;
    long m_lFillTime1 = 0;
    long m_lFillTime2 = 0;
    long m_lFillTime3 = 0;
    bool m_bFirstSlice = false;
    bool m_bFirstKernel = false;
    bool m_bLastScanInMeas = false;
    bool m_bLastScanInConcat = false;
    bool m_bFirstScanInSlice = false;
    bool m_bLastScanInSlice = false;

    // Check pairs.
    long m_lLinesToCheck = 0;
    long m_lPartitionsToCheck = 0;
    long m_alLineNoToCheck[seqloop::maxCheckLines] = {};
    long m_alParNoToCheck[seqloop::maxCheckLines] = {};
    long m_alPairLine[seqloop::maxCheckPairs] = {};
    long m_alPairPartition[seqloop::maxCheckPairs] = {};
    long m_lCheckPairs = 0;
    bool m_bCheckPairsUsed = false;

    // The loop's own blocks.
    SBBList* getSBBList() { return m_pSBBList.get(); }
    std::unique_ptr<SBBList> m_pSBBList;
    std::unique_ptr<SeqBuildBlockIRsel> m_pIRsel;
    std::unique_ptr<SeqBuildBlockIRns> m_pIRns;
    std::unique_ptr<SeqBuildBlockDB> m_pDB;
    std::unique_ptr<SeqBuildBlockSteadyStateTrigger> m_pSteadyStateTrigger;
    std::unique_ptr<sSYNC_OSC> m_pOscBit;
    std::unique_ptr<sSYNC_HALT> m_pTrigHalt;

    Status m_NLSStatus = status::loopOk;

private:
    static long clampCheckCount(long lCount);

    // Steps of prep.
    bool copyProtocol(const MrProt& prot, const SeqLim& lim);
    bool prepareBlocks(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo);
    bool checkAcquisitionWindow(const MrProt& prot);
    bool checkTriggerDelay();
    bool checkConcatenationDelay();

    // Steps of TrTiFillTimes.
    bool decideInterleaving(long lActualTI, long lScanTimeIR, long lDummyScanTime, long lDummySBBTime,
                            long lSpoilAfterKernel, long lTIMinAdd1, long* plNegativeFill, long& lMaxInner,
                            long& lMaxOuter);
    bool distributeSlices(long lMaxInner, long lMaxOuter, long lActualTI, long* plNegativeFill);
    bool calcFillTimes(long lActualTI, long lTIMin, long lTIMinAdd1, long lActualDB, long lMultiplier, long lExtra,
                       long* plNegativeFill);
    bool calcDummyTimes(long lScanTimeIR, long lDummyScanTime, long lDummySBBTime, long lSpoilAfterKernel);

    // The outer loops of a run: measurements, concatenations, preparing scans, reference passes, averages, lines and
    // partitions; bLevels selects the virtual levels for the imaging calls.
    bool runMeasurement(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos,
                        sREADOUT* pADC, bool bLevels);
    bool runConcatenation(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC,
                          bool bLevels);
    bool runReferencePass(long lMode, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC);
    bool runImaging(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC, bool bLevels);
    bool runIntro();
    bool fill(long lDuration);

    // Steps shared by RunInnerLoops and the levels.
    bool hadamardStep(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC);
    bool triggerOnce(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC);
    bool awaitTrigger(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC,
                      long lSliceOffset, long lInnerSlices);
    bool phaseStep(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC);
    bool interleavedPreparation(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos);
    bool innerSlices(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC);
    bool innerSlice(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC);
    bool kernelCall(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sREADOUT* pADC, const sSLICE_POS* pSlice, long lSlice);
    bool playOscBit();
    bool playPreparationPulse(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlice, bool bInterleaved);
    // The block of the protocol's inversion or saturation-recovery pulse, null for none. A slice-selective mode takes
    // the selective block even when the other mode asks for the non-selective one: one pulse per slice.
    SeqBuildBlock* preparationPulseBlock() const;
    bool sliceIndex(const sSLICE_POS* pSlcPos, long& lSlice) const;
    bool checkSimultaneousPairs();
    void writeHeader(sREADOUT* pADC, long lSlice) const;
    bool failWith(Status s, const char* pszStep);
    bool hasLoopStructure() const;

    // Traces of the fill calculation and the measurement time.
    struct NamedValue
    {
        const char* label;
        long value;
    };
    template <std::size_t N> void traceValues(const NamedValue (&values)[N]) const;
    void traceTRConflict(bool bInterleaved, long lActualTI) const;
    void traceLoopSizes(bool bInterleaved, long lMaxInner, long lMaxOuter) const;
    void traceConcatFills(long lConcat, const SeqConcat& concat, long lActualTI, long lTIMin) const;
    void traceSingleShotTime(const SeqConcat& concat, double dTime) const;
    void traceMeasurementTime(double dTDFill) const;
    bool failFillTimes(Status s);

    SeqLim* m_pLim = nullptr;     // of the last preparation or run: tells a binary search
    SeqLoopTraceNames m_RunNames; // traceNames() at the start of the last run or check
    looptrace::LoopDrawing m_Drawing;
};
