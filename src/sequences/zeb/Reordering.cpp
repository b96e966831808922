/*
 * Decides in which order k-space lines and partitions are measured, and reports the resulting
 * counts and centres. fCalculateReordering branches on the dimension, lets a 2D or 3D helper
 * configure and run the global Reorder object, and then reads the results back from it. The loop
 * order stays in the global lLoopOrder for later steps, such as the choice of the reconstruction
 * program. These globals therefore describe the protocol that was reordered last.
 */
#include "src/sequences/zeb/Reordering.h"

#include "src/acquisition/KSpaceCounts.h"
#include "src/common/Trace.h"
#include "src/sequences/zeb/Globals.h"

#include "platform/protocol/CoilContext.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "src/common/BuildTarget.h"
#include "src/dialog/QuorraHandlers.h"

namespace {

constexpr const char* functionName = "fCalculateReordering";
constexpr const char* breastProperty = "BREAST";
constexpr long minimumReferenceLines = 24;

// Lines are ordered in segment bands, partitions from the centre out.
constexpr long lineOrder2D = reorder::linesInBands;
constexpr long partitionOrder2D = reorder::partitionsCentric;

bool hasElementWithProperty(MrProt& prot, SeqLim& lim, const char* property)
{
    const SelectedCoilElements coils(prot, lim.getCoilContext());
    return coils.isOneApplProp(property);
}

Status reorder2D(MrProt& prot, SeqLim& lim)
{
    Reorder.setReorderMode(reorder::linesInner, lineOrder2D, partitionOrder2D);
    Reorder.setOmitLowerPartOfKSpaceIfPF(1, 1);
    if (Reorder.reorderZEB(&prot, &lim) == 0)
        return Reorder.getNLSStatus();
    // 2D has no partition direction to transform, so these flags go in any case; the phase flags
    // stay only for sequential slices.
    Reorder.clearPartitionFFTFlags();
    if (!prot.isSequential())
        Reorder.clearPhaseFFTFlags();
    return status::ok;
}

// Without a breast coil the partitions are innermost. With one, the lines are, unless the build
// lets the orientation decide; then the slab normal and the in-plane rotation pick the order.
LoopOrder loopOrder3D(MrProt& prot, SeqLim& lim)
{
    if (!hasElementWithProperty(prot, lim, breastProperty))
        return partitionsInnermost;
    if (!zebTraits.orientationLoopOrder)
        return linesInnermost;
    const MrProtSliceGroup& slab = prot.sliceGroup();
    return breastLoopOrder(slab.normal[0], slab.normal[1], slab.normal[2], slab.inPlaneRotation);
}

Status reorder3D(MrProt& prot, SeqLim& lim)
{
    if (prot.segments() > 1) {
        if (!lim.isContextPrepForBinarySearch())
            SEQ_TRACE_ERROR("%s: No segmentation in cas of 3D imaging.", functionName);
        return status::general;
    }
    // Stored globally because chooseReconstruction3D later derives its scheme from the same value.
    lLoopOrder = loopOrder3D(prot, lim);
    Reorder.setReorderMode(lLoopOrder, reorder::linesAscending, reorder::partitionsAscending);
    Reorder.setOmitLowerPartOfKSpaceIfPF(1, 1);
    // Both calls report failure as 0, and the reason is then fetched from Reorder.
    const int done = encodes3DAsOneIndex(prot) ? Reorder.reorder3dE(&prot, &lim) : Reorder.reorderZEB(&prot, &lim);
    if (done == 0)
        return Reorder.getNLSStatus();
    // The flags of the innermost direction stay and those of the other one are cleared:
    // linesInnermost removes the partition flags, partitionsInnermost the phase flags.
    switch (lLoopOrder) {
    case linesInnermost:
        Reorder.clearPartitionFFTFlags();
        return status::ok;
    case partitionsInnermost:
        Reorder.clearPhaseFFTFlags();
        return status::ok;
    default:
        SEQ_TRACE_ERROR("%s: Unknown loop order = %ld  ", functionName, lLoopOrder);
        return status::general;
    }
}

ReorderingResults resultsOfReordering(const MrProt& prot)
{
    const long centreLine = Reorder.getKSCenterLin();
    const long centrePartition = prot.is3D() ? Reorder.getKSCenterPar() : 0;
    ReorderingResults results;
    results.centreLine = centreLine;
    results.centrePartition = centrePartition;
    // Line and partition numbers start at zero, so a highest line of 127 gives 128 lines.
    results.lines = Reorder.getHighestLinNo() + 1;
    results.partitions = prot.is3D() ? Reorder.getHighestParNo() + 1 : 1;
    // Without parallel acquisition no line is left out for acceleration, so the measured counts
    // equal the full ones.
    if (prot.pat().mode == SEQ::PAT_MODE_NONE) {
        results.linesMeasured = results.lines;
        results.partitionsMeasured = results.partitions;
        return results;
    }
    results.linesMeasured = measuredEncodingCount(centreLine, Reorder.getHighestLinNo(), Reorder.getPATAccelFactorPE(),
                                                  Reorder.getPATRefLinesPE());
    results.partitionsMeasured = measuredEncodingCount(Reorder.getKSCenterPar(), Reorder.getHighestParNo(),
                                                       Reorder.getPATAccelFactor3D(), Reorder.getPATRefLines3D());
    return results;
}

} // namespace

// Elliptical scanning is enough in every build. A 3D acceleration factor above 1 counts only where
// the build does not restrict the single index to elliptical scanning.
bool encodes3DAsOneIndex(const MrProt& prot)
{
    if (prot.kSpace().ellipticalScanning)
        return true;
    if constexpr (zebTraits.ellipticalOnly3dE)
        return false;
    else
        return prot.pat().mode != SEQ::PAT_MODE_NONE && prot.pat().accelFactor3D > 1;
}

Status fCalculateReordering(MrProt* prot, SeqLim* lim, long* plLines, long* plLinesMeasured, long* plCenterLine,
                            long* plPartitions, long* plPartitionsMeasured, long* plCenterPartition)
{
    // Resets the value of an earlier protocol. The 2D path leaves it at this setting, while
    // reorder3D overwrites it.
    lLoopOrder = partitionsInnermost;
    Reorder.setOmitLowerPartOfKSpaceIfPF(1, 1);
    if constexpr (build::isHost && zebTraits.adaptsReferenceLines) {
        // The adaptation may alter the protocol, so it is tried only where that is permitted, and
        // it comes before the reordering so that the order is computed from the adapted values.
        if (lim->getSeqBuffContext().mayChangeProtocol() &&
            !fPATAdaptNoOfReferenceLines(prot, lim, &Reorder, minimumReferenceLines))
            return status::general;
    }

    Status result = status::general;
    switch (prot->kSpace().dimension) {
    case SEQ::DIM_2:
        result = reorder2D(*prot, *lim);
        break;
    case SEQ::DIM_3:
        result = reorder3D(*prot, *lim);
        break;
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", functionName,
                        static_cast<int>(prot->kSpace().dimension));
        return status::general;
    }
    if (result != status::ok)
        return result;

    // The outputs are written only from here on. After a failure the caller's variables keep their
    // old values, although lLoopOrder and Reorder may already have changed.
    const ReorderingResults results = resultsOfReordering(*prot);
    *plLines = results.lines;
    *plLinesMeasured = results.linesMeasured;
    *plCenterLine = results.centreLine;
    *plPartitions = results.partitions;
    *plPartitionsMeasured = results.partitionsMeasured;
    *plCenterPartition = results.centrePartition;
    return status::ok;
}

Status fCalculateReordering(MrProt* prot, SeqLim* lim)
{
    // A reference, so the six addresses below point into the global reorderResults that the
    // preparation steps share.
    ReorderingResults& r = reorderResults;
    return fCalculateReordering(prot, lim, &r.lines, &r.linesMeasured, &r.centreLine, &r.partitions,
                                &r.partitionsMeasured, &r.centrePartition);
}
