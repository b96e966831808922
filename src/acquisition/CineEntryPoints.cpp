/*
 * Wraps two calls on the kernel and the loop so that a refusal comes back as a Status. Each
 * function asks the object that refused for its status: the kernel for the limits, the loop for
 * the check.
 */
#include "src/acquisition/CineEntryPoints.h"

#include "platform/blocks/SeqBuildBlock.h"
#include "platform/loops/SeqLoop.h"
#include "platform/protocol/MrProt.h"
#include "src/common/Trace.h"
#include "src/kernels/flow_compensated/FCKernelLoop.h"
#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"

namespace cine {

Status giveCalculationLimits(SeqBuildBlock& kernel, KernelCalculationLimits& limits, const char* failure)
{
    // A nonzero return means that the kernel accepted the limits.
    if (kernel.setPointerToCalculationLimits(&limits) != 0)
        return status::ok;
    SEQ_TRACE_ERROR("%s", failure);
    SEQ_TRACE_INFO("%s: %s", "fSEQInit", failure);
    return kernel.getNLSStatus();
}

Status checkNamedLines(SeqLoop& loop, SeqBuildBlockZEBFCKernel& kernel, KernelCallback callback, MrProt* prot,
                       SeqLim* lim, SeqExpo* expo, sSLICE_POS* slices)
{
    // The lines must be named before the loop plays them, so a failure here returns without
    // starting the check.
    const Status lines = fc_kernel::nameCheckedLines(loop, kernel, *prot);
    if (lines != status::ok)
        return lines;
    return loop.check(callback, prot, lim, expo, slices, kernel.getReadOutAddress()) ? status::ok : loop.getNLSStatus();
}

} // namespace cine
