// fSEQPrep: rules, slice positions, the flow-encoding kernel and its encodings, the loop and the saturation blocks,
// the asymmetry search, energy, measurement time, the site's data limits and the exports with the concomitant-field
// coefficients of every encoding.

#include "src/sequences/kad_bel_lumo/Preparation.h"
#include "src/common/Steps.h"
#include "src/sequences/kad_bel_lumo/FlowArithmetic.h"
#include "src/sequences/kad_bel_lumo/Globals.h"
#include "src/sequences/kad_bel_lumo/Traces.h"

#include "platform/loops/RxGain.h"
#include "platform/loops/SequenceUtilities.h"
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
#include <iostream>

namespace {

constexpr const char* functionName = "fSEQPrep";

constexpr double minimumRiseTime = 8.125;
constexpr double startAsymmetry = 0.23;
constexpr double symmetricEcho = 0.5;
constexpr double asymmetryStep = (0.27 / 16.0 + 0.27) / 2.0;
constexpr int asymmetryTrials = 5;
constexpr long maxKernelSegments = 25;
constexpr long rxGainThreshold = 10;
constexpr long noPhysioPreparingTime_us = 250000;
constexpr long applicationCard = 6;
constexpr long applicationCardName = 7;
constexpr long sharedDimension = 2;
constexpr long phaseContrastScheme = 2;
constexpr long firstMaxwellParam = 6;
constexpr long maxwellParamsPerEncoding = 4;
constexpr double maxwellScale = 1000.0;
constexpr int siteNuclei = 10;
constexpr double ms_per_us = 0.001;
constexpr double hz_per_MHz = 1.0e6;
constexpr long referenceVenc = 0;
constexpr const char* program2D = "%ValdrinRavaProgs%\\RavaProgramPCAngio2D";
constexpr const char* program3D = "%ValdrinRavaProgs%\\RavaProgramPCAngio3D";

// Debug-mask bits: the kernel's mask, and the limits object's for the coefficients.
constexpr long debugSteps = 0x80;
constexpr long debugTiming = 0x02;
constexpr long debugKernel = 0x01;
constexpr unsigned long debugMaxwell = 0x200 | 0x10;

bool debug(long bits)
{
    return (Kernel.getDebugMaskRegistry() & bits) != 0;
}

template <class T> void debugLine(const char* label, T value)
{
    std::cout << flowSourcePath << ": " << label << value << std::endl;
}

struct Preparation
{
    MrProt& prot;
    SeqLim& lim;
    SeqExpo& expo;
    long segments = 1;
    long phases = 1;
    long linesToMeasure = 0;
    long partitionsToMeasure = 1;
    long encodings = 1;
    cine::LoopCounts loop;
    flow::Requests requests;
    double listEnergy = 0.0;
    double kernelEnergy = 0.0;
    double minRiseTimes[3] = {};

    Preparation(MrProt& pr, SeqLim& l, SeqExpo& e) : prot(pr), lim(l), expo(e) {}

    bool binarySearch() const { return lim.isContextPrepForBinarySearch(); }
    bool searchesAsymmetry() const { return prot.kSpace().asymmetricEcho && !binarySearch(); }

    // The common exit of the reported failures: a success value on an error path becomes a failure.
    Status fail(Status s)
    {
        if (!status::isFailure(s)) {
            SEQ_TRACE_INFO("%s: Status is Error %d\n", functionName, 0);
            s = status::general;
        }
        expo.setNegativeFillTime(flowTiming.negativeFillTime);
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

// A kernel that failed without a failure status (an excitation that could not be shaped) has not been prepared.
Status kernelFailure()
{
    const Status s = Kernel.getNLSStatus();
    return status::isFailure(s) ? s : status::flowCompLobe;
}

// ---- rules and k-space ---------------------------------------------------------------------------------------------

Status checkRules(Preparation& p)
{
    long position = 0;
    const MeasPatient patient;
    const Status positionStatus = patient.getPosition(position);
    if (status::isFailure(positionStatus))
        return p.report("getPosition", positionStatus);
    if (p.prot.isInterleaved() && (p.prot.preparations().hasTSat() || p.prot.segments() > 1))
        return p.report("TSat or segmentation only allowed with sequential multi slice.", status::general, true);
    // The segmented flow cycle is built for the odd counts the dialog offers: with an even one it plays more lines
    // than its time and energy count.
    if (p.prot.segments() > 0 && p.prot.segments() % 2 == 0)
        return p.report("Segmented flow encoding needs an odd number of segments.", status::general, true);
    return status::ok;
}

Status countKSpace(Preparation& p)
{
    p.segments = p.prot.segments();
    // Fewer than one segment has no lines to measure.
    const Status lines = p.segments < 1 ? status::tooFewLines : linesToMeasure(p.prot, p.linesToMeasure);
    if (status::isFailure(lines))
        return p.report("Missing lines to measure", lines);
    p.phases = std::max(1L, p.prot.phases());
    if (p.prot.is3D()) {
        const Status partitions = partitionsToMeasure(p.prot, p.partitionsToMeasure);
        if (status::isFailure(partitions))
            return p.report("Missing Partitions to measure", partitions);
    } else {
        p.partitionsToMeasure = 1;
    }
    const Status slices = fSUPrepSlicePosArray(&p.prot, &p.lim, asSLC);
    if (status::isFailure(slices))
        return p.report("fSUPrepSlicePosArray", slices);
    return status::ok;
}

// ---- kernel --------------------------------------------------------------------------------------------------------

// The reference and one encoding per entry of the protocol's flow list; a count outside the list is refused.
Status setEncodings(Preparation& p)
{
    const MrFlow& flowList = p.prot.flow();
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
    Kernel.setAsymmetry(p.prot.kSpace().asymmetricEcho ? startAsymmetry : symmetricEcho, &p.prot);
    Kernel.setPhaseStabilization(p.prot.phaseStabilisation);
    if (const Status s = setEncodings(p); s != status::ok)
        return s;
    if (debug(debugSteps))
        debugLine("...asymmetrie: ", Kernel.getAsymmetry());
    Kernel.setDefaultGradientPerformance();
    Kernel.setMinRiseTimes(p.minRiseTimes, -1);
    Kernel.setGSWDGradientPerformance(&p.prot, &p.lim);
    if (!Kernel.reorder(&p.prot, &p.lim, &p.expo))
        return Kernel.getNLSStatus();
    return status::ok;
}

// ---- loop and requests ---------------------------------------------------------------------------------------------

long preparingTime(const Preparation& p)
{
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
    if (!RunLoop.prep(&p.prot, &p.lim, &p.expo))
        return RunLoop.getNLSStatus();
    p.loop = cine::loopCountsOf(RunLoop, p.prot, p.phases);
    return status::ok;
}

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

const CineSaturationBlocks saturationBlocks{RSat, CSatFat, CSatWat, MSat};

void setUpSaturations(Preparation& p)
{
    setUpCineSaturations(saturationBlocks, p.prot, p.lim);

    // The saturations play inside the kernel, before every encoded echo.
    const long satRequests = cine::asRequests(p.requests.saturationRequests);
    setCineSaturationRequests(saturationBlocks, satRequests);
    const long sliceFactor = p.prot.isInterleaved() ? std::max(1L, p.prot.slices()) : 1;
    const double perTR = static_cast<double>(flow::measuredSlots(p.segments) * sliceFactor);
    MSat.setEffTrTime(static_cast<double>(p.prot.tr()[0]) / perTR * ms_per_us);
    SpoilGrad.setRequestsPerMeasurement(satRequests);
    SpoilGrad.setGSWDGradientPerformance(&p.prot, &p.lim);
    TSat.setRequestsPerMeasurement(satRequests);
    TSat.setIdent("ZebFC");
    TSat.setGSWDGradientPerformance(&p.prot, &p.lim);
}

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
        SeqBuildBlock* last = mySBBList.getpSBBLastPrep();
        return last != nullptr ? last->getNLSStatus() : mySBBList.getNLSStatus();
    }
    linkBlocks(p);
    return status::ok;
}

// ---- timing --------------------------------------------------------------------------------------------------------

void kernelTime()
{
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
    Kernel.setPrepHardware(false);
    if (!Kernel.prep(&p.prot, &p.lim, &p.expo))
        return kernelFailure();
    kernelTime();
    if (!fillTimes(p))
        return RunLoop.getNLSStatus();
    double best = Kernel.getAsymmetry();
    for (int j = 0; j < asymmetryTrials; ++j) {
        Kernel.setAsymmetry(best + asymmetryStep / static_cast<double>(1 << j), &p.prot);
        if (prepareKernelAndFill(p))
            best = Kernel.getAsymmetry();
    }
    Kernel.setAsymmetry(std::min(best, symmetricEcho), &p.prot);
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

long saturationDuration()
{
    long sum = CSatFat.getDurationPerRequest() + CSatWat.getDurationPerRequest() + MSat.getDurationPerRequest();
    for (SeqBuildBlockRSat& band : RSat)
        sum += band.getDurationPerRequest();
    return sum;
}

double measurementTime(const Preparation& p)
{
    flow::TimeInputs in;
    in.tr = p.prot.tr()[0];
    in.td = p.prot.td()[0];
    in.reorderIndices = Kernel.getNoOfReorderIndices();
    in.segments = p.segments;
    in.averages = p.prot.averages;
    in.phases = p.phases;
    in.slices = p.prot.slices();
    in.linesToMeasure = p.linesToMeasure;
    in.encodings = p.encodings;
    in.concatenations = static_cast<long>(p.loop.concatenations);
    in.preparingScans = static_cast<long>(p.loop.preparingScans);
    in.referenceCalls = static_cast<long>(p.loop.referenceCalls);
    in.kernelTimeBasic = Kernel.getKernelTimeBasic();
    in.rfSpacing = Kernel.getRFSpacing();
    in.satTime = saturationDuration();
    in.spoilTime = SpoilGrad.getDurationPerRequest();
    in.tsatTime = TSat.getDurationPerRequest();
    in.triggerHalts = RunLoop.getdScanTimeTrigHalt(0);
    const double t = flow::measurementTime(in);
    RunLoop.setdMeasureTimeUsec(t, 0);
    return t;
}

// ---- the site's limits (host) ------------------------------------------------------------------------------------

Status checkSiteLimits(const Preparation& p)
{
    flow::DataInputs in;
    in.phases = p.prot.phases();
    in.linesToMeasure = p.linesToMeasure;
    in.repetitions = p.prot.repetitions;
    in.flowEntries = p.prot.flow().count;
    in.receiverChannels = cine::selectedReceiverChannels(p.prot);
    in.slices = p.prot.slices();
    in.baseResolution = p.prot.kSpace().baseResolution;
    in.oversampling = p.prot.kSpace().readoutOversampling;
    in.threeD = p.prot.is3D();
    in.partitions = std::max(p.partitionsToMeasure, p.prot.kSpace().imagesPerSlab);
    if (flow::dataAmount_MB(in) >= siteLimits.maxDataAmount_MB) {
        if (!p.binarySearch())
            SEQ_TRACE_ERROR("%s: Data amount too large", functionName);
        return status::general;
    }
    const long partitions = p.prot.is3D() ? p.prot.kSpace().partitions : 1;
    const long blocks = partitions * p.prot.slices() * (p.prot.repetitions + 1);
    if (blocks > siteLimits.maxReconstructionBlocks) {
        if (!p.binarySearch())
            SEQ_TRACE_ERROR("%s: ERROR: Maximum number of RAVA blocks exceeded.", functionName);
        return status::general;
    }
    return status::ok;
}

// ---- debug summary and exports -----------------------------------------------------------------------------------

void debugSummary(const Preparation& p, double measureTime)
{
    if (debug(debugSteps)) {
        debugLine("Segments                      ", p.segments);
        debugLine("(min) Measured Scans          ", flow::measuredSlots(p.segments));
        debugLine("linestomeasure                ", p.linesToMeasure);
        debugLine("partitionstomeasure           ", p.partitionsToMeasure);
        debugLine("NoOfReorderIndices            ", Kernel.getNoOfReorderIndices());
    }
    if (debug(debugTiming)) {
        debugLine("Calculated TrMin:             ", flowTiming.kernelTime);
        debugLine("Calculated  ScanTimeAllSats:  ", 0);
        debugLine("Tr (set in protocol):         ", p.prot.tr()[0]);
    }
    if (debug(debugSteps)) {
        debugLine("Concats:                      ", p.loop.concatenations);
        debugLine("dRfEnergyInSRFs:              ", p.kernelEnergy);
        debugLine("lKernelCalls:                 ", p.requests.kernelCalls);
        debugLine("Multiplicator:                ", p.linesToMeasure * p.prot.averages * p.phases / p.segments);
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
        debugLine("Echo line (Prot):             ", p.prot.kSpace().phaseEncodingLines / 2);
    if (debug(debugKernel))
        std::cout << flowSourcePath << ": Kernel information:           " << Kernel << std::endl;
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
    if constexpr (build::isHost) {
        const long context = p.lim.getSeqBuffContext().word();
        if (context == 0 || (context & SEQ::PREP_CONTEXT_TIME_ESTIMATE) != 0) {
            long halts = 0;
            if (p.prot.physiology().method1 == SEQ::METHOD_TRIGGERING)
                halts = static_cast<long>(p.requests.kernelCalls / p.phases);
            else if (p.prot.physiology().method1 == SEQ::METHOD_RETROGATING)
                halts = p.prot.repetitions + 1;
            cSeqUT::setExpectedPhysioHalts(halts);
            p.expo.setEstimatedMeasureTimeUsec(
                fSUGetEstimatedMeasTimeUsec(&p.prot, &p.expo, halts, rrOfFirstSignal(p.prot)));
        }
    }
    p.expo.setRFEnergyInSequence_Ws(p.kernelEnergy + p.listEnergy + RunLoop.getEnergy(&p.prot));
}

Status exportResults(Preparation& p)
{
    long measured = 0;
    const Status lines = linesToMeasure(p.prot, measured);
    if (status::isFailure(lines))
        return p.report("Missing lines to measure", status::tooFewLines);
    p.expo.setMeasuredPELines(p.linesToMeasure);
    p.expo.setMeasured3dPartitions(p.partitionsToMeasure);
    p.expo.setNegativeFillTime(flowTiming.negativeFillTime);
    p.expo.setNoOfDisplayedAsymmetricEchoes(1);
    p.expo.setAsymmetricEcho(0, Kernel.getAsymmetry());
    p.expo.setApplicationCard(applicationCard);
    p.expo.setApplicationCardName(applicationCardName);
    fSUSetSequenceString(p.prot.fastImaging().rfSpoiling ? "fl" : "mo", &p.prot, &p.expo);
    Kernel.setFTFlags(&p.expo);
    p.expo.setRelevantReadoutsForMeasTime(RunLoop.getNumberOfRelevantADCs());
    p.expo.setSharedDimension(sharedDimension);
    p.expo.setRAVAProgramParam(0, phaseContrastScheme);
    p.expo.setRAVAProgramParam(1, p.encodings);
    p.expo.setPhaseCorScans(0);
    p.expo.setPCAlgorithm(1);
    if constexpr (build::isHost)
        cSeqUT::setSizeOfDimSet(p.encodings);
    return status::ok;
}

Status chooseReconstruction(const Preparation& p)
{
    switch (p.prot.kSpace().dimension) {
    case SEQ::DIM_2:
        p.lim.setRAVAProgramFilename(program2D);
        return status::ok;
    case SEQ::DIM_3:
        p.lim.setRAVAProgramFilename(program3D);
        return status::ok;
    default:
        return status::general;
    }
}

// The Larmor constant (Hz/T) of the protocol's nucleus among the site's first nuclei; 0 when it is not there.
double larmorConstant(const MrProt& prot)
{
    const AccMeasPerm& site = AccMeasPerm::getInstance();
    for (int i = 0; i < siteNuclei; ++i)
        if (site.get_asNucleus_tType(i) == prot.txSpec().nucleus)
            return static_cast<double>(site.get_asNucleus_lLarmorConstant(i));
    return 0.0;
}

Status exportMaxwellTerms(const Preparation& p)
{
    const double larmor_MHz = larmorConstant(p.prot) / hz_per_MHz;
    for (long l = 1; l < p.encodings; ++l) {
        if (!Kernel.calcMaxwellCoeff(asSLC[0], l, &p.lim, larmor_MHz))
            return status::general;
        if ((p.lim.getSeqDebugMode() & debugMaxwell) == debugMaxwell)
            SEQ_TRACE_INFO("%s: Cz2 = %f; Cx2y2 = %f; Cxz = %f; Cyz = %f  \n", functionName, Kernel.getCz2(),
                           Kernel.getCx2y2(), Kernel.getCxz(), Kernel.getCyz());
        const long base = firstMaxwellParam + maxwellParamsPerEncoding * (l - 1);
        const double coefficients[maxwellParamsPerEncoding] = {Kernel.getCx2y2(), Kernel.getCz2(), Kernel.getCxz(),
                                                               Kernel.getCyz()};
        for (long k = 0; k < maxwellParamsPerEncoding; ++k)
            p.expo.setRAVAProgramParam(base + k, static_cast<long>(maxwellScale * coefficients[k]));
    }
    return status::ok;
}

Status prepare(Preparation& p)
{
    constexpr SEQ::Gradients modes[3] = {SEQ::GRAD_FAST, SEQ::GRAD_NORMAL, SEQ::GRAD_WHISPER};
    for (int i = 0; i < 3; ++i)
        p.minRiseTimes[i] = std::max(Kernel.getMinRiseTime(modes[i], 0), minimumRiseTime);
    const Status set = steps::run(p, {checkRules, countKSpace, setUpKernel, prepareLoop});
    if (set != status::ok)
        return set;
    countRequests(p);
    const Status timed = steps::run(p, {prepareBlocks, prepareKernelTiming, energyAndGain});
    if (timed != status::ok)
        return timed;
    const double t = measurementTime(p);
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
