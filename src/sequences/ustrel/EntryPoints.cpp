// The entry points that the measurement software calls: preparation, check, run and the feedback of a running
// measurement. fSEQInit lives with the limits.

#include "src/acquisition/GradientEchoEntryPoints.h"
#include "src/sequences/ustrel/Globals.h"
#include "src/sequences/ustrel/KernelCallback.h"
#include "src/sequences/ustrel/Preparation.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SEQData.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/EntryPoints.h"
#include "src/common/Trace.h"

namespace {

} // namespace

// Thin C entry points that hand the caller's pointers to the global objects. Preparation comes
// first, because check and run both work on the state it leaves in RunLoop, asSLC, ZEBKernel and
// the reordering results.
extern "C" SEQ_EXPORT Status fSEQPrep(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    return prepareSequence(*prot, *lim, *expo);
}

extern "C" SEQ_EXPORT Status fSEQCheck(MrProt* prot, SeqLim* lim, SeqExpo* expo, SEQCheckMode*)
{
    // The pairs are named from reorderResults before the loop is checked; if that fails, the check
    // is not started.
    if (!gradient_echo::nameCornerPairs(RunLoop, *prot, reorderResults))
        return status::general;
    return RunLoop.check(fSEQRunKernel, prot, lim, expo, asSLC, &ZEBKernel.ADC(0)) ? status::ok
                                                                                   : RunLoop.getNLSStatus();
}

extern "C" SEQ_EXPORT Status fSEQRun(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    // The run goes in as a lambda, so runTraced makes the call itself; its arguments match those
    // of the check.
    return gradient_echo::runTraced(
        RunLoop, *lim, [&] { return RunLoop.run_new(fSEQRunKernel, prot, lim, expo, asSLC, &ZEBKernel.ADC(0)); });
}

extern "C" SEQ_EXPORT Status fSEQReceive(SeqLim* lim, SeqExpo* expo, SEQData* data)
{
    return gradient_echo::receive(RunLoop, RTControl, lim, expo, data);
}
