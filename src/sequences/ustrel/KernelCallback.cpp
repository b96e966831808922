// One kernel call of the shared gradient-echo steps on the susceptibility-weighted kernel, whose headers are flagged
// up to its largest number of contrasts.

#include "src/sequences/ustrel/KernelCallback.h"

#include "src/acquisition/GradientEchoCall.h"
#include "src/sequences/ustrel/Globals.h"
#include "src/sequences/ustrel/KernelSetup.h"

#include "platform/protocol/MrProt.h"

#include <algorithm>

namespace {

// Passed to kernelAccess as a plain function, so the shared steps can reach the header of a given
// contrast without naming ZEBKernel themselves.
MdhProxy& header(long contrast)
{
    return ZEBKernel.Mdh(contrast);
}

const gradient_echo::CallObjects objects{
    RunLoop, saturations, Reorder, reorderResults, encodes3DAsOneIndex, gradient_echo::kernelAccess<ZEBKernel>(header),
    false,
};

// Keeps the count within 1 to maxContrasts, because the shared steps use it for headers the kernel
// holds: a count of 0 is treated as one contrast, and a larger one stops at maxContrasts.
long contrasts(const MrProt& prot)
{
    return std::clamp(prot.contrasts, 1L, long{SBBZEBKernel::maxContrasts});
}

} // namespace

Status fSEQRunKernel(MrProt* prot, SeqLim* lim, SeqExpo* expo, long lKernelMode, long lSlice, long lPartition,
                     long lLine)
{
    // The prot pointer must be valid, since contrasts() dereferences it. The physiological signal
    // and method come from physioSelection, which countsOfTheLoop stores during preparation, so a
    // kernel call depends on a preparation having run.
    return gradient_echo::runKernelCall(objects, ZEBKernel,
                                        {prot,
                                         lim,
                                         expo,
                                         asSLC,
                                         lSlice,
                                         RunLoop.getlSliceNumber(lKernelMode),
                                         {lKernelMode, lLine, lPartition, 1, 0, contrasts(*prot), false, false},
                                         physioSelection.signal1,
                                         physioSelection.method1,
                                         true,
                                         nullptr});
}
