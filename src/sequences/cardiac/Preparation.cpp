// fSEQPrep: rules, slice positions, kernel and loop preparation, the saturation blocks, the asymmetry search, fill
// times and energy; then the results (PreparationExports.cpp).

#include "src/sequences/cardiac/Preparation.h"
#include "src/common/Steps.h"
#include "src/sequences/cardiac/PreparationSteps.h"

#include "src/sequences/cardiac/Globals.h"
#include "src/sequences/cardiac/PreparationRules.h"
#include "src/sequences/cardiac/Traces.h"

#include "platform/loops/RxGain.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/EntryPoints.h"
#include "platform/system/HardwareProxies.h"
#include "src/acquisition/CinePreparation.h"
#include "src/acquisition/CineSaturations.h"
#include "src/acquisition/CineTiming.h"
#include "src/common/BuildTarget.h"
#include "src/common/Units.h"
#include "src/kernels/flow_compensated/FCKernelLoop.h"

#include <algorithm>
#include <type_traits>

using namespace cine;
using namespace cardiac_preparation;

namespace {

constexpr double startAsymmetry = 0.3;
// (0.2 + 0.0125) / 2 = 0.10625, so two steps cover 0.2125. The small surplus over 0.2 lets two
// steps from 0.3 reach 0.5 in spite of rounding.
constexpr double asymmetryStep = (0.2 + 0.2 / 16.0) / 2.0;
constexpr long rxGainThreshold = 10;
constexpr long simultaneousPreparingTimeFloor_us = 500000;
constexpr long simultaneousPreparingTRs = 3;

// The shared-phases kernel orders its lines by segment groups of S / 2 + 1 shared phases.
template <class K> void setSharedPhaseReorder(K& kernel, long segments)
{
    if constexpr (std::is_same_v<K, SeqBuildBlockZEBFCKernel_segm>) {
        // The division is in whole numbers: 7 segments give 7 / 2 + 1 = 4 shared phases, 9 give 5.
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
    if (const StepFailure position = checkPatientPosition(); position.failed())
        return p.report(position);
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
    // Stored globally because setUpKernel and preparingTime read the trigger method from here
    // instead of the protocol; this step therefore has to come before both.
    physioSelection = {p.prot.physiology().signal1, p.prot.physiology().method1, p.prot.physiology().signal2,
                       p.prot.physiology().method2};
    if constexpr (cardiacTraits.breathHoldOnly) {
        const long mode = p.prot.physiology().rspCompMode;
        // A bit test: the mode passes if it has at least one of the two bits set. A mode with
        // neither gives 0 and is refused.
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
    if (const StepFailure encodings = countEncodings(p.prot, p.linesToMeasure, p.partitionsToMeasure);
        encodings.failed())
        return p.report(encodings);
    // Repetitions count the measurements after the first, so 0 repetitions still make 1
    // measurement. The phases are raised to at least 1 in the same spirit, so that counts
    // multiplied by them do not become 0.
    p.measurements = p.prot.repetitions + 1;
    p.phases = std::max(1L, p.prot.phases());
    if (hasInversion(p.prot))
        RunLoop.setInterleavedIRAllowed(false);
    // Fills the global slice array that the kernel callback later indexes by slice counter.
    if (const StepFailure slices = placeSlices(p.prot, p.lim, asSLC); slices.failed())
        return p.report(slices);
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
    // An asymmetric protocol starts at 0.3, and searchAsymmetry may later move it towards the
    // symmetric echo; any other protocol is set symmetric at once.
    Kernel.setAsymmetry(p.prot.kSpace().asymmetricEcho ? startAsymmetry : symmetricEcho, &p.prot);
    const bool retro = physioSelection.method1 == SEQ::METHOD_RETROGATING;
    // The combination is refused in either case. Only the message is held back during a binary
    // search, where the editor tries many protocols and expects some of them to fail.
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
    // Comes after segments, contrasts and line count, which it needs to order the lines.
    // countRequests later reads the number of reorder indices from the kernel, so it depends on
    // this call.
    if (!Kernel.reorder(&p.prot, &p.lim, &p.expo))
        return Kernel.getNLSStatus();
    return status::ok;
}

// Preparing time in microseconds; the first matching case wins. Simultaneous excitation takes
// three TRs but at least 500 ms: a TR of 100 ms gives 500000, one of 200 ms gives 600000.
// Otherwise unsegmented and retrospectively gated protocols get 0 and the remaining segmented ones
// 1.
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
    // Read only after RunLoop.prep, because the counts are those of the prepared loop.
    // countRequests and the kernel energy build on them.
    p.loop = loopCountsOf(RunLoop, p.prot, p.phases);
    return status::ok;
}

Status countRequests(Preparation& p)
{
    // The members are filled by position, and several neighbours have the same type, so swapping
    // two lines would compile and still give wrong counts.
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

const CineSaturationBlocks saturationBlocks{RSat, CSatFat, &CSatWat, MSat};

} // namespace

// Stands outside the unnamed namespace because it belongs to cardiac_preparation. It covers the
// four kinds of saturation block only; saturationTimes adds the spoiler and the travelling
// saturation itself.
long cardiac_preparation::outsideBlocksDuration()
{
    return cineSaturationDuration(saturationBlocks);
}

namespace {

void setUpSaturations(Preparation& p)
{
    setUpCineSaturations(saturationBlocks, p.prot, p.lim);

    // Interleaved slices share one TR, so the effective TR of each is the TR divided by their
    // number. The lower bound of 1 keeps the divisor from being 0.
    const long sliceDivisor = p.prot.isInterleaved() ? std::max(1L, p.prot.slices()) : 1;
    const bool inKernel = Kernel.isRegularSat();
    // Inside the kernel the saturations are repeated with every kernel request, outside it only
    // with every block request.
    const long satRequests = asRequests(inKernel ? p.requests.kernelRequests : p.requests.blockRequests);
    setCineSaturationRequests(saturationBlocks, satRequests);
    const long perTR =
        inKernel ? (cardiacTraits.sharedPhases ? sharedPhaseSlots(p.prot.segments()) : std::max(1L, p.prot.segments()))
                 : 1;
    // With a TR of 100000 us, 5 saturations per TR inside the kernel and 2 interleaved slices,
    // this gives 100000 / 5 / 2 = 10000 us, or 10 ms. The divisions drop remainders, as they come
    // before the conversion to floating point.
    MSat.setEffTrTime(static_cast<double>(p.prot.tr()[0] / perTR / sliceDivisor) * units::ms_per_us);

    // The kernel plays the spoiler both with a travelling and with regular saturation, so in
    // either case it is counted by kernel requests.
    const bool spoilInKernel = p.prot.preparations().hasTSat() || inKernel;
    SpoilGrad.setRequestsPerMeasurement(
        asRequests(spoilInKernel ? p.requests.kernelRequests : p.requests.blockRequests));
    SpoilGrad.setGSWDGradientPerformance(&p.prot, &p.lim);
    TSat.setRequestsPerMeasurement(asRequests(p.requests.kernelRequests));
    TSat.setIdent("ZebFC");
    TSat.setGSWDGradientPerformance(&p.prot, &p.lim);
    // The casts give both list elements one pointer type; without them the braces would mix two
    // types and the loop would not compile.
    for (SeqBuildBlock* tag : {static_cast<SeqBuildBlock*>(&GridTag), static_cast<SeqBuildBlock*>(&LineTag)}) {
        tag->setRequestsPerMeasurement(asRequests(p.requests.taggingRequests));
        tag->setIdent("ZebFC");
        tag->setGSWDGradientPerformance(&p.prot, &p.lim);
    }
}

// The saturation times before and inside the kernel. Without a travelling saturation the spoiler after the outside
// saturations is what the callback plays, so it is what counts.
void saturationTimes(const Preparation& p)
{
    // Each branch writes both times, zeroing the one that does not apply, because cardiacTiming is
    // global and would otherwise keep the value of the previous protocol.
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
    // The kernel outlives a single preparation, so the pointers are set on every call, with
    // nullptr where a block is not used. Otherwise the kernel would go on playing blocks linked
    // for an earlier protocol.
    const bool tsat = p.prot.preparations().hasTSat();
    Kernel.setPointerToTSat(tsat ? &TSat : nullptr);
    Kernel.setPointerToSpoilGrad(tsat ? &SpoilGrad : nullptr);
    if (Kernel.isRegularSat()) {
        Kernel.setPointerToSats(&MSat, RSat, regionalSaturationCount, &CSatWat, &CSatFat);
        // Regular saturation needs the spoiler in the kernel even without a travelling saturation,
        // so this replaces the nullptr that may have been set just above.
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
    // The request counts have to be in place before the listed blocks are prepared and their
    // energy is gathered in p.listEnergy. The durations are read only afterwards, in
    // saturationTimes.
    if (!mySBBList.prepSBBAll(&p.prot, &p.lim, &p.expo, &p.listEnergy))
        return mySBBList.getNLSStatus();
    saturationTimes(p);
    linkBlocks(p);
    return status::ok;
}

// ---- timing ----------------------------------------------------------------------------------------------------

void computeTimingValues(const MrProt& prot)
{
    // Has to run again after each Kernel.prep, since the durations may change with the echo
    // position. It also reads the saturation times, so prepareBlocks must have gone before.
    CardiacTiming& t = cardiacTiming;
    // Serves as a multiplier in calculateTRTIFillTimes: at 0 it removes the two inversion times
    // there without a separate branch.
    t.inversionFactor = hasInversion(prot) ? 1 : 0;
    t.kernelTime = Kernel.getDurationPerRequest();
    t.tiOffset = 0;
    if (t.inversionFactor != 0) {
        // For a basic time of 6000, an RF spacing of 5000 and a kernel time of 15000 this gives
        // 500 + 7500 = 8000. An odd number of segments without saturation in the kernel then adds
        // 5000 / 2, making 10500.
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
    // The trials need only the durations, so the hardware preparation is left out until the search
    // has ended; the caller then prepares the kernel once more with it switched on.
    Kernel.setPrepHardware(false);
    if (!Kernel.prep(&p.prot, &p.lim, &p.expo))
        return Kernel.getNLSStatus();
    computeTimingValues(p.prot);
    if (!searchStepEvaluated(p))
        return RunLoop.getNLSStatus();
    // An empty result tells the search that an echo position does not work, either because the
    // kernel cannot be prepared or because the fill times cannot be evaluated. Otherwise the
    // asymmetry is read back from the kernel, not taken from the argument.
    const double best =
        searchTowardsSymmetry(Kernel.getAsymmetry(), asymmetryStep, [&](double asymmetry) -> std::optional<double> {
            Kernel.setAsymmetry(asymmetry, &p.prot);
            if (!Kernel.prep(&p.prot, &p.lim, &p.expo))
                return std::nullopt;
            computeTimingValues(p.prot);
            if (!searchStepEvaluated(p))
                return std::nullopt;
            return Kernel.getAsymmetry();
        });
    // The last position tried may have been a rejected one, so the kernel still holds that value
    // and must be set back to the best.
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
    // Needed even after a search, whose trials left out the hardware and may have ended on another
    // position. The timing values and fill times below are therefore computed again from this
    // final state.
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
    // Comes after the final Kernel.prep, because the energy per request belongs to the echo and
    // pulses prepared last.
    p.kernelEnergy = kernelEnergy(Kernel, p);
    const Status gain = fSSLSetRxGain(fSURxGainCode(&p.prot, &p.lim, rxGainThreshold, 0), &p.prot, &p.lim);
    if (status::isFailure(gain))
        return p.report("fSSLSetRxGain", gain);
    return status::ok;
}

Status prepare(Preparation& p)
{
    // The order is a chain of dependencies: the rules store the trigger method, the k-space counts
    // feed the kernel, its line order shapes the loop, the loop counts give the requests, the
    // requests go to the blocks, and the block durations enter the timing. Energy comes last since
    // it needs the prepared kernel.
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
    // Fill times can be found although the loop needs another TR or TI than the protocol has. Such
    // a protocol is still refused, but only after the times and results have been exported.
    if (p.TRneeded != p.prot.tr()[0] || p.TIneeded != p.prot.ti()[0])
        return status::general;
    traceExit(p.lim, functionName);
    return status::okPrepared;
}

} // namespace

// Called by the preparation and also handed to the dialog handlers. It takes the kernel and
// saturation times from the global cardiacTiming, so its answer refers to the values computed
// last, not to new ones derived from the protocol passed in.
bool calculateTRTIFillTimes(MrProt* prot, SeqLim* lim, SeqExpo* expo, long* TIneeded, long* TRneeded)
{
    const CardiacTiming& t = cardiacTiming;
    // With inversion, a kernel time of 15000, a TI offset of 10500 and 2000 of outside saturation,
    // the two inversion times are 15000 - 10500 + 2000 = 6500 and 10500 + 2000 = 12500. The
    // negative fill time is written through cardiacTiming because t is a const reference.
    const bool fits = RunLoop.TrTiFillTimes(
        prot, lim, expo, t.kernelWithSatsTime, 1, (t.kernelTime - t.tiOffset + t.outsideSatTime) * t.inversionFactor,
        (t.tiOffset + t.outsideSatTime) * t.inversionFactor, t.kernelTime - t.tiOffset, t.tiOffset + t.outsideSatTime,
        &cardiacTiming.negativeFillTime);
    return fc_kernel::neededTRAndTI(RunLoop, prot, lim, fits, TIneeded, TRneeded);
}

extern "C" SEQ_EXPORT Status fSEQPrep(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    traceEntry(*lim, functionName);
    // The Preparation object lives for this call only. What the kernel callback needs later has to
    // be left in the global objects, such as the kernel, the loop and the slice array.
    Preparation p(*prot, *lim, *expo);
    return prepare(p);
}
