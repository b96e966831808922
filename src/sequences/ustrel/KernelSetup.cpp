// The kernel set-up chain of the susceptibility-weighted sequence.

#include "src/sequences/ustrel/KernelSetup.h"

#include "src/acquisition/KSpaceCounts.h"
#include "src/acquisition/WaterExcitation.h"
#include "src/sequences/ustrel/Globals.h"

#include "platform/protocol/CoilContext.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/HardwareProxies.h"
#include "src/acquisition/ExcitationPulse.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"
#include "src/dialog/QuorraHandlers.h"

#include <algorithm>

namespace {

constexpr const char* breastProperty = "BREAST";
constexpr long minimumReferenceLines = 24;

constexpr double lowFieldLimit_T = 0.5;
constexpr double lowFieldWEAmplitude = 4.0; // mT/m, the phase, partition and excitation roles at low field
constexpr long wakeUpStart_us = 300;
constexpr double readDephasingNonSelective = 1.0;
constexpr double readDephasingSelective = 0.5;
constexpr double sliceDephasingBreast = 4.0;

// The asymmetric echo of the retry when a TE cannot be reached.
constexpr double symmetricEcho = 0.5;
// Both values lie below the symmetric 0.5 and are exact binary fractions, 43/128 and 45/128. The
// first contrast is shifted slightly further than the later ones.
constexpr double asymmetricFirstEcho = 0.3359375;
constexpr double asymmetricLaterEcho = 0.3515625;

// The proxy is built on the first call and shared afterwards, so nothing is queried while the
// library is still being loaded.
const MSUProxy& magnet()
{
    static const MSUProxy proxy;
    return proxy;
}

// The comparison is strict: a nominal field of exactly 0.5 T does not count as low field.
bool isLowField()
{
    return magnet().getNominalB0() < lowFieldLimit_T;
}

// The coil selection is read again from the protocol on each call, so the answer follows a
// protocol that is being edited. It decides both the 3D order and the slice dephasing.
bool hasBreastCoil(MrProt& prot, SeqLim& lim)
{
    const SelectedCoilElements coils(prot, lim.getCoilContext());
    return coils.isOneApplProp(breastProperty);
}

Status unknownDimension(const char* function, const MrProt& prot)
{
    SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", function, static_cast<int>(prot.kSpace().dimension));
    return status::general;
}

// Reordering for 2D. The modes and the partial Fourier setting must be in place before reorderZEB,
// which reports failure as 0 and leaves the reason in getNLSStatus.
Status reorder2D(MrProt& prot, SeqLim& lim)
{
    Reorder.setReorderMode(reorder::linesInner, reorder::linesInBands, reorder::partitionsCentric);
    Reorder.setOmitLowerPartOfKSpaceIfPF(1, 1);
    if (Reorder.reorderZEB(&prot, &lim) == 0)
        return Reorder.getNLSStatus();
    // A 2D measurement has no partition transform, so these flags go in any case. The phase flags
    // stay only when the slices are measured sequentially.
    Reorder.clearPartitionFFTFlags();
    if (!prot.isSequential())
        Reorder.clearPhaseFFTFlags();
    return status::ok;
}

// Reordering for 3D, which refuses more than one segment. The breast coil puts lines innermost and
// other coils put partitions innermost; chooseReconstruction picks its scheme by the same coil
// test.
Status reorder3D(MrProt& prot, SeqLim& lim)
{
    if (prot.segments() > 1) {
        // A binary search of the dialog tries many values that may fail, so the message is held
        // back there; the refusal itself is the same.
        if (!lim.isContextPrepForBinarySearch())
            SEQ_TRACE_ERROR("%s: No segmentation in cas of 3D imaging.", "fCalculateReordering");
        return status::general;
    }
    const long order = hasBreastCoil(prot, lim) ? linesInnermost : partitionsInnermost;
    Reorder.setReorderMode(order, reorder::linesAscending, reorder::partitionsAscending);
    Reorder.setOmitLowerPartOfKSpaceIfPF(1, 1);
    // Elliptical scanning or a 3D acceleration needs lines and partitions ordered together as one
    // index; otherwise the two loops stay separate.
    const int done = encodes3DAsOneIndex(prot) ? Reorder.reorder3dE(&prot, &lim) : Reorder.reorderZEB(&prot, &lim);
    if (done == 0)
        return Reorder.getNLSStatus();
    // The flags of the outer dimension are cleared, so only the innermost one keeps its transform
    // flags.
    if (order == linesInnermost)
        Reorder.clearPartitionFFTFlags();
    else
        Reorder.clearPhaseFFTFlags();
    return status::ok;
}

// Reads the counts back from Reorder, so it is valid only after a successful reordering. For 2D
// the partition centre is 0 and the partition count 1, whatever Reorder holds.
ReorderingResults resultsOfReordering(const MrProt& prot)
{
    ReorderingResults r;
    r.centreLine = Reorder.getKSCenterLin();
    r.centrePartition = prot.is3D() ? Reorder.getKSCenterPar() : 0;
    // Line and partition numbers start at 0, so a highest line of 255 gives 256 lines.
    r.lines = Reorder.getHighestLinNo() + 1;
    r.partitions = prot.is3D() ? Reorder.getHighestParNo() + 1 : 1;
    // Without parallel acquisition no line is skipped, and the measured counts equal the full
    // ones.
    if (prot.pat().mode == SEQ::PAT_MODE_NONE) {
        r.linesMeasured = r.lines;
        r.partitionsMeasured = r.partitions;
        return r;
    }
    // With parallel acquisition the measured count follows from the centre, the highest number,
    // the acceleration factor and the number of reference lines, taken separately for each
    // direction.
    r.linesMeasured = measuredEncodingCount(r.centreLine, Reorder.getHighestLinNo(), Reorder.getPATAccelFactorPE(),
                                            Reorder.getPATRefLinesPE());
    r.partitionsMeasured = measuredEncodingCount(Reorder.getKSCenterPar(), Reorder.getHighestParNo(),
                                                 Reorder.getPATAccelFactor3D(), Reorder.getPATRefLines3D());
    return r;
}

// Only the first entry of the protocol's flow compensation is used. Read-and-slice switches on all
// four kernel settings, slice alone gives slice selection and partition encoding, and read alone
// gives only the read axis. Each flag is written either way, so nothing remains from an earlier
// protocol.
void setFlowCompensation(const MrProt& prot)
{
    const long value = prot.flowCompensation()[0];
    const bool all = value == SEQ::FLOW_COMPENSATION_READ_SLICE;
    const bool slice = all || value == SEQ::FLOW_COMPENSATION_SLICE;
    ZEBKernel.setbFlowCompRead(all || value == SEQ::FLOW_COMPENSATION_READ);
    ZEBKernel.setbFlowCompPhase(all);
    ZEBKernel.setbFlowCompSliceSelection(slice);
    ZEBKernel.setbFlowCompPartitionEncode(slice);
}

} // namespace

// A 3D factor above 1 counts only while a parallel-acquisition mode is on: factor 2 with the mode
// off gives false unless scanning is elliptical.
bool encodes3DAsOneIndex(const MrProt& prot)
{
    const bool accelerated = prot.pat().mode != SEQ::PAT_MODE_NONE && prot.pat().accelFactor3D > 1;
    return prot.kSpace().ellipticalScanning || accelerated;
}

// Runs the reordering that fits the dimension and hands out six counts. The output pointers are
// written only after success, so on an error the caller keeps its former values.
Status fCalculateReordering(MrProt* prot, SeqLim* lim, long* plLines, long* plLinesMeasured, long* plCenterLine,
                            long* plPartitions, long* plPartitionsMeasured, long* plCenterPartition)
{
    Reorder.setOmitLowerPartOfKSpaceIfPF(1, 1);
    if constexpr (build::isHost) {
        // The adaptation of the reference lines may edit the protocol, so it runs only on the host
        // and only when the context permits changes. It comes before the reordering, which must
        // see the adapted number.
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
        return unknownDimension("fCalculateReordering", *prot);
    }
    if (s != status::ok)
        return s;
    const ReorderingResults r = resultsOfReordering(*prot);
    *plLines = r.lines;
    *plLinesMeasured = r.linesMeasured;
    *plCenterLine = r.centreLine;
    *plPartitions = r.partitions;
    *plPartitionsMeasured = r.partitionsMeasured;
    *plCenterPartition = r.centrePartition;
    return status::ok;
}

// Fills the shared reorderResults, which the kernel callback and the preparation also use. After a
// failure they still hold the counts of the last successful reordering.
Status fCalculateReordering(MrProt* prot, SeqLim* lim)
{
    ReorderingResults& r = reorderResults;
    return fCalculateReordering(prot, lim, &r.lines, &r.linesMeasured, &r.centreLine, &r.partitions,
                                &r.partitionsMeasured, &r.centrePartition);
}

// The chosen pulse comes back through ppRF and must be given to the kernel before its timing is
// calculated, as fCalculateTEMin does.
Status fSelectAndPrepRFPulse(MrProt* prot, SeqExpo* expo, sRF_PULSE** ppRF)
{
    return selectAndPrepareExcitation(*prot, *expo, sSRF01, sSRF02, ppRF);
}

// Writes the protocol's settings into the shared kernel. The counts must come from the reordering
// of the same protocol, and the call must precede fCalculateZEBTiming.
Status fSetKernelParameter(MrProt* prot, SeqLim* lim, long lLines, long lCenterLine, long lPartitions,
                           long lCenterPartition)
{
    // The kernel outlives a protocol, so each call starts from the default performance; otherwise
    // the low-field amplitudes below could stay in force for a protocol without water excitation.
    ZEBKernel.setDefaultGradientPerformance();
    if (isLowField() && prot->preparations().fatSuppression == SEQ::WATER_EXCITATION) {
        const double amplitudes[3] = {lowFieldWEAmplitude, lowFieldWEAmplitude, lowFieldWEAmplitude};
        for (long role : {2L, 3L, 1L})
            ZEBKernel.setMaxMagnitudes(amplitudes, role);
    }
    ZEBKernel.setGSWDGradientPerformance(prot, lim);
    CalcLimits.setDefaultLimits();
    setFlowCompensation(*prot);
    if (ZEBKernel.setPointerToCalculationLimits(&CalcLimits) == 0)
        return ZEBKernel.getNLSStatus();
    ZEBKernel.setbUsePERewinder(true);
    ZEBKernel.setbSendOscBit(true);
    ZEBKernel.seteReadOutGradType(SBBZEBKernel::Spoiler);
    ZEBKernel.setbRampsOutsideOfEventBlock(false);
    // Anything other than the bipolar entry, including an entry of 0 that was never set, gives a
    // readout of constant polarity.
    ZEBKernel.seteReadOutPolarity(prot->specialCard().longs[wip::readoutPolarity] == wip::bipolar
                                      ? SBBZEBKernel::Alternating
                                      : SBBZEBKernel::Positive);
    ZEBKernel.setlStartTimeWakeUp(wakeUpStart_us);
    const Status we = setWaterExcitation(ZEBKernel, *prot, magnet().getNominalB0(), "fSetKernelParameter");
    if (we != status::ok)
        return we;
    // The kernel counts lines and partitions from the k-space centre. With 256 lines and centre
    // 128 they run from -128 to 127; with 32 partitions and centre 16, from -16 to 15.
    ZEBKernel.setlKSpaceCenterLine(lCenterLine);
    ZEBKernel.setlLastLineToMeasure(lLines - lCenterLine - 1);
    ZEBKernel.setlFirstLineToMeasure(-lCenterLine);
    ZEBKernel.setlFirstPartToMeasure(-lCenterPartition);
    ZEBKernel.setlLastPartToMeasure(lPartitions - lCenterPartition - 1);
    ZEBKernel.setlKSpaceCenterPartition(lCenterPartition);
    // The volume-selective setting is the one that the sequence's rules call non-selective, hence
    // the constant's name.
    ZEBKernel.setdRelRODephasingMoment(prot->txSpec().excitation == SEQ::EXCITATION_VOLUME_SELECTIVE
                                           ? readDephasingNonSelective
                                           : readDephasingSelective);
    ZEBKernel.setdRelSSDephasingMoment(hasBreastCoil(*prot, *lim) ? sliceDephasingBreast : 0.0);
    return status::ok;
}

// Calculates the timing with symmetric echoes first and falls back to asymmetric ones only where
// needed. The asymmetry is reset for each contrast in use, because the kernel still holds the
// values of an earlier fallback.
Status fCalculateZEBTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    const long contrasts = std::clamp(prot->contrasts, 1L, long{SBBZEBKernel::maxContrasts});
    for (long i = 0; i < contrasts; ++i)
        ZEBKernel.setadROAsymmetry(i, symmetricEcho);
    // The first attempt may fail as a normal part of the search, so the kernel's traces are off
    // until both attempts are over. There is no return in between that could leave them off.
    ZEBKernel.setbSuppressTraces(true);
    bool ok = ZEBKernel.calculateTiming(prot, lim, expo);
    // A second attempt makes sense only when the failure is a negative TE fill and the protocol
    // allows asymmetric echoes. If contrasts 0 and 2 are flagged, they get 0.3359375 and 0.3515625
    // while contrast 1 stays at 0.5.
    if (!ok && ZEBKernel.getNLSStatus() == status::negativeTEFill && prot->kSpace().asymmetricEcho) {
        const bool* negative = ZEBKernel.getabNegativeTE();
        for (long i = 0; i < contrasts; ++i)
            if (negative[i])
                ZEBKernel.setadROAsymmetry(i, i == 0 ? asymmetricFirstEcho : asymmetricLaterEcho);
        ok = ZEBKernel.calculateTiming(prot, lim, expo);
    }
    ZEBKernel.setbSuppressTraces(false);
    return ok ? status::ok : ZEBKernel.getNLSStatus();
}

// Each step feeds the next: reordering gives the counts, the pulse goes to the kernel, the
// settings use both, and the timing comes last. A failure before the timing returns at once and
// leaves both arrays untouched.
Status fCalculateTEMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, Sequence*, long* plTEMin, long* plTEFill)
{
    Status s = fCalculateReordering(prot, lim);
    if (s != status::ok)
        return s;
    s = fSelectAndPrepRFPulse(prot, expo, &pExcitationPulse);
    if (s != status::ok)
        return s;
    if (!ZEBKernel.setRFPulseForExcitation(pExcitationPulse))
        return ZEBKernel.getNLSStatus();
    const ReorderingResults& r = reorderResults;
    s = fSetKernelParameter(prot, lim, r.lines, r.centreLine, r.partitions, r.centrePartition);
    if (s != status::ok)
        return s;
    // The status is kept and returned only after the copy, so the caller gets the kernel's TE
    // values even when the timing failed.
    s = fCalculateZEBTiming(prot, lim, expo);
    // The arrays hold 16 entries: a protocol with more contrasts was refused before they were filled.
    const long contrasts = std::clamp(prot->contrasts, 0L, long{SBBZEBKernel::maxContrasts});
    for (long i = 0; i < contrasts; ++i) {
        plTEMin[i] = ZEBKernel.getalTEMin()[i];
        plTEFill[i] = ZEBKernel.getalTEFill()[i];
    }
    return s;
}
