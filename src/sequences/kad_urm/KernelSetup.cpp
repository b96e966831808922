/*
 * Turns a protocol into a kernel whose minimum TE and TR can be read. The path runs in a fixed
 * order: the reordering yields line and partition counts and centres, the excitation pulse is
 * prepared and given to the kernel, the counts then place the kernel's k-space range, and the
 * timing is calculated last. The steps hand results on through shared objects such as Reorder,
 * sSRF01, ZEBKernel and the sequence's count variables, so a later call builds on what the
 * previous one left there. Each step reports a Status, and during a binary search some refusals go
 * untraced.
 */
#include "src/sequences/kad_urm/KernelSetup.h"

#include "src/acquisition/KSpaceCounts.h"
#include "src/sequences/kad_urm/Globals.h"

#include "platform/dialog/Sequence.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/HardwareProxies.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"
#include "src/dialog/QuorraHandlers.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* reorderingName = "fCalculateReordering";
constexpr const char* pulseName = "fSelectAndPrepRFPulse";
constexpr long minimumReferenceLines = 24;

// The phase partial-Fourier factors by the protocol's selection.
struct PartialFourier
{
    long selection;
    double factor;
};
constexpr PartialFourier phasePartialFourier[] = {
    {SEQ::PF_6_8, 0.8},
    {SEQ::PF_7_8, 0.9},
    {SEQ::PF_OFF, 1.0},
};

// The reordering of each kind of protocol: the three modes, the computation and which Fourier marks it clears.
enum class Computation
{
    // ThreeDE runs Reorder.reorder3dE and Segmented runs Reorder.reorderZEB; runReordering makes
    // the choice, so a new value needs a branch there.
    ThreeDE,
    Segmented
};
struct ReorderingChoice
{
    long loopOrder;
    long lineOrder;
    long partitionOrder;
    Computation computation;
    bool clearPhaseMarks;
    bool clearPartitionMarks;
};
constexpr ReorderingChoice dravikOrder{
    reorder::centreOut, reorder::linesAscending, reorder::partitionsAscending, Computation::ThreeDE, true, true};
// Quick saturation unsegmented: partitions innermost from the centre out, so that the centre follows the saturation.
constexpr ReorderingChoice quickSatOrder{reorder::partitionsInner, 3,    reorder::partitionsCentric,
                                         Computation::ThreeDE,     true, false};
constexpr ReorderingChoice quickSatSegmentedOrder{reorder::linesInner,
                                                  reorder::linesInBandsCentreFirst,
                                                  reorder::partitionsAscending,
                                                  Computation::Segmented,
                                                  false,
                                                  true};
constexpr ReorderingChoice plainOrder{reorder::linesInner,  2,     reorder::partitionsAscending,
                                      Computation::ThreeDE, false, true};
constexpr ReorderingChoice segmentedLinearOrder{
    reorder::linesInner, reorder::linesInBandsAlike, reorder::partitionsAscending, Computation::Segmented, false, true};
constexpr ReorderingChoice segmentedCentricOrder{reorder::linesInner,
                                                 reorder::linesInBandsCentreFirst,
                                                 reorder::partitionsAscending,
                                                 Computation::Segmented,
                                                 false,
                                                 true};

// External excitation pulses by RF pulse type.
struct ExternalPulse
{
    long type;
    long duration_us;
    long samples;
    double asymmetry;
    const char* name;
};
constexpr ExternalPulse angioPulse{SEQ::RF_FAST, 300, 300, 0.8, "angio3d-40deg.angio3d-40deg"};
constexpr ExternalPulse flatPulse{SEQ::RF_NORMAL, 512, 512, 0.5, "F3DA.ALPHA_30A2_1"};
// Below this readout bandwidth the angiography pulse is stretched.
constexpr double narrowBandwidth_Hz = 1000.0;
constexpr long angioPulseNarrowDuration_us = 450;

// A floor on the rise times: setGradientPerformance takes the larger of this and the kernel's own
// value, so a kernel value of 6.0 becomes 8.125 while 10.0 stays.
constexpr double minimumRiseTime = 8.125; // us per mT/m
constexpr double field15_T = 1.5;
constexpr double fieldTolerance_T = 0.1;
constexpr double amplitude40 = 40.0;
constexpr double amplitudeTolerance = 0.1;
constexpr double riseTime5 = 5.0;
constexpr double riseTimeTolerance = 0.1;
constexpr double fastRiseTimeAt15T = 5.5;
constexpr long riseTimeRoleA = 5;
constexpr long riseTimeRoleB = 4;
constexpr double nominalToAbsoluteLimit = 0.78;
constexpr double fastModeFraction = 0.9;
constexpr long amplitudeRole = 6;

constexpr double weBandwidthTimeProduct3D = 10.0;
constexpr double weBandwidthTimeProduct2D = 2.0;

// The relative width, asymmetry and centre of the readout that fSetKernelParameter copies into the
// kernel for column 0. Values are fractions, with 1.0, 0.5 and 0.5 standing for the full symmetric
// echo.
struct ReadoutWindow
{
    double width;
    double asymmetry;
    double centre;
};
constexpr ReadoutWindow asymmetricUnsegmented{0.664, 0.247, 0.32};
constexpr ReadoutWindow asymmetricSegmented{0.75, 0.333, 0.375};
constexpr ReadoutWindow symmetricWindow{1.0, 0.5, 0.5};

// A binary search prepares trial protocols just to learn which ones work, so a refusal is an
// ordinary answer there. Callers test this before tracing, to keep the log free of expected
// failures.
bool binarySearch(const SeqLim& lim)
{
    return lim.isContextPrepForBinarySearch();
}

// The text must hold exactly one %s, which receives the function name. The result is a failure in
// either case; only the trace depends on the search.
Status failSilentlyInSearch(const SeqLim& lim, const char* text)
{
    if (!binarySearch(lim))
        SEQ_TRACE_ERROR(text, reorderingName);
    return status::general;
}

// Returns the first matching order, so the sequence of tests is the priority: Dravik in 3D, then
// quick saturation, then plain or segmented. A null result means refused, and refusal is written
// only then; the caller must test the pointer, not the status.
const ReorderingChoice* chooseReordering(const MrProt& prot, const SeqLim& lim, Status& refusal)
{
    const bool quickSat = isQuickSat(prot);
    const bool segmented = prot.segments() > 1;
    // Dravik on a 2D protocol fails this test and falls through to the ordinary orders below.
    if (prot.kSpace().dravik && prot.is3D()) {
        if (quickSat) {
            SEQ_TRACE_ERROR(" %s: No Dravik with QuickSat ", reorderingName);
            refusal = status::general;
            return nullptr;
        }
        if (isTriggered()) {
            SEQ_TRACE_ERROR(" %s: No Dravik with triggering ", reorderingName);
            refusal = status::general;
            return nullptr;
        }
        return &dravikOrder;
    }
    // Only the unsegmented quick saturation excludes triggering; a segmented protocol may combine
    // the two and goes on to quickSatSegmentedOrder.
    if (quickSat && !segmented && isTriggered()) {
        refusal = failSilentlyInSearch(lim, "%s: No triggering with QuickSat.");
        return nullptr;
    }
    if (quickSat)
        return segmented ? &quickSatSegmentedOrder : &quickSatOrder;
    if (!segmented)
        return &plainOrder;
    // Any mode other than linear is treated as centric.
    return prot.kSpace().reorderingMode == SEQ::REORDERING_LINEAR ? &segmentedLinearOrder : &segmentedCentricOrder;
}

// The modes must be set before the computation, because Reorder works from its stored state. The
// Fourier marks are cleared after it, once the table exists.
Status runReordering(MrProt& prot, SeqLim& lim, const ReorderingChoice& choice)
{
    Reorder.setReorderMode(choice.loopOrder, choice.lineOrder, choice.partitionOrder);
    Reorder.setOmitLowerPartOfKSpaceIfPF(1, 0);
    const int done =
        choice.computation == Computation::ThreeDE ? Reorder.reorder3dE(&prot, &lim) : Reorder.reorderZEB(&prot, &lim);
    // Both computations report failure as 0, and Reorder then holds the reason.
    if (done == 0)
        return Reorder.getNLSStatus();
    if (choice.clearPhaseMarks)
        Reorder.clearPhaseFFTFlags();
    if (choice.clearPartitionMarks)
        Reorder.clearPartitionFFTFlags();
    return status::ok;
}

// Looks the selection up in the table. On an unknown selection the factor is left untouched and
// false is returned, so the caller must not go on with it.
bool phaseFactor(const MrProt& prot, double& factor)
{
    for (const PartialFourier& pf : phasePartialFourier)
        if (pf.selection == prot.kSpace().phasePartialFourier) {
            factor = pf.factor;
            return true;
        }
    SEQ_TRACE_ERROR("%s: Unknown partial fourier value = %d  ", reorderingName,
                    static_cast<int>(prot.kSpace().phasePartialFourier));
    return false;
}

// Keeps factors from 0.5 to 1.0, both ends included, and replaces the rest by -1.0. For example
// 0.8 passes unchanged, while 0.4 or 1.2 gives -1.0.
double factorWithinRange(double factor)
{
    return factor >= 0.5 && factor <= 1.0 ? factor : -1.0;
}

// Bandwidth per pixel in Hz, as the inverse of the readout's length. With a base resolution of
// 256, oversampling 2 and a dwell time of 2000 ns, the readout has 512 samples and lasts 1024000
// ns, giving about 977 Hz. A zero dwell time or sample count gives 0.0 instead of a division by
// zero.
double readoutBandwidth(const MrProt& prot, const SeqLim& lim)
{
    const double dwell_ns = static_cast<double>(prot.rxSpec().effDwellTime(0));
    const double samples = static_cast<double>(prot.kSpace().baseResolution) * lim.getReadoutOSFactor();
    return dwell_ns > 0.0 && samples > 0.0 ? 1e9 / (samples * dwell_ns) : 0.0;
}

// Loads the shape into the one shared pulse sSRF01, so each call replaces the pulse prepared
// before. All settings must precede prepExternal, which works from them.
Status prepareExternal(MrProt& prot, SeqLim& lim, SeqExpo& expo, const ExternalPulse& shape)
{
    long duration = shape.duration_us;
    // The comparison is by address, so callers must pass angioPulse itself and not a copy. At 977
    // Hz the pulse lasts 450 us instead of 300; its 300 samples stay, so each one lasts 1.5 us
    // instead of 1 us.
    if (&shape == &angioPulse && readoutBandwidth(prot, lim) < narrowBandwidth_Hz)
        duration = angioPulseNarrowDuration_us;
    sSRF01.setDuration(duration);
    sSRF01.setSamples(shape.samples);
    sSRF01.setAsymmetry(shape.asymmetry);
    sSRF01.setExternalName(shape.name);
    sSRF01.setTypeExcitation();
    sSRF01.setFlipAngle(prot.txSpec().flipAngle);
    sSRF01.setInitialPhase(0.0);
    sSRF01.setThickness(prot.sliceGroup().thickness);
    if (!sSRF01.prepExternal(&prot, &expo))
        return sSRF01.getNLSStatus();
    return status::ok;
}

// The proxy is built on the first call and kept, so nothing touches the hardware interface while
// static objects are still being initialised.
const GPAProxy& gradientAmplifier()
{
    static const GPAProxy theGPA;
    return theGPA;
}

const MSUProxy& magnet()
{
    static const MSUProxy theMSU;
    return theMSU;
}

bool within(double value, double target, double tolerance)
{
    return std::fabs(value - target) <= tolerance;
}

// Works in layers, each overriding the one before: kernel defaults, floored rise times for all
// roles, exceptions for single roles, and last the GSWD adjustment. Moving the defaults down would
// discard the settings made here.
void setGradientPerformance(MrProt& prot, SeqLim& lim)
{
    const GPAProxy& gpa = gradientAmplifier();
    ZEBKernel.setDefaultGradientPerformance();
    // The index is the gradient mode: 0 fast, 1 normal, 2 whisper. The amplitudes below use the
    // same order.
    double riseTimes[3] = {std::max(ZEBKernel.getMinRiseTime(SEQ::GRAD_FAST, 0), minimumRiseTime),
                           std::max(ZEBKernel.getMinRiseTime(SEQ::GRAD_NORMAL, 0), minimumRiseTime),
                           std::max(ZEBKernel.getMinRiseTime(SEQ::GRAD_WHISPER, 0), minimumRiseTime)};
    ZEBKernel.setMinRiseTimes(riseTimes, allGradientRoles);
    // All three must hold: a field of 1.5 T, an amplitude of 40 and a rise time of 5, each within
    // 0.1. A 3 T magnet with the same gradients keeps the floored values.
    if (within(magnet().getNominalB0(), field15_T, fieldTolerance_T) &&
        within(gpa.getGradMaxAmplAbsolute(), amplitude40, amplitudeTolerance) &&
        within(gpa.getGradMinRiseTimeAbsolute(), riseTime5, riseTimeTolerance)) {
        // Goes below the 8.125 floor on purpose of the two roles set next, and in fast mode only;
        // the normal and whisper entries are passed on as they were.
        riseTimes[0] = fastRiseTimeAt15T;
        ZEBKernel.setMinRiseTimes(riseTimes, riseTimeRoleA);
        ZEBKernel.setMinRiseTimes(riseTimes, riseTimeRoleB);
    }
    // With a nominal amplitude of 36 and an absolute one of 40 the ratio is 0.9, above 0.78, so
    // fast mode is held to 90 percent of its maximum for this one role. Normal and whisper keep
    // their full amplitude.
    if (gpa.getGradMaxAmplNominal() / gpa.getGradMaxAmplAbsolute() > nominalToAbsoluteLimit) {
        const double amplitudes[3] = {fastModeFraction * gpa.getGradMaxAmpl(SEQ::GRAD_FAST),
                                      gpa.getGradMaxAmpl(SEQ::GRAD_NORMAL), gpa.getGradMaxAmpl(SEQ::GRAD_WHISPER)};
        ZEBKernel.setMaxMagnitudes(amplitudes, amplitudeRole);
    }
    ZEBKernel.setGSWDGradientPerformance(&prot, &lim);
}

// The kernel receives the address of the shared CalcLimits object, so that object must outlive the
// kernel's use of it. False means the kernel refused the pointer and holds the status.
bool setCalculationLimits()
{
    CalcLimits.setLimitsForPixelSizeRO(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    CalcLimits.setLimitsForPixelSizePE(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    CalcLimits.setLimitsForPixelSize3D(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    CalcLimits.setLimitsForSliceThickness(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    return ZEBKernel.setPointerToCalculationLimits(&CalcLimits) != 0;
}

// Returns a reference to one of the constants above, so it stays valid after the call. The
// asymmetric echo has a narrower window without segments (0.664) than with them (0.75).
const ReadoutWindow& readoutWindow(const MrProt& prot)
{
    if (!prot.kSpace().asymmetricEcho)
        return symmetricWindow;
    return prot.segments() == 1 ? asymmetricUnsegmented : asymmetricSegmented;
}

} // namespace

bool isQuickSat(const MrProt& prot)
{
    return prot.preparations().fatSuppression == SEQ::FAT_SATURATION || prot.preparations().rsats > 0;
}

// Reads the shared lPhysioMethod rather than a protocol. It is filled from the protocol's method1
// by fSetKernelParameter and, in a full preparation, by placeSlices.
bool isTriggered()
{
    return lPhysioMethod != SEQ::METHOD_NONE;
}

// Sets the partial-Fourier factors, picks an order, runs it and reads the counts back. The output
// pointers are written only after success, so a refusal leaves the caller's earlier values in
// place.
Status fCalculateReordering(MrProt* prot, SeqLim* lim, double, double dPartitionFactor, long* plLinesToMeasure,
                            long* plMeasuredLines, long* plCenterLine, long* plPartitionsToMeasure,
                            long* plMeasuredPartitions, long* plCenterPartition)
{
    double factor = 1.0;
    if (!phaseFactor(*prot, factor))
        return status::general;
    Reorder.setPhasePFFactor(factorWithinRange(factor));
    Reorder.setPartitionPFFactor(factorWithinRange(dPartitionFactor));
    Reorder.setOmitLowerPartOfKSpaceIfPF(1, 0);
    if constexpr (build::isHost) {
        // Adapting the reference lines may alter the protocol, so it is done only on the host and
        // where changes are allowed. It must come before the order is chosen and computed, since
        // both read the protocol.
        if (lim->getSeqBuffContext().mayChangeProtocol() &&
            !fPATAdaptNoOfReferenceLines(prot, lim, &Reorder, minimumReferenceLines))
            return status::general;
    }
    Status refusal = status::ok;
    const ReorderingChoice* choice = chooseReordering(*prot, *lim, refusal);
    if (choice == nullptr)
        return refusal;
    const Status s = runReordering(*prot, *lim, *choice);
    if (s != status::ok)
        return s;

    *plCenterLine = Reorder.getKSCenterLin();
    *plCenterPartition = Reorder.getKSCenterPar();
    *plLinesToMeasure = Reorder.getHighestLinNo() + 1;
    *plPartitionsToMeasure = Reorder.getHighestParNo() + 1;
    // Line numbers start at 0, so a highest line of 127 gives 128 lines to measure. Without
    // parallel imaging all of them are played; otherwise the acceleration factor and reference
    // lines decide how many are, and the two counts differ.
    if (prot->pat().mode == SEQ::PAT_MODE_NONE) {
        *plMeasuredLines = *plLinesToMeasure;
        *plMeasuredPartitions = *plPartitionsToMeasure;
    } else {
        *plMeasuredLines = measuredEncodingCount(Reorder.getKSCenterLin(), Reorder.getHighestLinNo(),
                                                 Reorder.getPATAccelFactorPE(), Reorder.getPATRefLinesPE());
        *plMeasuredPartitions = measuredEncodingCount(Reorder.getKSCenterPar(), Reorder.getHighestParNo(),
                                                      Reorder.getPATAccelFactor3D(), Reorder.getPATRefLines3D());
    }
    return status::ok;
}

// The -1.0 fills the unused argument. On failure the shared counts keep the values of the last
// successful run.
Status fCalculateReordering(MrProt* prot, SeqLim* lim)
{
    return fCalculateReordering(prot, lim, -1.0, dPartitionPFFactor, &lLinesToMeasure, &lMeasuredLines, &lCenterLine,
                                &lPartitionsToMeasure, &lMeasuredPartitions, &lCenterPartition);
}

// Writes ppSRF only on success, and then always points it at the shared sSRF01. Only
// slice-selective excitation with one of the two known pulse types gets through.
Status fSelectAndPrepRFPulse(MrProt* prot, SeqLim* lim, SeqExpo* expo, sRF_PULSE** ppSRF)
{
    switch (prot->txSpec().excitation) {
    case SEQ::EXCITATION_SLICE_SELECTIVE: {
        const long type = prot->txSpec().rfPulseType;
        const ExternalPulse* shape = type == angioPulse.type  ? &angioPulse
                                     : type == flatPulse.type ? &flatPulse
                                                              : nullptr;
        if (shape == nullptr) {
            SEQ_TRACE_ERROR("%s: Unknown rf mode = %d  ", pulseName, static_cast<int>(type));
            return status::general;
        }
        const Status s = prepareExternal(*prot, *lim, *expo, *shape);
        if (s != status::ok)
            return s;
        *ppSRF = &sSRF01;
        return status::ok;
    }
    case SEQ::EXCITATION_VOLUME_SELECTIVE:
        if (!binarySearch(*lim))
            SEQ_TRACE_ERROR("%s: Non sliceselective excitation is not supported for this sequence: %d  ", pulseName, 0);
        return status::general;
    default:
        if (!binarySearch(*lim))
            SEQ_TRACE_ERROR("%s: Unknown rf-pulse type = %d  ", pulseName,
                            static_cast<int>(prot->txSpec().rfPulseType));
        return status::general;
    }
}

// Needs the counts of a finished reordering and must run before calculateTiming. The line and
// partition arguments are the full counts, not the reduced ones of parallel imaging.
Status fSetKernelParameter(MrProt* prot, SeqLim* lim, long lLines, long lCentreLine, long lPartitions,
                           long lCentrePartition)
{
    setGradientPerformance(*prot, *lim);
    if (!setCalculationLimits())
        return ZEBKernel.getNLSStatus();
    ZEBKernel.setbUseRewinder(true);
    ZEBKernel.seteReadOutGradType(SeqBuildBlockZEBKernel::Constant);
    ZEBKernel.setbPerformNegativeTEFillCheck(false);
    ZEBKernel.setbSendOscBit(true);

    // Must be stored before the ramp setting below, which tests lPhysioMethod.
    lPhysioSignal = prot->physiology().signal1;
    lPhysioMethod = prot->physiology().method1;
    // The kernel's last ramps may run on into the next block only when that block is the kernel's own excitation: a
    // regional saturation band starts with its slice lobe, and on an oblique slice the two ramps may add on one magnet
    // axis beyond its slew rate.
    ZEBKernel.setbRampsOutsideOfEventBlock(lPhysioMethod == SEQ::METHOD_NONE && prot->preparations().rsats == 0);

    if (prot->preparations().fatSuppression == SEQ::WATER_EXCITATION)
        ZEBKernel.seteWEMode(SeqBuildBlockZEBKernel::WE_121_180);
    else if (prot->preparations().fatSuppression == SEQ::WATER_EXCITATION_FAST)
        ZEBKernel.seteWEMode(SeqBuildBlockZEBKernel::WE_11_180);
    ZEBKernel.setdWEBandwidthTimeProduct(prot->is3D() ? weBandwidthTimeProduct3D : weBandwidthTimeProduct2D);

    const ReadoutWindow& window = readoutWindow(*prot);
    ZEBKernel.setadRelWinWidthCol(0, window.width);
    ZEBKernel.setadRelWinAsymCol(0, window.asymmetry);
    ZEBKernel.setadRelCenterCol(0, window.centre);

    // Lines are numbered relative to the centre. With 128 lines and centre 64 the range is -64 to
    // 63; with centre 40 it is -40 to 87. Partitions follow the same rule.
    ZEBKernel.setlKSpaceCenterLine(lCentreLine);
    ZEBKernel.setlFirstLineToMeasure(-lCentreLine);
    ZEBKernel.setlLastLineToMeasure(lLines - lCentreLine - 1);
    ZEBKernel.setlKSpaceCenterPartition(lCentrePartition);
    ZEBKernel.setlFirstPartToMeasure(-lCentrePartition);
    ZEBKernel.setlLastPartToMeasure(lPartitions - lCentrePartition - 1);
    return status::ok;
}

// Runs the whole chain and stops at the first failure. The two results are written only when the
// timing succeeded; plTEMin receives the first echo alone.
Status fGetTEAndTRMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, long* plTEMin, long* plTRMin)
{
    Status s = fCalculateReordering(prot, lim);
    if (s != status::ok)
        return s;
    s = fSelectAndPrepRFPulse(prot, lim, expo, &pSRFExcitation);
    if (s != status::ok)
        return s;
    // The pulse must be with the kernel before its timing is calculated, since the timing includes
    // the excitation.
    if (!ZEBKernel.setRFPulseForExcitation(pSRFExcitation))
        return ZEBKernel.getNLSStatus();
    // It cannot fail once the pulse is set.
    (void)fSetKernelParameter(prot, lim, lLinesToMeasure, lCenterLine, lPartitionsToMeasure, lCenterPartition);
    if (!ZEBKernel.calculateTiming(prot, lim, expo))
        return ZEBKernel.getNLSStatus();
    *plTEMin = ZEBKernel.getalTEMin()[0];
    *plTRMin = ZEBKernel.getlTRMin() - 2 * ZEBKernel.getalTEFill()[0];
    return status::ok;
}

// Tries a protocol with the kernel's negative fill check off and puts the check back on both ways
// out. The array alTE must hold one entry per contrast, because each is read and written below.
bool fTryProtTEAndTRMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, Sequence* seq, long* alTE)
{
    // Has to be read first: fSetKernelParameter also switches the check off, so the earlier state
    // could not be recovered later.
    const bool checkWasOn = ZEBKernel.getbPerformNegativeTEFillCheck();
    ZEBKernel.setbPerformNegativeTEFillCheck(false);
    auto restore = [checkWasOn] {
        if (checkWasOn)
            ZEBKernel.setbPerformNegativeTEFillCheck(true);
    };
    if (seq == nullptr || seq->prepareForBinarySearch(prot) == 0) {
        restore();
        return false;
    }
    long trMin = 0;
    const Status s = fGetTEAndTRMin(prot, lim, expo, alTE, &trMin);
    // Raises each TE to at least the protocol's own: a minimum of 2300 against a protocol TE of
    // 2500 gives 2500. This runs after a failure too, so only the return value tells whether the
    // entries are usable.
    for (long i = 0; i < prot->contrasts; ++i)
        alTE[i] = std::max(alTE[i], prot->te()[static_cast<std::size_t>(i)]);
    restore();
    return s == status::ok;
}
