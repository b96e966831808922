// fSEQPrep: rules, slice positions, the flow-encoding kernel and its encodings, the loop and the saturation blocks,
// the asymmetry search and energy; then the results (PreparationExports.cpp).

#include "src/sequences/kad_bel_lumo/Preparation.h"
#include "src/common/Steps.h"
#include "src/sequences/kad_bel_lumo/FlowArithmetic.h"
#include "src/sequences/kad_bel_lumo/Globals.h"
#include "src/sequences/kad_bel_lumo/PreparationSteps.h"
#include "src/sequences/kad_bel_lumo/Traces.h"

#include "platform/loops/RxGain.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/EntryPoints.h"
#include "src/acquisition/CinePreparation.h"
#include "src/acquisition/CineSaturations.h"
#include "src/acquisition/CineTiming.h"
#include "src/common/BuildTarget.h"
#include "src/common/Units.h"
#include "src/kernels/flow_compensated/FCKernelLoop.h"

#include <algorithm>

using namespace flow_preparation;

namespace {

constexpr double minimumRiseTime = 8.125;
constexpr double startAsymmetry = 0.23;
constexpr double asymmetryStep = (0.27 / 16.0 + 0.27) / 2.0;
constexpr long rxGainThreshold = 10;
constexpr long noPhysioPreparingTime_us = 250000;
constexpr long referenceVenc = 0;

// A kernel that failed without a failure status (an excitation that could not be shaped) has not been prepared.
Status kernelFailure()
{
    const Status s = Kernel.getNLSStatus();
    // Callers come here after Kernel.prep has returned false. Passing a success status on would
    // let the preparation continue with an unprepared kernel.
    return status::isFailure(s) ? s : status::flowCompLobe;
}

// ---- rules and k-space ---------------------------------------------------------------------------------------------

Status checkRules(Preparation& p)
{
    if (const cine::StepFailure position = cine::checkPatientPosition(); position.failed())
        return p.report(position);
    if (p.prot.isInterleaved() && (p.prot.preparations().hasTSat() || p.prot.segments() > 1))
        return p.report("TSat or segmentation only allowed with sequential multi slice.", status::general, true);
    // The segmented flow cycle is built for the odd counts the dialog offers: with an even one it plays more lines
    // than its time and energy count.
    if (p.prot.segments() > 0 && p.prot.segments() % 2 == 0)
        return p.report("Segmented flow encoding needs an odd number of segments.", status::general, true);
    return status::ok;
}

// Fills what the later steps read: segments, lines, partitions, phases and the slice positions. It
// must run before setUpKernel, since setEncodings derives the display directions from asSLC[0].
Status countKSpace(Preparation& p)
{
    p.segments = p.prot.segments();
    if (const cine::StepFailure encodings = cine::countEncodings(p.prot, p.linesToMeasure, p.partitionsToMeasure);
        encodings.failed())
        return p.report(encodings);
    // At least one phase, because energyAndGain divides by this count.
    p.phases = std::max(1L, p.prot.phases());
    if (const cine::StepFailure slices = cine::placeSlices(p.prot, p.lim, asSLC); slices.failed())
        return p.report(slices);
    return status::ok;
}

// ---- kernel --------------------------------------------------------------------------------------------------------

// The reference and one encoding per entry of the protocol's flow list; a count outside the list is refused.
Status setEncodings(Preparation& p)
{
    const MrFlow& flowList = p.prot.flow();
    // The count bounds the index into the direction and venc lists below, so it is checked before
    // either is read. With a count of 2 the kernel is asked for three encodings, and j = 1 and 2
    // read the entries 0 and 1.
    if (flowList.count < 0 || flowList.count > maxFlowEncodings)
        return status::general;
    Kernel.setNoOfVenc(flowList.count + 1);
    const long n = Kernel.getNoOfVenc();
    Kernel.setvenc(0, static_cast<double>(referenceVenc));
    Kernel.setFlowDir(0, SEQ::FLOW_DIR_NONE);
    Kernel.setFlowDirUI(0, SEQ::FLOW_DIR_TP_OUT);
    constexpr double mmPerCm = 10.0;
    for (long j = 1; j < n; ++j) {
        const long direction = flowList.direction[static_cast<std::size_t>(j - 1)];
        Kernel.setvenc(j, mmPerCm *
                              static_cast<double>(static_cast<short>(flowList.venc[static_cast<std::size_t>(j - 1)])));
        Kernel.setFlowDir(j, static_cast<SEQ::FlowDir>(direction));
        Kernel.setFlowDirUI(j, static_cast<SEQ::FlowDirDisplay>(flow::displayDirectionOf(direction, asSLC[0])));
        // displayDirectionOf puts the axis and its sense into one number; this step splits them
        // into a direction and a gradient sign. A read axis nearest the second patient axis gives
        // 4 << 1 = 8 in the positive sense, mapped to direction 1 with sign 1. In the negative
        // sense it gives 1, which the table does not contain, so it stays 1 with sign -1. The
        // slice axis gives 32 and keeps it with sign 1.
        const flow::DisplayDirection mapped = flow::mapDisplayDirection(Kernel.getFlowDirUI(j));
        Kernel.setFlowDirUI(j, static_cast<SEQ::FlowDirDisplay>(mapped.direction));
        Kernel.setFlowGradientSign(j, mapped.sign);
    }
    p.encodings = n;
    return status::ok;
}

Status setUpKernel(Preparation& p)
{
    const long slots = flow::measuredSlots(p.segments);
    Kernel.setReorder(p.segments, slots);
    Kernel.setSegments(p.segments);
    Kernel.setLinesToMeasure(p.linesToMeasure);
    Kernel.setPrepScans(0);
    Kernel.setContrasts(p.prot.contrasts);
    Kernel.setADCOSFactor(p.lim.getReadoutOSFactor());
    Kernel.setNeedFlowCompCalculation(true);
    Kernel.setAsymmetry(p.prot.kSpace().asymmetricEcho ? startAsymmetry : cine::symmetricEcho, &p.prot);
    Kernel.setPhaseStabilization(p.prot.phaseStabilisation);
    if (const Status s = setEncodings(p); s != status::ok)
        return s;
    if (debug(debugSteps))
        debugLine("...asymmetrie: ", Kernel.getAsymmetry());
    Kernel.setDefaultGradientPerformance();
    Kernel.setMinRiseTimes(p.minRiseTimes, -1);
    Kernel.setGSWDGradientPerformance(&p.prot, &p.lim);
    // Comes after the segments, lines and encodings have been set, and before countRequests, which
    // reads the number of reorder indices from the kernel.
    if (!Kernel.reorder(&p.prot, &p.lim, &p.expo))
        return Kernel.getNLSStatus();
    return status::ok;
}

// ---- loop and requests ---------------------------------------------------------------------------------------------

long preparingTime(const Preparation& p)
{
    // Without a physiological signal the time is a fixed 250 ms, and with retrogating it is zero.
    // Otherwise it is TR times the phases, divided by the encodings: 150000 us * 4 / 2 = 300000
    // us. At the limits the product is 5000000 * 128 = 640000000, which still fits 32 bits. The
    // division needs p.encodings from setEncodings, so setUpKernel has to run first.
    const MrPhysiology& physio = p.prot.physiology();
    if (physio.signal1 == SEQ::SIGNAL_NONE)
        return noPhysioPreparingTime_us;
    if (physio.method1 == SEQ::METHOD_RETROGATING)
        return 0;
    return p.prot.tr()[0] * p.phases / p.encodings;
}

Status prepareLoop(Preparation& p)
{
    RunLoop.setPhasesToMeasure(p.phases);
    RunLoop.setlPreparingTime(preparingTime(p));
    // The kernel plays the TR fill itself, spread over its encoded echoes.
    RunLoop.setbTRFillAfterKernel(false);
    const Status shape = fc_kernel::setLoopShape(RunLoop, Kernel, p.prot, p.linesToMeasure);
    if (shape != status::ok)
        return shape;
    RunLoop.setbPhaseCorrectionScan(false);
    // The delay between concatenations that the measurement time counts is played by the loop.
    RunLoop.setTDFillTime(p.prot.td()[0]);
    if (!RunLoop.prep(&p.prot, &p.lim, &p.expo))
        return RunLoop.getNLSStatus();
    p.loop = cine::loopCountsOf(RunLoop, p.prot, p.phases);
    return status::ok;
}

// Example for requestsOf: 10 phases, one slice, 140 reorder indices and lines, 7 segments, 2
// encodings, one average and no preparing or reference calls give 10 * 140 / 7 = 200 kernel
// requests. The 4 measured slots count with each request and the 3 others with 140 / 7 = 20, so
// there are 2 * (4 * 200 + 3 * 20) = 1720 saturation requests.
void countRequests(Preparation& p)
{
    flow::RequestInputs in;
    in.phases = p.phases;
    in.slices = p.prot.slices();
    in.reorderIndices = Kernel.getNoOfReorderIndices();
    in.segments = p.segments;
    in.averages = p.prot.averages;
    in.repetitions = p.prot.repetitions;
    in.linesToMeasure = p.linesToMeasure;
    in.encodings = p.encodings;
    in.preparingScans = static_cast<long>(p.loop.preparingScans);
    in.preparingCalls = static_cast<long>(p.loop.preparingCalls);
    in.referenceCalls = static_cast<long>(p.loop.referenceCalls);
    p.requests = flow::requestsOf(in);
    if (debug(debugSteps)) {
        debugLine("...lRequestsSBBs:  ", p.requests.kernelRequests);
        debugLine("...lRequestsSRF01: ", p.requests.saturationRequests);
    }
}

// ---- saturation blocks -------------------------------------------------------------------------------------------

const CineSaturationBlocks saturationBlocks{RSat, CSatFat, &CSatWat, MSat};

} // namespace

long flow_preparation::saturationDuration()
{
    return cineSaturationDuration(saturationBlocks);
}

namespace {

void setUpSaturations(Preparation& p)
{
    setUpCineSaturations(saturationBlocks, p.prot, p.lim);

    // The saturations play inside the kernel, before every encoded echo.
    const long satRequests = cine::asRequests(p.requests.saturationRequests);
    setCineSaturationRequests(saturationBlocks, satRequests);
    const long sliceFactor = p.prot.isInterleaved() ? std::max(1L, p.prot.slices()) : 1;
    const double perTR = static_cast<double>(flow::measuredSlots(p.segments) * sliceFactor);
    // TR is divided among the measured slots, and with interleaved slices also among the slices.
    // With 7 segments and sequential slices, 150000 us / 4 = 37500 us, passed on as 37.5 ms.
    MSat.setEffTrTime(static_cast<double>(p.prot.tr()[0]) / perTR * units::ms_per_us);
    SpoilGrad.setRequestsPerMeasurement(satRequests);
    SpoilGrad.setGSWDGradientPerformance(&p.prot, &p.lim);
    TSat.setRequestsPerMeasurement(satRequests);
    TSat.setIdent("ZebFC");
    TSat.setGSWDGradientPerformance(&p.prot, &p.lim);
}

// Runs after the list has prepared its blocks and before Kernel.prep, so that the kernel is
// prepared with saturation blocks that are ready themselves.
void linkBlocks(const Preparation& p)
{
    if (p.prot.preparations().hasTSat()) {
        Kernel.setPointerToTSat(&TSat);
        Kernel.setPointerToSpoilGrad(&SpoilGrad);
    }
    Kernel.setPointerToSats(&MSat, RSat, regionalSaturationCount, &CSatWat, &CSatFat);
    Kernel.setPointerToSpoilGrad(&SpoilGrad);
}

Status prepareBlocks(Preparation& p)
{
    setUpSaturations(p);
    if (!mySBBList.prepSBBAll(&p.prot, &p.lim, &p.expo, &p.listEnergy)) {
        // The block prepared last is taken as the one that failed, and its status is returned; the
        // list's own status stands in when there is no such block.
        SeqBuildBlock* last = mySBBList.getpSBBLastPrep();
        return last != nullptr ? last->getNLSStatus() : mySBBList.getNLSStatus();
    }
    linkBlocks(p);
    return status::ok;
}

// ---- timing --------------------------------------------------------------------------------------------------------

void kernelTime()
{
    // An unprepared kernel leaves 0 here, not the duration of an earlier trial.
    // calculateTRTIFillTimes reads this value, so this function has to run between Kernel.prep and
    // the fill calculation.
    flowTiming.kernelTime = Kernel.isPrepared() ? Kernel.getDurationPerRequest() : 0;
    if (debug(debugSteps))
        debugLine("lScanTimeBasic: ", flowTiming.kernelTime);
}

bool fillTimes(Preparation& p)
{
    long TIneeded = 0;
    long TRneeded = 0;
    return calculateTRTIFillTimes(&p.prot, &p.lim, &p.expo, &TIneeded, &TRneeded);
}

bool prepareKernelAndFill(Preparation& p)
{
    if (!Kernel.prep(&p.prot, &p.lim, &p.expo))
        return false;
    kernelTime();
    return fillTimes(p);
}

Status searchAsymmetry(Preparation& p)
{
    // The trials run with hardware preparation switched off. The starting asymmetry must itself
    // work: if the kernel or the fill fails with it, the preparation ends before any search.
    Kernel.setPrepHardware(false);
    if (!Kernel.prep(&p.prot, &p.lim, &p.expo))
        return kernelFailure();
    kernelTime();
    if (!fillTimes(p))
        return RunLoop.getNLSStatus();
    // Each trial sets an asymmetry, prepares the kernel and evaluates the fill; an empty optional
    // reports that one of the two failed. A successful trial returns the value read back from the
    // kernel, not the one requested.
    const double best = cine::searchTowardsSymmetry(Kernel.getAsymmetry(), asymmetryStep,
                                                    [&](double asymmetry) -> std::optional<double> {
                                                        Kernel.setAsymmetry(asymmetry, &p.prot);
                                                        if (!prepareKernelAndFill(p))
                                                            return std::nullopt;
                                                        return Kernel.getAsymmetry();
                                                    });
    // The last trial may have been a failing one, so the value the search returns is set again.
    // The kernel is not prepared with it here; prepareKernelTiming does that, with hardware
    // preparation switched back on.
    Kernel.setAsymmetry(best, &p.prot);
    if (debug(debugSteps))
        debugLine("finally used asymmetry is: ", Kernel.getAsymmetry());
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
        return kernelFailure();
    }
    // After a search, flowTiming still holds the figures of the last trial, so the duration and
    // the fill are worked out again for the final kernel.
    kernelTime();
    if (!fillTimes(p)) {
        if (p.searchesAsymmetry())
            return p.report("Design error: in Sequence after call of TrTiFillTimes", status::general);
        return RunLoop.getNLSStatus();
    }
    return status::ok;
}

Status energyAndGain(Preparation& p)
{
    // One phase is charged the energy of a full cycle and the others that of the second half. With
    // 400 kernel calls and 10 phases, 40 calls count at the full energy and 40 * 9 = 360 at the
    // other.
    const std::int64_t perPhase = p.requests.kernelCalls / p.phases;
    p.kernelEnergy = static_cast<double>(perPhase) * Kernel.getEnergyPerRequest(PHASE_FULL_CYCLE);
    if (p.phases > 1)
        p.kernelEnergy += static_cast<double>(perPhase) * static_cast<double>(p.phases - 1) *
                          Kernel.getEnergyPerRequest(PHASE_SECOND_HALF);
    const Status gain = fSSLSetRxGain(fSURxGainCode(&p.prot, &p.lim, rxGainThreshold, 0), &p.prot, &p.lim);
    if (status::isFailure(gain))
        return p.report("fSSLSetRxGain", gain);
    return status::ok;
}

Status prepare(Preparation& p)
{
    constexpr SEQ::Gradients modes[riseTimeModes] = {SEQ::GRAD_FAST, SEQ::GRAD_NORMAL, SEQ::GRAD_WHISPER};
    for (int i = 0; i < riseTimeModes; ++i)
        p.minRiseTimes[i] = std::max(Kernel.getMinRiseTime(modes[i], 0), minimumRiseTime);
    const Status set = steps::run(p, {checkRules, countKSpace, setUpKernel, prepareLoop});
    if (set != status::ok)
        return set;
    // Stands between the two runs of steps: it needs the reordered kernel and the prepared loop,
    // and prepareBlocks needs the saturation requests it counts.
    countRequests(p);
    const Status timed = steps::run(p, {prepareBlocks, prepareKernelTiming, energyAndGain});
    if (timed != status::ok)
        return timed;
    const double t = measurementTime(p);
    // Checked before the exports below, so a protocol beyond the site's limits returns without
    // reaching exportTimes and exportResults.
    if constexpr (build::isHost) {
        const Status site = checkSiteLimits(p);
        if (site != status::ok)
            return site;
    }
    debugSummary(p, t);
    exportTimes(p, t);
    const Status exported = exportResults(p);
    if (exported != status::ok)
        return exported;
    const Status handedOver = steps::run<const Preparation>(p, {chooseReconstruction, exportMaxwellTerms});
    if (handedOver != status::ok)
        return handedOver;
    traceExit(p.lim, functionName);
    return status::okPrepared;
}

} // namespace

// Shared by the preparation and the dialog handlers that HostInit.cpp registers. It relies on the
// kernel duration left in flowTiming and does not prepare the kernel itself, so after a kernel
// change kernelTime has to run first. The loop receives the address of
// flowTiming.negativeFillTime, so a dialog search can change that value too.
bool calculateTRTIFillTimes(MrProt* prot, SeqLim* lim, SeqExpo* expo, long* TIneeded, long* TRneeded)
{
    const long tk = flowTiming.kernelTime;
    const bool fits = RunLoop.TrTiFillTimes(prot, lim, expo, tk, 1, tk, 0, tk, 0, &flowTiming.negativeFillTime);
    return fc_kernel::neededTRAndTI(RunLoop, prot, lim, fits, TIneeded, TRneeded);
}

extern "C" SEQ_EXPORT Status fSEQPrep(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    traceEntry(*lim, functionName);
    // Each preparation computes its own fill; a failure before that exports none.
    flowTiming.negativeFillTime = 0;
    Preparation p(*prot, *lim, *expo);
    return prepare(p);
}
