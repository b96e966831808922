/*
 * Plays one kernel per segment each time the loop calls. For each segment it advances the RF
 * spoiling, turns the loop's counters into an index of the reordering, hands the line and
 * partition found there to the kernel, and runs it. The work goes through global objects, so
 * Reorder, the blocks and asSLC must be prepared before the first call. The readout header keeps
 * its flags from one kernel to the next.
 */
#include "src/sequences/kad_urm/KernelCallback.h"

#include "src/sequences/kad_urm/Globals.h"

#include "platform/events/Readout.h"
#include "platform/loops/KernelCallback.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "src/common/Trace.h"

namespace {

constexpr const char* functionName = "fSEQRunKernel";

constexpr unsigned long testIdentCheck = 9;
constexpr unsigned long testIdentImaging = 11;

MdhProxy& header()
{
    return ZEBKernel.ADC()[0].getMDH();
}

// Clearing matters as much as setting: the header is reused, and a flag left from the previous
// readout would mark this one wrongly.
void setFlag(MdhFlag flag, bool on)
{
    if (on)
        header().addToEvalInfoMask(flag);
    else
        header().deleteFromEvalInfoMask(flag);
}

// The check comes before the advance, so it sees the phase as the previous kernel left it. A
// failure leaves the phase where it was.
Status advanceRFSpoiling(MrProt* prot, SeqLim* lim, long slice)
{
    const long firstSlice = RunLoop.isFirstSliceOfTR() ? 0 : 1;
    const Status verified = rfSpoil.verify(prot, lim, firstSlice, slice, functionName);
    if (status::isFailure(verified))
        return verified;
    rfSpoil.advance();
    return verified;
}

long reorderIndex(long segments, long mode, long line, long partition, long i)
{
    if (segments <= 1)
        return line;
    if (mode == kernelmode::check)
        return segments * line + lMeasuredLines * partition + i;
    return segments * (lMeasuredPartitions * line + partition) + i;
}

void setReorderingFlags(long index)
{
    const long line = Reorder.getLinNo(index);
    const long partition = Reorder.getParNo(index);
    setFlag(MDH_PHASEFFT, Reorder.isPhaseFT(index));
    setFlag(MDH_D3FFT, Reorder.isPartitionFT(index));
    setFlag(MDH_PATREFSCAN, Reorder.isPATRefScan(line, partition, Reorder.getKSCenterLin(), Reorder.getKSCenterPar()));
    setFlag(MDH_PATREFANDIMASCAN, Reorder.isPATRefAndImaScan(index));
}

Status playQuickSaturation(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    const double phase = rfSpoil.phase;
    for (int i = regionalSaturationCount - 1; i >= 0; --i) {
        RSat[i].setPhaseInc(phase);
        if (!RSat[i].run(prot, lim, expo, slice))
            return RSat[i].getNLSStatus();
    }
    CSatFat.setPhaseInc(phase);
    if (!CSatFat.run(prot, lim, expo, slice))
        return CSatFat.getNLSStatus();
    // The spoiler comes last, to dephase what the saturation pulses have excited.
    if (!SpoilGrad.run(prot, lim, expo, slice))
        return SpoilGrad.getNLSStatus();
    return status::ok;
}

} // namespace

Status fSEQRunKernel(MrProt* prot, SeqLim* lim, SeqExpo* expo, long lKernelMode, long lSlice, long lPartition,
                     long lLine)
{
    const long n = prot->segments();
    Status result = status::ok;
    // The loop's marks are read before the first segment, because the code below clears them on
    // every segment but the last.
    const bool lastInMeas = header().isInEvalInfoMask(MDH_LASTSCANINMEAS);
    const bool lastInConcat = header().isInEvalInfoMask(MDH_LASTSCANINCONCAT);
    ZEBKernel.setulUTIdent(lKernelMode == kernelmode::check ? testIdentCheck : testIdentImaging);
    if (n < 1)
        return status::ok;
    sSLICE_POS* slice = &asSLC[lSlice];
    for (long i = 0; i < n; ++i) {
        if (prot->fastImaging().rfSpoiling) {
            const Status s = advanceRFSpoiling(prot, lim, lSlice);
            if (status::isFailure(s))
                return s;
            if (s != status::ok)
                result = s;
        }
        Reorder.setIsLastAcquisition(header().getCacq() == prot->averages - 1);
        const long index = reorderIndex(n, lKernelMode, lLine, lPartition, i);
        ZEBKernel.setlLineNumber(Reorder.getLinNo(index));
        ZEBKernel.setlPartNumber(Reorder.getParNo(index));
        if (lKernelMode != kernelmode::check)
            setReorderingFlags(index);
        ZEBKernel.setlTRFill(0);
        ZEBKernel.setlTRFillEnd(0);
        ZEBKernel.setdRFSpoilPhase(rfSpoil.phase);
        // One saturation serves the whole group of segments, so it is played before the first
        // only.
        if (RunLoop.isSaturationDue() && i == 0) {
            const Status s = playQuickSaturation(prot, lim, expo, slice);
            if (s != status::ok)
                return s;
        }
        // The fill time applies to a single segment only; several segments follow each other
        // without it.
        ZEBKernel.setlTRFill(n == 1 ? RunLoop.getlTRFill() : 0);
        setFlag(MDH_LASTSCANINMEAS, lastInMeas && i == n - 1);
        setFlag(MDH_LASTSCANINCONCAT, lastInConcat && i == n - 1);
        if (!ZEBKernel.run(prot, lim, expo, slice)) {
            SEQ_TRACE_INFO("%s MyZEBKernel.run(...) return NLS error!_NLS_0x%lx", functionName,
                           static_cast<unsigned long>(ZEBKernel.getNLSStatus()));
            return ZEBKernel.getNLSStatus();
        }
    }
    // A success word from the spoiling check survives to here, so the loop sees it although all
    // kernels were played.
    return result;
}
