// One kernel call of the shared gradient-echo steps on the gradient-echo kernel; in real time the wake-up bit near
// the end of an image, the swapped readout and the new orientation after an image's last scan.

#include "src/sequences/zeb/KernelCallback.h"

#include "src/acquisition/GradientEchoCall.h"
#include "src/sequences/zeb/Globals.h"
#include "src/sequences/zeb/Reordering.h"

#include "platform/events/Readout.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"

#include <algorithm>

namespace {

constexpr long wakeUpLookAhead = 10; // lines before the end of an image
constexpr unsigned long wakeUpSuppressedBit = 0x01000000;

// Returns a reference into the kernel's own readout, so a flag written here stays there until it
// is changed again.
MdhProxy& header(long contrast)
{
    return ZEBKernel.ADC()[contrast].getMDH();
}

const gradient_echo::CallObjects objects{
    RunLoop, saturations, Reorder, reorderResults, encodes3DAsOneIndex, gradient_echo::kernelAccess<ZEBKernel>(header),
    true,
};

bool realTime()
{
    return eSequence == 1;
}

// The acquisition counter starts at zero: with 3 averages the last one is number 2.
bool lastAcquisition(const MrProt& prot)
{
    return header(0).getCacq() == prot.averages - 1;
}

// Must run before the kernel call, as it marks the readout which that call plays.
void setRealTimeFlags(MrProt& prot, SeqLim& lim, long line)
{
    // The flag is set or deleted on each call, as the header keeps its mask; without the deletion
    // a line after a swapped one would still be marked as swapped.
    MdhProxy& mdh = header(0);
    if (RTControl.isReadoutSwapped())
        mdh.addToEvalInfoMask(MDH_SWAPPED);
    else
        mdh.deleteFromEvalInfoMask(MDH_SWAPPED);
    const bool nearEnd = line == std::max(reorderResults.linesMeasured - wakeUpLookAhead, 0L);
    ZEBKernel.setbSendWakeUpBit(nearEnd && lastAcquisition(prot) && (lim.getSeqDebugMode() & wakeUpSuppressedBit) == 0);
}

// Waits for the last scan of the last average, so that all the averages of an image share one
// orientation. The rotation matrix is updated after the new orientation is calculated, not before.
void updateOrientation(MrProt* prot, SeqLim* lim)
{
    if (header(0).isInEvalInfoMask(MDH_LASTSCANINSLICE) && lastAcquisition(*prot)) {
        RTControl.calcAndSetNewOrientation(prot, lim, asSLC, ZEBKernel.ADC());
        ZEBKernel.updateRotationMatrix();
    }
}

} // namespace

// The call takes the line before the partition, while this function receives the partition first.
// Both are long, so a mix-up would compile. Only real time passes updateOrientation; otherwise the
// pointer is null.
Status fSEQRunKernel(MrProt* prot, SeqLim* lim, SeqExpo* expo, long lKernelMode, long lSlice, long lPartition,
                     long lLine)
{
    if (realTime())
        setRealTimeFlags(*prot, *lim, lLine);
    return gradient_echo::runKernelCall(objects, ZEBKernel,
                                        {prot,
                                         lim,
                                         expo,
                                         asSLC,
                                         lSlice,
                                         RunLoop.getlSliceNumber(lKernelMode),
                                         {lKernelMode, lLine, lPartition, 1, 0, prot->contrasts, false, false},
                                         physioSelection.signal1,
                                         physioSelection.method1,
                                         !realTime(),
                                         realTime() ? updateOrientation : nullptr});
}
