// The shared steps of the loop and the kernel: the counts of the loop, the slices, the loop's settings with its
// triggering and encoding loops, and the kernel's requests; with the state of one preparation.

#include "src/acquisition/GradientEchoPreparation.h"

#include "src/acquisition/GradientEchoPreparationInternal.h"
#include "src/common/Trace.h"

#include "platform/blocks/SeqBuildBlock.h"
#include "platform/loops/SeqLoop.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SlicePos.h"
#include "platform/reordering/ReorderInfo.h"
#include "platform/system/HardwareProxies.h"

#include <algorithm>
#include <cmath>

namespace gradient_echo {

namespace {

constexpr const char* breastProperty = "BREAST";
constexpr double inversionThicknessFactor = 0.2;

// At 2.9 T stronger spoilers are played.
constexpr double field3T = 2.9;
constexpr double fieldTolerance_T = 0.1;

constexpr unsigned long steadyStateDebugBit = 0x01000000;

// Traces the value and fails without recording a negative fill time, unlike the exits through
// failWithFill.
Status unknownDimension(const MrProt& prot)
{
    SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", preparationFunction,
                    static_cast<int>(prot.kSpace().dimension));
    return status::general;
}

// The default triggering, used when the sequence brings none. Both branches set the trigger kind,
// the lines per trigger and the acquisition window factor, so that no value of an earlier protocol
// stays behind.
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
        // Must precede the check below, which reads the factor back. With 5 segments, a TR of
        // 10000 us and a delay of 20000 us the sum is 70000 us, and a window of 70 ms still passes
        // because only a larger sum fails.
        p.expo.setAcqWindowFactor(p.segments);
        const MrPhysioSignal& signal = physio.signal(physio.signal1);
        // The segments of one trigger must fit into the acquisition window after the trigger delay.
        if (p.expo.getAcqWindowFactor() * p.tr() + signal.triggerDelay_us > signal.acquisitionWindow_ms * ms_per_s)
            return status::general;
        return status::ok;
    }
    // Also without a trigger: the loop reads the kind under retrospective gating, where a kind kept from an earlier
    // respiratory protocol would add a preparing scan to this one's time and energy.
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
        // Either one running index covers lines and partitions together, or the two are counted
        // separately and the combined length is 0.
        if (o.encodes3DAsOneIndex(p.prot)) {
            loop.setLoopLength3dE(o.reorder.getNoOfReorderIndices());
        } else {
            loop.setLinesToMeasure(std::max(1L, r.linesMeasured));
            // Segments divide the partitions here, not the lines: 32 partitions in 4 segments give
            // 8. The lower bound of 1 catches a quotient that truncates to 0, such as 2 / 4.
            loop.setPartitionsToMeasure(std::max(1L, r.partitionsMeasured / p.segments));
            loop.setLoopLength3dE(0);
        }
        return status::ok;
    case SEQ::DIM_2:
        // Segments divide the lines in 2D, except under respiratory triggering. 128 lines in 4
        // segments with one closing line give 33, and with respiratory triggering 129.
        loop.setLinesToMeasure(
            std::max(1L, (p.respiratoryTriggering() ? r.linesMeasured : r.linesMeasured / p.segments) +
                             p.closingLinesPerSegment));
        loop.setPartitionsToMeasure(1);
        loop.setLoopLength3dE(0);
        return status::ok;
    default:
        return unknownDimension(p.prot);
    }
}

} // namespace

Status unknownMultiSliceMode(const MrProt& prot, const char* what)
{
    SEQ_TRACE_ERROR("%s: Unknown %s = %d  ", preparationFunction, what, static_cast<int>(prot.kSpace().multiSliceMode));
    return status::general;
}

// Holds references to the protocol, limits and exports, so these must outlive the preparation, and
// changes made through it reach the caller's objects.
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
    // Both parts must match, so a respiratory signal used with another method does not count.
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
    // The first TR, in microseconds; later entries of the array are not read here.
    return prot.tr()[0];
}

Status Preparation::failWithFill(Status s)
{
    // The fill is 0 until fitFillTimes lets the loop write it, so an earlier exit hands out 0.
    expo.setNegativeFillTime(negativeFill);
    // A status that is not itself a failure becomes status::general, so a step cannot leave by
    // this exit and report success.
    return status::isFailure(s) ? s : status::general;
}

Status Preparation::refuse(const char* text)
{
    // The text is dereferenced at once and must not be null. A limit search tries values that are
    // expected to be refused, so its refusals are not traced.
    if (*text != '\0' && !binarySearch())
        seqtrace::errorLine(preparationFunction, text);
    return failWithFill(status::general);
}

bool at3T()
{
    // Constructed on the first call and reused by later ones; the field itself is read on each
    // call.
    static const MSUProxy magnet;
    return std::fabs(magnet.getNominalB0() - field3T) <= fieldTolerance_T;
}

// Has to run before setUpLoop and prepareKernel, which read the phases, segments and kernels per
// call set here.
Status countLoop(Preparation& p, const PreparationObjects& o)
{
    // A shot of no lines plays no kernel, while the time and energy would count one.
    if (p.prot.segments() < 1 && !o.playsNoSegmentsAsOne)
        return p.refuse("");
    // Counts of 0 become 1, as these values serve as factors and divisors later. No segments get
    // this far only where playsNoSegmentsAsOne is set.
    p.phases = std::max(1L, p.prot.phases());
    p.segments = std::max(1L, p.prot.segments());
    switch (p.prot.kSpace().multiSliceMode) {
    case SEQ::MSM_SEQUENTIAL:
        // In sequential mode one call plays all segments: 4 segments mean 4 kernels per call,
        // against 1 when interleaved.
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

// Comes before prepareKernel, which divides by the concatenations.
Status checkSliceCounts(Preparation& p)
{
    return p.prot.slices() < 1 || p.prot.concatenations() < 1 ? status::general : status::ok;
}

// Fills the sequence's own slice array. A failure is traced even during a limit search, since this
// exit does not go through refuse.
Status placeSlices(Preparation& p, const PreparationObjects& o)
{
    const Status s = fSUPrepSlicePosArray(&p.prot, &p.lim, o.slicePositions);
    if (status::isFailure(s)) {
        seqtrace::errorLine(preparationFunction, "fSUPrepSlicePosArray");
        return p.failWithFill(s);
    }
    return status::ok;
}

Status setUpLoop(Preparation& p, const PreparationObjects& o)
{
    SeqLoop& loop = o.loop;
    // Written in both cases, so the factor of an earlier slice-selective inversion does not remain
    // in the loop.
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
    // Has to follow the preparing time set above, because it overrides it: a segmented protocol
    // with a real-part reconstruction ends with 0, not 1.
    if (p.prot.recon().hasRealPart()) {
        loop.setbPhaseCorrectionScan(true);
        loop.setlPreparingTime(0);
    }
    // The sequence's function replaces the shared one completely; the trigger kind, lines per
    // trigger and window factor are then its own task.
    Status s = o.setTriggering != nullptr ? o.setTriggering(p, o) : setTriggering(p, o);
    if (s != status::ok)
        return s;
    loop.setPhasesToMeasure(p.phases);
    if ((s = setEncodingLoops(p, o)) != status::ok)
        return s;
    // Only ever switched off here; for unsegmented 2D the loop keeps the setting it has.
    if (p.prot.is3D() || p.prot.segments() > 1)
        loop.setTReffective(false);
    loop.setPerformOscBit(false);
    loop.setPerformTokTokTok(true);
    // True only for several kernels per call, so sequential mode with a single segment behaves
    // like interleaved mode.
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
    // The kernel gets its request count before its prep call, and the same count later scales the
    // kernel energy in sumEnergy.
    kernel.setRequestsPerMeasurement(p.kernelRequests);
    if (!kernel.prep(&p.prot, &p.lim, &p.expo))
        return kernel.getNLSStatus();
    p.callsPerMeasurement = p.kernelRequests / p.kernelsPerCall;
    // Rounds up so that the fullest concatenation is counted: 10 slices in 3 concatenations give
    // 12 / 3 = 4.
    p.slicesPerConcat = (p.prot.slices() + p.prot.concatenations() - 1) / p.prot.concatenations();
    return status::ok;
}

Status passTiming(const Preparation& p, Status timing)
{
    constexpr Status bothSeverityBits = 0xC0000000u;
    // Both top bits must be set: 0xC0000001 is returned if the protocol may not change, while
    // 0x80000001 passes as ok.
    if ((timing & bothSeverityBits) == bothSeverityBits && !p.mayChangeProtocol())
        return timing;
    return status::ok;
}

} // namespace gradient_echo
