// fSEQPrep: rules, slice positions, kernel and loop preparation, the asymmetry search, fill times, measurement time,
// energy and exports.

#include "src/sequences/cardiac/Preparation.h"
#include "src/common/Steps.h"

#include "src/sequences/cardiac/Globals.h"
#include "src/sequences/cardiac/PreparationRules.h"
#include "src/sequences/cardiac/Traces.h"

#include "platform/loops/RxGain.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/CoilContext.h"
#include "platform/protocol/KSpaceRules.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/EntryPoints.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/SeqUT.h"
#include "src/acquisition/CineSaturations.h"
#include "src/acquisition/CineTiming.h"
#include "src/common/BuildTarget.h"
#include "src/kernels/flow_compensated/FCKernelLoop.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <type_traits>

using namespace cine;

namespace {

constexpr const char* functionName = "fSEQPrep";

constexpr double startAsymmetry = 0.3;
constexpr double symmetricEcho = 0.5;
constexpr double asymmetryStep = (0.2 + 0.2 / 16.0) / 2.0;
constexpr int asymmetryTrials = 5;
constexpr long rxGainThreshold = 10;
constexpr long applicationCard = 8;
constexpr long simultaneousPreparingTimeFloor_us = 500000;
constexpr long simultaneousPreparingTRs = 3;
constexpr long raveDataRateParam = 31;
constexpr long raveOnlineParam = 30;
constexpr long raveSliceParam = 25;
constexpr long ravaScheme = 2;
constexpr double ms_per_us = 0.001;
constexpr unsigned long timeEstimateContext = SEQ::PREP_CONTEXT_TIME_ESTIMATE;
constexpr const char* retroProgram = "%ValdrinRavaProgs%\\RavaProgram2D";
constexpr const char* sharedPhasesProgram = "%ValdrinRavaProgs%\\CineBelva_RavaProgram2D";

// Debug-mask bits of the kernel's mask.
constexpr long debugSteps = 0x80;
constexpr long debugTiming = 0x02;
constexpr long debugEstimate = 0x04;
constexpr long debugKernel = 0x01;

bool debug(long bits)
{
    return (Kernel.getDebugMaskRegistry() & bits) != 0;
}

template <class T> void debugLine(const char* label, T value)
{
    std::cout << cardiacTraits.sourcePath << ": " << label << value << std::endl;
}

bool hasInversion(const MrProt& prot)
{
    return prot.preparations().inversion != SEQ::INVERSION_OFF;
}

bool simultaneous(const MrProt& prot)
{
    return prot.simultaneousExcitation != SEQ::SIMULTANEOUS_EXCITATION_OFF;
}

struct Preparation;
template <class K> void setSharedPhaseReorder(K& kernel, long segments);
template <class K> double kernelEnergy(K& kernel, const Preparation& p);

struct Preparation
{
    MrProt& prot;
    SeqLim& lim;
    SeqExpo& expo;
    long linesToMeasure = 0;
    long partitionsToMeasure = 1;
    long measurements = 1;
    long phases = 1;
    LoopCounts loop;
    RequestCounts requests;
    double listEnergy = 0.0;
    double kernelEnergy = 0.0;
    long TIneeded = 0;
    long TRneeded = 0;

    Preparation(MrProt& pr, SeqLim& l, SeqExpo& e) : prot(pr), lim(l), expo(e) {}

    bool binarySearch() const { return lim.isContextPrepForBinarySearch(); }
    bool searchesAsymmetry() const { return prot.kSpace().asymmetricEcho && !binarySearch() && prot.contrasts < 2; }

    // The exit of the reported failures: the negative fill time of the last fill calculation, the exit trace.
    Status fail(Status s)
    {
        expo.setNegativeFillTime(cardiacTiming.negativeFillTime);
        traceExit(lim, functionName);
        return s;
    }
    Status report(const char* text, Status s, bool silentInSearch = false)
    {
        if (!(silentInSearch && binarySearch()))
            std::printf("%s Error from %s \n", functionName, text);
        return fail(s);
    }
};

// The shared-phases kernel orders its lines by segment groups of S / 2 + 1 shared phases.
template <class K> void setSharedPhaseReorder(K& kernel, long segments)
{
    if constexpr (std::is_same_v<K, SeqBuildBlockZEBFCKernel_segm>) {
        kernel.setReorder(segments, sharedPhaseSlots(segments));
    } else {
        (void)kernel;
        (void)segments;
    }
}

// The kernel's RF energy over all calls; the later heart phases of the shared-phases kernel play half cycles.
template <class K> double kernelEnergy(K& kernel, const Preparation& p)
{
    if constexpr (std::is_same_v<K, SeqBuildBlockZEBFCKernel_segm>)
        return sharedPhasesKernelEnergy(p.requests, p.loop, p.measurements, p.phases,
                                        kernel.getEnergyPerRequest(PHASE_FULL_CYCLE),
                                        kernel.getEnergyPerRequest(PHASE_SECOND_HALF));
    else
        return kernel.getEnergyPerRequest() * static_cast<double>(p.requests.kernelCalls);
}

// ---- rules ----------------------------------------------------------------------------------------------------------

Status checkRules(Preparation& p)
{
    long position = 0;
    const MeasPatient patient;
    const Status positionStatus = patient.getPosition(position);
    if (status::isFailure(positionStatus))
        return p.report("getPosition", positionStatus);
    const RuleResult first = checkContrastAndSegmentRules(p.prot);
    if (first.refused())
        return p.report(first.text, status::general, first.silentInSearch);
    // The shared-phases build refuses, without a report, a measurement whose raw data exceed the limit.
    if constexpr (cardiacTraits.sharedPhases) {
        if (rawDataVolume_MB(p.prot, p.lim.getReadoutOSFactor()) > rawDataLimit_MB)
            return p.fail(status::general);
        const RuleResult shared = checkSharedPhasesRules(p.prot);
        if (shared.refused())
            return p.report(shared.text, status::general);
    }
    const RuleResult combination = checkCombinationRules(p.prot, RunLoop);
    if (combination.refused())
        return p.report(combination.text, status::general, combination.silentInSearch);
    physioSelection = {p.prot.physiology().signal1, p.prot.physiology().method1, p.prot.physiology().signal2,
                       p.prot.physiology().method2};
    if constexpr (cardiacTraits.breathHoldOnly) {
        const long mode = p.prot.physiology().rspCompMode;
        if ((mode & (SEQ::RESP_COMP_OFF | SEQ::RESP_COMP_BREATH_HOLD)) == 0) {
            SEQ_TRACE_ERROR("%s: Only breath-hold is allowed.", functionName);
            return status::general;
        }
    }
    const RuleResult physiology = checkPhysiologyRules(p.prot);
    if (physiology.refused())
        return p.report(physiology.text, status::general);
    if constexpr (cardiacTraits.cardiacSimultaneousRule)
        p.expo.setRAVAProgramParam(raveSliceParam, 0);
    return status::ok;
}

Status countKSpace(Preparation& p)
{
    // Fewer than one segment has no lines to measure.
    Status lines = p.prot.segments() < 1 ? status::tooFewLines : linesToMeasure(p.prot, p.linesToMeasure);
    if (status::isFailure(lines))
        return p.report("Missing lines to measure", lines);
    p.measurements = p.prot.repetitions + 1;
    p.phases = std::max(1L, p.prot.phases());
    if (p.prot.is3D()) {
        const Status partitions = partitionsToMeasure(p.prot, p.partitionsToMeasure);
        if (status::isFailure(partitions))
            return p.report("Missing Partitions to measure", partitions);
    } else {
        p.partitionsToMeasure = 1;
    }
    if (hasInversion(p.prot))
        RunLoop.setInterleavedIRAllowed(false);
    const Status slices = fSUPrepSlicePosArray(&p.prot, &p.lim, asSLC);
    if (status::isFailure(slices))
        return p.report("fSUPrepSlicePosArray", slices);
    return status::ok;
}

// ---- kernel and loop ------------------------------------------------------------------------------------------------

Status setUpKernel(Preparation& p)
{
    const long segments = p.prot.segments();
    setSharedPhaseReorder(Kernel, segments);
    Kernel.setSegments(segments);
    Kernel.setContrasts(p.prot.contrasts);
    Kernel.setLinesToMeasure(p.linesToMeasure);
    Kernel.setPrepScans(0);
    Kernel.setADCOSFactor(p.lim.getReadoutOSFactor());
    Kernel.setNeedFlowCompCalculation(p.prot.flowCompensation()[0] != SEQ::FLOW_COMPENSATION_NO);
    Kernel.setAsymmetry(p.prot.kSpace().asymmetricEcho ? startAsymmetry : symmetricEcho, &p.prot);
    const bool retro = physioSelection.method1 == SEQ::METHOD_RETROGATING;
    if (cardiacTraits.retrospectiveGating && retro && p.prot.phaseStabilisation) {
        if (!p.binarySearch())
            SEQ_TRACE_ERROR("%s: Cannot use retrogating and phase stabilization at the same time.", functionName);
        return status::general;
    }
    Kernel.setPhaseStabilization(p.prot.phaseStabilisation && !retro);
    Kernel.setGSWDGradientPerformance(&p.prot, &p.lim);
    if (debug(debugSteps))
        debugLine("...asymmetrie: ", Kernel.getAsymmetry());
    Kernel.setContextPrepForDialog(p.binarySearch());
    if (!Kernel.reorder(&p.prot, &p.lim, &p.expo))
        return Kernel.getNLSStatus();
    return status::ok;
}

long preparingTime(const Preparation& p)
{
    if (simultaneous(p.prot))
        return std::max(simultaneousPreparingTRs * p.prot.tr()[0], simultaneousPreparingTimeFloor_us);
    if (p.prot.segments() <= 1)
        return 0;
    if constexpr (cardiacTraits.retrospectiveGating)
        return physioSelection.method1 == SEQ::METHOD_RETROGATING ? 0 : 1;
    return 1;
}

Status prepareLoop(Preparation& p)
{
    RunLoop.setPhasesToMeasure(p.phases);
    RunLoop.setlPreparingTime(preparingTime(p));
    const Status shape = fc_kernel::setLoopShape(RunLoop, Kernel, p.prot, p.linesToMeasure);
    if (shape != status::ok)
        return shape;
    RunLoop.setbPhaseCorrectionScan(p.prot.recon().hasRealPart());
    // The delay between concatenations that the measurement time counts is played by the loop.
    RunLoop.setTDFillTime(p.prot.td()[0]);
    // The shared-phases kernel plays the whole TR fill itself.
    RunLoop.setbTRFillAfterKernel(!cardiacTraits.sharedPhases);
    if (!RunLoop.prep(&p.prot, &p.lim, &p.expo))
        return RunLoop.getNLSStatus();
    p.loop = loopCountsOf(RunLoop, p.prot, p.phases);
    return status::ok;
}

Status countRequests(Preparation& p)
{
    const RequestInputs in{Kernel.getNoOfReorderIndices(),
                           p.prot.segments(),
                           p.prot.slices(),
                           p.phases,
                           p.prot.averages,
                           p.measurements,
                           p.linesToMeasure,
                           cardiacTraits.sharedPhases};
    // A block counts its requests in 32 bits.
    if (!requestCounts(in, p.loop, p.requests))
        return p.fail(status::general);
    if (debug(debugSteps)) {
        debugLine("...lRequestsSBBs:  ", p.requests.blockRequests);
        debugLine("...lRequestsSRF01: ", p.requests.kernelRequests);
    }
    return status::ok;
}

// ---- saturation blocks ------------------------------------------------------------------------------------------

const CineSaturationBlocks saturationBlocks{RSat, CSatFat, CSatWat, MSat};

void setUpSaturations(Preparation& p)
{
    setUpCineSaturations(saturationBlocks, p.prot, p.lim);

    const long sliceDivisor = p.prot.isInterleaved() ? std::max(1L, p.prot.slices()) : 1;
    const bool inKernel = Kernel.isRegularSat();
    const long satRequests = asRequests(inKernel ? p.requests.kernelRequests : p.requests.blockRequests);
    setCineSaturationRequests(saturationBlocks, satRequests);
    const long perTR =
        inKernel ? (cardiacTraits.sharedPhases ? sharedPhaseSlots(p.prot.segments()) : std::max(1L, p.prot.segments()))
                 : 1;
    MSat.setEffTrTime(static_cast<double>(p.prot.tr()[0] / perTR / sliceDivisor) * ms_per_us);

    const bool spoilInKernel = p.prot.preparations().hasTSat() || inKernel;
    SpoilGrad.setRequestsPerMeasurement(
        asRequests(spoilInKernel ? p.requests.kernelRequests : p.requests.blockRequests));
    SpoilGrad.setGSWDGradientPerformance(&p.prot, &p.lim);
    TSat.setRequestsPerMeasurement(asRequests(p.requests.kernelRequests));
    TSat.setIdent("ZebFC");
    TSat.setGSWDGradientPerformance(&p.prot, &p.lim);
    for (SeqBuildBlock* tag : {static_cast<SeqBuildBlock*>(&GridTag), static_cast<SeqBuildBlock*>(&LineTag)}) {
        tag->setRequestsPerMeasurement(asRequests(p.requests.taggingRequests));
        tag->setIdent("ZebFC");
        tag->setGSWDGradientPerformance(&p.prot, &p.lim);
    }
}

long outsideBlocksDuration()
{
    long sum = CSatFat.getDurationPerRequest() + CSatWat.getDurationPerRequest() + MSat.getDurationPerRequest();
    for (SeqBuildBlockRSat& band : RSat)
        sum += band.getDurationPerRequest();
    return sum;
}

// The saturation times before and inside the kernel. Without a travelling saturation the spoiler after the outside
// saturations is what the callback plays, so it is what counts.
void saturationTimes(const Preparation& p)
{
    if (Kernel.isRegularSat()) {
        cardiacTiming.outsideSatTime = 0;
        cardiacTiming.inKernelSatTime =
            outsideBlocksDuration() + SpoilGrad.getDurationPerRequest() + TSat.getDurationPerRequest();
        return;
    }
    cardiacTiming.inKernelSatTime = 0;
    cardiacTiming.outsideSatTime = outsideBlocksDuration();
    if (!p.prot.preparations().hasTSat())
        cardiacTiming.outsideSatTime += SpoilGrad.getDurationPerRequest();
}

void linkBlocks(const Preparation& p)
{
    const bool tsat = p.prot.preparations().hasTSat();
    Kernel.setPointerToTSat(tsat ? &TSat : nullptr);
    Kernel.setPointerToSpoilGrad(tsat ? &SpoilGrad : nullptr);
    if (Kernel.isRegularSat()) {
        Kernel.setPointerToSats(&MSat, RSat, regionalSaturationCount, &CSatWat, &CSatFat);
        Kernel.setPointerToSpoilGrad(&SpoilGrad);
    } else {
        Kernel.setPointerToSats(nullptr, nullptr, regionalSaturationCount, nullptr, nullptr);
        if (!tsat)
            Kernel.setPointerToSpoilGrad(nullptr);
    }
}

Status prepareBlocks(Preparation& p)
{
    setUpSaturations(p);
    if (!mySBBList.prepSBBAll(&p.prot, &p.lim, &p.expo, &p.listEnergy))
        return mySBBList.getNLSStatus();
    saturationTimes(p);
    linkBlocks(p);
    return status::ok;
}

// ---- timing ----------------------------------------------------------------------------------------------------

void computeTimingValues(const MrProt& prot)
{
    CardiacTiming& t = cardiacTiming;
    t.inversionFactor = hasInversion(prot) ? 1 : 0;
    t.kernelTime = Kernel.getDurationPerRequest();
    t.tiOffset = 0;
    if (t.inversionFactor != 0) {
        t.tiOffset = (Kernel.getKernelTimeBasic() - Kernel.getRFSpacing()) / 2 + t.kernelTime / 2;
        if (Kernel.getSegments() % 2 != 0)
            t.tiOffset += (Kernel.getRFSpacing() - t.inKernelSatTime) / 2;
    }
    t.kernelWithSatsTime = t.kernelTime + t.outsideSatTime;
    if (debug(debugSteps))
        debugLine("lScanTimeBasic: ", t.kernelTime);
}

bool fillTimes(Preparation& p)
{
    return calculateTRTIFillTimes(&p.prot, &p.lim, &p.expo, &p.TIneeded, &p.TRneeded);
}

// The asymmetry search judges each echo position as the host's dialog evaluates the fill times: it fits, or the loop
// names the TR or TI it would need. The controller judges it the same way, so that both builds end the search on the
// same echo and give one verdict for one protocol.
bool searchStepEvaluated(Preparation& p)
{
    const bool evaluated = fillTimes(p);
    if constexpr (build::isHost)
        return evaluated;
    return evaluated || RunLoop.getlTRneeded() > 0 || RunLoop.getlTIneeded() > 0;
}

Status searchAsymmetry(Preparation& p)
{
    Kernel.setPrepHardware(false);
    if (!Kernel.prep(&p.prot, &p.lim, &p.expo))
        return Kernel.getNLSStatus();
    computeTimingValues(p.prot);
    if (!searchStepEvaluated(p))
        return RunLoop.getNLSStatus();
    // Each trial that fits moves the echo closer to the centre by half the step of the trial before.
    double best = Kernel.getAsymmetry();
    for (int j = 0; j < asymmetryTrials; ++j) {
        Kernel.setAsymmetry(best + asymmetryStep / static_cast<double>(1 << j), &p.prot);
        if (!Kernel.prep(&p.prot, &p.lim, &p.expo))
            continue;
        computeTimingValues(p.prot);
        if (searchStepEvaluated(p))
            best = Kernel.getAsymmetry();
    }
    if (best >= symmetricEcho)
        best = symmetricEcho;
    Kernel.setAsymmetry(best, &p.prot);
    if (debug(debugSteps))
        debugLine("finally used asymmetry is: ", best);
    Kernel.setPrepHardware(true);
    return status::ok;
}

Status prepareKernelTiming(Preparation& p)
{
    if (p.searchesAsymmetry()) {
        const Status s = searchAsymmetry(p);
        if (s != status::ok)
            return s;
    }
    if (!Kernel.prep(&p.prot, &p.lim, &p.expo)) {
        if (p.searchesAsymmetry())
            SEQ_TRACE_INFO("%s: This case should never happen!! Status is Error %lx\n", functionName,
                           static_cast<unsigned long>(Kernel.getNLSStatus()));
        return Kernel.getNLSStatus();
    }
    computeTimingValues(p.prot);
    if (!fillTimes(p)) {
        if (p.searchesAsymmetry() && status::isFailure(RunLoop.getNLSStatus()))
            return p.report("Design error: in Sequence after call of TrTiFillTimes", RunLoop.getNLSStatus());
        return RunLoop.getNLSStatus();
    }
    return status::ok;
}

Status energyAndGain(Preparation& p)
{
    p.kernelEnergy = kernelEnergy(Kernel, p);
    const Status gain = fSSLSetRxGain(fSURxGainCode(&p.prot, &p.lim, rxGainThreshold, 0), &p.prot, &p.lim);
    if (status::isFailure(gain))
        return p.report("fSSLSetRxGain", gain);
    return status::ok;
}

SharedPhaseTiming sharedPhaseTiming(const Preparation& p)
{
    SharedPhaseTiming t;
    t.rfSpacing = Kernel.getRFSpacing();
    t.kernelTimeBasic = Kernel.getKernelTimeBasic();
    t.kernelSegments = Kernel.getSegments();
    t.regularSat = Kernel.isRegularSat();
    t.satInKernel = Kernel.isTSatRequired() || Kernel.isRegularSat();
    t.satBlocks = t.regularSat ? outsideBlocksDuration() : 0;
    t.spoilerAndTSat =
        SpoilGrad.getDurationPerRequest() + (p.prot.preparations().hasTSat() ? TSat.getDurationPerRequest() : 0);
    t.kernelWithSats = cardiacTiming.kernelWithSatsTime;
    return t;
}

double measurementTime(Preparation& p)
{
    TimeInputs in;
    in.tr = p.prot.tr()[0];
    in.interleaved = p.prot.isInterleaved();
    in.simultaneous = simultaneous(p.prot);
    in.reorderIndices = Kernel.getNoOfReorderIndices();
    in.segments = p.prot.segments();
    in.slices = p.prot.slices();
    in.phases = p.phases;
    in.averages = p.prot.averages;
    in.linesToMeasure = p.linesToMeasure;
    in.triggerHalts = RunLoop.getdScanTimeTrigHalt(0);
    in.tagging = p.prot.preparations().tagging != SEQ::TAGGING_NONE;
    in.taggingTime = static_cast<double>(GridTag.getDurationPerRequest() + LineTag.getDurationPerRequest()) *
                     static_cast<double>(p.requests.taggingRequests);
    in.delayBetweenConcats = p.prot.td()[0];
    double t = cardiacTraits.sharedPhases ? sharedPhasesMeasurementTime(in, p.loop, sharedPhaseTiming(p))
                                          : measurementTimeOf(in, p.loop);
    if (p.prot.physiology().breathHold)
        t = RunLoop.getMeasurementTimeUsec(&p.prot, &p.lim, 0);
    else
        t += RunLoop.getExtraMeasurementTime_us(0);
    RunLoop.setdMeasureTimeUsec(t, 0);
    return t;
}

void debugSummary(const Preparation& p, double measureTime)
{
    if (debug(debugSteps)) {
        debugLine("Segments                      ", p.prot.segments());
        debugLine("(min) Measured Scans          ", p.prot.segments());
        debugLine("linestomeasure                ", p.linesToMeasure);
        debugLine("partitionstomeasure           ", p.partitionsToMeasure);
        debugLine("NoOfReorderIndices            ", Kernel.getNoOfReorderIndices());
    }
    if (debug(debugTiming)) {
        debugLine("Calculated TrMin:             ", cardiacTiming.kernelWithSatsTime);
        debugLine("Calculated  ScanTimeAllSats:  ", cardiacTiming.outsideSatTime);
        debugLine("Tr (set in protocol):         ", p.prot.tr()[0]);
    }
    if (debug(debugSteps)) {
        debugLine("Concats:                      ", p.loop.concatenations);
        debugLine("dRfEnergyInSRFs:              ", p.kernelEnergy);
        debugLine("lKernelCalls:                 ", p.requests.kernelCalls);
        debugLine("Multiplicator:                ", p.prot.segments());
        debugLine("Tr:                           ", p.prot.tr()[0]);
        debugLine("Calculated  measure time:     ", measureTime);
        debugLine("Toktoktok time:               ", RunLoop.getTokTokTokTime());
        debugLine("dPrepareTimeUsec:             ", RunLoop.getPrepareTimeUsec());
        debugLine("dScanTimeTrigHalt:            ", RunLoop.getdScanTimeTrigHalt(0));
        debugLine("lNoiseMeasTime:               ", 0);
    }
    if (debug(debugTiming))
        debugLine("Runloop Energy:               ", RunLoop.getEnergy(&p.prot));
    if (debug(debugSteps))
        debugLine("Echo line (Prot):             ", std::lround(p.prot.kSpace().baseResolution / 2.0));
    if (debug(debugKernel))
        std::cout << cardiacTraits.sourcePath << ": Kernel information:           " << Kernel << std::endl;
}

long rrOfFirstSignal(const MrProt& prot)
{
    const long signal = prot.physiology().signal1;
    return MrPhysiology::indexOf(signal) >= 0 ? prot.physiology().signal(signal).rrInterval_ms : 0;
}

void exportTimes(Preparation& p, double measureTime)
{
    p.expo.setMeasureTimeUsec(measureTime);
    p.expo.setTotalMeasureTimeUsec(RunLoop.getTotalMeasTimeUsec(&p.prot, &p.lim));
    if constexpr (!build::isHost)
        return;
    const long context = p.lim.getSeqBuffContext().word();
    if (context != 0 && (context & timeEstimateContext) == 0)
        return;
    long halts = 0;
    if (physioSelection.method1 == SEQ::METHOD_TRIGGERING) {
        const long halt = RunLoop.getTrigHaltDuration();
        if (halt >= 1)
            halts = static_cast<long>((RunLoop.getdScanTimeTrigHalt(1) * static_cast<double>(p.prot.repetitions) +
                                       RunLoop.getdScanTimeTrigHalt(0)) /
                                      static_cast<double>(halt));
    } else if (physioSelection.method1 == SEQ::METHOD_RETROGATING) {
        halts = p.measurements;
    }
    cSeqUT::setExpectedPhysioHalts(halts);
    const double estimate = fSUGetEstimatedMeasTimeUsec(&p.prot, &p.expo, halts, rrOfFirstSignal(p.prot));
    p.expo.setEstimatedMeasureTimeUsec(estimate);
    if (debug(debugEstimate))
        std::cout << "TrigHalts " << halts << " (method init once) estimated scan time " << estimate << std::endl;
}

Status exportResults(Preparation& p)
{
    p.expo.setRFEnergyInSequence_Ws(RunLoop.getEnergy(&p.prot) + p.listEnergy + p.kernelEnergy);
    long measured = 0;
    const Status lines = linesToMeasure(p.prot, measured);
    if (status::isFailure(lines))
        return p.report("Missing lines to measure", lines);
    p.expo.setMeasuredPELines(measured);
    p.expo.setMeasured3dPartitions(p.partitionsToMeasure);
    p.expo.setNegativeFillTime(cardiacTiming.negativeFillTime);
    p.expo.setNoOfDisplayedAsymmetricEchoes(p.prot.contrasts);
    p.expo.setAsymmetricEcho(0, Kernel.getAsymmetry());
    if (p.prot.contrasts == 2)
        p.expo.setAsymmetricEcho(1, Kernel.getAsymmetry());
    p.expo.setNoOfImagScanPerPhaseStabScan(p.prot.contrasts);
    p.expo.setApplicationCard(applicationCard);
    const char* sequenceString = hasInversion(p.prot) ? "tfl" : (p.prot.fastImaging().rfSpoiling ? "fl" : "mo");
    fSUSetSequenceString(sequenceString, &p.prot, &p.expo);
    Kernel.setFTFlags(&p.expo);
    p.expo.setRelevantReadoutsForMeasTime(RunLoop.getNumberOfRelevantADCs());
    const long segments = std::max(1L, p.prot.segments());
    p.expo.setSharedDimension(cardiacTraits.sharedPhases ? 2 : 1);
    if constexpr (cardiacTraits.scaleFactor3D)
        p.expo.setAdditionalScaleFactor(p.prot.is3D() ? 3.0 : 1.0);
    p.expo.setPCAlgorithm(1);
    long phaseCorScans = 0;
    if (p.prot.recon().hasRealPart())
        phaseCorScans = p.prot.contrasts * segments;
    else if (!cardiacTraits.sharedPhases && physioSelection.method1 == SEQ::METHOD_RETROGATING)
        phaseCorScans = p.linesToMeasure / segments;
    p.expo.setPhaseCorScans(phaseCorScans);
    return status::ok;
}

Status chooseReconstruction(Preparation& p)
{
    const long segments = std::max(1L, p.prot.segments());
    // The shared-phases build has no retrospective gating.
    const bool retro = !cardiacTraits.sharedPhases && physioSelection.method1 == SEQ::METHOD_RETROGATING;
    if (!retro) {
        const double rate = RunLoop.getDataRateMBytePerSec(&p.prot, &p.lim, p.prot.contrasts * segments);
        if (!RunLoop.setRavaProgram(&p.prot, &p.lim, &p.expo, rate, ravaScheme))
            return RunLoop.getNLSStatus();
    }
    if (cardiacTraits.sharedPhases || retro) {
        p.expo.setRAVAProgramParam(raveDataRateParam,
                                   static_cast<long>(RunLoop.getDataRateMBytePerSec(&p.prot, &p.lim, 1) * 1000.0));
        p.lim.setRAVAProgramFilename(cardiacTraits.sharedPhases ? sharedPhasesProgram : retroProgram);
        p.expo.setOnlineFFT(1);
        p.expo.setRAVAProgramParam(raveOnlineParam, 1);
    }
    if constexpr (cardiacTraits.cardiacSimultaneousRule)
        if (simultaneous(p.prot) && p.prot.slices() % (4 * std::max(1L, p.prot.concatenations())) != 0)
            p.expo.setRAVAProgramParam(raveSliceParam, p.expo.getRAVAProgramParam(raveSliceParam) | 1);
    return status::ok;
}

Status prepare(Preparation& p)
{
    const Status s = steps::run(p, {checkRules, countKSpace, setUpKernel, prepareLoop, countRequests, prepareBlocks,
                                    prepareKernelTiming, energyAndGain});
    if (s != status::ok)
        return s;
    const double t = measurementTime(p);
    debugSummary(p, t);
    exportTimes(p, t);
    const Status exported = steps::run(p, {exportResults, chooseReconstruction});
    if (exported != status::ok)
        return exported;
    if (p.TRneeded != p.prot.tr()[0] || p.TIneeded != p.prot.ti()[0])
        return status::general;
    traceExit(p.lim, functionName);
    return status::okPrepared;
}

} // namespace

bool calculateTRTIFillTimes(MrProt* prot, SeqLim* lim, SeqExpo* expo, long* TIneeded, long* TRneeded)
{
    const CardiacTiming& t = cardiacTiming;
    const bool fits = RunLoop.TrTiFillTimes(
        prot, lim, expo, t.kernelWithSatsTime, 1, (t.kernelTime - t.tiOffset + t.outsideSatTime) * t.inversionFactor,
        (t.tiOffset + t.outsideSatTime) * t.inversionFactor, t.kernelTime - t.tiOffset, t.tiOffset + t.outsideSatTime,
        &cardiacTiming.negativeFillTime);
    return fc_kernel::neededTRAndTI(RunLoop, prot, lim, fits, TIneeded, TRneeded);
}

extern "C" SEQ_EXPORT Status fSEQPrep(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    traceEntry(*lim, functionName);
    Preparation p(*prot, *lim, *expo);
    return prepare(p);
}
