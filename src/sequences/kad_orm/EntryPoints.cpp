// The entry points that the measurement software calls: preparation, check and run. fSEQInit lives with the limits.

#include "src/sequences/kad_orm/Globals.h"
#include "src/sequences/kad_orm/KernelCallback.h"
#include "src/sequences/kad_orm/Preparation.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/EntryPoints.h"
#include "src/common/Trace.h"

namespace {

// A trace line needs its function's bit together with a start or finish bit: 0x401 shows the start
// of fSEQCheck, 0x403 its start and its end.
constexpr unsigned long checkTraceBit = 0x400;
constexpr unsigned long runTraceBit = 0x2000;
constexpr unsigned long startTraceBit = 0x1;
constexpr unsigned long finishTraceBit = 0x2;

constexpr long checkLines = 4;

// True only if all the bits are set; a plain non-zero test would let one bit of a combined mask
// switch the trace on.
bool hasBits(const SeqLim& lim, unsigned long bits)
{
    return (lim.getSeqDebugMode() & bits) == bits;
}

// The first two and the last two of a range.
void fourCorners(long count, long (&values)[checkLines])
{
    // A count of 256 gives 0, 1, 254 and 255, the last valid index being count - 1.
    values[0] = 0;
    values[1] = 1;
    values[2] = count - 2;
    values[3] = count - 1;
}

// Tells the loop which lines and partitions to check. It reads the global counts of the last
// reordering, which start at 0, so a preparation must come first. False means an unknown
// dimension, which fSEQCheck turns into a failure.
bool nameCheckLines(const MrProt& prot)
{
    long lines[checkLines];
    fourCorners(lLinesToMeasure, lines);
    mySeqLoop.setlinesToCheck(checkLines);
    for (long i = 0; i < checkLines; ++i)
        mySeqLoop.setlineNoToCheck(i, lines[i]);
    switch (prot.kSpace().dimension) {
    case SEQ::DIM_2:
        // In 2D there is a single partition, index 0.
        mySeqLoop.setpartitionsToCheck(1);
        mySeqLoop.setparNoToCheck(0, 0);
        return true;
    case SEQ::DIM_3: {
        long partitions[checkLines];
        fourCorners(lPartitionsToMeasure, partitions);
        mySeqLoop.setpartitionsToCheck(checkLines);
        for (long i = 0; i < checkLines; ++i)
            mySeqLoop.setparNoToCheck(i, partitions[i]);
        return true;
    }
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", "fSEQCheck",
                        static_cast<int>(prot.kSpace().dimension));
        return false;
    }
}

} // namespace

extern "C" SEQ_EXPORT Status fSEQPrep(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    // The pointers are dereferenced without a test, so the caller must pass valid ones.
    return prepareSequence(*prot, *lim, *expo);
}

extern "C" SEQ_EXPORT Status fSEQCheck(MrProt* prot, SeqLim* lim, SeqExpo* expo, SEQCheckMode*)
{
    if (hasBits(*lim, checkTraceBit | startTraceBit))
        SEQ_TRACE_INFO("%s: () >>>>", "fSEQCheck");
    // Must precede the check, which takes its lines and partitions from the loop.
    if (!nameCheckLines(*prot))
        return status::general;
    Status result = status::ok;
    if (!mySeqLoop.check(fSEQRunKernel, prot, lim, expo, asSLC, &sADC01)) {
        // A false return alone is no error: the loop's status decides. A status that is not a
        // failure is kept and returned at the end.
        result = mySeqLoop.getNLSStatus();
        if (status::isFailure(result)) {
            seqtrace::errorLine("fSEQCheck", "SeqLoop::check");
            return result;
        }
    }
    if (hasBits(*lim, checkTraceBit | finishTraceBit))
        SEQ_TRACE_INFO("%s: () <<<<", "fSEQCheck");
    return result;
}

extern "C" SEQ_EXPORT Status fSEQRun(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    const unsigned long mask = lim->getSeqDebugMode();
    const char* name = lim->getMyOrigFilename().c_str();
    if (hasBits(*lim, runTraceBit | startTraceBit))
        SEQ_TRACE_INFO("%s: () <%s> started", "fSEQRun", name);
    // The k-space centre is written into the readout's header before the loop starts, so that the
    // readouts it plays can carry it. The values come from Reorder, which must be prepared by
    // then.
    sADC01.getMDH().setKSpaceCentreLineNo(Reorder.getKSCenterLin());
    sADC01.getMDH().setKSpaceCentrePartitionNo(Reorder.getKSCenterPar());
    Status result = status::ok;
    if (!mySeqLoop.run(fSEQRunKernel, prot, lim, expo, asSLC, &sADC01)) {
        result = mySeqLoop.getNLSStatus();
        // The early return leaves out the closing trace, so a missing "finished" line goes with an
        // error line.
        if (status::isFailure(result)) {
            seqtrace::errorLine("fSEQRun", "SeqLoop.run");
            return result;
        }
    }
    if (hasBits(*lim, runTraceBit) && (mask & (startTraceBit | finishTraceBit)) != 0)
        SEQ_TRACE_INFO("%s: () <%s> finished", "fSEQRun", name);
    return result;
}
