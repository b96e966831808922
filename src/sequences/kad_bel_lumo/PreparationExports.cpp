// The results of a preparation of the flow-quantification cine sequence: the measurement time, the site's limits,
// the debug summary, the exports, the reconstruction program and the concomitant-field coefficients of every encoding.

#include "src/sequences/kad_bel_lumo/PreparationSteps.h"

#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/KSpaceRules.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/SeqUT.h"
#include "src/common/BuildTarget.h"

#include <algorithm>

namespace flow_preparation {

namespace {

constexpr long applicationCard = 6;
constexpr long applicationCardName = 7;
constexpr long sharedDimension = 2;
// Goes out as parameter 0 of the reconstruction program, with the number of encodings as parameter
// 1; the coefficients start at 6, clear of both.
constexpr long phaseContrastScheme = 2;
constexpr long firstMaxwellParam = 6;
// Sizes the coefficient array in exportMaxwellTerms as well as the stride between encodings.
// Raising it without adding an initialiser there would export zeros, and lowering it would not
// compile.
constexpr long maxwellParamsPerEncoding = 4;
// The program parameters are whole numbers, so the coefficients are scaled before the cast to
// long, which cuts towards zero: 0.0125 is handed over as 12.
constexpr double maxwellScale = 1000.0;
// Bounds the search in larmorConstant; a nucleus in a later slot counts as not found.
constexpr int siteNuclei = 10;
constexpr double hz_per_MHz = 1.0e6;
constexpr const char* program2D = "%ValdrinRavaProgs%\\RavaProgramPCAngio2D";
constexpr const char* program3D = "%ValdrinRavaProgs%\\RavaProgramPCAngio3D";

// The limits object's debug-mask bits for the coefficients.
constexpr unsigned long debugMaxwell = 0x200 | 0x10;

// The Larmor constant (Hz/T) of the protocol's nucleus among the site's first nuclei; 0 when it is not there.
double larmorConstant(const MrProt& prot)
{
    // The first slot with the protocol's nucleus wins, and its constant is taken from the same
    // index.
    const AccMeasPerm& site = AccMeasPerm::getInstance();
    for (int i = 0; i < siteNuclei; ++i)
        if (site.get_asNucleus_tType(i) == prot.txSpec().nucleus)
            return static_cast<double>(site.get_asNucleus_lLarmorConstant(i));
    return 0.0;
}

} // namespace

// Gathers the inputs from three places: the protocol, the counts earlier steps left in p, and the
// global kernel, saturation and spoiler blocks. Those steps must have run, since a fresh
// Preparation still has 0 lines to measure.
double measurementTime(const Preparation& p)
{
    flow::TimeInputs in;
    // TR and TD are taken from their first entry only; debugSummary prints the same TR entry.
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
    // The loop gets the same value that is returned, so calling this changes the global RunLoop
    // even though p is const.
    RunLoop.setdMeasureTimeUsec(t, 0);
    return t;
}

// ---- the site's limits (host) ------------------------------------------------------------------------------------

Status checkSiteLimits(const Preparation& p)
{
    // The phases are the protocol's here, while measurementTime works with p.phases.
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
    // The larger of the two counts is used, so a slab that yields more images than it measures
    // partitions is judged by its images.
    in.partitions = std::max(p.partitionsToMeasure, p.prot.kSpace().imagesPerSlab);
    // Reaching the data limit is already a refusal, whereas the block limit below may be met
    // exactly. During a binary search the refusal is returned without a message, because the
    // search tries many protocols that may not fit.
    if (flow::dataAmount_MB(in) >= siteLimits.maxDataAmount_MB) {
        if (!p.binarySearch())
            SEQ_TRACE_ERROR("%s: Data amount too large", functionName);
        return status::general;
    }
    const long partitions = p.prot.is3D() ? p.prot.kSpace().partitions : 1;
    // The protocol's repetitions come on top of the first measurement, hence the + 1: 32
    // partitions, 2 slices and 1 repetition make 32 * 2 * 2 = 128 blocks. In 2D the partition
    // factor is 1.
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
    // The mask is the kernel's own, not the debug mode in SeqLim that the traces use. The same
    // bits are tested several times so that the step and timing lines come out in a fixed order.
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
        // With 128 lines, 1 average, 20 phases and 8 segments this prints 128 * 1 * 20 / 8 = 320.
        // The segments must not be 0.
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

// Takes the time that measurementTime returned and adds up the energies, so the kernel and block
// list energies must already be in p.
void exportTimes(Preparation& p, double measureTime)
{
    p.expo.setMeasureTimeUsec(measureTime);
    p.expo.setTotalMeasureTimeUsec(RunLoop.getTotalMeasTimeUsec(&p.prot, &p.lim));
    if (build::isHost && cine::estimatesMeasurementTime(p.lim)) {
        // Triggering halts once for each full run of phases: 640 kernel calls with 20 phases give
        // 32 halts. Retrospective gating counts one halt per measurement, repetitions included,
        // and other methods count none.
        long halts = 0;
        if (p.prot.physiology().method1 == SEQ::METHOD_TRIGGERING)
            halts = static_cast<long>(p.requests.kernelCalls / p.phases);
        else if (p.prot.physiology().method1 == SEQ::METHOD_RETROGATING)
            halts = p.prot.repetitions + 1;
        cine::exportEstimatedMeasurementTime(p.prot, p.expo, halts);
    }
    // The total has three parts: the kernel, the block list and what the loop itself plays.
    // Dropping one would under-report the RF energy.
    p.expo.setRFEnergyInSequence_Ws(p.kernelEnergy + p.listEnergy + RunLoop.getEnergy(&p.prot));
}

Status exportResults(Preparation& p)
{
    long measured = 0;
    // Whatever failure comes back, the caller sees tooFewLines; report also prints the text and
    // passes through fail, which exports the negative fill time.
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
    // The sequence string depends on RF spoiling alone: "fl" with it, "mo" without.
    fSUSetSequenceString(p.prot.fastImaging().rfSpoiling ? "fl" : "mo", &p.prot, &p.expo);
    Kernel.setFTFlags(&p.expo);
    p.expo.setRelevantReadoutsForMeasTime(RunLoop.getNumberOfRelevantADCs());
    p.expo.setSharedDimension(sharedDimension);
    p.expo.setRAVAProgramParam(0, phaseContrastScheme);
    p.expo.setRAVAProgramParam(1, p.encodings);
    p.expo.setPhaseCorScans(0);
    p.expo.setPCAlgorithm(1);
    // This is no template, so the branch must still compile in the controller build although it is
    // not executed there.
    if constexpr (build::isHost)
        cSeqUT::setSizeOfDimSet(p.encodings);
    return status::ok;
}

Status chooseReconstruction(const Preparation& p)
{
    // A dimension other than 2D or 3D fails without a message and leaves the program name
    // untouched.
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

// Asks the kernel for the coefficients of each encoding from 1 on and writes them as consecutive
// program parameters. Encoding 0 gets none, so a single encoding exports nothing and succeeds. The
// const on p does not reach through its references, which is why lim and expo can still be changed
// here.
Status exportMaxwellTerms(const Preparation& p)
{
    // The constant is in Hz/T, so the division gives MHz/T.
    const double larmor_MHz = larmorConstant(p.prot) / hz_per_MHz;
    for (long l = 1; l < p.encodings; ++l) {
        // The first slice stands for all of them. A failure stops at once, and parameters of
        // earlier encodings stay written.
        if (!Kernel.calcMaxwellCoeff(asSLC[0], l, &p.lim, larmor_MHz))
            return status::general;
        // Both bits of the mask must be set; one alone prints nothing.
        if ((p.lim.getSeqDebugMode() & debugMaxwell) == debugMaxwell)
            SEQ_TRACE_INFO("%s: Cz2 = %f; Cx2y2 = %f; Cxz = %f; Cyz = %f  \n", functionName, Kernel.getCz2(),
                           Kernel.getCx2y2(), Kernel.getCxz(), Kernel.getCyz());
        // Encoding 1 fills parameters 6 to 9, encoding 2 fills 10 to 13.
        const long base = firstMaxwellParam + maxwellParamsPerEncoding * (l - 1);
        // The getters take no encoding, so they must be read before the next calcMaxwellCoeff. The
        // array order is the order of the parameters and differs from the trace above, which puts
        // Cz2 first.
        const double coefficients[maxwellParamsPerEncoding] = {Kernel.getCx2y2(), Kernel.getCz2(), Kernel.getCxz(),
                                                               Kernel.getCyz()};
        for (long k = 0; k < maxwellParamsPerEncoding; ++k)
            p.expo.setRAVAProgramParam(base + k, static_cast<long>(maxwellScale * coefficients[k]));
    }
    return status::ok;
}

} // namespace flow_preparation
