// The encoding of one kernel: the reordering's entry of the segment, its line and partition, and the header flags of
// the entry and of the measurement's end.

#include "src/sequences/zeb_kalo/KernelCall.h"

#include "platform/events/MdhProxy.h"
#include "platform/events/Readout.h"
#include "platform/protocol/MrProt.h"
#include "src/common/Trace.h"

namespace retro_call {

namespace {

void setFlag(MdhProxy& mdh, MdhFlag flag, bool on)
{
    if (on)
        mdh.addToEvalInfoMask(flag);
    else
        mdh.deleteFromEvalInfoMask(flag);
}

// The reordering's flags of the entry on each contrast's header, and the closing flags of the measurement.
void writeReorderFlags(const Call& c, long index, long i)
{
    const long last = Reorder.getNoOfReorderIndices() - 1;
    const bool phaseStab = c.prot->phaseStabilisation;
    const bool closing = i == c.segments - 1;
    for (long k = 0; k < c.prot->contrasts; ++k) {
        MdhProxy& mdh = ZEBKernel.ADC()[k].getMDH();
        setFlag(mdh, MDH_PHASEFFT, Reorder.isPhaseFT(index));
        setFlag(mdh, MDH_D3FFT, Reorder.isPartitionFT(index));
        if (index == 0) {
            mdh.addToEvalInfoMask(MDH_FIRSTSCANINSLICE);
            mdh.deleteFromEvalInfoMask(MDH_LASTSCANINSLICE);
        } else {
            mdh.deleteFromEvalInfoMask(MDH_FIRSTSCANINSLICE);
        }
        if (index == last && !Reorder.isCheckMode()) {
            mdh.addToEvalInfoMask(MDH_LASTSCANINSLICE);
            mdh.deleteFromEvalInfoMask(MDH_FIRSTSCANINSLICE);
        } else {
            mdh.deleteFromEvalInfoMask(MDH_LASTSCANINSLICE);
        }
        const long line = Reorder.getLinNo(index);
        const long partition = Reorder.getParNo(index);
        setFlag(mdh, MDH_PATREFSCAN,
                Reorder.isPATRefScan(line, partition, Reorder.getKSCenterLin(), Reorder.getKSCenterPar()));
        setFlag(mdh, MDH_PATREFANDIMASCAN, Reorder.isPATRefAndImaScan(index));
        setFlag(mdh, MDH_LASTSCANINMEAS, c.lastScanInMeas && closing && !phaseStab);
        setFlag(mdh, MDH_LASTSCANINCONCAT, c.lastScanInConcat && closing && !phaseStab);
    }
    ZEBKernel.setbLastScanInMeas(c.lastScanInMeas && closing && phaseStab);
    ZEBKernel.setbLastScanInConcat(c.lastScanInConcat && closing && phaseStab);
}

// The reordering entry of segment i: the segments of a line side by side in 2D; in 3D the partitions of a line, or
// the elliptical table's own index.
bool reorderIndex(const Call& c, long i, long& index)
{
    switch (c.prot->kSpace().dimension) {
    case SEQ::DIM_2:
        index = c.line * c.segments + i;
        return true;
    case SEQ::DIM_3:
        index = c.prot->kSpace().ellipticalScanning
                    ? c.line
                    : c.line * reorderResults.partitionsMeasured + c.partition * c.segments + i;
        return true;
    default:
        return false;
    }
}

} // namespace

Status encode(Call& c, long i)
{
    for (long k = 0; k < c.prot->contrasts; ++k)
        ZEBKernel.ADC()[k].getMDH().setCseg(c.retro ? c.line : i);
    Reorder.setIsLastAcquisition(c.prot->averages == ZEBKernel.ADC()[0].getMDH().getCacq() + 1);
    if (c.has(centreBit)) {
        ZEBKernel.setlLineNumber(reorderResults.centreLine);
        ZEBKernel.setlPartNumber(reorderResults.centrePartition);
        return status::ok;
    }
    if (c.has(checkBit)) {
        ZEBKernel.setlLineNumber(c.line);
        ZEBKernel.setlPartNumber(c.partition);
        return status::ok;
    }
    long index = 0;
    if (!reorderIndex(c, i, index)) {
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", functionName,
                        static_cast<int>(c.prot->kSpace().dimension));
        return status::general;
    }
    if (c.has(dummyBit))
        index = runState.lastReorderIndex;
    else
        runState.lastReorderIndex = index;
    if (c.debug)
        SEQ_TRACE_INFO("%s: Reorder.getLinNo(lIndex) = %ld (lLine %ld lSegmentsInTR %ld; lSegmentCounter %ld)\n",
                       functionName, Reorder.getLinNo(index), c.line, c.segments, i);
    ZEBKernel.setlLineNumber(Reorder.getLinNo(index));
    ZEBKernel.setlPartNumber(Reorder.getParNo(index));
    writeReorderFlags(c, index, i);
    return status::ok;
}

} // namespace retro_call
