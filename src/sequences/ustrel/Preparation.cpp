// The preparation of the susceptibility-weighted sequence: rules, slices, reordering, loop, kernel, saturations,
// fill times, time and energy, exports, reconstruction, the susceptibility-weighting defaults, the site's limit of
// reconstruction blocks and the parallel-acquisition step.

#include "src/sequences/ustrel/Preparation.h"

#include "src/sequences/ustrel/Globals.h"
#include "src/sequences/ustrel/KernelSetup.h"
#include "src/sequences/ustrel/PreparationRules.h"

#include "platform/loops/RxGain.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/CoilContext.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/SeqUT.h"
#include "src/acquisition/Quorra.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* functionName = "fSEQPrep";
constexpr const char* breastProperty = "BREAST";
constexpr const char* swiProgram = "%CUSTOMERRAVAPROGS%\\RavaProgramSWI3D";
constexpr long swiProgramParameter = 30;

// Longest times between two quick saturations (us).
constexpr long quickFatInterval_weak = 75000;
constexpr long quickFatInterval_strong = 50000;
constexpr long quickWaterInterval = 160000;
constexpr long quickRegionalInterval = 150000;

constexpr double magnetisationTransferOffset_Hz = 1500.0;
constexpr double inversionThicknessFactor = 0.2;

// Spoiler moments (mT/m*us); at 2.9 T stronger ones keep the saturations' rest from refocusing.
constexpr double field3T = 2.9;
constexpr double fieldTolerance_T = 0.1;
constexpr double quickSpoilerLow = 9000.0;
constexpr double quickSpoilerHigh = 31000.0;
constexpr double quickSpoilerHigh3T = 135000.0;
constexpr double spoilerHigh3T = 65000.0;
constexpr double spoilerHigh = 15000.0;
constexpr double spoilerSweepSteps = 3.0;

constexpr double realPartPhaseCorrectionThreshold = 0.75;
constexpr long phaseCorrectionModeBits = 0x1a;
constexpr long pcAlgorithmReferenceScans = 2;
constexpr long pcAlgorithmFull = 1;
constexpr long pcAlgorithmPartialFourier = 3;

constexpr long rxGainThreshold = 10;
constexpr long applicationCard = 8;
constexpr double scaleFactor3D = 2.0;
constexpr double scaleFactor2D = 1.0;
constexpr long schemeLinesInner = 1;
constexpr long schemePartitionsInner = 2;
constexpr Status bothSeverityBits = 0xC0000000u;
constexpr long ms_per_s = 1000;

struct Preparation
{
    MrProt& prot;
    SeqLim& lim;
    SeqExpo& expo;
    const SelectedCoilElements coils;

    long kernelsPerCall = 1;
    long segments = 1;
    long phases = 1;
    long slicesPerConcat = 1;
    long kernelRequests = 0;
    long callsPerMeasurement = 0;
    long negativeFill = 0;
    long taggingRequests = 0;
    double listEnergy = 0.0;
    double measureTime = 0.0;
    double totalTime = 0.0;
    double energy = 0.0;
    Status result = status::ok;

    long perCallTime = 0;
    long perKernelTime = 0;
    long quickTime = 0;

    Preparation(MrProt& p, SeqLim& l, SeqExpo& e) : prot(p), lim(l), expo(e), coils(p, l.getCoilContext()) {}

    bool binarySearch() const { return lim.isContextPrepForBinarySearch(); }
    bool mayChangeProtocol() const { return lim.getSeqBuffContext().mayChangeProtocol(); }
    bool respiratoryTriggering() const
    {
        return prot.physiology().signal1 == SEQ::SIGNAL_RESPIRATION &&
               prot.physiology().method1 == SEQ::METHOD_TRIGGERING;
    }
    bool swi() const { return prot.specialCard().longs[wip::swi] == wip::swiOn; }
    long fatSuppression() const { return prot.preparations().fatSuppression; }
    long waterSuppression() const { return prot.preparations().waterSuppression; }
    long tr() const { return prot.tr()[0]; }

    // The exit that hands SeqExpo the negative fill time.
    Status failWithFill(Status s)
    {
        expo.setNegativeFillTime(negativeFill);
        return status::isFailure(s) ? s : status::general;
    }
    Status ruleText(const char* text)
    {
        if (*text != '\0' && !binarySearch())
            seqtrace::errorLine(functionName, text);
        return failWithFill(status::general);
    }
};

bool at3T()
{
    static const MSUProxy magnet;
    return std::fabs(magnet.getNominalB0() - field3T) <= fieldTolerance_T;
}

Status markProtocol(Preparation& p)
{
    p.prot.sequenceField = 1;
    return status::ok;
}

Status countsOfTheLoop(Preparation& p)
{
    p.phases = std::max(1L, p.prot.phases());
    p.segments = std::max(1L, p.prot.segments());
    switch (p.prot.kSpace().multiSliceMode) {
    case SEQ::MSM_SEQUENTIAL:
        p.kernelsPerCall = p.segments;
        break;
    case SEQ::MSM_INTERLEAVED:
        p.kernelsPerCall = 1;
        break;
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence multi slice mode = %d  ", functionName,
                        static_cast<int>(p.prot.kSpace().multiSliceMode));
        return status::general;
    }
    saturationPlans.regionalQuick = 0;
    saturationPlans.regionalNormal = 0;
    spoilerSweep.quickSaturationCalls = 0;
    // An increment left by an earlier protocol would sweep this one's spoiler beyond its own moments.
    spoilerSweep.step = 0.0;
    physioSelection = {p.prot.physiology().signal1, p.prot.physiology().method1};
    return status::ok;
}

Status checkRules(Preparation& p)
{
    if (const char* violated = violatedRule(p.prot))
        return p.ruleText(violated);
    // The slice counts divide the saturation and energy terms below.
    if (p.prot.slices() < 1 || p.prot.concatenations() < 1)
        return status::general;
    return status::ok;
}

Status placeSlices(Preparation& p)
{
    const Status s = fSUPrepSlicePosArray(&p.prot, &p.lim, asSLC);
    if (status::isFailure(s)) {
        seqtrace::errorLine(functionName, "fSUPrepSlicePosArray");
        return p.failWithFill(s);
    }
    return status::ok;
}

Status reorder(Preparation& p)
{
    const Status s = fCalculateReordering(&p.prot, &p.lim);
    return s == status::ok ? s : p.failWithFill(s);
}

Status setTriggering(Preparation& p)
{
    const MrPhysiology& physio = p.prot.physiology();
    if (p.respiratoryTriggering()) {
        RunLoop.setTriggerKind(seqloop::triggerSteadyState);
        RunLoop.setlKernelsPerTriggerCheck(1);
        RunLoop.setbSteadyStateUnitTest(false);
        RunLoop.setbSteadyStateDebugMode(false);
        RunLoop.setlLinesPerTrigger(p.segments);
        p.expo.setAcqWindowFactor(p.segments);
        const MrPhysioSignal& signal = physio.signal(physio.signal1);
        if (signal.triggerDelay_us + p.expo.getAcqWindowFactor() * p.tr() > signal.acquisitionWindow_ms * ms_per_s)
            return status::general;
        return status::ok;
    }
    if (physio.method1 == SEQ::METHOD_TRIGGERING)
        RunLoop.setTriggerKind(seqloop::triggerECGFill);
    RunLoop.setlLinesPerTrigger(1);
    p.expo.setAcqWindowFactor(1);
    return status::ok;
}

Status setEncodingLoops(Preparation& p)
{
    const ReorderingResults& r = reorderResults;
    switch (p.prot.kSpace().dimension) {
    case SEQ::DIM_2:
        RunLoop.setLinesToMeasure(
            std::max(1L, p.respiratoryTriggering() ? r.linesMeasured : r.linesMeasured / p.segments));
        RunLoop.setPartitionsToMeasure(1);
        RunLoop.setLoopLength3dE(0);
        return status::ok;
    case SEQ::DIM_3:
        if (encodes3DAsOneIndex(p.prot)) {
            RunLoop.setLoopLength3dE(Reorder.getNoOfReorderIndices());
        } else {
            RunLoop.setLinesToMeasure(std::max(1L, r.linesMeasured));
            RunLoop.setPartitionsToMeasure(std::max(1L, r.partitionsMeasured / p.segments));
            RunLoop.setLoopLength3dE(0);
        }
        return status::ok;
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", functionName,
                        static_cast<int>(p.prot.kSpace().dimension));
        return status::general;
    }
}

Status setUpLoop(Preparation& p)
{
    RunLoop.setdDBThicknessFactor(0.0);
    RunLoop.setlFurtherLoopLength(1);
    RunLoop.setdIRThicknessFactor(p.prot.preparations().inversion == SEQ::SLICE_SELECTIVE ? inversionThicknessFactor
                                                                                          : 0.0);
    switch (p.prot.kSpace().multiSliceMode) {
    case SEQ::MSM_SEQUENTIAL:
        RunLoop.setSliceLoopMode(seqloop::sliceLoopSequential);
        break;
    case SEQ::MSM_INTERLEAVED:
        RunLoop.setSliceLoopMode(seqloop::sliceLoopInterleaved);
        break;
    default:
        SEQ_TRACE_ERROR("%s: Unknown multiSliceMode = %d  ", functionName,
                        static_cast<int>(p.prot.kSpace().multiSliceMode));
        return status::general;
    }
    RunLoop.setlPreparingTime(p.prot.segments() > 1 && !p.respiratoryTriggering() ? 1 : 0);
    if (p.prot.recon().hasRealPart()) {
        RunLoop.setlPreparingTime(0);
        RunLoop.setbPhaseCorrectionScan(true);
    }
    Status s = setTriggering(p);
    if (s != status::ok)
        return s;
    RunLoop.setPhasesToMeasure(p.phases);
    if ((s = setEncodingLoops(p)) != status::ok)
        return s;
    if (p.prot.is3D() || p.prot.segments() > 1)
        RunLoop.setTReffective(false);
    RunLoop.setPerformOscBit(false);
    RunLoop.setPerformTokTokTok(true);
    RunLoop.setbTRFillAfterKernel(p.kernelsPerCall != 1);
    RunLoop.setbParallelAcquisition(p.prot.pat().mode != SEQ::PAT_MODE_NONE);
    return status::ok;
}

Status prepareLoop(Preparation& p)
{
    return RunLoop.prep(&p.prot, &p.lim, &p.expo) ? status::ok : RunLoop.getNLSStatus();
}

Status prepareKernelTiming(Preparation& p)
{
    Status s = fSelectAndPrepRFPulse(&p.prot, &p.expo, &pExcitationPulse);
    if (s != status::ok)
        return p.failWithFill(s);
    if (!ZEBKernel.setRFPulseForExcitation(pExcitationPulse))
        return ZEBKernel.getNLSStatus();
    const ReorderingResults& r = reorderResults;
    s = fSetKernelParameter(&p.prot, &p.lim, r.lines, r.centreLine, r.partitions, r.centrePartition);
    if (s != status::ok)
        return p.failWithFill(s);
    // Only a protocol that may still be corrected goes on after a failing timing: the kernel's preparation refuses.
    const Status t = fCalculateZEBTiming(&p.prot, &p.lim, &p.expo);
    if ((t & bothSeverityBits) == bothSeverityBits && !p.mayChangeProtocol())
        return t;
    return status::ok;
}

Status prepareKernel(Preparation& p)
{
    p.kernelRequests = RunLoop.getKernelRequestsPerMeasurement(&p.lim, p.kernelsPerCall);
    ZEBKernel.setRequestsPerMeasurement(p.kernelRequests);
    if (!ZEBKernel.prep(&p.prot, &p.lim, &p.expo))
        return ZEBKernel.getNLSStatus();
    p.callsPerMeasurement = p.kernelRequests / p.kernelsPerCall;
    p.slicesPerConcat = (p.prot.slices() + p.prot.concatenations() - 1) / p.prot.concatenations();
    return status::ok;
}

long quickRequests(const Preparation& p, const QuickSaturationPlan& plan)
{
    return (p.callsPerMeasurement / p.prot.slices()) * p.prot.concatenations() * plan.perConcatenation;
}

Status planQuick(Preparation& p, long tMax, QuickSaturationPlan& plan, long multiple)
{
    const Status s = fCalculateNoOfQuickSatsPerConcat(&p.prot, tMax, p.slicesPerConcat, &plan.perConcatenation,
                                                      &plan.interval, &plan.everyCall, multiple);
    return s == status::ok ? s : p.failWithFill(s);
}

void setUpChemicalSaturation(Preparation& p, SeqBuildBlockCSat& block, long mode, bool quick,
                             const QuickSaturationPlan& plan, const char* ident)
{
    block.setRequestsPerMeasurement(quick && !plan.everyCall ? quickRequests(p, plan) : p.callsPerMeasurement);
    block.setCSatMode(mode);
    block.setIdent(ident);
    block.setGSWDGradientPerformance(&p.prot, &p.lim);
}

Status setUpFatSaturation(Preparation& p)
{
    QuickSaturationPlan& plan = saturationPlans.fat;
    plan = QuickSaturationPlan{};
    const bool quick = p.fatSuppression() == SEQ::FAT_SATURATION_QUICK;
    if (quick) {
        long tMax = 0;
        switch (p.prot.preparations().fatSatMode) {
        case SEQ::FAT_SAT_WEAK:
            tMax = quickFatInterval_weak;
            break;
        case SEQ::FAT_SAT_STRONG:
            tMax = quickFatInterval_strong;
            break;
        default:
            SEQ_TRACE_ERROR("%s: Unknown fat sat mode = %d  ", functionName,
                            static_cast<int>(p.prot.preparations().fatSatMode));
            return status::general;
        }
        const Status s = planQuick(p, tMax, plan, 1);
        if (s != status::ok)
            return s;
    }
    setUpChemicalSaturation(p, CSatFat, SeqBuildBlockCSat::fatSaturation, quick, plan, "zebFS");
    return status::ok;
}

Status setUpWaterSaturation(Preparation& p)
{
    QuickSaturationPlan& plan = saturationPlans.water;
    plan = QuickSaturationPlan{};
    const bool quick = p.waterSuppression() == SEQ::WATER_SATURATION_QUICK;
    if (quick) {
        const Status s = planQuick(p, quickWaterInterval, plan, 1);
        if (s != status::ok)
            return s;
    }
    setUpChemicalSaturation(p, CSatWater, SeqBuildBlockCSat::waterSaturation, quick, plan, "zebWS");
    return status::ok;
}

Status setUpRegionalSaturations(Preparation& p)
{
    const MrPreparations& prep = p.prot.preparations();
    const long used = std::clamp(prep.rsats, 0L, static_cast<long>(regionalSaturationCount));
    for (long i = 0; i < used; ++i)
        ++(prep.rsat[static_cast<std::size_t>(i)].quick ? saturationPlans.regionalQuick
                                                        : saturationPlans.regionalNormal);
    QuickSaturationPlan& plan = saturationPlans.regional;
    plan = QuickSaturationPlan{};
    if (saturationPlans.regionalQuick > 0) {
        const Status s = planQuick(p, quickRegionalInterval, plan, std::max(1L, saturationPlans.fat.interval));
        if (s != status::ok)
            return s;
    }
    for (int i = 0; i < regionalSaturationCount; ++i) {
        const bool quick = prep.rsat[static_cast<std::size_t>(i)].quick;
        RSat[i].setRequestsPerMeasurement(quick && !plan.everyCall ? quickRequests(p, plan) : p.callsPerMeasurement);
        char ident[SeqBuildBlock::identSize];
        std::snprintf(ident, sizeof ident, "zebRS%1ld", static_cast<long>(i + 1));
        RSat[i].setIdent(ident);
        RSat[i].setGSWDGradientPerformance(&p.prot, &p.lim);
    }
    return status::ok;
}

Status setUpMagnetisationTransfer(Preparation& p)
{
    MSat.setRequestsPerMeasurement(p.callsPerMeasurement);
    MSat.setFrequencyOffset(magnetisationTransferOffset_Hz);
    MSat.setIdent("zebMS");
    MSat.setGSWDGradientPerformance(&p.prot, &p.lim);
    const double tr = static_cast<double>(p.tr());
    switch (p.prot.kSpace().multiSliceMode) {
    case SEQ::MSM_SEQUENTIAL:
        MSat.setEffTrTime(tr / ms_per_s);
        break;
    case SEQ::MSM_INTERLEAVED:
        MSat.setEffTrTime(tr / static_cast<double>(p.prot.slices()) * static_cast<double>(p.prot.concatenations()) /
                          ms_per_s);
        break;
    default:
        SEQ_TRACE_ERROR("%s: Unknown multi slice mode = %d  ", functionName,
                        static_cast<int>(p.prot.kSpace().multiSliceMode));
        return status::general;
    }
    TSat.setRequestsPerMeasurement(p.kernelRequests);
    TSat.setIdent("zebTS");
    TSat.setGSWDGradientPerformance(&p.prot, &p.lim);
    return status::ok;
}

bool anyQuickSaturation(const Preparation& p)
{
    return saturationPlans.regionalQuick > 0 || p.fatSuppression() == SEQ::FAT_SATURATION_QUICK ||
           p.waterSuppression() == SEQ::WATER_SATURATION_QUICK;
}

Status setUpSpoiler(Preparation& p)
{
    SpoilerSweep& sweep = spoilerSweep;
    if (anyQuickSaturation(p)) {
        sweep.low = quickSpoilerLow;
        sweep.high = at3T() ? quickSpoilerHigh3T : quickSpoilerHigh;
    } else if (at3T()) {
        sweep.low = spoilerHigh3T;
        sweep.high = spoilerHigh3T;
    } else {
        sweep.high = spoilerHigh;
    }
    SatSpoil.setMoments(0.0, sweep.high, sweep.high);
    SatSpoil.setRequestsPerMeasurement(p.prot.preparations().hasTSat() ? p.kernelRequests : p.callsPerMeasurement);
    SatSpoil.setGSWDGradientPerformance(&p.prot, &p.lim);
    (void)SatSpoil.prep(&p.prot, &p.lim, &p.expo);
    sweep.duration = SatSpoil.isPrepared() ? SatSpoil.getDurationPerRequest() : 0;
    return status::ok;
}

Status setUpTagging(Preparation& p)
{
    const long requests = RunLoop.getKernelRequestsPerMeasurement(&p.lim, 1);
    p.taggingRequests = requests / p.phases;
    if (p.prot.phaseStabilisation && requests % p.phases != 0)
        p.taggingRequests += p.prot.slices();
    GridTag.setRequestsPerMeasurement(p.taggingRequests);
    GridTag.setIdent("zebGT");
    GridTag.setGSWDGradientPerformance(&p.prot, &p.lim);
    LineTag.setRequestsPerMeasurement(p.taggingRequests);
    LineTag.setIdent("zebLT");
    LineTag.setGSWDGradientPerformance(&p.prot, &p.lim);
    return status::ok;
}

Status setUpSaturations(Preparation& p)
{
    for (auto step : {setUpFatSaturation, setUpWaterSaturation, setUpRegionalSaturations, setUpMagnetisationTransfer,
                      setUpSpoiler, setUpTagging}) {
        const Status s = step(p);
        if (s != status::ok)
            return s;
    }
    return status::ok;
}

Status prepareBlockList(Preparation& p)
{
    if (SBB.prepSBBAll(&p.prot, &p.lim, &p.expo, &p.listEnergy))
        return status::ok;
    const SeqBuildBlock* failed = SBB.getpSBBLastPrep();
    return failed != nullptr ? failed->getNLSStatus() : SBB.getNLSStatus();
}

bool isMultiple(long call, long interval)
{
    return interval == 0 || call % interval == 0;
}

long countQuickSaturationCalls(const Preparation& p)
{
    long calls = 0;
    for (long k = 0; k < p.slicesPerConcat; ++k)
        if ((saturationPlans.regionalQuick > 0 && isMultiple(k, saturationPlans.regional.interval)) ||
            (p.fatSuppression() == SEQ::FAT_SATURATION_QUICK && isMultiple(k, saturationPlans.fat.interval)) ||
            (p.waterSuppression() == SEQ::WATER_SATURATION_QUICK && isMultiple(k, saturationPlans.water.interval)))
            ++calls;
    return calls;
}

long quickOrPerCall(Preparation& p, long duration, bool quick, const QuickSaturationPlan& plan)
{
    if (quick && !plan.everyCall)
        return duration * plan.perConcatenation;
    p.perCallTime += duration;
    return 0;
}

Status sumSaturationTimes(Preparation& p)
{
    long quickRegional = 0;
    for (SeqBuildBlockRSat& band : RSat)
        quickRegional +=
            quickOrPerCall(p, band.getDurationPerRequest(), band.isQuick(p.prot), saturationPlans.regional);
    const long quickFat = quickOrPerCall(p, CSatFat.getDurationPerRequest(),
                                         p.fatSuppression() == SEQ::FAT_SATURATION_QUICK, saturationPlans.fat);
    const long quickWater = quickOrPerCall(p, CSatWater.getDurationPerRequest(),
                                           p.waterSuppression() == SEQ::WATER_SATURATION_QUICK, saturationPlans.water);
    p.perCallTime += MSat.getDurationPerRequest();
    p.perKernelTime = TSat.getDurationPerRequest();

    const long d = spoilerSweep.duration;
    const SaturationPlans& plans = saturationPlans;
    long quickSpoiler = 0;
    if (p.prot.preparations().hasTSat()) {
        p.perKernelTime += d;
    } else if (plans.regional.everyCall || plans.fat.everyCall || plans.water.everyCall || plans.regionalNormal > 0 ||
               p.fatSuppression() == SEQ::FAT_SATURATION || p.waterSuppression() == SEQ::WATER_SATURATION ||
               p.prot.preparations().mtc) {
        p.perCallTime += d;
    } else if (anyQuickSaturation(p)) {
        const long calls = countQuickSaturationCalls(p);
        spoilerSweep.quickSaturationCalls = calls;
        spoilerSweep.step = (spoilerSweep.high - spoilerSweep.low) / spoilerSweepSteps;
        quickSpoiler = d * calls;
    }
    p.quickTime = quickRegional + quickFat + quickWater + quickSpoiler;
    RunLoop.setlQuickSatTimeInsideTR(p.quickTime);
    RunLoop.setlNoOfSlicesPerQuickSat(0);
    RunLoop.setbHandleTRTIConflict(true);
    return status::ok;
}

Status fitFillTimes(Preparation& p)
{
    const long kt = ZEBKernel.getlTRMin();
    const long k = p.kernelsPerCall;
    bool fits = false;
    if (p.prot.preparations().inversion == SEQ::INVERSION_OFF) {
        fits = RunLoop.TrTiFillTimes(&p.prot, &p.lim, &p.expo, p.perCallTime + k * (p.perKernelTime + kt), 1, 0, 0, kt,
                                     p.perCallTime + k * p.perKernelTime, &p.negativeFill);
    } else {
        const long pass = p.perKernelTime + kt;
        const long half = k / 2;
        const long toCentre = p.perCallTime + half * pass;
        fits = RunLoop.TrTiFillTimes(&p.prot, &p.lim, &p.expo, p.perCallTime + k * pass, 1, toCentre, toCentre,
                                     (half + 1) * pass, toCentre, &p.negativeFill);
    }
    if (!fits && !p.mayChangeProtocol())
        return RunLoop.getNLSStatus();
    return status::ok;
}

Status measureTime(Preparation& p)
{
    double t = RunLoop.getMeasurementTimeUsec(&p.prot, &p.lim, 0);
    // In double: lines x concatenations x averages x TR x repetitions leaves 32 bits for long protocols.
    const double tr = static_cast<double>(p.tr());
    const double runs = static_cast<double>(p.prot.repetitions + 1);
    // The dummy rounds of respiratory triggering, one more with phase stabilisation.
    if (p.respiratoryTriggering()) {
        t += static_cast<double>(reorderResults.linesMeasured / p.segments) *
             static_cast<double>(p.prot.concatenations()) * static_cast<double>(p.prot.averages) * tr * runs;
        if (p.prot.phaseStabilisation)
            t += tr * runs;
    }
    t += static_cast<double>(LineTag.getDurationPerRequest() + GridTag.getDurationPerRequest()) *
         static_cast<double>(p.taggingRequests);
    RunLoop.setdMeasureTimeUsec(t, 0);
    p.measureTime = t;
    p.totalTime = RunLoop.getTotalMeasTimeUsec(&p.prot, &p.lim);
    return status::ok;
}

double respiratoryEnergy(const Preparation& p)
{
    const double kernel = ZEBKernel.getEnergyPerRequest() + TSat.getEnergyPerRequest();
    const double slices = static_cast<double>(p.prot.slices());
    const double concatenations = static_cast<double>(p.prot.concatenations());
    const double averages = static_cast<double>(p.prot.averages);
    const double linesPerSegment = static_cast<double>(reorderResults.linesMeasured / p.segments);
    const double rounds = slices * averages * linesPerSegment;
    const double quickRounds = concatenations * averages * linesPerSegment;
    const bool quickRegional = saturationPlans.regionalQuick > 0;
    const double nRSat = static_cast<double>(saturationPlans.regional.perConcatenation);
    const auto chemical = [](SeqBuildBlockCSat& block, long suppression, long quick, long plain, double quickCount,
                             double quickFactor, double plainFactor) {
        if (suppression == quick)
            return block.getEnergyPerRequest() * quickFactor * quickCount;
        if (suppression == plain)
            return block.getEnergyPerRequest() * plainFactor;
        return 0.0;
    };
    const double nFat = static_cast<double>(saturationPlans.fat.perConcatenation);
    const double nWater = static_cast<double>(saturationPlans.water.perConcatenation);
    double e = kernel * rounds;
    for (SeqBuildBlockRSat& band : RSat)
        e += band.getEnergyPerRequest() * (quickRegional ? quickRounds * nRSat : rounds);
    e += chemical(CSatFat, p.fatSuppression(), SEQ::FAT_SATURATION_QUICK, SEQ::FAT_SATURATION, nFat, quickRounds,
                  rounds);
    e += chemical(CSatWater, p.waterSuppression(), SEQ::WATER_SATURATION_QUICK, SEQ::WATER_SATURATION, nWater,
                  quickRounds, rounds);
    if (p.prot.phaseStabilisation) {
        e += kernel * slices;
        for (SeqBuildBlockRSat& band : RSat)
            e += band.getEnergyPerRequest() * (quickRegional ? concatenations * nRSat : slices);
        e += chemical(CSatFat, p.fatSuppression(), SEQ::FAT_SATURATION_QUICK, SEQ::FAT_SATURATION, nFat, concatenations,
                      slices);
        e += chemical(CSatWater, p.waterSuppression(), SEQ::WATER_SATURATION_QUICK, SEQ::WATER_SATURATION, nWater,
                      concatenations, slices);
    }
    return e * static_cast<double>(p.prot.repetitions + 1);
}

Status sumEnergy(Preparation& p)
{
    const double runs = static_cast<double>(p.prot.repetitions + 1);
    const double kernel = ZEBKernel.getEnergyPerRequest() * static_cast<double>(p.kernelRequests) * runs;
    const double preparation = RunLoop.getRfEnergyDB() + RunLoop.getRfEnergyRecovery();
    double loop = preparation * static_cast<double>(Reorder.getNoOfReorderIndices()) *
                  static_cast<double>(p.prot.averages) * static_cast<double>(p.prot.slices()) *
                  static_cast<double>(p.phases) * runs / static_cast<double>(p.kernelsPerCall);
    loop += preparation * static_cast<double>(RunLoop.getlPreparingScans()) * static_cast<double>(p.prot.slices()) *
            static_cast<double>(p.phases) * runs;
    if (p.prot.phaseStabilisation)
        loop += RunLoop.getRfEnergyDB() * static_cast<double>(p.prot.slices());
    const double respiratory = p.respiratoryTriggering() ? respiratoryEnergy(p) : 0.0;
    p.energy = p.listEnergy + kernel + loop + respiratory + RunLoop.getScoutEnergy_Ws();
    return status::ok;
}

Status setReceiverGain(Preparation& p)
{
    const Status s = fSSLSetRxGain(fSURxGainCode(&p.prot, &p.lim, rxGainThreshold, 0), &p.prot, &p.lim);
    return status::isFailure(s) ? p.failWithFill(s) : status::ok;
}

Status setSequenceString(Preparation& p)
{
    const char* text = p.prot.preparations().inversion != SEQ::INVERSION_OFF ? "tfl"
                       : p.prot.fastImaging().rfSpoiling                     ? "fl"
                                                                             : "mo";
    fSUSetSequenceString(text, &p.prot, &p.expo);
    return status::ok;
}

double estimatedMeasurementTime(Preparation& p)
{
    const long context = p.lim.getSeqBuffContext().word();
    const long haltDuration = RunLoop.getTrigHaltDuration();
    if (!(context == 0 || p.lim.getSeqBuffContext().isTimeEstimate()) || haltDuration == 0)
        return 0.0;
    const long halts = static_cast<long>(RunLoop.getdScanTimeTrigHalt(1) * static_cast<double>(p.prot.repetitions) +
                                         RunLoop.getdScanTimeTrigHalt(0)) /
                       haltDuration;
    cSeqUT::setExpectedPhysioHalts(halts);
    const MrPhysiology& physio = p.prot.physiology();
    const long delay = MrPhysiology::indexOf(physio.signal1) >= 0 ? physio.signal(physio.signal1).triggerDelay_us : 0;
    const long interval_ms =
        (delay + p.tr() * std::max(1L, p.prot.phases()) * std::max(1L, p.expo.getAcqWindowFactor())) / ms_per_s;
    return fSUGetEstimatedMeasTimeUsec(&p.prot, &p.expo, halts, interval_ms);
}

Status exportResults(Preparation& p)
{
    SeqExpo& e = p.expo;
    e.setPhaseCorScans(p.prot.recon().hasRealPart() ? p.prot.contrasts * p.prot.segments() : 0);
    if constexpr (build::isHost)
        e.setEstimatedMeasureTimeUsec(estimatedMeasurementTime(p));
    e.setPreScans(RunLoop.getlPreparingScans());
    e.setMeasureTimeUsec(p.measureTime);
    e.setTotalMeasureTimeUsec(p.totalTime);
    e.setRFEnergyInSequence_Ws(p.energy);
    e.setMeasuredPELines(reorderResults.lines);
    e.setMeasured3dPartitions(reorderResults.partitions);
    e.setRelevantReadoutsForMeasTime(RunLoop.getNumberOfRelevantADCs());
    e.setApplicationCard(applicationCard);
    e.setNoOfDisplayedAsymmetricEchoes(p.prot.contrasts);
    e.setAsymmetricEcho(0, ZEBKernel.readOut(0).getdExactReadOutAsym());
    e.setAdditionalScaleFactor(p.prot.is3D() ? scaleFactor3D : scaleFactor2D);
    return status::ok;
}

Status choosePhaseCorrection(Preparation& p)
{
    const long base = p.prot.kSpace().baseResolution;
    const double measuredFraction =
        static_cast<double>(Reorder.getHighestLinNo() + 1) / static_cast<double>(Reorder.getNoOfLines());
    if ((p.prot.recon().mode & phaseCorrectionModeBits) != 0) {
        p.expo.setPCAlgorithm(pcAlgorithmReferenceScans);
        p.expo.setNoOfPhaseCorrLines(base * 32 / 256);
        p.expo.setLinSlopeLength(base * 32 / 256);
        p.expo.setNoOfPhaseCorrColumns(base * 32 / 256);
        p.expo.setColSlopeLength(base * 32 / 256);
    } else if (measuredFraction >= realPartPhaseCorrectionThreshold) {
        p.expo.setPCAlgorithm(pcAlgorithmFull);
    } else if (p.prot.recon().hasRealPart()) {
        return p.ruleText("No realpart reconstruction with partial fourier 5/8 and 4/8.");
    } else {
        p.expo.setPCAlgorithm(pcAlgorithmPartialFourier);
        p.expo.setNoOfPhaseCorrLines(base * 16 / 256);
        p.expo.setLinSlopeLength(base * 16 / 256);
        p.expo.setNoOfPhaseCorrColumns(base * 128 / 256);
        p.expo.setColSlopeLength(base * 128 / 256);
    }
    RunLoop.setbSegmentedLinesOrPartitions(p.prot.segments() > 1);
    return status::ok;
}

Status chooseReconstruction(Preparation& p)
{
    const long contrasts = p.prot.contrasts;
    switch (p.prot.kSpace().dimension) {
    case SEQ::DIM_2: {
        const long readouts = p.respiratoryTriggering() ? contrasts : contrasts * p.prot.segments();
        const double rate = RunLoop.getDataRateMBytePerSec(&p.prot, &p.lim, readouts);
        return RunLoop.setRavaProgram(&p.prot, &p.lim, &p.expo, rate, schemeLinesInner) ? status::ok
                                                                                        : RunLoop.getNLSStatus();
    }
    case SEQ::DIM_3: {
        if (p.swi()) {
            p.lim.setRAVAProgramFilename(swiProgram);
            p.expo.setOnlineFFT(1);
            p.expo.setRAVAProgramParam(swiProgramParameter, 1);
            return status::ok;
        }
        const double rate =
            RunLoop.getDataRateMBytePerSec(&p.prot, &p.lim, contrasts) * static_cast<double>(p.prot.segments());
        if (!RunLoop.setRavaProgram(&p.prot, &p.lim, &p.expo, rate, schemePartitionsInner))
            return RunLoop.getNLSStatus();
        if (p.coils.isOneApplProp(breastProperty) &&
            !RunLoop.setRavaProgram(&p.prot, &p.lim, &p.expo, rate, schemeLinesInner))
            return RunLoop.getNLSStatus();
        return status::ok;
    }
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", functionName,
                        static_cast<int>(p.prot.kSpace().dimension));
        return status::general;
    }
}

Status prepareRealTimeControl(Preparation& p)
{
    if (RTControl.prep(&p.prot, &p.lim, &p.expo, asSLC))
        return status::ok;
    if (!p.binarySearch())
        SEQ_TRACE_ERROR("%s: RTControl.prep failed.", functionName);
    return status::general;
}

// A protocol whose susceptibility-weighting entries were never set gets their defaults, when it may be changed.
Status writeWipDefaults(Preparation& p)
{
    auto& card = p.prot.specialCard().longs;
    if (card[wip::readoutPolarity] != 0)
        return status::ok;
    if (!p.mayChangeProtocol())
        return status::general;
    for (const wip::Default& d : wip::defaults)
        card[static_cast<std::size_t>(d.entry)] = d.value;
    return status::ok;
}

Status checkReconstructionBlocks(Preparation& p)
{
    if constexpr (!build::isHost)
        return status::ok;
    long blocks = p.prot.slices() * p.prot.contrasts * (p.prot.repetitions + 1);
    if (p.prot.is3D())
        blocks *= p.prot.kSpace().imagesPerSlab;
    if (blocks > lMaxReconstructionBlocks) {
        SEQ_TRACE_ERROR("%s: ERROR: Maximum number of RAVA blocks exceeded.", functionName);
        return status::general;
    }
    return status::ok;
}

Status prepareParallelAcquisition(Preparation& p)
{
    const Status s = fPATPrepPost(&p.prot, &p.lim, &p.expo, &Reorder);
    if (status::isFailure(s)) {
        if (!p.binarySearch())
            seqtrace::errorLine(functionName, "fPATPrepPost");
        return p.failWithFill(s);
    }
    p.result = s;
    return status::ok;
}

using Step = Status (*)(Preparation&);

constexpr Step preparationSteps[] = {
    markProtocol,
    countsOfTheLoop,
    checkRules,
    placeSlices,
    reorder,
    setUpLoop,
    prepareLoop,
    prepareKernelTiming,
    prepareKernel,
    setUpSaturations,
    prepareBlockList,
    sumSaturationTimes,
    fitFillTimes,
    measureTime,
    sumEnergy,
    setReceiverGain,
    setSequenceString,
    exportResults,
    choosePhaseCorrection,
    chooseReconstruction,
    prepareRealTimeControl,
    writeWipDefaults,
    checkReconstructionBlocks,
    prepareParallelAcquisition,
};

} // namespace

Status prepareSequence(MrProt& prot, SeqLim& lim, SeqExpo& expo)
{
    Preparation preparation{prot, lim, expo};
    for (Step step : preparationSteps) {
        const Status s = step(preparation);
        if (s != status::ok)
            return s;
    }
    return preparation.result;
}
