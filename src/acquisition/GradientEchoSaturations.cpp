// The shared steps of the saturations: the fat, water and regional saturations with their quick modes, the
// magnetisation transfer and travelling saturation, the spoiler after them with its sweep, the tagging, the block
// list and the saturations' share of the time of a call.

#include "src/acquisition/GradientEchoPreparation.h"

#include "src/acquisition/GradientEchoPreparationInternal.h"
#include "src/common/Trace.h"

#include "platform/blocks/SBBList.h"
#include "platform/blocks/SeqBuildBlockCSat.h"
#include "platform/blocks/SeqBuildBlockMSat.h"
#include "platform/blocks/SeqBuildBlockRSat.h"
#include "platform/blocks/SeqBuildBlockSpoilGrad.h"
#include "platform/blocks/SeqBuildBlockTSat.h"
#include "platform/blocks/SeqBuildBlockTagging.h"
#include "platform/loops/SeqLoop.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"

#include <algorithm>
#include <cstdio>

namespace gradient_echo {

namespace {

// Longest times between two quick saturations (us).
constexpr long quickFatInterval_weak = 75000;
constexpr long quickFatInterval_strong = 50000;
constexpr long quickWaterInterval = 160000;
constexpr long quickRegionalInterval = 150000;

constexpr double magnetisationTransferOffset_Hz = 1500.0;
constexpr double ms_per_us = 0.001;
constexpr double inversionThicknessFactor = 0.2;

// Spoiler moments (mT/m*us). At 2.9 T a stronger spoiler keeps the saturations' rest from refocusing.
constexpr double quickSpoilerLow = 9000.0;
constexpr double quickSpoilerHigh = 31000.0;
constexpr double spoilerHigh3T = 65000.0;
constexpr double spoilerHigh = 15000.0;
constexpr double spoilerSweepSteps = 3.0;

// Fills the plan in place: plays per concatenation, interval in calls, and whether every call
// plays. Any status but ok counts as a failure here, which is stricter than the isFailure test of
// the receiver gain.
Status planQuick(Preparation& p, long tMax, QuickSaturationPlan& plan, long multiple)
{
    const Status s = fCalculateNoOfQuickSatsPerConcat(&p.prot, tMax, p.slicesPerConcat, &plan.perConcatenation,
                                                      &plan.interval, &plan.everyCall, multiple);
    return s == status::ok ? s : p.failWithFill(s);
}

// Requests of a saturation that plays in quick mode only `perConcatenation` times in each concatenation.
long quickRequests(const Preparation& p, const QuickSaturationPlan& plan)
{
    // The division comes first and drops its remainder, so the order of the factors matters. With
    // 1280 calls, 10 slices, 2 concatenations and 1 play in each, it gives 128 * 2 * 1 = 256
    // requests. The slice count must not be 0.
    return (p.callsPerMeasurement / p.prot.slices()) * p.prot.concatenations() * plan.perConcatenation;
}

// Quick mode lowers the count only if the plan skips calls; a quick saturation planned for every
// call is requested as often as a normal one.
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

// On an unknown mode tMax stays untouched, so the caller must check the status before planning
// with it.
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
        SEQ_TRACE_ERROR("%s: Unknown fat sat mode = %d  ", preparationFunction,
                        static_cast<int>(prot.preparations().fatSatMode));
        return status::general;
    }
}

Status setUpFatSaturation(Preparation& p, const SaturationBlocks& b)
{
    QuickSaturationPlan& plan = b.plans.fat;
    // The plan outlives this preparation, so it is reset first; otherwise a protocol without quick
    // mode would keep the intervals of the one before.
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
    // The block is set up in every mode, quick or not; outside quick mode it is requested once per
    // call and the plan is not read.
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
    // The clamp keeps the counting loop inside the band array even if the protocol holds a
    // negative number or more than eight.
    const long used = std::clamp(prep.rsats, 0L, static_cast<long>(regionalSaturationCount));
    for (long i = 0; i < used; ++i)
        ++(prep.rsat[static_cast<std::size_t>(i)].quick ? b.plans.regionalQuick : b.plans.regionalNormal);
    QuickSaturationPlan& plan = b.plans.regional;
    plan = QuickSaturationPlan{};
    // The fat interval serves as the multiple, so setUpFatSaturation must have run before in the
    // same preparation. The max turns an interval of 0 into 1, which is no constraint.
    if (b.plans.regionalQuick > 0) {
        // The regional saturations play together with a quick fat saturation.
        const Status s = planQuick(p, quickRegionalInterval, plan, std::max(1L, b.plans.fat.interval));
        if (s != status::ok)
            return s;
    }
    // All the bands are set up, not only those in use, and are named zebRS1 to zebRS8. Each band's
    // own quick flag decides its requests, so normal bands keep one per call beside quick ones.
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
    // The repetition time is in microseconds and the effective one is set in milliseconds: 30000
    // gives 30. The two sequential forms look alike, but 0.001 has no exact binary value, so they
    // may differ in the last digit.
    const double tr = static_cast<double>(p.tr());
    switch (p.prot.kSpace().multiSliceMode) {
    case SEQ::MSM_SEQUENTIAL:
        if (b.wholeMicrosecondMTRepetition)
            mt.setEffTrTime(tr * ms_per_us);
        else
            mt.setEffTrTime(tr / ms_per_s);
        break;
    case SEQ::MSM_INTERLEAVED:
        // Here the division by the slices is an integer one: 100000 us with 7 slices and 2
        // concatenations gives 14285 * 2 = 28570 us, or 28.57 ms. The other form keeps the
        // fraction and gives about 28.5714 ms.
        if (b.wholeMicrosecondMTRepetition) {
            // The pulse repeats once per slice of a concatenation, in whole microseconds.
            mt.setEffTrTime(static_cast<double>(p.tr() / p.prot.slices() * p.prot.concatenations()) * ms_per_us);
            break;
        }
        mt.setEffTrTime(tr / static_cast<double>(p.prot.slices()) * static_cast<double>(p.prot.concatenations()) /
                        ms_per_s);
        break;
    default:
        return unknownMultiSliceMode(p.prot, "multi slice mode");
    }
    // The travelling saturation is requested with the kernels rather than the calls, matching
    // sumSaturationTimes, which books its duration per kernel.
    b.travelling.setRequestsPerMeasurement(p.kernelRequests);
    b.travelling.setIdent("zebTS");
    b.travelling.setGSWDGradientPerformance(&p.prot, &p.lim);
    return status::ok;
}

// Regional bands are judged by the count in the plans, so this holds only after
// setUpRegionalSaturations; fat and water are read from the protocol's modes.
bool anyQuickSaturation(const Preparation& p, const SaturationPlans& plans)
{
    return plans.regionalQuick > 0 || p.fatSuppression() == SEQ::FAT_SATURATION_QUICK ||
           p.waterSuppression() == SEQ::WATER_SATURATION_QUICK;
}

Status setUpSpoiler(Preparation& p, const SaturationBlocks& b)
{
    SpoilerSweep& sweep = b.sweep;
    // Only this branch leads to a sweep in addSpoilerTime, so both ends of the moment range are
    // set here. Without quick saturations the spoiler is sized by its high moment.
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
    // The block is prepared with the high moment, and its duration is read only after that prep.
    // This is the duration addSpoilerTime books for each play, whatever moment the sweep has
    // reached.
    spoiler.setMoments(0.0, sweep.high, sweep.high);
    // The same test on the travelling saturation decides in addSpoilerTime whether the time counts
    // per kernel or per call; the two must stay in step.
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
    // Tagging is requested once per run through the phases. For 130 kernel requests and 4 phases
    // that is 32 with 2 left over; under phase stabilisation a remainder adds one request per
    // slice, so 3 slices make 35. setUpTag reads the result, so it must be final before the calls
    // below.
    const long requests = o.loop.getKernelRequestsPerMeasurement(&p.lim, 1);
    p.taggingRequests = requests / p.phases;
    if (p.prot.phaseStabilisation && requests % p.phases != 0)
        p.taggingRequests += p.prot.slices();
    setUpTag(p, o.saturations.gridTag, "zebGT");
    setUpTag(p, o.saturations.lineTag, "zebLT");
    return status::ok;
}

// An interval of 0 means every call and must be caught before the modulo. Call 0 matches any
// interval, so each concatenation starts with a play.
bool isMultiple(long call, long interval)
{
    return interval == 0 || call % interval == 0;
}

// The kernel calls of a concatenation that carry a quick saturation, and so a spoiler.
long countQuickSaturationCalls(const Preparation& p, const SaturationPlans& plans)
{
    // A call that carries several quick saturations counts once, as one spoiler serves them all.
    // With 10 slices and intervals of 2 and 3, calls 0, 2, 3, 4, 6, 8 and 9 match, which makes 7
    // and not 5 + 4.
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
    // The time goes one of two ways, never both: a quick play is returned for the caller to sum,
    // such as 2 plays of 10000 us as 20000, while a play in every call is added to p.perCallTime
    // and returns 0.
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
    // The order of the tests is the rule: the most frequent play wins, so a quick saturation
    // beside a normal one does not add its own spoiler time.
    if (p.prot.preparations().hasTSat()) {
        p.perKernelTime += d;
    } else if (plans.regional.everyCall || plans.fat.everyCall || plans.water.everyCall || plans.regionalNormal > 0 ||
               p.fatSuppression() == SEQ::FAT_SATURATION || p.waterSuppression() == SEQ::WATER_SATURATION ||
               p.prot.preparations().mtc) {
        p.perCallTime += d;
    } else if (anyQuickSaturation(p, plans)) {
        const long calls = countQuickSaturationCalls(p, plans);
        b.sweep.quickSaturationCalls = calls;
        // From 9000 to 31000 in three steps the moment changes by about 7333 per step; swept over
        // 5 quick calls it changes by 4400. The check below covers a count of 0 calls, which would
        // otherwise divide by zero.
        const double steps = b.spoilerChoice.sweepsOverQuickCalls ? static_cast<double>(calls) : spoilerSweepSteps;
        b.sweep.step = steps > 0.0 ? (b.sweep.high - b.sweep.low) / steps : 0.0;
        return d * calls;
    }
    return 0;
}

} // namespace

// The order of the steps matters: the regional bands read the fat plan, and the spoiler reads the
// regional counts. The first status other than ok ends the run. Tagging stands apart because it
// needs the loop, which the saturation blocks do not include.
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
    // The status comes from the block prepared last, where the list stopped, and from the list
    // itself if it names no block.
    const SeqBuildBlock* failed = o.blocks.getpSBBLastPrep();
    return failed != nullptr ? failed->getNLSStatus() : o.blocks.getNLSStatus();
}

// Reads durations from the blocks, so it has to follow prepareBlockList. Time of saturations that
// skip calls is gathered in quickTime and handed to the loop; the rest lands in the per-call and
// per-kernel times.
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
    // This assigns where the lines around it add, so it must come before addSpoilerTime, which may
    // add the spoiler to the same per-kernel time.
    p.perKernelTime = b.travelling.getDurationPerRequest();
    quickTime += addSpoilerTime(p, b);
    o.loop.setlQuickSatTimeInsideTR(quickTime);
    o.loop.setlNoOfSlicesPerQuickSat(0);
    o.loop.setbHandleTRTIConflict(true);
    return status::ok;
}

} // namespace gradient_echo
