#include "src/acquisition/GradientEchoPreparation.h"

#include "src/acquisition/Quorra.h"
#include "src/common/Trace.h"

#include "platform/blocks/SBBList.h"
#include "platform/blocks/SeqBuildBlockCSat.h"
#include "platform/blocks/SeqBuildBlockMSat.h"
#include "platform/blocks/SeqBuildBlockRSat.h"
#include "platform/blocks/SeqBuildBlockSpoilGrad.h"
#include "platform/blocks/SeqBuildBlockTSat.h"
#include "platform/blocks/SeqBuildBlockTagging.h"
#include "platform/loops/RealTimeControl.h"
#include "platform/loops/RxGain.h"
#include "platform/loops/SeqLoop.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SlicePos.h"
#include "platform/reordering/ReorderInfo.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/SeqUT.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gradient_echo {

namespace {

constexpr const char* functionName = "fSEQPrep";
constexpr const char* breastProperty = "BREAST";

// Longest times between two quick saturations (us).
constexpr long quickFatInterval_weak = 75000;
constexpr long quickFatInterval_strong = 50000;
constexpr long quickWaterInterval = 160000;
constexpr long quickRegionalInterval = 150000;

constexpr double magnetisationTransferOffset_Hz = 1500.0;
constexpr double inversionThicknessFactor = 0.2;

// Spoiler moments (mT/m*us). At 2.9 T a stronger spoiler keeps the saturations' rest from refocusing.
constexpr double field3T = 2.9;
constexpr double fieldTolerance_T = 0.1;
constexpr double quickSpoilerLow = 9000.0;
constexpr double quickSpoilerHigh = 31000.0;
constexpr double spoilerHigh3T = 65000.0;
constexpr double spoilerHigh = 15000.0;
constexpr double spoilerSweepSteps = 3.0;

constexpr long rxGainThreshold = 10;
constexpr unsigned long steadyStateDebugBit = 0x01000000;
constexpr long ms_per_s = 1000;

Status unknownMultiSliceMode(const MrProt& prot, const char* what)
{
    SEQ_TRACE_ERROR("%s: Unknown %s = %d  ", functionName, what, static_cast<int>(prot.kSpace().multiSliceMode));
    return status::general;
}

Status unknownDimension(const MrProt& prot)
{
    SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", functionName, static_cast<int>(prot.kSpace().dimension));
    return status::general;
}

Status setTriggering(Preparation& p, const PreparationObjects& o)
{
    SeqLoop& loop = o.loop;
    const MrPhysiology& physio = p.prot.physiology();
    if (p.respiratoryTriggering()) {
        loop.setTriggerKind(seqloop::triggerSteadyState);
        loop.setlKernelsPerTriggerCheck(1);
        loop.setbSteadyStateUnitTest(false);
        loop.setbSteadyStateDebugMode(o.readsSteadyStateDebugMode &&
                                      (p.lim.getSeqDebugMode() & steadyStateDebugBit) != 0);
        p.linesPerTrigger = p.segments;
        p.expo.setAcqWindowFactor(p.segments);
        const MrPhysioSignal& signal = physio.signal(physio.signal1);
        // The segments of one trigger must fit into the acquisition window after the trigger delay.
        if (p.expo.getAcqWindowFactor() * p.tr() + signal.triggerDelay_us > signal.acquisitionWindow_ms * ms_per_s)
            return status::general;
        return status::ok;
    }
    if (physio.method1 == SEQ::METHOD_TRIGGERING)
        loop.setTriggerKind(seqloop::triggerECGFill);
    p.linesPerTrigger = 1;
    p.expo.setAcqWindowFactor(1);
    return status::ok;
}

Status setEncodingLoops(Preparation& p, const PreparationObjects& o)
{
    SeqLoop& loop = o.loop;
    const ReorderingResults& r = o.k;
    switch (p.prot.kSpace().dimension) {
    case SEQ::DIM_3:
        if (o.encodes3DAsOneIndex(p.prot)) {
            loop.setLoopLength3dE(o.reorder.getNoOfReorderIndices());
        } else {
            loop.setLinesToMeasure(std::max(1L, r.linesMeasured));
            loop.setPartitionsToMeasure(std::max(1L, r.partitionsMeasured / p.segments));
            loop.setLoopLength3dE(0);
        }
        return status::ok;
    case SEQ::DIM_2:
        loop.setLinesToMeasure(
            std::max(1L, p.respiratoryTriggering() ? r.linesMeasured : r.linesMeasured / p.segments));
        loop.setPartitionsToMeasure(1);
        loop.setLoopLength3dE(0);
        return status::ok;
    default:
        return unknownDimension(p.prot);
    }
}

Status planQuick(Preparation& p, long tMax, QuickSaturationPlan& plan, long multiple)
{
    const Status s = fCalculateNoOfQuickSatsPerConcat(&p.prot, tMax, p.slicesPerConcat, &plan.perConcatenation,
                                                      &plan.interval, &plan.everyCall, multiple);
    return s == status::ok ? s : p.failWithFill(s);
}

// Requests of a saturation that plays in quick mode only `perConcatenation` times in each concatenation.
long quickRequests(const Preparation& p, const QuickSaturationPlan& plan)
{
    return (p.callsPerMeasurement / p.prot.slices()) * p.prot.concatenations() * plan.perConcatenation;
}

long requestsOf(const Preparation& p, bool quick, const QuickSaturationPlan& plan)
{
    return quick && !plan.everyCall ? quickRequests(p, plan) : p.callsPerMeasurement;
}

void setUpChemicalSaturation(Preparation& p, SeqBuildBlockCSat& block, long mode, bool quick,
                             const QuickSaturationPlan& plan, const char* ident)
{
    block.setRequestsPerMeasurement(requestsOf(p, quick, plan));
    block.setCSatMode(mode);
    block.setIdent(ident);
    block.setGSWDGradientPerformance(&p.prot, &p.lim);
}

Status quickFatInterval(const MrProt& prot, long& tMax)
{
    switch (prot.preparations().fatSatMode) {
    case SEQ::FAT_SAT_WEAK:
        tMax = quickFatInterval_weak;
        return status::ok;
    case SEQ::FAT_SAT_STRONG:
        tMax = quickFatInterval_strong;
        return status::ok;
    default:
        SEQ_TRACE_ERROR("%s: Unknown fat sat mode = %d  ", functionName,
                        static_cast<int>(prot.preparations().fatSatMode));
        return status::general;
    }
}

Status setUpFatSaturation(Preparation& p, const SaturationBlocks& b)
{
    QuickSaturationPlan& plan = b.plans.fat;
    plan = QuickSaturationPlan{};
    const bool quick = p.fatSuppression() == SEQ::FAT_SATURATION_QUICK;
    if (quick) {
        long tMax = 0;
        Status s = quickFatInterval(p.prot, tMax);
        if (s == status::ok)
            s = planQuick(p, tMax, plan, 1);
        if (s != status::ok)
            return s;
    }
    setUpChemicalSaturation(p, b.fat, SeqBuildBlockCSat::fatSaturation, quick, plan, "zebFS");
    return status::ok;
}

Status setUpWaterSaturation(Preparation& p, const SaturationBlocks& b)
{
    QuickSaturationPlan& plan = b.plans.water;
    plan = QuickSaturationPlan{};
    const bool quick = p.waterSuppression() == SEQ::WATER_SATURATION_QUICK;
    if (quick) {
        const Status s = planQuick(p, quickWaterInterval, plan, 1);
        if (s != status::ok)
            return s;
    }
    setUpChemicalSaturation(p, b.water, SeqBuildBlockCSat::waterSaturation, quick, plan, "zebWS");
    return status::ok;
}

Status setUpRegionalSaturations(Preparation& p, const SaturationBlocks& b)
{
    const MrPreparations& prep = p.prot.preparations();
    const long used = std::clamp(prep.rsats, 0L, static_cast<long>(regionalSaturationCount));
    for (long i = 0; i < used; ++i)
        ++(prep.rsat[static_cast<std::size_t>(i)].quick ? b.plans.regionalQuick : b.plans.regionalNormal);
    QuickSaturationPlan& plan = b.plans.regional;
    plan = QuickSaturationPlan{};
    if (b.plans.regionalQuick > 0) {
        // The regional saturations play together with a quick fat saturation.
        const Status s = planQuick(p, quickRegionalInterval, plan, std::max(1L, b.plans.fat.interval));
        if (s != status::ok)
            return s;
    }
    for (int i = 0; i < regionalSaturationCount; ++i) {
        SeqBuildBlockRSat& band = b.regional[i];
        band.setRequestsPerMeasurement(requestsOf(p, prep.rsat[static_cast<std::size_t>(i)].quick, plan));
        char ident[SeqBuildBlock::identSize];
        std::snprintf(ident, sizeof ident, "zebRS%1ld", static_cast<long>(i) + 1);
        band.setIdent(ident);
        band.setGSWDGradientPerformance(&p.prot, &p.lim);
    }
    return status::ok;
}

Status setUpMagnetisationTransfer(Preparation& p, const SaturationBlocks& b)
{
    SeqBuildBlockMSat& mt = b.magnetisationTransfer;
    mt.setRequestsPerMeasurement(p.callsPerMeasurement);
    mt.setFrequencyOffset(magnetisationTransferOffset_Hz);
    mt.setIdent("zebMS");
    mt.setGSWDGradientPerformance(&p.prot, &p.lim);
    const double tr = static_cast<double>(p.tr());
    switch (p.prot.kSpace().multiSliceMode) {
    case SEQ::MSM_SEQUENTIAL:
        mt.setEffTrTime(tr / ms_per_s);
        break;
    case SEQ::MSM_INTERLEAVED:
        mt.setEffTrTime(tr / static_cast<double>(p.prot.slices()) * static_cast<double>(p.prot.concatenations()) /
                        ms_per_s);
        break;
    default:
        return unknownMultiSliceMode(p.prot, "multi slice mode");
    }
    b.travelling.setRequestsPerMeasurement(p.kernelRequests);
    b.travelling.setIdent("zebTS");
    b.travelling.setGSWDGradientPerformance(&p.prot, &p.lim);
    return status::ok;
}

bool anyQuickSaturation(const Preparation& p, const SaturationPlans& plans)
{
    return plans.regionalQuick > 0 || p.fatSuppression() == SEQ::FAT_SATURATION_QUICK ||
           p.waterSuppression() == SEQ::WATER_SATURATION_QUICK;
}

Status setUpSpoiler(Preparation& p, const SaturationBlocks& b)
{
    SpoilerSweep& sweep = b.sweep;
    if (anyQuickSaturation(p, b.plans)) {
        sweep.low = quickSpoilerLow;
        sweep.high = at3T() ? b.spoilerChoice.quickHigh3T : quickSpoilerHigh;
    } else if (at3T()) {
        sweep.high = spoilerHigh3T;
        if (b.spoilerChoice.lowEqualsHighAt3T)
            sweep.low = spoilerHigh3T;
    } else {
        sweep.high = spoilerHigh;
    }
    SeqBuildBlockSpoilGrad& spoiler = b.spoiler;
    spoiler.setMoments(0.0, sweep.high, sweep.high);
    spoiler.setRequestsPerMeasurement(p.prot.preparations().hasTSat() ? p.kernelRequests : p.callsPerMeasurement);
    spoiler.setGSWDGradientPerformance(&p.prot, &p.lim);
    (void)spoiler.prep(&p.prot, &p.lim, &p.expo);
    sweep.duration = spoiler.getDurationPerRequest();
    return status::ok;
}

void setUpTag(const Preparation& p, SeqBuildBlock& tag, const char* ident)
{
    tag.setRequestsPerMeasurement(p.taggingRequests);
    tag.setIdent(ident);
    tag.setGSWDGradientPerformance(&p.prot, &p.lim);
}

Status setUpTagging(Preparation& p, const PreparationObjects& o)
{
    const long requests = o.loop.getKernelRequestsPerMeasurement(&p.lim, 1);
    p.taggingRequests = requests / p.phases;
    if (p.prot.phaseStabilisation && requests % p.phases != 0)
        p.taggingRequests += p.prot.slices();
    setUpTag(p, o.saturations.gridTag, "zebGT");
    setUpTag(p, o.saturations.lineTag, "zebLT");
    return status::ok;
}

bool isMultiple(long call, long interval)
{
    return interval == 0 || call % interval == 0;
}

// The kernel calls of a concatenation that carry a quick saturation, and so a spoiler.
long countQuickSaturationCalls(const Preparation& p, const SaturationPlans& plans)
{
    long calls = 0;
    for (long k = 0; k < p.slicesPerConcat; ++k)
        if ((plans.regionalQuick > 0 && isMultiple(k, plans.regional.interval)) ||
            (p.fatSuppression() == SEQ::FAT_SATURATION_QUICK && isMultiple(k, plans.fat.interval)) ||
            (p.waterSuppression() == SEQ::WATER_SATURATION_QUICK && isMultiple(k, plans.water.interval)))
            ++calls;
    return calls;
}

// A saturation in quick mode adds its time once per play in the concatenation, else once per call.
long quickOrPerCall(Preparation& p, long duration, bool quick, const QuickSaturationPlan& plan)
{
    if (quick && !plan.everyCall)
        return duration * plan.perConcatenation;
    p.perCallTime += duration;
    return 0;
}

// The spoiler plays with every kernel under a travelling saturation, in every call after saturations that play in
// every call, and else only in the calls of a quick saturation, sweeping its moments.
long addSpoilerTime(Preparation& p, const SaturationBlocks& b)
{
    const long d = b.sweep.duration;
    const SaturationPlans& plans = b.plans;
    if (p.prot.preparations().hasTSat()) {
        p.perKernelTime += d;
    } else if (plans.regional.everyCall || plans.fat.everyCall || plans.water.everyCall || plans.regionalNormal > 0 ||
               p.fatSuppression() == SEQ::FAT_SATURATION || p.waterSuppression() == SEQ::WATER_SATURATION ||
               p.prot.preparations().mtc) {
        p.perCallTime += d;
    } else if (anyQuickSaturation(p, plans)) {
        const long calls = countQuickSaturationCalls(p, plans);
        b.sweep.quickSaturationCalls = calls;
        const double steps = b.spoilerChoice.sweepsOverQuickCalls ? static_cast<double>(calls) : spoilerSweepSteps;
        b.sweep.step = steps > 0.0 ? (b.sweep.high - b.sweep.low) / steps : 0.0;
        return d * calls;
    }
    return 0;
}

// The energy of the dummy rounds that respiratory triggering adds.
double respiratoryEnergy(const Preparation& p, const PreparationObjects& o, double kernelEnergy)
{
    const SaturationBlocks& b = o.saturations;
    const double travelling = b.travelling.getEnergyPerRequest();
    const double slices = static_cast<double>(p.prot.slices());
    const double concatenations = static_cast<double>(p.prot.concatenations());
    const double averages = static_cast<double>(p.prot.averages);
    const double linesPerSegment = static_cast<double>(o.k.linesMeasured / p.segments);
    const double rounds = slices * averages * linesPerSegment;
    const double quickRounds = concatenations * averages * linesPerSegment;
    const bool quickRegional = b.plans.regionalQuick > 0;
    const double nRSat = static_cast<double>(b.plans.regional.perConcatenation);
    const double nFat = static_cast<double>(b.plans.fat.perConcatenation);
    const double nWater = static_cast<double>(b.plans.water.perConcatenation);

    auto chemical = [](SeqBuildBlockCSat& block, long suppression, long quickValue, long everyCallValue,
                       double quickCount, double quickFactor, double plain) {
        if (suppression == quickValue)
            return block.getEnergyPerRequest() * quickFactor * quickCount;
        if (suppression == everyCallValue)
            return block.getEnergyPerRequest() * plain;
        return 0.0;
    };
    // One round over the slices (quick saturations: over the concatenations), added term by term.
    auto addRound = [&](double& e, double perSlice, double perConcatenation) {
        e += kernelEnergy * perSlice + travelling * perSlice;
        for (SeqBuildBlockRSat& band : b.regional)
            e += band.getEnergyPerRequest() * (quickRegional ? perConcatenation * nRSat : perSlice);
        e += chemical(b.fat, p.fatSuppression(), SEQ::FAT_SATURATION_QUICK, SEQ::FAT_SATURATION, nFat, perConcatenation,
                      perSlice);
        e += chemical(b.water, p.waterSuppression(), SEQ::WATER_SATURATION_QUICK, SEQ::WATER_SATURATION, nWater,
                      perConcatenation, perSlice);
    };
    double e = 0.0;
    addRound(e, rounds, quickRounds);
    if (p.prot.phaseStabilisation)
        addRound(e, slices, concatenations);
    return e * static_cast<double>(p.prot.repetitions + 1);
}

} // namespace

Preparation::Preparation(MrProt& p, SeqLim& l, SeqExpo& e) : prot(p), lim(l), expo(e), coils(p, l.getCoilContext()) {}

bool Preparation::binarySearch() const
{
    return lim.isContextPrepForBinarySearch();
}

bool Preparation::mayChangeProtocol() const
{
    return lim.getSeqBuffContext().mayChangeProtocol();
}

bool Preparation::respiratoryTriggering() const
{
    return prot.physiology().signal1 == SEQ::SIGNAL_RESPIRATION && prot.physiology().method1 == SEQ::METHOD_TRIGGERING;
}

bool Preparation::hasBreastCoil() const
{
    return coils.isOneApplProp(breastProperty);
}

long Preparation::fatSuppression() const
{
    return prot.preparations().fatSuppression;
}

long Preparation::waterSuppression() const
{
    return prot.preparations().waterSuppression;
}

long Preparation::tr() const
{
    return prot.tr()[0];
}

Status Preparation::failWithFill(Status s)
{
    expo.setNegativeFillTime(negativeFill);
    return status::isFailure(s) ? s : status::general;
}

Status Preparation::refuse(const char* text)
{
    if (*text != '\0' && !binarySearch())
        seqtrace::errorLine(functionName, text);
    return failWithFill(status::general);
}

bool at3T()
{
    static const MSUProxy magnet;
    return std::fabs(magnet.getNominalB0() - field3T) <= fieldTolerance_T;
}

Status countLoop(Preparation& p, const PreparationObjects& o)
{
    // A shot of no lines plays no kernel, while the time and energy would count one.
    if (p.prot.segments() < 1)
        return p.refuse("");
    p.phases = std::max(1L, p.prot.phases());
    p.segments = p.prot.segments();
    switch (p.prot.kSpace().multiSliceMode) {
    case SEQ::MSM_SEQUENTIAL:
        p.kernelsPerCall = p.segments;
        break;
    case SEQ::MSM_INTERLEAVED:
        p.kernelsPerCall = 1;
        break;
    default:
        return unknownMultiSliceMode(p.prot, "sequence multi slice mode");
    }
    const SaturationBlocks& b = o.saturations;
    b.plans.regionalQuick = 0;
    b.plans.regionalNormal = 0;
    b.sweep.quickSaturationCalls = 0;
    // A step left by an earlier protocol would sweep the spoiler of this one beyond its own moments.
    b.sweep.step = 0.0;
    return status::ok;
}

Status checkSliceCounts(Preparation& p)
{
    return p.prot.slices() < 1 || p.prot.concatenations() < 1 ? status::general : status::ok;
}

Status placeSlices(Preparation& p, const PreparationObjects& o)
{
    const Status s = fSUPrepSlicePosArray(&p.prot, &p.lim, o.slicePositions);
    if (status::isFailure(s)) {
        seqtrace::errorLine(functionName, "fSUPrepSlicePosArray");
        return p.failWithFill(s);
    }
    return status::ok;
}

Status setUpLoop(Preparation& p, const PreparationObjects& o)
{
    SeqLoop& loop = o.loop;
    loop.setdIRThicknessFactor(p.prot.preparations().inversion == SEQ::SLICE_SELECTIVE ? inversionThicknessFactor
                                                                                       : 0.0);
    loop.setdDBThicknessFactor(0.0);
    loop.setlFurtherLoopLength(1);
    switch (p.prot.kSpace().multiSliceMode) {
    case SEQ::MSM_SEQUENTIAL:
        loop.setSliceLoopMode(seqloop::sliceLoopSequential);
        break;
    case SEQ::MSM_INTERLEAVED:
        loop.setSliceLoopMode(seqloop::sliceLoopInterleaved);
        break;
    default:
        return unknownMultiSliceMode(p.prot, "multiSliceMode");
    }
    // Segmented sequential imaging brings the magnetisation to its steady state before the first segment.
    loop.setlPreparingTime(p.prot.segments() > 1 && !p.respiratoryTriggering() ? 1 : 0);
    if (p.prot.recon().hasRealPart()) {
        loop.setbPhaseCorrectionScan(true);
        loop.setlPreparingTime(0);
    }
    Status s = setTriggering(p, o);
    if (s != status::ok)
        return s;
    loop.setPhasesToMeasure(p.phases);
    if ((s = setEncodingLoops(p, o)) != status::ok)
        return s;
    if (p.prot.is3D() || p.prot.segments() > 1)
        loop.setTReffective(false);
    loop.setPerformOscBit(false);
    loop.setPerformTokTokTok(true);
    loop.setbTRFillAfterKernel(p.kernelsPerCall != 1);
    loop.setbParallelAcquisition(p.prot.pat().mode != SEQ::PAT_MODE_NONE);
    return status::ok;
}

Status prepareLoop(Preparation& p, const PreparationObjects& o)
{
    return o.loop.prep(&p.prot, &p.lim, &p.expo) ? status::ok : o.loop.getNLSStatus();
}

Status prepareKernel(Preparation& p, const PreparationObjects& o, SeqBuildBlock& kernel)
{
    p.kernelRequests = o.loop.getKernelRequestsPerMeasurement(&p.lim, p.kernelsPerCall);
    kernel.setRequestsPerMeasurement(p.kernelRequests);
    if (!kernel.prep(&p.prot, &p.lim, &p.expo))
        return kernel.getNLSStatus();
    p.callsPerMeasurement = p.kernelRequests / p.kernelsPerCall;
    p.slicesPerConcat = (p.prot.slices() + p.prot.concatenations() - 1) / p.prot.concatenations();
    return status::ok;
}

Status passTiming(const Preparation& p, Status timing)
{
    constexpr Status bothSeverityBits = 0xC0000000u;
    if ((timing & bothSeverityBits) == bothSeverityBits && !p.mayChangeProtocol())
        return timing;
    return status::ok;
}

Status setUpSaturations(Preparation& p, const PreparationObjects& o)
{
    const SaturationBlocks& b = o.saturations;
    for (auto step : {setUpFatSaturation, setUpWaterSaturation, setUpRegionalSaturations, setUpMagnetisationTransfer,
                      setUpSpoiler}) {
        const Status s = step(p, b);
        if (s != status::ok)
            return s;
    }
    return setUpTagging(p, o);
}

Status prepareBlockList(Preparation& p, const PreparationObjects& o)
{
    if (o.blocks.prepSBBAll(&p.prot, &p.lim, &p.expo, &p.listEnergy))
        return status::ok;
    const SeqBuildBlock* failed = o.blocks.getpSBBLastPrep();
    return failed != nullptr ? failed->getNLSStatus() : o.blocks.getNLSStatus();
}

Status sumSaturationTimes(Preparation& p, const PreparationObjects& o)
{
    const SaturationBlocks& b = o.saturations;
    long quickTime = 0;
    for (SeqBuildBlockRSat& band : b.regional)
        quickTime += quickOrPerCall(p, band.getDurationPerRequest(), band.isQuick(p.prot), b.plans.regional);
    quickTime +=
        quickOrPerCall(p, b.fat.getDurationPerRequest(), p.fatSuppression() == SEQ::FAT_SATURATION_QUICK, b.plans.fat);
    quickTime += quickOrPerCall(p, b.water.getDurationPerRequest(), p.waterSuppression() == SEQ::WATER_SATURATION_QUICK,
                                b.plans.water);
    p.perCallTime += b.magnetisationTransfer.getDurationPerRequest();
    p.perKernelTime = b.travelling.getDurationPerRequest();
    quickTime += addSpoilerTime(p, b);
    o.loop.setlQuickSatTimeInsideTR(quickTime);
    o.loop.setlNoOfSlicesPerQuickSat(0);
    o.loop.setbHandleTRTIConflict(true);
    return status::ok;
}

Status fitFillTimes(Preparation& p, const PreparationObjects& o, long trMin)
{
    const long kernel = trMin + p.perKernelTime;
    const long k = p.kernelsPerCall;
    const long scanTime = p.perCallTime + k * kernel;
    bool fits = false;
    if (p.prot.preparations().inversion == SEQ::INVERSION_OFF) {
        fits = o.loop.TrTiFillTimes(&p.prot, &p.lim, &p.expo, scanTime, 1, 0, 0, trMin,
                                    p.perCallTime + k * p.perKernelTime, &p.negativeFill);
    } else {
        // The inversion sits before the centre of the call: TI counts to the middle kernel.
        const long half = k / 2;
        const long toCentre = p.perCallTime + half * kernel;
        fits = o.loop.TrTiFillTimes(&p.prot, &p.lim, &p.expo, scanTime, 1, toCentre, toCentre, (half + 1) * kernel,
                                    toCentre, &p.negativeFill);
    }
    if (!fits && !p.mayChangeProtocol())
        return o.loop.getNLSStatus();
    return status::ok;
}

Status measureTime(Preparation& p, const PreparationObjects& o)
{
    double t = o.loop.getMeasurementTimeUsec(&p.prot, &p.lim, 0);
    // In double: lines x concatenations x averages x TR x repetitions leaves 32 bits for long protocols.
    const double tr = static_cast<double>(p.tr());
    const double runs = static_cast<double>(p.prot.repetitions + 1);
    if (p.respiratoryTriggering()) {
        // One round of dummy kernels per trigger: the lines of one trigger's segments; one more with stabilisation.
        const double linesPerSegment = static_cast<double>(o.k.linesMeasured / p.segments);
        t += runs * linesPerSegment * static_cast<double>(p.prot.concatenations()) *
             static_cast<double>(p.prot.averages) * tr;
        if (p.prot.phaseStabilisation)
            t += tr * runs;
    }
    t += static_cast<double>(p.taggingRequests) * static_cast<double>(o.saturations.lineTag.getDurationPerRequest() +
                                                                      o.saturations.gridTag.getDurationPerRequest());
    o.loop.setdMeasureTimeUsec(t, 0);
    p.measureTime = t;
    p.totalTime = o.loop.getTotalMeasTimeUsec(&p.prot, &p.lim);
    return status::ok;
}

Status sumEnergy(Preparation& p, const PreparationObjects& o, double kernelEnergyPerRequest, double scoutEnergy)
{
    const SeqLoop& loop = o.loop;
    const double runs = static_cast<double>(p.prot.repetitions + 1);
    const double kernel = kernelEnergyPerRequest * static_cast<double>(p.kernelRequests) * runs;
    const double preparation = loop.getRfEnergyDB() + loop.getRfEnergyRecovery();
    double energy = preparation * static_cast<double>(o.reorder.getNoOfReorderIndices()) *
                    static_cast<double>(p.prot.averages) * static_cast<double>(p.prot.slices()) *
                    static_cast<double>(p.phases) * runs / static_cast<double>(p.kernelsPerCall);
    // The preparing calls: each preparing scan runs every slice and phase.
    const double preparingCalls = static_cast<double>(loop.getlPreparingScans()) *
                                  static_cast<double>(p.prot.slices()) * static_cast<double>(p.phases);
    energy += preparation * preparingCalls * runs;
    if (p.prot.phaseStabilisation)
        energy += loop.getRfEnergyDB() * static_cast<double>(p.prot.slices());
    const double respiratory = p.respiratoryTriggering() ? respiratoryEnergy(p, o, kernelEnergyPerRequest) : 0.0;
    p.energy = p.listEnergy + kernel + energy + respiratory + scoutEnergy;
    return status::ok;
}

Status setReceiverGain(Preparation& p)
{
    const Status s = fSSLSetRxGain(fSURxGainCode(&p.prot, &p.lim, rxGainThreshold, 0), &p.prot, &p.lim);
    if (status::isFailure(s))
        return p.failWithFill(s);
    p.result = s;
    return status::ok;
}

Status setSequenceString(Preparation& p)
{
    const char* text = p.prot.preparations().inversion != SEQ::INVERSION_OFF ? "tfl"
                       : p.prot.fastImaging().rfSpoiling                     ? "fl"
                                                                             : "mo";
    fSUSetSequenceString(text, &p.prot, &p.expo);
    return status::ok;
}

double estimatedMeasurementTime(Preparation& p, const PreparationObjects& o)
{
    const long context = p.lim.getSeqBuffContext().word();
    const long haltDuration = o.loop.getTrigHaltDuration();
    if (!(context == 0 || p.lim.getSeqBuffContext().isTimeEstimate()) || haltDuration == 0)
        return 0.0;
    const long halts = static_cast<long>(o.loop.getdScanTimeTrigHalt(1) * static_cast<double>(p.prot.repetitions) +
                                         o.loop.getdScanTimeTrigHalt(0)) /
                       haltDuration;
    cSeqUT::setExpectedPhysioHalts(halts);
    const MrPhysiology& physio = p.prot.physiology();
    const long delay = MrPhysiology::indexOf(physio.signal1) >= 0 ? physio.signal(physio.signal1).triggerDelay_us : 0;
    const long interval_ms =
        (p.tr() * std::max(1L, p.prot.phases()) * std::max(1L, p.expo.getAcqWindowFactor()) + delay) / ms_per_s;
    return fSUGetEstimatedMeasTimeUsec(&p.prot, &p.expo, halts, interval_ms);
}

Status prepareRealTimeControl(Preparation& p, const PreparationObjects& o)
{
    if (o.realTime.prep(&p.prot, &p.lim, &p.expo, o.slicePositions))
        return status::ok;
    if (!p.binarySearch())
        SEQ_TRACE_ERROR("%s: RTControl.prep failed.", functionName);
    return status::general;
}

Status prepareParallelAcquisition(Preparation& p, const PreparationObjects& o)
{
    const Status s = fPATPrepPost(&p.prot, &p.lim, &p.expo, &o.reorder);
    if (status::isFailure(s)) {
        if (!p.binarySearch())
            seqtrace::errorLine(functionName, "fPATPrepPost");
        return p.failWithFill(s);
    }
    p.result = s;
    return status::ok;
}

} // namespace gradient_echo
