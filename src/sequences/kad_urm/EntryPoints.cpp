// The entry points that the measurement software calls: preparation, check and run. fSEQInit lives with the limits.

#include "src/sequences/kad_urm/Globals.h"
#include "src/sequences/kad_urm/KernelCallback.h"
#include "src/sequences/kad_urm/Preparation.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/EntryPoints.h"
#include "src/common/Trace.h"

#include <algorithm>

namespace {

// Debug-mask bits of the run traces.
constexpr unsigned long runTraceBit = 0x2000;
constexpr unsigned long startTraceBit = 0x1;
constexpr unsigned long finishTraceBit = 0x2;

constexpr long checkLinesPerPass = seqloop::maxCheckLines;
constexpr bool countDownFromLastLine = true;

bool hasBits(unsigned long mask, unsigned long bits)
{
    return (mask & bits) == bits;
}

void nameCheckLines(const long* lines, long lineCount, const long* partitions, long partitionCount)
{
    RunLoop.setlinesToCheck(lineCount);
    for (long i = 0; i < lineCount; ++i)
        RunLoop.setlineNoToCheck(i, lines[i]);
    RunLoop.setpartitionsToCheck(partitionCount);
    for (long i = 0; i < partitionCount; ++i)
        RunLoop.setparNoToCheck(i, partitions[i]);
}

// Segmented: the first and the last shot. The last shot counts from the lines the table holds.
bool nameSegmentedCheck(const MrProt& prot)
{
    const long lastShot = std::max(0L, lMeasuredLines / prot.segments() - 1);
    switch (prot.kSpace().dimension) {
    case SEQ::DIM_2: {
        const long lines[] = {0, lastShot};
        const long partitions[] = {0, 0};
        nameCheckLines(lines, 2, partitions, 2);
        return true;
    }
    case SEQ::DIM_3: {
        const long lines[] = {0, 0, lastShot, lastShot};
        const long partitions[] = {0, lPartitionsToMeasure - 1};
        nameCheckLines(lines, 4, partitions, 2);
        return true;
    }
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", "fSEQCheck",
                        static_cast<int>(prot.kSpace().dimension));
        return false;
    }
}

// Unsegmented: twice as many indices as the longer of the line and partition ranges, at most 768, read backwards
// from the table's last entry, every k-th when the range is longer than that.
void nameUnsegmentedCheck()
{
    long n = 2 * std::max(lPartitionsToMeasure, lLinesToMeasure);
    const long k = n > checkLinesPerPass ? (n + checkLinesPerPass - 1) / checkLinesPerPass : 1;
    n /= k;
    RunLoop.setlinesToCheck(n);
    for (long i = 0; i < n; ++i)
        RunLoop.setlineNoToCheck(i, i);
    RunLoop.setpartitionsToCheck(1);
    RunLoop.setparNoToCheck(0, 0);
    Reorder.enableCheckMode(countDownFromLastLine, k);
}

} // namespace

extern "C" SEQ_EXPORT Status fSEQPrep(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    return prepareSequence(*prot, *lim, *expo);
}

extern "C" SEQ_EXPORT Status fSEQCheck(MrProt* prot, SeqLim* lim, SeqExpo* expo, SEQCheckMode*)
{
    const bool segmented = prot->segments() > 1;
    if (segmented) {
        if (!nameSegmentedCheck(*prot))
            return status::general;
    } else {
        nameUnsegmentedCheck();
    }
    const bool ok = RunLoop.check(fSEQRunKernel, prot, lim, expo, asSLC, ZEBKernel.ADC());
    // Check mode must not outlive the check, whether it passed or not: a later run would play the wrong lines.
    if (!segmented)
        Reorder.disableCheckMode();
    return ok ? status::ok : RunLoop.getNLSStatus();
}

extern "C" SEQ_EXPORT Status fSEQRun(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    const unsigned long mask = lim->getSeqDebugMode();
    const char* name = lim->getMyOrigFilename().c_str();
    if (hasBits(mask, runTraceBit | startTraceBit))
        SEQ_TRACE_INFO("%s: () <%s> started", "fSEQRun", name);
    if (!RunLoop.run(fSEQRunKernel, prot, lim, expo, asSLC, ZEBKernel.ADC()))
        return RunLoop.getNLSStatus();
    if (hasBits(mask, runTraceBit) && (mask & (startTraceBit | finishTraceBit)) != 0)
        SEQ_TRACE_INFO("%s: () <%s> finished", "fSEQRun", name);
    return status::ok;
}
