// One kernel call: the tagging that is due, then per kernel repetition the RF spoiling, line, partition and the
// header flags, the saturations that are due with their spoiler, and the kernel; in real time the wake-up bit and the
// new orientation.

#include "src/sequences/zeb/KernelCallback.h"

#include "src/acquisition/GradientEchoCall.h"
#include "src/sequences/zeb/Globals.h"
#include "src/sequences/zeb/Reordering.h"

#include "platform/events/Readout.h"
#include "platform/loops/KernelCallback.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"

#include <algorithm>

namespace {

using gradient_echo::has;

constexpr const char* functionName = "fSEQRunKernel";

constexpr unsigned long testIdentCheck = 9;
constexpr unsigned long testIdentImaging = 11;

constexpr long wakeUpLookAhead = 10; // lines before the end of an image
constexpr unsigned long wakeUpSuppressedBit = 0x01000000;

MdhProxy& header(long contrast)
{
    return ZEBKernel.ADC()[contrast].getMDH();
}

const gradient_echo::CallObjects objects{
    RunLoop,
    saturations,
    Reorder,
    reorderResults,
    encodes3DAsOneIndex,
    {header, [](long line) { ZEBKernel.setlLineNumber(line); },
     [](long partition) { ZEBKernel.setlPartNumber(partition); }, [](bool last) { ZEBKernel.setbLastScanInMeas(last); },
     [](bool last) { ZEBKernel.setbLastScanInConcat(last); }},
    true,
};

bool respiratoryTriggering()
{
    return physioSelection.signal1 == SEQ::SIGNAL_RESPIRATION && physioSelection.method1 == SEQ::METHOD_TRIGGERING;
}

bool lastAcquisition(const MrProt& prot)
{
    return header(0).getCacq() == prot.averages - 1;
}

void setRealTimeFlags(MrProt& prot, SeqLim& lim, long line)
{
    MdhProxy& mdh = header(0);
    if (RTControl.isReadoutSwapped())
        mdh.addToEvalInfoMask(MDH_SWAPPED);
    else
        mdh.deleteFromEvalInfoMask(MDH_SWAPPED);
    const bool nearEnd = line == std::max(reorderResults.linesMeasured - wakeUpLookAhead, 0L);
    ZEBKernel.setbSendWakeUpBit(nearEnd && lastAcquisition(prot) && (lim.getSeqDebugMode() & wakeUpSuppressedBit) == 0);
}

struct Call
{
    MrProt* prot;
    SeqLim* lim;
    SeqExpo* expo;
    long slice;
    gradient_echo::CallPosition at;
    gradient_echo::DueSaturations due;
};

Status playRepetition(Call& call, long i)
{
    MrProt* prot = call.prot;
    sSLICE_POS* slice = &asSLC[call.slice];
    if constexpr (build::isController) {
        if (eSequence == 0 && respiratoryTriggering())
            ZEBKernel.setbSendWakeUpBit(i == 0 && has(call.at.mode, kernelmode::firstOfTriggerBit));
    }
    if (prot->fastImaging().rfSpoiling) {
        const Status s = gradient_echo::advanceRFSpoiling(objects, prot, call.lim, call.slice);
        if (s != status::ok)
            return s;
    }
    ZEBKernel.setdRFSpoilPhase(runState.rfSpoil.phase);
    for (long c = 0; c < prot->contrasts; ++c)
        header(c).setCseg(i);
    Reorder.setIsLastAcquisition(lastAcquisition(*prot));
    call.at.repetition = i;
    Status s = gradient_echo::setLineAndPartition(objects, *prot, call.at);
    if (s != status::ok)
        return s;
    ZEBKernel.setlTRFill(call.at.repetitions == 1 ? RunLoop.getlTRFill() : 0);
    ZEBKernel.setlTRFillEnd(0);
    if ((s = gradient_echo::playSaturations(objects, prot, call.lim, call.expo, slice, i, call.due)) != status::ok)
        return s;

    if (!ZEBKernel.run(prot, call.lim, call.expo, slice)) {
        SEQ_TRACE_INFO("%s ZEBKernel.run(...) return NLS error!_NLS_0x%lx", functionName,
                       static_cast<unsigned long>(ZEBKernel.getNLSStatus()));
        return ZEBKernel.getNLSStatus();
    }
    if (eSequence == 1 && header(0).isInEvalInfoMask(MDH_LASTSCANINSLICE) && lastAcquisition(*prot)) {
        RTControl.calcAndSetNewOrientation(prot, call.lim, asSLC, ZEBKernel.ADC());
        ZEBKernel.updateRotationMatrix();
    }
    return status::ok;
}

} // namespace

Status fSEQRunKernel(MrProt* prot, SeqLim* lim, SeqExpo* expo, long lKernelMode, long lSlice, long lPartition,
                     long lLine)
{
    Call call{prot, lim, expo, lSlice, {lKernelMode, lLine, lPartition, 1, 0, prot->contrasts, false, false}, {}};
    call.at.lastInMeas = header(0).isInEvalInfoMask(MDH_LASTSCANINMEAS);
    call.at.lastInConcat = header(0).isInEvalInfoMask(MDH_LASTSCANINCONCAT);
    if (eSequence == 1)
        setRealTimeFlags(*prot, *lim, lLine);
    if (!gradient_echo::kernelRepetitions(*prot, lKernelMode, physioSelection.signal1, physioSelection.method1,
                                          call.at.repetitions))
        return status::general;
    ZEBKernel.setulUTIdent(has(lKernelMode, kernelmode::check) ? testIdentCheck : testIdentImaging);

    Status s = gradient_echo::playTagging(objects, prot, lim, expo, &asSLC[lSlice]);
    if (s != status::ok)
        return s;
    call.due = gradient_echo::dueSaturations(saturationPlans, RunLoop.getlSliceNumber(lKernelMode));
    for (long i = 0; i < call.at.repetitions; ++i)
        if ((s = playRepetition(call, i)) != status::ok)
            return s;
    return status::ok;
}
