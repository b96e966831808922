// fSEQPrep of the retrospectively gated cine sequence. The cardiac phases follow from the segmentation, the k-space
// order becomes a segmented cine order, the measurement time is counted in heartbeats of the measured mean RR
// interval, and the RR acceptance window of the special card is brought up to date.

#include "src/sequences/zeb_kalo/Preparation.h"
#include "src/common/Steps.h"

#include "src/sequences/zeb_kalo/Globals.h"
#include "src/sequences/zeb_kalo/KernelSetup.h"
#include "src/sequences/zeb_kalo/RetroUI.h"

#include "platform/loops/RxGain.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/CoilContext.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SlicePos.h"
#include "platform/system/HardwareProxies.h"
#include "src/acquisition/QuickSaturation.h"
#include "src/acquisition/Quorra.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

extern RetroUI m_RetroUI;

namespace {

constexpr const char* functionName = "fSEQPrep";
constexpr unsigned long steadyStateUnitTestBit = 0x1000000;
constexpr unsigned long retroUITraceBits = 0x1 | 0x80000;

constexpr long quickFatIntervalMode1 = 75000;
constexpr long quickFatIntervalMode2 = 50000;
constexpr long quickWaterInterval = 160000;
constexpr long quickRegionalInterval = 150000;
constexpr double magnetisationTransferOffset_Hz = 1500.0;
constexpr double inversionThicknessFactor = 0.2;

constexpr double field3T = 2.9;
constexpr double fieldTolerance_T = 0.1;
constexpr double quickSpoilerFirst = 9000.0;
constexpr double quickSpoilerMoment = 31000.0;
constexpr double spoilerMoment = 15000.0;
constexpr double spoilerMoment3T = 65000.0;

constexpr double realPartThreshold = 0.75;
constexpr long phaseCorrectionLinesDivisor = 16;
constexpr long phaseCorrectionColumnsDivisor = 2;
constexpr long pcAlgorithmFull = 1;
constexpr long pcAlgorithmPartialFourier = 3;
constexpr long rxGainThreshold = 10;
constexpr long applicationCard = 8;
constexpr long schemeLinesInner = 1;
constexpr long schemePartitionsInner = 2;
constexpr double scaleFactor3D = 3.0;
constexpr const char* breastProperty = "BREAST";
constexpr const char* retroProgram = "%ValdrinRavaProgs%\\RavaProgram2D_Retro";
constexpr long onlineFFTRetro = 2;
constexpr long retroParam30 = 30;
constexpr long retroParam24 = 24;
constexpr long retroParam24Value = 8;

constexpr long fallbackRRMean_ms = 1000;
constexpr long fallbackRRStdDev_ms = 20;
constexpr double usPerMs = 1000.0;
constexpr double msPerUs = 0.001;

// The RR statistics of the previous retro preparation (host).
std::int16_t sLastRRMean_ms = 0;
std::int16_t sLastRRStdDev_ms = 0;

// The state of one preparation. G the phases as found, H the segments, m the kernels per call, K the kernel
// requests, K1 the kernel calls, S the slices per concatenation.
struct Prep
{
    MrProt& prot;
    SeqLim& lim;
    SeqExpo& expo;
    long G = 1;      // the phases as the preparation leaves them
    long Gfound = 1; // the phases as the protocol brought them
    long H = 1;
    long m = 1;
    long R1 = 1;
    long K = 0;
    long K1 = 0;
    long S = 1;
    long T = 0; // tagging requests
    long negativeFill = 0;
    double listEnergy = 0.0;
    double U = 0.0;
    double totalU = 0.0;
    double energy = 0.0;
    long normalPart = 0;
    long perKernelPart = 0;
    QuickPlans& quick = quickPlans;

    Prep(MrProt& p, SeqLim& l, SeqExpo& e) : prot(p), lim(l), expo(e) {}
    bool searching() const { return lim.isContextPrepForBinarySearch(); }
    bool mayChange() const { return lim.getSeqBuffContext().mayChangeProtocol(); }
    long tr() const { return prot.tr()[0]; }
    const MrPreparations& preps() const { return prot.preparations(); }
    bool quickFat() const { return preps().fatSuppression == SEQ::FAT_SATURATION_QUICK; }
    bool quickWater() const { return preps().waterSuppression == SEQ::WATER_SATURATION_QUICK; }
    bool respiratory() const
    {
        return prot.physiology().signal1 == SEQ::SIGNAL_RESPIRATION &&
               prot.physiology().method1 == SEQ::METHOD_TRIGGERING;
    }
    Status failWithFill(Status s)
    {
        expo.setNegativeFillTime(negativeFill);
        return status::isFailure(s) ? s : status::general;
    }
    void ruleMessage(const char* text) const
    {
        if (!searching())
            seqtrace::errorLine(functionName, text);
    }
};

bool at3T()
{
    static const MSUProxy theMSU;
    return std::fabs(theMSU.getNominalB0() - field3T) <= fieldTolerance_T;
}

Status countsAndRules(Prep& p)
{
    p.Gfound = std::max(1L, p.prot.phases());
    p.H = std::max(1L, p.prot.segments());
    switch (p.prot.kSpace().multiSliceMode) {
    case SEQ::MSM_SEQUENTIAL:
        p.m = p.H;
        break;
    case SEQ::MSM_INTERLEAVED:
        p.m = 1;
        break;
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence multi slice mode = %d  ", functionName,
                        static_cast<int>(p.prot.kSpace().multiSliceMode));
        return status::general;
    }
    p.R1 = p.prot.repetitions + 1;
    if (p.prot.kSpace().phaseResolution > 1.0 && !p.prot.recon().interpolation2D)
        return status::general;
    const MrPhysiology& physio = p.prot.physiology();
    retroPrepared.physioSignal1 = physio.signal1;
    retroPrepared.physioMethod1 = physio.method1;
    retroPrepared.physioSignal2 = physio.signal2;
    retroPrepared.physioMethod2 = physio.method2;
    return status::ok;
}

Status retroSettings(Prep& p)
{
    if constexpr (build::isHost) {
        const Status s = m_RetroUI.prep(&p.prot, &p.lim, &p.expo);
        if (status::isFailure(s)) {
            if ((p.lim.getSeqDebugMode() & retroUITraceBits) == retroUITraceBits)
                SEQ_TRACE_INFO("%s: Error from m_RetroUI.prep", functionName);
            return s;
        }
    }
    ZEBKernel.setORBU3(m_checkRetroUI.isORBU3Installed(&p.prot));
    retroPrepared.bRetroGated2D =
        m_checkRetroUI.isRetroActive(&p.prot) && eSequence == 0 && p.prot.kSpace().dimension == SEQ::DIM_2;
    p.prot.physiology().phases = retroPrepared.bRetroGated2D ? retroPhaseLimit(p.H) : 1;
    // The loop, the tags and the energy count the phases as they now stand: those found would belong to the
    // protocol before retrospective gating was switched on or off.
    p.G = p.prot.physiology().phases;
    return status::ok;
}

Status checkRules(Prep& p)
{
    const RetroRule* rule = violatedRetroRule(p.prot, p.Gfound);
    if (rule == nullptr)
        return status::ok;
    if (rule->tracedWithoutFill) {
        SEQ_TRACE_ERROR("%s: %s", functionName, rule->text);
        return status::general;
    }
    if (rule->text[0] != '\0')
        p.ruleMessage(rule->text);
    return p.failWithFill(status::general);
}

Status slicesAndReordering(Prep& p)
{
    const Status s = fSUPrepSlicePosArray(&p.prot, &p.lim, asSLC);
    if (status::isFailure(s)) {
        seqtrace::errorLine(functionName, "fSUPrepSlicePosArray");
        return p.failWithFill(s);
    }
    RetroPrepared& r = retroPrepared;
    const Status reorder =
        fCalculateReordering(&p.prot, &p.lim, &r.lLinesInKSpace, &r.lLinesToMeasure, &r.lKSpaceCenterLine,
                             &r.lPartitionsInKSpace, &r.lPartitionsToMeasure, &r.lKSpaceCenterPartition);
    return reorder == status::ok ? status::ok : p.failWithFill(reorder);
}

// The retro ECG halt waits this long after the trigger when the loop plays it (trigger kind 1); the steady-state
// trigger block that retro gating uses does not.
constexpr long ecgHaltFillAfterTrigger_us = 1000;

void setTriggering(Prep& p)
{
    if (p.prot.physiology().method1 != SEQ::METHOD_RETROGATING) {
        RunLoop.setlLinesPerTrigger(1);
        p.expo.setAcqWindowFactor(1);
        return;
    }
    RunLoop.setlECGFillAfterTrigger(ecgHaltFillAfterTrigger_us);
    RunLoop.setTriggerKind(seqloop::triggerSteadyState);
    RunLoop.setbSteadyStateUnitTest((p.lim.getSeqDebugMode() & steadyStateUnitTestBit) != 0);
    const long poll = ZEBKernel.isORBU3() ? 1 : m_checkRetroUI.getPMUPollInterval(&p.prot);
    RunLoop.setlKernelsPerTriggerCheck(poll);
    ZEBKernel.setPMUPollInterval(poll);
}

// Lines per segment (with the closing line of the retro loop) in 2D; in 3D the whole slab in one shot, or the
// elliptical table as one index.
bool setLoopLengths(Prep& p)
{
    const RetroPrepared& r = retroPrepared;
    switch (p.prot.kSpace().dimension) {
    case SEQ::DIM_2: {
        long lines = r.lLinesToMeasure / p.H;
        if (p.respiratory())
            lines = r.lLinesToMeasure;
        else if (r.bRetroGated2D)
            lines = r.lLinesToMeasure / p.H + 1;
        RunLoop.setLinesToMeasure(std::max(1L, lines));
        RunLoop.setPartitionsToMeasure(1);
        RunLoop.setLoopLength3dE(0);
        return true;
    }
    case SEQ::DIM_3:
        if (p.prot.kSpace().ellipticalScanning) {
            RunLoop.setLoopLength3dE(Reorder.getNoOfReorderIndices());
            return true;
        }
        RunLoop.setLinesToMeasure(std::max(1L, r.lLinesToMeasure));
        RunLoop.setPartitionsToMeasure(std::max(1L, r.lPartitionsToMeasure / p.H));
        RunLoop.setLoopLength3dE(0);
        return true;
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", functionName,
                        static_cast<int>(p.prot.kSpace().dimension));
        return false;
    }
}

Status setUpLoop(Prep& p)
{
    RunLoop.setdIRThicknessFactor(p.preps().inversion == SEQ::SLICE_SELECTIVE ? inversionThicknessFactor : 0.0);
    RunLoop.setdDBThicknessFactor(0.0);
    RunLoop.setlFurtherLoopLength(1);
    RunLoop.setSliceLoopMode(p.m == 1 ? seqloop::sliceLoopInterleaved : seqloop::sliceLoopSequential);
    RunLoop.setlPreparingTime(p.prot.segments() > 1 && !p.respiratory() ? 1 : 0);
    if (p.prot.recon().hasRealPart()) {
        RunLoop.setbPhaseCorrectionScan(true);
        RunLoop.setlPreparingTime(0);
    }
    setTriggering(p);
    RunLoop.setPhasesToMeasure(p.G);
    if (!setLoopLengths(p))
        return status::general;
    if (p.prot.is3D() || p.H > 1)
        RunLoop.setTReffective(false);
    RunLoop.setPerformOscBit(false);
    RunLoop.setPerformTokTokTok(true);
    RunLoop.setbSteadyStateTRFill(p.m != 1);
    RunLoop.setbTRFillAfterKernel(p.m != 1);
    RunLoop.setbParallelAcquisition(p.prot.pat().mode != SEQ::PAT_MODE_NONE);
    return RunLoop.prep(&p.prot, &p.lim, &p.expo) ? status::ok : RunLoop.getNLSStatus();
}

Status prepareKernel(Prep& p)
{
    Status s = fSelectAndPrepRFPulse(&p.prot, &p.expo, &pExcitationPulse);
    if (s != status::ok)
        return p.failWithFill(s);
    if (!ZEBKernel.setRFPulseForExcitation(pExcitationPulse))
        return ZEBKernel.getNLSStatus();
    const RetroPrepared& r = retroPrepared;
    s = fSetKernelParameter(&p.prot, &p.lim, r.lLinesInKSpace, r.lKSpaceCenterLine, r.lPartitionsInKSpace,
                            r.lKSpaceCenterPartition);
    if (s != status::ok)
        return p.failWithFill(s);
    constexpr Status errorSeverity = 0xC0000000u;
    const Status timing = fCalculateZEBTiming(&p.prot, &p.lim, &p.expo);
    if ((timing & errorSeverity) == errorSeverity && !p.mayChange())
        return timing;
    p.K = RunLoop.getKernelRequestsPerMeasurement(&p.lim, p.m);
    ZEBKernel.setRequestsPerMeasurement(p.K);
    if (!ZEBKernel.prep(&p.prot, &p.lim, &p.expo))
        return ZEBKernel.getNLSStatus();
    p.K1 = p.K / p.m;
    p.S = (p.prot.slices() + p.prot.concatenations() - 1) / std::max(1L, p.prot.concatenations());
    return status::ok;
}

long quickRequests(const Prep& p, const QuickSaturationPlan& plan)
{
    return p.K1 / std::max(1L, p.prot.slices()) * p.prot.concatenations() * plan.perConcatenation;
}

Status planQuick(Prep& p, bool quick, long interval, long multiple, QuickSaturationPlan& plan)
{
    plan = QuickSaturationPlan{};
    if (!quick)
        return status::ok;
    const Status s = fCalculateNoOfQuickSatsPerConcat(&p.prot, interval, p.S, &plan.perConcatenation, &plan.interval,
                                                      &plan.everyCall, multiple);
    return s == status::ok ? s : p.failWithFill(s);
}

void setUpBlock(Prep& p, SeqBuildBlock& block, long requests, const char* ident)
{
    block.setRequestsPerMeasurement(requests);
    block.setIdent(ident);
    block.setGSWDGradientPerformance(&p.prot, &p.lim);
}

Status setUpChemicalSaturations(Prep& p)
{
    long fatInterval = 0;
    if (p.quickFat()) {
        if (p.preps().fatSatMode == SEQ::FAT_SAT_WEAK)
            fatInterval = quickFatIntervalMode1;
        else if (p.preps().fatSatMode == SEQ::FAT_SAT_STRONG)
            fatInterval = quickFatIntervalMode2;
        else {
            SEQ_TRACE_ERROR("%s: Unknown fat sat mode = %d  ", functionName, static_cast<int>(p.preps().fatSatMode));
            return status::general;
        }
    }
    Status s = planQuick(p, p.quickFat(), fatInterval, 1, p.quick.fat);
    if (s != status::ok)
        return s;
    s = planQuick(p, p.quickWater(), quickWaterInterval, 1, p.quick.water);
    if (s != status::ok)
        return s;
    const QuickPlans& q = p.quick;
    setUpBlock(p, CSatFat, p.quickFat() && !q.fat.everyCall ? quickRequests(p, q.fat) : p.K1, "zebFS");
    CSatFat.setCSatMode(0);
    setUpBlock(p, CSatWater, p.quickWater() && !q.water.everyCall ? quickRequests(p, q.water) : p.K1, "zebWS");
    CSatWater.setCSatMode(1);
    return status::ok;
}

Status setUpBands(Prep& p)
{
    QuickPlans& q = p.quick;
    q.quickBands = q.normalBands = 0;
    // The protocol holds as many bands as the sequence has saturation blocks; a larger count reads no further.
    const long bands = std::clamp(p.preps().rsats, 0L, static_cast<long>(regionalSaturationCount));
    for (long i = 0; i < bands; ++i)
        ++(p.preps().rsat[static_cast<std::size_t>(i)].quick ? q.quickBands : q.normalBands);
    const Status s = planQuick(p, q.quickBands > 0, quickRegionalInterval, std::max(1L, q.fat.interval), q.bands);
    if (s != status::ok)
        return s;
    for (int i = 0; i < regionalSaturationCount; ++i) {
        char ident[32];
        std::snprintf(ident, sizeof ident, "zebRS%1ld", static_cast<long>(i) + 1);
        const bool quick = RSat[i].isQuick(p.prot) && !q.bands.everyCall;
        setUpBlock(p, RSat[i], quick ? quickRequests(p, q.bands) : p.K1, ident);
    }
    return status::ok;
}

bool anyQuick(const Prep& p)
{
    return p.quick.quickBands > 0 || p.quickFat() || p.quickWater();
}

void setUpOthers(Prep& p)
{
    setUpBlock(p, MSat, p.K1, "zebMS");
    MSat.setFrequencyOffset(magnetisationTransferOffset_Hz);
    // Interleaved, the pulse repeats once per slice of a concatenation (whole microseconds).
    const long repetition_us = p.m == 1 ? p.tr() / std::max(1L, p.prot.slices()) * p.prot.concatenations() : p.tr();
    MSat.setEffTrTime(static_cast<double>(repetition_us) * msPerUs);
    setUpBlock(p, TSat, p.K, "zebTS");

    RetroPrepared& r = retroPrepared;
    r.spoilerFirstMoment = anyQuick(p) ? quickSpoilerFirst : 0.0;
    r.spoilerMoment = at3T() ? spoilerMoment3T : anyQuick(p) ? quickSpoilerMoment : spoilerMoment;
    SatSpoil.setMoments(0.0, r.spoilerMoment, r.spoilerMoment);
    setUpBlock(p, SatSpoil, p.preps().hasTSat() ? p.K : p.K1, "zebSP");
    (void)SatSpoil.prep(&p.prot, &p.lim, &p.expo);
    r.spoilerDuration_us = SatSpoil.isPrepared() ? SatSpoil.getDurationPerRequest() : 0;

    p.T = RunLoop.getKernelRequestsPerMeasurement(&p.lim, 1) / p.G;
    if (p.prot.phaseStabilisation && RunLoop.getKernelRequestsPerMeasurement(&p.lim, 1) % p.G != 0)
        p.T += p.prot.slices();
    setUpBlock(p, GridTag, p.T, "zebGT");
    setUpBlock(p, LineTag, p.T, "zebLT");
}

Status prepareBlockList(Prep& p)
{
    Status s = setUpChemicalSaturations(p);
    if (s == status::ok)
        s = setUpBands(p);
    if (s != status::ok)
        return s;
    setUpOthers(p);
    if (SBB.prepSBBAll(&p.prot, &p.lim, &p.expo, &p.listEnergy))
        return status::ok;
    const SeqBuildBlock* failed = SBB.getpSBBLastPrep();
    return failed != nullptr ? failed->getNLSStatus() : SBB.getNLSStatus();
}

long duration(SeqBuildBlock& block)
{
    return block.isPrepared() ? block.getDurationPerRequest() : 0;
}

// The positions of a concatenation's kernel calls that carry a quick saturation, and so the spoiler.
long quickPositions(const Prep& p)
{
    const QuickPlans& q = p.quick;
    const auto due = [](long i, long interval) { return interval == 0 || i % interval == 0; };
    long count = 0;
    for (long i = 0; i < p.S; ++i)
        if ((q.quickBands > 0 && due(i, q.bands.interval)) || (p.quickFat() && due(i, q.fat.interval)) ||
            (p.quickWater() && due(i, q.water.interval)))
            ++count;
    return count;
}

// Time outside the kernel: the part once per call (N), the part per kernel (A) and the quick saturations.
void timesOutsideKernel(Prep& p)
{
    const QuickPlans& q = p.quick;
    RetroPrepared& r = retroPrepared;
    long normal = duration(MSat);
    long quickBandsTime = 0;
    bool normalBand = false;
    for (SeqBuildBlockRSat& band : RSat) {
        const bool quick = band.isQuick(p.prot) && !q.bands.everyCall;
        (quick ? quickBandsTime : normal) += duration(band);
        normalBand = normalBand || (!quick && band.isPrepared() && duration(band) > 0);
    }
    const bool normalFat = p.preps().fatSuppression == SEQ::FAT_SATURATION || (p.quickFat() && q.fat.everyCall);
    const bool normalWater =
        p.preps().waterSuppression == SEQ::WATER_SATURATION || (p.quickWater() && q.water.everyCall);
    if (!p.quickFat() || q.fat.everyCall)
        normal += duration(CSatFat);
    if (!p.quickWater() || q.water.everyCall)
        normal += duration(CSatWater);
    long quickTime = 0;
    if (q.quickBands > 0 && !q.bands.everyCall)
        quickTime += quickBandsTime * q.bands.perConcatenation;
    if (p.quickFat() && !q.fat.everyCall)
        quickTime += duration(CSatFat) * q.fat.perConcatenation;
    if (p.quickWater() && !q.water.everyCall)
        quickTime += duration(CSatWater) * q.water.perConcatenation;
    p.perKernelPart = duration(TSat);
    const bool tsat = p.preps().hasTSat();
    const bool spoilerEveryCall = q.bands.everyCall || q.fat.everyCall || q.water.everyCall || tsat || normalBand ||
                                  normalFat || normalWater || p.preps().mtc;
    r.spoilerMomentStep = 0.0;
    r.quickPositions = 0;
    if (spoilerEveryCall) {
        (tsat ? p.perKernelPart : normal) += r.spoilerDuration_us;
    } else if (anyQuick(p)) {
        r.quickPositions = quickPositions(p);
        if (r.quickPositions > 0)
            r.spoilerMomentStep = (r.spoilerMoment - quickSpoilerFirst) / static_cast<double>(r.quickPositions);
        quickTime += r.spoilerDuration_us * r.quickPositions;
    }
    p.normalPart = normal;
    RunLoop.setlQuickSatTimeInsideTR(quickTime);
    RunLoop.setlNoOfSlicesPerQuickSat(0);
    RunLoop.setbHandleTRTIConflict(true);
}

Status fillTimes(Prep& p)
{
    const long Tk = ZEBKernel.getlTRMin();
    const long A = p.perKernelPart;
    const long N = p.normalPart;
    bool ok = false;
    if (p.preps().inversion == SEQ::INVERSION_OFF) {
        ok = RunLoop.TrTiFillTimes(&p.prot, &p.lim, &p.expo, (Tk + A) * p.m + N, 1, 0, 0, Tk, A * p.m + N,
                                   &p.negativeFill);
    } else {
        const long a = Tk + A;
        const long half = p.m / 2;
        ok = RunLoop.TrTiFillTimes(&p.prot, &p.lim, &p.expo, a * p.m + N, 1, half * a + N, half * a + N, (half + 1) * a,
                                   half * a + N, &p.negativeFill);
    }
    if (!ok && !p.mayChange())
        return RunLoop.getNLSStatus();
    return status::ok;
}

// Respiratory triggering plays one round of dummy kernels per trigger, with the saturations of every call: the lines
// of one trigger over the concatenations and averages, and one round more with phase stabilisation.
double respiratoryTime(const Prep& p)
{
    const double rounds = static_cast<double>(retroPrepared.lLinesToMeasure / p.H) *
                          static_cast<double>(p.prot.concatenations()) * static_cast<double>(p.prot.averages);
    const double tr = static_cast<double>(p.tr());
    const double runs = static_cast<double>(p.R1);
    return runs * (rounds * tr + (p.prot.phaseStabilisation ? tr : 0.0));
}

double blockEnergy(SeqBuildBlock& block)
{
    return block.isPrepared() ? block.getEnergyPerRequest() : 0.0;
}

// The energy of one set of dummy rounds: `perSlice` calls of each slice, `perConcatenation` of each concatenation
// for the quick saturations.
double respiratoryRoundEnergy(const Prep& p, double kernelEnergy, double perSlice, double perConcatenation)
{
    const QuickPlans& q = p.quick;
    double e = perSlice * (kernelEnergy + blockEnergy(TSat));
    const double bandCalls =
        q.quickBands > 0 ? perConcatenation * static_cast<double>(q.bands.perConcatenation) : perSlice;
    for (SeqBuildBlockRSat& band : RSat)
        e += bandCalls * blockEnergy(band);
    const auto chemical = [&](SeqBuildBlockCSat& block, long suppression, long normal, long quick,
                              const QuickSaturationPlan& plan) {
        if (suppression == quick)
            return perConcatenation * static_cast<double>(plan.perConcatenation) * blockEnergy(block);
        return suppression == normal ? perSlice * blockEnergy(block) : 0.0;
    };
    e += chemical(CSatFat, p.preps().fatSuppression, SEQ::FAT_SATURATION, SEQ::FAT_SATURATION_QUICK, q.fat);
    e += chemical(CSatWater, p.preps().waterSuppression, SEQ::WATER_SATURATION, SEQ::WATER_SATURATION_QUICK, q.water);
    return e;
}

double respiratoryEnergy(const Prep& p, double kernelEnergy)
{
    const double lines = static_cast<double>(p.prot.averages * (retroPrepared.lLinesToMeasure / p.H));
    const double slices = static_cast<double>(p.prot.slices());
    const double concatenations = static_cast<double>(p.prot.concatenations());
    double e = respiratoryRoundEnergy(p, kernelEnergy, lines * slices, lines * concatenations);
    if (p.prot.phaseStabilisation)
        e += respiratoryRoundEnergy(p, kernelEnergy, slices, concatenations);
    return static_cast<double>(p.R1) * e;
}

void timeAndEnergy(Prep& p)
{
    p.U = RunLoop.getMeasurementTimeUsec(&p.prot, &p.lim, 0);
    if (p.respiratory())
        p.U += respiratoryTime(p);
    p.U += static_cast<double>(p.T) * static_cast<double>(duration(LineTag) + duration(GridTag));
    RunLoop.setdMeasureTimeUsec(p.U, 0);
    p.totalU = RunLoop.getTotalMeasTimeUsec(&p.prot, &p.lim);
    const double kernelEnergy = ZEBKernel.isPrepared() ? ZEBKernel.getEnergyPerRequest() : 0.0;
    const double preparation = RunLoop.getRfEnergyDB() + RunLoop.getRfEnergyRecovery();
    const double runs = static_cast<double>(p.R1);
    const double calls = static_cast<double>(Reorder.getNoOfReorderIndices()) * static_cast<double>(p.prot.averages) *
                         static_cast<double>(p.prot.slices()) * static_cast<double>(p.G) * runs /
                         static_cast<double>(p.m);
    // Each preparing scan runs every slice and phase.
    const double preparingCalls = static_cast<double>(RunLoop.getlPreparingScans()) *
                                  static_cast<double>(p.prot.slices()) * static_cast<double>(p.G);
    p.energy =
        p.listEnergy + static_cast<double>(p.K) * runs * kernelEnergy + preparation * (calls + preparingCalls * runs);
    if (p.prot.phaseStabilisation)
        p.energy += RunLoop.getRfEnergyDB() * static_cast<double>(p.prot.slices());
    if (p.respiratory())
        p.energy += respiratoryEnergy(p, kernelEnergy);
    p.energy += RunLoop.getScoutEnergy_Ws();
}

Status receiverAndString(Prep& p)
{
    const Status s = fSSLSetRxGain(fSURxGainCode(&p.prot, &p.lim, rxGainThreshold, 0), &p.prot, &p.lim);
    if (status::isFailure(s))
        return p.failWithFill(s);
    const char* text = p.preps().inversion != SEQ::INVERSION_OFF ? "tfl"
                       : p.prot.fastImaging().rfSpoiling         ? "fl"
                                                                 : "mo";
    fSUSetSequenceString(text, &p.prot, &p.expo);
    p.expo.setPhaseCorScans(retroPrepared.bRetroGated2D ? retroPrepared.lLinesInKSpace / p.H : 0);
    p.expo.setPreScans(RunLoop.getlPreparingScans());
    return status::ok;
}

// The host keeps the card's measured RR up to date from the monitoring unit, or from the nominal beat without one;
// the controller takes it as the host left it.
void updateRRInCard(Prep& p)
{
    if constexpr (build::isController) {
        m_checkRetroUI.setRRWindow(&p.prot);
        return;
    }
    std::int16_t mean = 0;
    std::int16_t sd = 0;
    const bool measured = fSUGetAvgCycleAndStdDev(&p.expo, mean, sd, p.prot.physiology().signal1) && mean > 0;
    if (!measured) {
        mean = static_cast<std::int16_t>(fallbackRRMean_ms);
        sd = static_cast<std::int16_t>(fallbackRRStdDev_ms);
    }
    const auto& longs = p.prot.specialCard().longs;
    const bool statisticsChanged = mean != sLastRRMean_ms || sd != sLastRRStdDev_ms;
    const long mean_us = mean * static_cast<long>(usPerMs);
    const long sd_us = sd * static_cast<long>(usPerMs);
    const bool cardDiffers = longs[card::rrMean] != mean_us || longs[card::rrStdDev] != sd_us;
    if (!measured && statisticsChanged)
        SEQ_TRACE_ERROR("%s: PMU server is not present, using RR %d +/- %d ms\n", functionName, static_cast<int>(mean),
                        static_cast<int>(sd));
    if (statisticsChanged || cardDiffers) {
        m_checkRetroUI.saveRRInProt_us(&p.prot, mean_us, sd_us);
        m_checkRetroUI.setRRWindow(&p.prot);
    }
    sLastRRMean_ms = mean;
    sLastRRStdDev_ms = sd;
}

Status exportRetroTime(Prep& p)
{
    RetroPrepared& r = retroPrepared;
    if (!r.bRetroGated2D) {
        p.expo.setMeasureTimeUsec(p.U);
        p.expo.setTotalMeasureTimeUsec(p.totalU);
        p.expo.setRFEnergyInSequence_Ws(p.energy);
        return status::ok;
    }
    updateRRInCard(p);
    const double slices = static_cast<double>(p.prot.slices());
    r.dNumberOfHeartBeats = slices * (static_cast<double>(p.prot.averages * r.lLinesToMeasure / p.H) + 2.0);
    const double rr = static_cast<double>(static_cast<unsigned long>(m_checkRetroUI.getRRMean_us(&p.prot)));
    const double tRetro = rr * r.dNumberOfHeartBeats;
    const double eRetro = p.U > 0.0 ? p.energy * tRetro / p.U : 0.0;
    r.breathHoldTime_us = tRetro / slices - 2.0 * rr;
    if (!m_checkRetroUI.checkNPhsPerHB(&p.prot))
        return status::general;
    if constexpr (build::isController) {
        SEQ_TRACE_ERROR("%s: +++ RR %d +/- %d [ms]", functionName, 0, 0);
        SEQ_TRACE_ERROR("%s: +++ %ld heartbeats; RRMean %ld [ms]; Meas Time %f [ms]", functionName,
                        static_cast<long>(r.dNumberOfHeartBeats + 0.5), static_cast<long>(rr / usPerMs),
                        tRetro / usPerMs);
        SEQ_TRACE_ERROR("%s: +++ RR Window [%ld,%ld]", functionName, m_checkRetroUI.getMinRR_ms(&p.prot),
                        m_checkRetroUI.getMaxRR_ms(&p.prot));
        SEQ_TRACE_ERROR("%s: +++ pMrProt->physiology().phases() %3ld;", functionName, p.prot.phases());
    }
    p.expo.setMeasureTimeUsec(tRetro);
    p.expo.setTotalMeasureTimeUsec(tRetro);
    p.expo.setRFEnergyInSequence_Ws(eRetro);
    p.expo.setMeasTimePerBreathholdUSec(r.breathHoldTime_us);
    return status::ok;
}

// The data rate counts the readouts of one kernel call: all segments of a 2D call, one kernel per respiratory trigger;
// a 3D slab is transformed partitions inner, and a breast coil also takes the lines-inner program.
Status setReconstructionProgram(Prep& p)
{
    const long contrasts = p.prot.contrasts;
    const long segments = p.prot.segments();
    switch (p.prot.kSpace().dimension) {
    case SEQ::DIM_2: {
        const long readouts = p.respiratory() ? contrasts : contrasts * segments;
        const double rate = RunLoop.getDataRateMBytePerSec(&p.prot, &p.lim, readouts);
        return RunLoop.setRavaProgram(&p.prot, &p.lim, &p.expo, rate, schemeLinesInner) ? status::ok
                                                                                        : RunLoop.getNLSStatus();
    }
    case SEQ::DIM_3: {
        const double rate = RunLoop.getDataRateMBytePerSec(&p.prot, &p.lim, contrasts) * static_cast<double>(segments);
        if (!RunLoop.setRavaProgram(&p.prot, &p.lim, &p.expo, rate, schemePartitionsInner))
            return RunLoop.getNLSStatus();
        const SelectedCoilElements coils(p.prot, MeasCoilContext{});
        if (coils.isOneApplProp(breastProperty) &&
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

Status exportsAndReconstruction(Prep& p)
{
    const RetroPrepared& r = retroPrepared;
    SeqExpo& e = p.expo;
    e.setMeasuredPELines(r.lLinesInKSpace);
    e.setMeasured3dPartitions(r.lPartitionsInKSpace);
    e.setRelevantReadoutsForMeasTime(RunLoop.getNumberOfRelevantADCs());
    e.setApplicationCard(applicationCard);
    e.setNoOfDisplayedAsymmetricEchoes(p.prot.contrasts);
    for (long c = 0; c < p.prot.contrasts; ++c)
        e.setAsymmetricEcho(c, ZEBKernel.getadRelWinAsymCol(c));
    e.setAdditionalScaleFactor(p.prot.is3D() ? scaleFactor3D : 1.0);
    const double fraction =
        static_cast<double>(Reorder.getHighestLinNo() + 1) / static_cast<double>(std::max(1L, Reorder.getNoOfLines()));
    if (fraction >= realPartThreshold) {
        e.setPCAlgorithm(pcAlgorithmFull);
    } else if (p.prot.recon().hasRealPart()) {
        p.ruleMessage("No realpart reconstruction with partial fourier 5/8 and 4/8.");
        return p.failWithFill(status::general);
    } else {
        const long base = p.prot.kSpace().baseResolution;
        e.setPCAlgorithm(pcAlgorithmPartialFourier);
        e.setNoOfPhaseCorrLines(base / phaseCorrectionLinesDivisor);
        e.setLinSlopeLength(base / phaseCorrectionLinesDivisor);
        e.setNoOfPhaseCorrColumns(base / phaseCorrectionColumnsDivisor);
        e.setColSlopeLength(base / phaseCorrectionColumnsDivisor);
    }
    RunLoop.setbSegmentedLinesOrPartitions(p.prot.segments() > 1);
    const Status rava = setReconstructionProgram(p);
    if (rava != status::ok)
        return rava;
    if (!RTControl.prep(&p.prot, &p.lim, &p.expo, asSLC)) {
        if (!p.searching())
            SEQ_TRACE_ERROR("%s: RTControl.prep failed.", functionName);
        return status::general;
    }
    if (r.bRetroGated2D) {
        p.lim.setRAVAProgramFilename(retroProgram);
        e.setOnlineFFT(onlineFFTRetro);
        e.setRAVAProgramParam(retroParam30, 1);
        e.setRAVAProgramParam(retroParam24, retroParam24Value);
    }
    return status::ok;
}

void exportReadoutsPerBeat(Prep& p)
{
    const RetroPrepared& r = retroPrepared;
    if (!r.bRetroGated2D)
        return;
    const long slices = p.prot.slices();
    if (p.prot.physiology().rspCompMode == SEQ::RESP_COMP_BREATH_HOLD) {
        p.expo.setMeasTimePerBreathholdUSec(r.breathHoldTime_us);
        p.expo.setNoOfBreathholdsPerMeas(slices);
        ZEBKernel.setMaxRelevantADCs(2 * slices);
        return;
    }
    p.expo.setMeasTimePerBreathholdUSec(0.0);
    p.expo.setNoOfBreathholdsPerMeas(0);
    p.expo.setRelevantReadoutsForMeasTime(slices > 1 ? 0 : static_cast<long>(r.dNumberOfHeartBeats + 0.5) - 2 * slices);
    ZEBKernel.setMaxRelevantADCs(p.expo.getRelevantReadoutsForMeasTime());
}

} // namespace

Status prepareRetroSequence(MrProt& prot, SeqLim& lim, SeqExpo& expo)
{
    Prep p(prot, lim, expo);
    Status s = steps::run(p, {countsAndRules, retroSettings, checkRules, slicesAndReordering, setUpLoop, prepareKernel,
                              prepareBlockList});
    if (s != status::ok)
        return s;
    timesOutsideKernel(p);
    s = fillTimes(p);
    if (s != status::ok)
        return s;
    timeAndEnergy(p);
    s = steps::run(p, {receiverAndString, exportRetroTime, exportsAndReconstruction});
    if (s != status::ok)
        return s;
    const Status pat = fPATPrepPost(&prot, &lim, &expo, &Reorder);
    if (status::isFailure(pat)) {
        if (!p.searching())
            seqtrace::errorLine(functionName, "fPATPrepPost");
        return p.failWithFill(pat);
    }
    exportReadoutsPerBeat(p);
    return pat;
}
