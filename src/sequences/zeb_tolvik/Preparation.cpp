// fSEQPrep of the field map: one single-echo kernel an echo, each with its echo time; the saturation blocks and the
// loop with its echo level; the most symmetric echo that still fits; the fills that make every echo's kernel call as
// long as the longest; energy, measurement time and the exports.

#include "src/sequences/zeb_tolvik/Preparation.h"
#include "src/common/Steps.h"

#include "src/sequences/zeb_tolvik/Globals.h"

#include "platform/loops/RxGain.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/KSpaceRules.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/EntryPoints.h"
#include "platform/system/HardwareProxies.h"
#include "src/common/EntryTraces.h"
#include "src/kernels/flow_compensated/FCKernelLoop.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>

namespace {

constexpr const char* functionName = "fSEQPrep";
constexpr const char* reconstructionProgram = "%ValdrinRavaProgs%\\RavaProgramFieldmapping2D";
constexpr const char* sequenceString = "fm";

constexpr long maxKernelSegments = 25;
constexpr double startAsymmetry = 0.3;
constexpr double symmetricEcho = 0.5;
constexpr double asymmetryStep = (0.2 + 0.2 / 16.0) / 2.0;
constexpr int asymmetryTrials = 5;
constexpr double regionalSatFlipAngle = 90.0;
constexpr double fatSatFlipAngle = 110.0;
constexpr long fatSatMode = 0;
constexpr double magnetisationTransferOffset_Hz = 1500.0;
constexpr long rxGainThreshold = 10;
constexpr double msPerUs = 0.001;
constexpr long sharedDimension = 1;
constexpr long phaseCorrectionAlgorithm = 1;

// Bits of Kernel1's debug mask.
constexpr long debugSteps = 0x80;
constexpr long debugTiming = 0x02;

using Count = std::int64_t;

bool debug(long bits)
{
    return (Kernel1.getDebugMaskRegistry() & bits) != 0;
}

template <class T> void debugLine(const char* label, T value)
{
    std::cout << fieldMapSourcePath << ": " << label << value << std::endl;
}

long asLong(Count n)
{
    return static_cast<long>(std::min<Count>(n, std::numeric_limits<long>::max()));
}

struct Preparation
{
    MrProt& prot;
    SeqLim& lim;
    SeqExpo& expo;
    long contrasts = 1;
    long segments = 1;
    long linesToMeasure = 0;
    long partitionsToMeasure = 1;
    long measurements = 1;
    Count kernelRequests = 0;     // K: kernel calls of one echo in one measurement
    Count saturationRequests = 0; // S: every echo's kernel calls of one measurement
    Count kernelCalls = 0;        // KM: kernel calls of one echo over all measurements
    double listEnergy = 0.0;
    double kernelEnergy = 0.0;
    long TIneeded = 0;
    long TRneeded = 0;

    Preparation(MrProt& pr, SeqLim& l, SeqExpo& e) : prot(pr), lim(l), expo(e) {}

    bool binarySearch() const { return lim.isContextPrepForBinarySearch(); }
    bool searchesAsymmetry() const { return prot.kSpace().asymmetricEcho && !binarySearch(); }
    bool hasPreparationPulse() const { return prot.preparations().inversion != SEQ::INVERSION_OFF; }

    // The error exit: the previous fill time stays exported, the status a failure.
    Status fail(Status s)
    {
        expo.setNegativeFillTime(timing.lNegativeFillTime);
        traceExit(lim, functionName);
        return status::isFailure(s) ? s : status::general;
    }
    Status report(const char* text, Status s)
    {
        if (!binarySearch())
            seqtrace::errorLine(functionName, text);
        return fail(s);
    }
};

// The kernels in use, the last echo first.
template <class F> void forEachKernel(const Preparation& p, F f)
{
    for (long i = p.contrasts - 1; i >= 0; --i)
        f(kernelOfEcho(i), i);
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
    long position = 0;
    const Status positionStatus = MeasPatient().getPosition(position);
    if (status::isFailure(positionStatus))
        return p.report("getPosition", positionStatus);
    if (p.prot.isInterleaved() && (p.prot.preparations().hasTSat() || p.prot.segments() > 1))
        return p.report("TSat or segmentation only allowed with sequential multi slice.", status::general);
    return status::ok;
}

Status countLines(Preparation& p)
{
    // Fewer than one segment has no lines to measure (and would divide the loop's lines by zero).
    const Status lines = p.prot.segments() < 1 ? status::tooFewLines : linesToMeasure(p.prot, p.linesToMeasure);
    if (status::isFailure(lines))
        return p.report("Missing lines to measure", lines);
    return status::ok;
}

Status countKSpace(Preparation& p)
{
    const Status lines = countLines(p);
    if (lines != status::ok)
        return lines;
    p.segments = p.prot.segments();
    p.measurements = p.prot.repetitions + 1;
    p.partitionsToMeasure = 1;
    if (p.prot.is3D()) {
        const Status partitions = partitionsToMeasure(p.prot, p.partitionsToMeasure);
        if (status::isFailure(partitions))
            return p.report("Missing Partitions to measure", partitions);
    }
    const Status slices = fSUPrepSlicePosArray(&p.prot, &p.lim, asSLC);
    if (status::isFailure(slices))
        return p.report("fSUPrepSlicePosArray", slices);
    return status::ok;
}

// ---- kernels -------------------------------------------------------------------------------------------------------

Status setUpKernel(Preparation& p, SeqBuildBlockZEBFCKernelFieldMapping& kernel, long echo)
{
    kernel.setEchoNumber(echo);
    kernel.setEchoTime(p.prot.te()[static_cast<std::size_t>(echo)]);
    kernel.setSegments(std::clamp(p.segments, 1L, maxKernelSegments));
    kernel.setContrasts(1);
    kernel.setLinesToMeasure(p.linesToMeasure);
    kernel.setPrepScans(0);
    kernel.setADCOSFactor(p.lim.getReadoutOSFactor());
    kernel.setNeedFlowCompCalculation(p.prot.flowCompensation()[0] != SEQ::FLOW_COMPENSATION_NO);
    kernel.setAsymmetry(p.prot.kSpace().asymmetricEcho ? startAsymmetry : symmetricEcho, &p.prot);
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
    if (p.contrasts < 1 || p.contrasts > maxEchoes) {
        SEQ_TRACE_INFO("%s: Number of echoes greater than 3", functionName);
        return status::general;
    }
    Status result = status::ok;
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
    const Status shape = fc_kernel::setLoopShape(RunLoop, Kernel1, p.prot, Kernel1.getLinesToMeasure());
    if (shape != status::ok)
        return shape;
    if (!RunLoop.prep(&p.prot, &p.lim, &p.expo))
        return RunLoop.getNLSStatus();
    // Counted in 64 bits: 1024 lines, 128 slices, 32 averages and 513 measurements pass 2^31 kernel calls.
    p.kernelRequests = RunLoop.getKernelRequestsPerMeasurement(&p.lim, 1);
    p.saturationRequests = p.contrasts * p.kernelRequests;
    p.kernelCalls = p.kernelRequests * p.measurements;
    return status::ok;
}

void setUpSaturations(Preparation& p)
{
    const long requests = asLong(p.saturationRequests);
    char ident[SeqBuildBlock::identSize];
    for (int i = 0; i < regionalSaturationCount; ++i) {
        RSat[i].setFlipAngle(regionalSatFlipAngle);
        std::snprintf(ident, sizeof ident, "ZebFC%1d", i + 1);
        RSat[i].setIdent(ident);
        RSat[i].setRequestsPerMeasurement(requests);
    }
    CSatFat.setFlipAngle(fatSatFlipAngle);
    CSatFat.setCSatMode(fatSatMode);
    CSatFat.setIdent("ZebFCF");
    CSatFat.setRequestsPerMeasurement(requests);
    MSat.setFrequencyOffset(magnetisationTransferOffset_Hz);
    MSat.setIdent("ZebFC");
    MSat.setRequestsPerMeasurement(requests);
    const long slicesPerTR = p.prot.isInterleaved() ? std::max(1L, p.prot.slices()) : 1;
    MSat.setEffTrTime(static_cast<double>(p.prot.tr()[0]) / static_cast<double>(slicesPerTR) * msPerUs);
    SpoilGrad.setRequestsPerMeasurement(requests);
    TSat.setRequestsPerMeasurement(requests);
    TSat.setIdent("ZebFC");
}

long saturationDuration(const Preparation& p)
{
    long sum = CSatFat.getDurationPerRequest() + MSat.getDurationPerRequest();
    for (SeqBuildBlockRSat& band : RSat)
        sum += band.getDurationPerRequest();
    // With a travelling saturation the kernel plays the spoiler after it.
    if (!p.prot.preparations().hasTSat())
        sum += SpoilGrad.getDurationPerRequest();
    return sum;
}

// The callback plays the saturations before each kernel; only the travelling saturation and its spoiler play inside.
void wireKernels(const Preparation& p)
{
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
        SeqBuildBlock* last = mySBBList.getpSBBLastPrep();
        return last != nullptr ? last->getNLSStatus() : mySBBList.getNLSStatus();
    }
    timing.lScanTimeAllSats = saturationDuration(p);
    wireKernels(p);
    return status::ok;
}

// ---- timing --------------------------------------------------------------------------------------------------------

// The TI additions of a preparation pulse, from Kernel1's timing; without one they are 0.
void setPreparationPulseAdditions(const Preparation& p)
{
    if (!p.hasPreparationPulse()) {
        timing.lPrepPulseFactor = 0;
        timing.lTIMinAddition = 0;
        return;
    }
    timing.lPrepPulseFactor = 1;
    timing.lTIMinAddition = timing.lScanTimeBasic / 2 + (Kernel1.getKernelTimeBasic() - Kernel1.getRFSpacing()) / 2;
    if (p.segments % 2 != 0)
        timing.lTIMinAddition += Kernel1.getRFSpacing() / 2;
}

void setScanTime(const Preparation& p, long kernelTime)
{
    timing.lScanTimeBasic = kernelTime;
    timing.lTRMinCalculated = kernelTime + timing.lScanTimeAllSats;
    setPreparationPulseAdditions(p);
}

bool fillTimes(Preparation& p)
{
    return calculateTRTIFillTimes(&p.prot, &p.lim, &p.expo, &p.TIneeded, &p.TRneeded);
}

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
    Kernel1.setPrepHardware(false);
    if (!Kernel1.prep(&p.prot, &p.lim, &p.expo))
        return kernelFailure(Kernel1);
    setScanTime(p, Kernel1.getDurationPerRequest());
    if (!fillTimes(p))
        return RunLoop.getNLSStatus();
    double best = Kernel1.getAsymmetry();
    for (int j = 0; j < asymmetryTrials; ++j) {
        Kernel1.setAsymmetry(best + asymmetryStep / static_cast<double>(1 << j), &p.prot);
        if (prepareKernel1AndFill(p))
            best = Kernel1.getAsymmetry();
    }
    forEachKernel(p, [&](SeqBuildBlockZEBFCKernelFieldMapping& kernel, long) {
        kernel.setAsymmetry(std::min(best, symmetricEcho), &p.prot);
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
    for (long i = 0; i < maxEchoes; ++i)
        timing.lFillAfterEcho[i] = i < p.contrasts ? longest - kernelOfEcho(i).getDurationPerRequest() : 0;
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
        p.kernelEnergy += kernel.getEnergyPerRequest() * static_cast<double>(p.kernelCalls);
    });
    const Status gain = fSSLSetRxGain(fSURxGainCode(&p.prot, &p.lim, rxGainThreshold, 0), &p.prot, &p.lim);
    if (status::isFailure(gain))
        return p.report("fSSLSetRxGain", gain);
    return status::ok;
}

// ---- debug output and exports
// ----------------------------------------------------------------------------------------

void debugSummary(const Preparation& p)
{
    if (debug(debugSteps)) {
        const MrProt& prot = p.prot;
        debugLine("Segments                      ", p.segments);
        debugLine("(min) Measured Scans          ", p.measurements);
        debugLine("linestomeasure                ", p.linesToMeasure);
        debugLine("partitionstomeasure           ", p.partitionsToMeasure);
        debugLine("NoOfReorderIndices            ", Kernel1.getNoOfReorderIndices());
        debugLine("Concats:                      ", prot.concatenations());
        debugLine("dRfEnergyInSRFs:              ", p.listEnergy);
        debugLine("Kernel1.getEnergyPerRequest(): ", Kernel1.getEnergyPerRequest());
        debugLine("Kernel2.getEnergyPerRequest(): ", Kernel2.getEnergyPerRequest());
        debugLine("Kernel3.getEnergyPerRequest(): ", Kernel3.getEnergyPerRequest());
        debugLine("lKernelCallsPerContrast:      ", p.kernelCalls);
        debugLine("Multiplicator:                ", p.contrasts);
        debugLine("Calculated  measure time:     ", RunLoop.getMeasurementTimeUsec(&p.prot, &p.lim, 0));
        debugLine("Toktoktok time:               ", RunLoop.getTokTokTokTime());
        debugLine("dPrepareTimeUsec:             ", RunLoop.getPrepareTimeUsec());
        debugLine("dScanTimeTrigHalt:            ", RunLoop.getdScanTimeTrigHalt(0));
        debugLine("lNoiseMeasTime:               ", 0);
        debugLine("Echo line (Prot):             ", Kernel1.getReorderInfo().getKSCenterLin());
        std::cout << fieldMapSourcePath
                  << ": Kernel information:           " << static_cast<const SeqBuildBlockZEBFCKernel&>(Kernel1)
                  << std::endl;
    }
    if (debug(debugTiming)) {
        debugLine("Calculated TrMin:             ", timing.lTRMinCalculated);
        debugLine("Calculated  ScanTimeAllSats:  ", timing.lScanTimeAllSats);
        debugLine("Tr (set in protocol):         ", p.prot.tr()[0]);
        debugLine("Tr:                           ", RunLoop.getlTRMin());
        debugLine("Runloop Energy:               ", RunLoop.getEnergy(&p.prot));
    }
}

Status exportResults(Preparation& p)
{
    SeqExpo& expo = p.expo;
    expo.setMeasureTimeUsec(RunLoop.getMeasurementTimeUsec(&p.prot, &p.lim, 0));
    expo.setTotalMeasureTimeUsec(RunLoop.getTotalMeasTimeUsec(&p.prot, &p.lim));
    expo.setRFEnergyInSequence_Ws(RunLoop.getEnergy(&p.prot) + p.kernelEnergy + p.listEnergy);
    const Status lines = countLines(p);
    if (lines != status::ok)
        return lines;
    expo.setMeasuredPELines(p.linesToMeasure);
    expo.setMeasured3dPartitions(p.partitionsToMeasure);
    expo.setNegativeFillTime(timing.lNegativeFillTime);
    expo.setNoOfDisplayedAsymmetricEchoes(p.contrasts);
    expo.setNoOfImagScanPerPhaseStabScan(p.contrasts);
    fSUSetSequenceString(sequenceString, &p.prot, &expo);
    forEachKernel(p, [&](SeqBuildBlockZEBFCKernelFieldMapping& kernel, long echo) {
        expo.setAsymmetricEcho(echo, kernel.getAsymmetry());
        kernel.setFTFlags(&expo);
    });
    expo.setRelevantReadoutsForMeasTime(RunLoop.getNumberOfRelevantADCs() * p.contrasts);
    expo.setSharedDimension(sharedDimension);
    expo.setPCAlgorithm(phaseCorrectionAlgorithm);
    expo.setPhaseCorScans(0);
    p.lim.setRAVAProgramFilename(reconstructionProgram);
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
    if (p.TRneeded != p.prot.tr()[0] || p.TIneeded != p.prot.ti()[0])
        return status::general;
    traceExit(p.lim, functionName);
    return status::ok;
}

} // namespace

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
    Preparation preparation{*prot, *lim, *expo};
    return prepare(preparation);
}
