/*
 * Turns the protocol into a kernel that is ready to run, working on the shared reordering, kernel,
 * calculation limits and excitation pulses. The reordering comes first, because its line and
 * partition counts and centres are the inputs from which the kernel's measured range is set. The
 * kernel settings in turn have to be in place before the timing is calculated on the same kernel
 * object. Magnet and gradient amplifier data select special gradient settings for some systems.
 * Failures are passed to the caller as a status, so a later step should not run after an earlier
 * one has failed.
 */
#include "src/sequences/zeb_kalo/KernelSetup.h"

#include "src/sequences/zeb_kalo/Globals.h"

#include "platform/protocol/CoilContext.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/HardwareProxies.h"
#include "src/acquisition/ExcitationPulse.h"
#include "src/acquisition/KSpaceCounts.h"
#include "src/acquisition/WaterExcitation.h"
#include "src/acquisition/ZEBTiming.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"
#include "src/dialog/QuorraHandlers.h"

#include <cmath>

namespace {

constexpr long minimumReferenceLines = 24;

constexpr double lowFieldLimit_T = 0.5;
constexpr double fieldTolerance_T = 0.1;
constexpr double field15_T = 1.5;
constexpr double systemAMaxAmplitude = 20.0;
constexpr double systemAMinRiseTime = 40.0;
constexpr double systemAFovSteps[] = {60, 120, 180, 280, 350, 0, 0, 0, 0, 0};
constexpr double lowFieldWEAmplitude = 4.0;

constexpr long wakeUpStart_us = 300;
// 30 ms, given in microseconds; the kernel callback plays this delay for gated slices.
constexpr long preScanDelay_us = 30000;
constexpr double readDephasingNonSelective = 1.0;
constexpr double readDephasingSelective = 0.5;
constexpr double sliceDephasingBreast = 4.0;
constexpr const char* breastProperty = "BREAST";

// The proxy is built on first use rather than at load time, and later calls share it.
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

// All three conditions must hold: a field within 0.1 T of 1.5 T, a weak amplifier and a slow rise
// time. A nominal field of 1.494 T passes the first test, 3 T does not.
bool isSystemA()
{
    return std::fabs(magnet().getNominalB0() - field15_T) <= fieldTolerance_T &&
           gradientAmplifier().getGradMaxAmplAbsolute() <= systemAMaxAmplitude &&
           gradientAmplifier().getGradMinRiseTimeAbsolute() >= systemAMinRiseTime;
}

// The limit itself does not count as low: 0.35 T does, 0.5 T does not.
bool isLowField()
{
    return magnet().getNominalB0() < lowFieldLimit_T;
}

void setGradientPerformance(MrProt& prot, SeqLim& lim)
{
    const GPAProxy& gpa = gradientAmplifier();
    // The three values are ordered fast, normal, whisper, and the kernel takes them in this order.
    const double riseTimes[3] = {gpa.getGradMinRiseTime(SEQ::GRAD_FAST), gpa.getGradMinRiseTime(SEQ::GRAD_NORMAL),
                                 gpa.getGradMinRiseTime(SEQ::GRAD_WHISPER)};
    // The kernel is shared between preparations, so the defaults are restored first; otherwise the
    // overrides of an earlier protocol would remain in force.
    ZEBKernel.setDefaultGradientPerformance();
    if (isSystemA())
        for (long role = 2; role <= 5; ++role)
            ZEBKernel.setMinRiseTimes(riseTimes, role);
    // Water excitation at low field gets the same amplitude in all three gradient modes, for roles
    // 1 to 3; the other roles keep their defaults.
    if (isLowField() && prot.preparations().fatSuppression == SEQ::WATER_EXCITATION) {
        const double amplitudes[3] = {lowFieldWEAmplitude, lowFieldWEAmplitude, lowFieldWEAmplitude};
        for (long role : {2L, 3L, 1L})
            ZEBKernel.setMaxMagnitudes(amplitudes, role);
    }
    // This comes last so that it starts from the overridden values and not from the defaults.
    ZEBKernel.setGSWDGradientPerformance(&prot, &lim);
}

bool setCalculationLimits()
{
    // The limits object is shared too, so it is reset before the special steps are added.
    CalcLimits.setDefaultLimits();
    if (isSystemA()) {
        const double* s = systemAFovSteps;
        CalcLimits.setLimitsForReadFOV(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9]);
        CalcLimits.setLimitsForPhaseFOV(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9]);
    }
    // The kernel receives the address of the shared object, which must therefore stay alive as
    // long as the kernel uses it. A zero answer is reported as false, and the caller then returns
    // the kernel's own status.
    return ZEBKernel.setPointerToCalculationLimits(&CalcLimits) != 0;
}

constexpr const char* reorderingName = "fCalculateReordering";

// Decides both the 3D loop order and the slice dephasing moment, so the two change together.
bool hasBreastCoil(const MrProt& prot)
{
    const SelectedCoilElements coils(prot, MeasCoilContext{});
    return coils.isOneApplProp(breastProperty);
}

// Retrospective gating orders the lines of a segment next to each other; without it the lines lie in segment bands.
Status reorder2D(MrProt& prot, SeqLim& lim)
{
    if (retroPrepared.bRetroGated2D) {
        Reorder.setReorderMode(reorder::linesInner, reorder::linesAscending, reorder::partitionsAscending);
        // Several segments need the cine order; a single segment uses the general one. A zero
        // answer means failure, and the reason is fetched from the reordering object.
        const int done = prot.segments() != 1 ? Reorder.reorderCineBelva(&prot, &lim) : Reorder.reorderZEB(&prot, &lim);
        return done != 0 ? status::ok : Reorder.getNLSStatus();
    }
    Reorder.setReorderMode(reorder::linesInner, reorder::linesInBands, reorder::partitionsCentric);
    Reorder.setOmitLowerPartOfKSpaceIfPF(true, true);
    if (Reorder.reorderZEB(&prot, &lim) == 0)
        return Reorder.getNLSStatus();
    // The flags are cleared after the order has been built. For entries without a flag, the
    // encoding step removes the matching transform flag from the readout header.
    Reorder.clearPartitionFFTFlags();
    if (prot.kSpace().multiSliceMode == SEQ::MSM_INTERLEAVED)
        Reorder.clearPhaseFFTFlags();
    return status::ok;
}

// A slab is measured in one shot: lines innermost for a breast coil, else partitions; elliptical scanning takes its
// own table.
Status reorder3D(MrProt& prot, SeqLim& lim)
{
    if (prot.segments() > 1) {
        // While the dialog searches for valid values, failing protocols are expected, so the
        // message is held back there.
        if (!lim.isContextPrepForBinarySearch())
            SEQ_TRACE_ERROR("%s: No segmentation in cas of 3D imaging.", reorderingName);
        return status::general;
    }
    const LoopOrder order = hasBreastCoil(prot) ? linesInnermost : partitionsInnermost;
    Reorder.setReorderMode(order, reorder::linesAscending, reorder::partitionsAscending);
    Reorder.setOmitLowerPartOfKSpaceIfPF(true, true);
    // The table chosen here must match the encoding step, which uses the line counter directly as
    // the index for elliptical scanning and combines line and partition otherwise.
    const int done = encodes3DAsOneIndex(prot) ? Reorder.reorder3dE(&prot, &lim) : Reorder.reorderZEB(&prot, &lim);
    if (done == 0)
        return Reorder.getNLSStatus();
    // The flags of the outer direction are cleared and those of the innermost one are kept.
    if (order == linesInnermost)
        Reorder.clearPartitionFFTFlags();
    else
        Reorder.clearPhaseFFTFlags();
    return status::ok;
}

} // namespace

Status fCalculateReordering(MrProt* prot, SeqLim* lim, long* plLines, long* plLinesToMeasure, long* plCenterLine,
                            long* plPartitions, long* plPartitionsToMeasure, long* plCenterPartition)
{
    // The retrospective branch of reorder2D does not set this itself and relies on the call here.
    Reorder.setOmitLowerPartOfKSpaceIfPF(true, true);
    if constexpr (build::isHost) {
        // The adaptation may change the protocol, so it runs on the host alone, where the context
        // permits changes, and before the reordering reads the protocol.
        if (lim->getSeqBuffContext().mayChangeProtocol() &&
            !fPATAdaptNoOfReferenceLines(prot, lim, &Reorder, minimumReferenceLines))
            return status::general;
    }
    Status s = status::general;
    switch (prot->kSpace().dimension) {
    case SEQ::DIM_2:
        s = reorder2D(*prot, *lim);
        break;
    case SEQ::DIM_3:
        s = reorder3D(*prot, *lim);
        break;
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", reorderingName,
                        static_cast<int>(prot->kSpace().dimension));
        return status::general;
    }
    if (s != status::ok)
        return s;

    // Outside 3D the partition centre and the highest partition are 0, which gives one partition.
    // Numbers start at 0, so a highest line of 127 means 128 lines.
    const bool slab = prot->is3D();
    const long centre = Reorder.getKSCenterLin();
    const long highest = Reorder.getHighestLinNo();
    const long centrePartition = slab ? Reorder.getKSCenterPar() : 0;
    const long highestPartition = slab ? Reorder.getHighestParNo() : 0;
    *plCenterLine = centre;
    *plCenterPartition = centrePartition;
    *plLines = highest + 1;
    *plPartitions = highestPartition + 1;
    // Without parallel acquisition every line and partition counts as measured. Otherwise the
    // count follows from centre, highest number, acceleration factor and reference lines.
    if (prot->pat().mode == SEQ::PAT_MODE_NONE) {
        *plLinesToMeasure = *plLines;
        *plPartitionsToMeasure = *plPartitions;
    } else {
        *plLinesToMeasure =
            measuredEncodingCount(centre, highest, Reorder.getPATAccelFactorPE(), Reorder.getPATRefLinesPE());
        *plPartitionsToMeasure = slab ? measuredEncodingCount(centrePartition, highestPartition,
                                                              Reorder.getPATAccelFactor3D(), Reorder.getPATRefLines3D())
                                      : 1;
    }
    return status::ok;
}

bool encodes3DAsOneIndex(const MrProt& prot)
{
    return prot.kSpace().ellipticalScanning;
}

// Hands both shared pulses to the common selection, which returns its choice through ppExcitation.
Status fSelectAndPrepRFPulse(MrProt* prot, SeqExpo* expo, sRF_PULSE** ppExcitation)
{
    return selectAndPrepareExcitation(*prot, *expo, sSRF01, sSRF02, ppExcitation);
}

Status fSetKernelParameter(MrProt* prot, SeqLim* lim, long lLines, long lCenterLine, long lPartitions,
                           long lCenterPartition)
{
    // The gradient performance and the limits are set before the other parameters; if the limits
    // are refused, the rest is not set.
    setGradientPerformance(*prot, *lim);
    if (!setCalculationLimits())
        return ZEBKernel.getNLSStatus();
    ZEBKernel.setbUseRewinder(true);
    ZEBKernel.setbSendOscBit(true);
    ZEBKernel.seteReadOutGradType(SeqBuildBlockZEBKernel::Spoiler);
    ZEBKernel.setbRampsOutsideOfEventBlock(false);
    ZEBKernel.setlStartTimeWakeUp(wakeUpStart_us);
    ZEBKernel.setlPreScanDelayTime(preScanDelay_us);
    const Status we = setWaterExcitation(ZEBKernel, *prot, magnet().getNominalB0(), "fSetKernelParameter");
    if (we != status::ok)
        return we;

    ZEBKernel.setlKSpaceCenterLine(lCenterLine);
    ZEBKernel.setlFirstLineToMeasure(-lCenterLine);
    ZEBKernel.setlLastLineToMeasure(lLines - lCenterLine - 1);
    ZEBKernel.setlFirstPartToMeasure(-lCenterPartition);
    ZEBKernel.setlLastPartToMeasure(lPartitions - lCenterPartition - 1);
    ZEBKernel.setlKSpaceCenterPartition(lCenterPartition);

    const bool nonSelective = prot->txSpec().excitation == SEQ::EXCITATION_VOLUME_SELECTIVE;
    ZEBKernel.setdRelRODephasingMoment(nonSelective ? readDephasingNonSelective : readDephasingSelective);
    // Without a breast coil the moment is set to 0 explicitly, so that no value from an earlier
    // protocol stays in the shared kernel.
    ZEBKernel.setdRelSSDephasingMoment(hasBreastCoil(*prot) ? sliceDephasingBreast : 0.0);
    return status::ok;
}

// Passes the shared kernel to the common timing calculation, which works with the settings left by
// fSetKernelParameter.
Status fCalculateZEBTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    return fCalculateZEBTiming(ZEBKernel, prot, lim, expo);
}
