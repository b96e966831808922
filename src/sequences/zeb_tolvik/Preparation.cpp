// fSEQPrep of the field map: one single-echo kernel an echo, each with its echo time; the saturation blocks and the
// loop with its echo level; the most symmetric echo that still fits; the fills that make every echo's kernel call as
// long as the longest; energy; then the results (PreparationExports.cpp).

#include "src/sequences/zeb_tolvik/Preparation.h"
#include "src/common/Steps.h"
#include "src/sequences/zeb_tolvik/PreparationSteps.h"

#include "src/sequences/zeb_tolvik/Globals.h"

#include "platform/loops/RxGain.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/EntryPoints.h"
#include "src/acquisition/CinePreparation.h"
#include "src/acquisition/CineSaturations.h"
#include "src/common/EntryTraces.h"
#include "src/common/Units.h"
#include "src/kernels/flow_compensated/FCKernelLoop.h"

#include <algorithm>
#include <cstdint>
#include <limits>

using namespace field_map_preparation;

namespace {

// Prepares the field map in a fixed order of steps, each of which returns a Status. Values pass
// between the steps in two ways: counts and energies in the Preparation of the call, kernel and
// saturation times in the shared timing, which outlives the call along with the kernels and the
// loop. The order matters: the encodings are counted before the kernels are set up, the loop gives
// the request counts the saturations need, and the saturation time must be known before any kernel
// time becomes a TR. The fills are worked out last, from the longest echo.
constexpr long maxKernelSegments = 25;
constexpr double startAsymmetry = 0.3;
// Works out as (0.2 + 0.0125) / 2 = 0.10625.
constexpr double asymmetryStep = (0.2 + 0.2 / 16.0) / 2.0;
constexpr long rxGainThreshold = 10;

// Caps a 64-bit count for setters that take a long. Where long has 32 bits, 3000000000 becomes
// 2147483647 instead of wrapping to a negative number; where it has 64 bits the count passes
// unchanged.
long asLong(Count n)
{
    return static_cast<long>(std::min<Count>(n, std::numeric_limits<long>::max()));
}

// A kernel that failed without a failure status has not been prepared all the same.
Status kernelFailure(SeqBuildBlockZEBFCKernelFieldMapping& kernel)
{
    const Status s = kernel.getNLSStatus();
    return status::isFailure(s) ? s : status::flowCompLobe;
}

// ---- rules and k-space ---------------------------------------------------------------------------------------------

Status checkRules(Preparation& p)
{
    if (const cine::StepFailure position = cine::checkPatientPosition(); position.failed())
        return p.report(position);
    // Interleaved slices are accepted only with one segment and no travelling saturation.
    if (p.prot.isInterleaved() && (p.prot.preparations().hasTSat() || p.prot.segments() > 1))
        return p.report("TSat or segmentation only allowed with sequential multi slice.", status::general);
    return status::ok;
}

Status countKSpace(Preparation& p)
{
    if (const cine::StepFailure encodings = cine::countEncodings(p.prot, p.linesToMeasure, p.partitionsToMeasure);
        encodings.failed())
        return p.report(encodings);
    p.segments = p.prot.segments();
    // The protocol counts the repeats after the first measurement, so 0 repetitions give 1
    // measurement and 512 give 513.
    p.measurements = p.prot.repetitions + 1;
    if (const cine::StepFailure slices = cine::placeSlices(p.prot, p.lim, asSLC); slices.failed())
        return p.report(slices);
    return status::ok;
}

// ---- kernels -------------------------------------------------------------------------------------------------------

Status setUpKernel(Preparation& p, SeqBuildBlockZEBFCKernelFieldMapping& kernel, long echo)
{
    kernel.setEchoNumber(echo);
    kernel.setEchoTime(p.prot.te()[static_cast<std::size_t>(echo)]);
    // Keeps the kernel's segments within 1 to 25: 0 becomes 1 and 30 becomes 25.
    kernel.setSegments(std::clamp(p.segments, 1L, maxKernelSegments));
    kernel.setContrasts(1);
    kernel.setLinesToMeasure(p.linesToMeasure);
    kernel.setPrepScans(0);
    kernel.setADCOSFactor(p.lim.getReadoutOSFactor());
    kernel.setNeedFlowCompCalculation(p.prot.flowCompensation()[0] != SEQ::FLOW_COMPENSATION_NO);
    // The start value is final during a binary search, because searchesAsymmetry() is false there;
    // otherwise searchAsymmetry replaces it.
    kernel.setAsymmetry(p.prot.kSpace().asymmetricEcho ? startAsymmetry : cine::symmetricEcho, &p.prot);
    if (debug(debugSteps))
        debugLine("...asymmetrie: ", kernel.getAsymmetry());
    kernel.setGSWDGradientPerformance(&p.prot, &p.lim);
    if (!kernel.reorder(&p.prot, &p.lim, &p.expo))
        return kernel.getNLSStatus();
    return status::ok;
}

Status setUpKernels(Preparation& p)
{
    p.contrasts = p.prot.contrasts;
    // This range is what keeps kernelOfEcho and timing.lFillAfterEcho within maxEchoes in the
    // later steps, so it has to be checked before the first forEachKernel.
    if (p.contrasts < 1 || p.contrasts > maxEchoes) {
        SEQ_TRACE_INFO("%s: Number of echoes greater than 3", functionName);
        return status::general;
    }
    Status result = status::ok;
    // forEachKernel cannot be left early, so the lambda skips the remaining kernels after a
    // failure. The status returned is that of the first kernel to fail, counted from the last echo
    // down.
    forEachKernel(p, [&](SeqBuildBlockZEBFCKernelFieldMapping& kernel, long echo) {
        if (result == status::ok)
            result = setUpKernel(p, kernel, echo);
    });
    return result;
}

// ---- loop, requests and saturations --------------------------------------------------------------------------------

Status prepareLoop(Preparation& p)
{
    if (p.prot.preparations().inversion != SEQ::INVERSION_OFF)
        RunLoop.setInterleavedIRAllowed(false);
    RunLoop.setEchoesToMeasure(std::max(1L, p.contrasts));
    RunLoop.setPhasesToMeasure(std::max(1L, p.prot.phases()));
    RunLoop.setlPreparingTime(1);
    // Kernel1 stands for all echoes here; its line count was set in setUpKernels, which therefore
    // has to run first.
    const Status shape = fc_kernel::setLoopShape(RunLoop, Kernel1, p.prot, Kernel1.getLinesToMeasure());
    if (shape != status::ok)
        return shape;
    if (!RunLoop.prep(&p.prot, &p.lim, &p.expo))
        return RunLoop.getNLSStatus();
    // Counted in 64 bits: 1024 lines, 128 slices, 32 averages and 513 measurements pass 2^31 kernel calls.
    p.kernelRequests = RunLoop.getKernelRequestsPerMeasurement(&p.lim, 1);
    // The saturations play before every echo's kernel, so their count includes the echoes, while
    // kernelCalls stays per echo. With 3 echoes, 1000 requests and 5 measurements there are 3000
    // saturation requests per measurement and 5000 kernel calls per echo.
    p.saturationRequests = p.contrasts * p.kernelRequests;
    p.kernelCalls = p.kernelRequests * p.measurements;
    return status::ok;
}

// The field map has no water saturation, and its blocks keep their own gradient performance.
const CineSaturationBlocks saturationBlocks{RSat, CSatFat, nullptr, MSat};

void setUpSaturations(Preparation& p)
{
    const long requests = asLong(p.saturationRequests);
    nameCineSaturations(saturationBlocks);
    setCineSaturationRequests(saturationBlocks, requests);
    // Interleaved slices share one TR, so MSat sees the TR divided by the slices: 500000 us over
    // 10 slices gives 50 ms, and 500 ms when the slices are sequential. The lower bound of 1
    // prevents a division by zero.
    const long slicesPerTR = p.prot.isInterleaved() ? std::max(1L, p.prot.slices()) : 1;
    MSat.setEffTrTime(static_cast<double>(p.prot.tr()[0]) / static_cast<double>(slicesPerTR) * units::ms_per_us);
    SpoilGrad.setRequestsPerMeasurement(requests);
    TSat.setRequestsPerMeasurement(requests);
    TSat.setIdent("ZebFC");
}

long saturationDuration(const Preparation& p)
{
    long sum = cineSaturationDuration(saturationBlocks);
    // With a travelling saturation the kernel plays the spoiler after it.
    if (!p.prot.preparations().hasTSat())
        sum += SpoilGrad.getDurationPerRequest();
    return sum;
}

// The callback plays the saturations before each kernel; only the travelling saturation and its spoiler play inside.
void wireKernels(const Preparation& p)
{
    // The kernels persist between preparations, so the null pointers matter too: they detach a
    // travelling saturation that an earlier protocol had wired in.
    const bool tsat = p.prot.preparations().hasTSat();
    forEachKernel(p, [&](SeqBuildBlockZEBFCKernelFieldMapping& kernel, long) {
        kernel.setPointerToTSat(tsat ? &TSat : nullptr);
        kernel.setPointerToSpoilGrad(tsat ? &SpoilGrad : nullptr);
        kernel.setPointerToSats(nullptr, nullptr, regionalSaturationCount, nullptr, nullptr);
    });
}

Status prepareBlocks(Preparation& p)
{
    setUpSaturations(p);
    if (!mySBBList.prepSBBAll(&p.prot, &p.lim, &p.expo, &p.listEnergy)) {
        // The status comes from the block the list prepared last, or from the list itself if it
        // names none.
        SeqBuildBlock* last = mySBBList.getpSBBLastPrep();
        return last != nullptr ? last->getNLSStatus() : mySBBList.getNLSStatus();
    }
    // setScanTime adds this to every kernel time, so it must be stored before timeKernels runs.
    timing.lScanTimeAllSats = saturationDuration(p);
    wireKernels(p);
    return status::ok;
}

// ---- timing --------------------------------------------------------------------------------------------------------

// The TI additions of a preparation pulse, from Kernel1's timing; without one they are 0.
void setPreparationPulseAdditions(const Preparation& p)
{
    if (!p.hasPreparationPulse()) {
        // Written even without a pulse, since timing still holds the values of the previous
        // preparation.
        timing.lPrepPulseFactor = 0;
        timing.lTIMinAddition = 0;
        return;
    }
    timing.lPrepPulseFactor = 1;
    // With a scan time of 10000, a basic kernel time of 8000 and an RF spacing of 6000 this is
    // 5000 + 1000 = 6000. An odd number of segments, 1 included, adds half a spacing more, giving
    // 9000.
    timing.lTIMinAddition = timing.lScanTimeBasic / 2 + (Kernel1.getKernelTimeBasic() - Kernel1.getRFSpacing()) / 2;
    if (p.segments % 2 != 0)
        timing.lTIMinAddition += Kernel1.getRFSpacing() / 2;
}

void setScanTime(const Preparation& p, long kernelTime)
{
    // Has to be stored before setPreparationPulseAdditions, which reads it.
    timing.lScanTimeBasic = kernelTime;
    timing.lTRMinCalculated = kernelTime + timing.lScanTimeAllSats;
    setPreparationPulseAdditions(p);
}

bool fillTimes(Preparation& p)
{
    return calculateTRTIFillTimes(&p.prot, &p.lim, &p.expo, &p.TIneeded, &p.TRneeded);
}

// One trial of the asymmetry search: false when either the kernel or the fills fail, which the
// search takes as "does not fit".
bool prepareKernel1AndFill(Preparation& p)
{
    if (!Kernel1.prep(&p.prot, &p.lim, &p.expo))
        return false;
    setScanTime(p, Kernel1.getDurationPerRequest());
    return fillTimes(p);
}

// The asymmetry rises from its start towards a symmetric echo in halving steps; each step is kept when Kernel1 still
// fits and the fills work out.
Status searchAsymmetry(Preparation& p)
{
    // The trials run without preparing the hardware; it is switched on again below for every
    // kernel in use, before prepareKernels prepares them for good.
    Kernel1.setPrepHardware(false);
    if (!Kernel1.prep(&p.prot, &p.lim, &p.expo))
        return kernelFailure(Kernel1);
    setScanTime(p, Kernel1.getDurationPerRequest());
    if (!fillTimes(p))
        return RunLoop.getNLSStatus();
    const double best = cine::searchTowardsSymmetry(Kernel1.getAsymmetry(), asymmetryStep,
                                                    [&](double asymmetry) -> std::optional<double> {
                                                        Kernel1.setAsymmetry(asymmetry, &p.prot);
                                                        if (!prepareKernel1AndFill(p))
                                                            return std::nullopt;
                                                        // Hands back the asymmetry the kernel holds after
                                                        // its preparation, not the one asked for.
                                                        return Kernel1.getAsymmetry();
                                                    });
    // Only Kernel1 is searched, and all echoes take its result. Kernel1 is set again as well,
    // because the last trial may have been one that did not fit.
    forEachKernel(p, [&](SeqBuildBlockZEBFCKernelFieldMapping& kernel, long) {
        kernel.setAsymmetry(best, &p.prot);
        kernel.setPrepHardware(true);
    });
    if (debug(debugSteps))
        debugLine("finally used asymmetry is: ", Kernel1.getAsymmetry());
    return status::ok;
}

Status prepareKernels(Preparation& p)
{
    for (long i = p.contrasts - 1; i >= 0; --i) {
        SeqBuildBlockZEBFCKernelFieldMapping& kernel = kernelOfEcho(i);
        if (!kernel.prep(&p.prot, &p.lim, &p.expo)) {
            if (p.searchesAsymmetry())
                SEQ_TRACE_INFO("%s: This case should never happen!! Status is Error %lx\n", functionName,
                               static_cast<unsigned long>(kernel.getNLSStatus()));
            return kernelFailure(kernel);
        }
    }
    return status::ok;
}

// Every echo's kernel call lasts as long as the longest; the echoes before it are followed by the difference.
void equaliseEchoDurations(Preparation& p)
{
    long longest = 0;
    for (long i = 0; i < p.contrasts; ++i)
        longest = std::max(longest, kernelOfEcho(i).getDurationPerRequest());
    // Durations of 8000, 9000 and 10000 give fills of 2000, 1000 and 0. Entries of echoes not in
    // use are cleared, so no fill of an earlier protocol with more echoes remains.
    for (long i = 0; i < maxEchoes; ++i)
        timing.lFillAfterEcho[i] = i < p.contrasts ? longest - kernelOfEcho(i).getDurationPerRequest() : 0;
    // Replaces the scan time the search left from Kernel1 alone, so the fills must be calculated
    // again afterwards.
    setScanTime(p, longest);
}

Status timeKernels(Preparation& p)
{
    if (p.searchesAsymmetry()) {
        const Status s = searchAsymmetry(p);
        if (s != status::ok)
            return s;
    }
    const Status prepared = prepareKernels(p);
    if (prepared != status::ok)
        return prepared;
    equaliseEchoDurations(p);
    if (!fillTimes(p)) {
        // If the loop reports ok although the fills did not work out, this step ends with ok, and
        // the comparison of TR and TI at the end of prepare decides.
        const Status loop = RunLoop.getNLSStatus();
        if (p.searchesAsymmetry() && status::isFailure(loop))
            return p.report("Design error: in Sequence after call of TrTiFillTimes", loop);
        return loop;
    }
    return status::ok;
}

Status energyAndGain(Preparation& p)
{
    p.kernelEnergy = 0.0;
    forEachKernel(p, [&](SeqBuildBlockZEBFCKernelFieldMapping& kernel, long) {
        // Each echo's kernel adds its own energy times its calls over all measurements. The
        // product is formed in double, so large counts do not overflow.
        p.kernelEnergy += kernel.getEnergyPerRequest() * static_cast<double>(p.kernelCalls);
    });
    const Status gain = fSSLSetRxGain(fSURxGainCode(&p.prot, &p.lim, rxGainThreshold, 0), &p.prot, &p.lim);
    if (status::isFailure(gain))
        return p.report("fSSLSetRxGain", gain);
    return status::ok;
}

Status prepare(Preparation& p)
{
    traceEntry(p.lim, functionName);
    const Status s =
        steps::run(p, {checkRules, countKSpace, setUpKernels, prepareLoop, prepareBlocks, timeKernels, energyAndGain});
    if (s != status::ok)
        return s;
    debugSummary(p);
    const Status exported = exportResults(p);
    if (exported != status::ok)
        return exported;
    // Compared after the export, so the results are already handed over when the protocol's TR or
    // TI is not the one needed.
    if (p.TRneeded != p.prot.tr()[0] || p.TIneeded != p.prot.ti()[0])
        return status::general;
    traceExit(p.lim, functionName);
    return status::ok;
}

} // namespace

// Reads the times setScanTime stored and writes lNegativeFillTime, which is exported later. With
// 10000 of scan time, 3000 of saturations and an addition of 6000, a preparation pulse passes
// 7000, 9000, 4000 and 9000; without one 0, 0, 10000 and 3000. The last two always add up to
// lTRMinCalculated.
bool calculateTRTIFillTimes(MrProt* prot, SeqLim* lim, SeqExpo* expo, long* TIneeded, long* TRneeded)
{
    const long prepPulse = timing.lPrepPulseFactor;
    const bool fits = RunLoop.TrTiFillTimes(
        prot, lim, expo, timing.lTRMinCalculated, 1,
        (timing.lScanTimeBasic + timing.lScanTimeAllSats - timing.lTIMinAddition) * prepPulse,
        (timing.lScanTimeAllSats + timing.lTIMinAddition) * prepPulse, timing.lScanTimeBasic - timing.lTIMinAddition,
        timing.lScanTimeAllSats + timing.lTIMinAddition, &timing.lNegativeFillTime);
    return fc_kernel::neededTRAndTI(RunLoop, prot, lim, fits, TIneeded, TRneeded);
}

extern "C" SEQ_EXPORT Status fSEQPrep(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    // A fresh Preparation for each call starts all counts and energies from their defaults.
    Preparation preparation{*prot, *lim, *expo};
    return prepare(preparation);
}
