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

constexpr int cornerRounds = 2;
constexpr int lineEndRounds = 4;

void namePairs(const long (*pairs)[2], int count, int times)
{
    for (int t = 0; t < times; ++t)
        for (int i = 0; i < count; ++i)
            RunLoop.setPairsOfLinesPartitionToCheck(pairs[i][0], pairs[i][1]);
}

// The check plays the corners of k-space: twice the four corners in 3D or with elliptical scanning, four times both
// ends of the lines in 2D.
bool nameCheckPairs(const MrProt& prot)
{
    const long lastLine = reorderResults.lines - 1;
    const long lastPartition = reorderResults.partitions - 1;
    const long corners[4][2] = {{0, 0}, {0, lastPartition}, {lastLine, 0}, {lastLine, lastPartition}};
    if (prot.is3D() || prot.kSpace().ellipticalScanning) {
        namePairs(corners, 4, cornerRounds);
        return true;
    }
    if (prot.kSpace().dimension == SEQ::DIM_2) {
        const long ends[2][2] = {{0, 0}, {lastLine, 0}};
        namePairs(ends, 2, lineEndRounds);
        return true;
    }
    SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", "fSEQCheck", static_cast<int>(prot.kSpace().dimension));
    return false;
}

} // namespace

extern "C" SEQ_EXPORT Status fSEQPrep(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    return prepareSequence(*prot, *lim, *expo);
}

extern "C" SEQ_EXPORT Status fSEQCheck(MrProt* prot, SeqLim* lim, SeqExpo* expo, SEQCheckMode*)
{
    if (!nameCheckPairs(*prot))
        return status::general;
    return RunLoop.check(fSEQRunKernel, prot, lim, expo, asSLC, &ZEBKernel.ADC(0)) ? status::ok
                                                                                   : RunLoop.getNLSStatus();
}

extern "C" SEQ_EXPORT Status fSEQRun(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    return gradient_echo::runTraced(
        RunLoop, *lim, [&] { return RunLoop.run_new(fSEQRunKernel, prot, lim, expo, asSLC, &ZEBKernel.ADC(0)); });
}

extern "C" SEQ_EXPORT Status fSEQReceive(SeqLim* lim, SeqExpo* expo, SEQData* data)
{
    return gradient_echo::receive(RunLoop, RTControl, lim, expo, data);
}
