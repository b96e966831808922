// The entry points of the measurement: check, run and the feedback of a running measurement.

#include "src/sequences/cardiac/Globals.h"
#include "src/sequences/cardiac/KernelCallback.h"
#include "src/sequences/cardiac/Traces.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SEQData.h"
#include "platform/system/EntryPoints.h"
#include "platform/system/SeqUT.h"
#include "src/common/BuildTarget.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr long checkedLines = 4;
constexpr double excitationPhase_deg = 90.0;
constexpr long retroTestCase = 0;
constexpr long retroTestOrigin = 1;

// The corners of k-space in the line direction: the first two lines and the last two of a segment's share.
Status nameCheckedLines(const MrProt& prot)
{
    switch (prot.kSpace().dimension) {
    case SEQ::DIM_2: {
        RunLoop.setpartitionsToCheck(1);
        RunLoop.setparNoToCheck(0, 0);
        const long n = Kernel.getLinesToMeasure() / std::max(1L, prot.segments());
        // Few lines per segment: every checked line stays inside 0 .. n - 1.
        const long last = std::max(0L, n - 1);
        const long lines[checkedLines] = {0, std::min(1L, last), std::max(0L, n - 2), last};
        RunLoop.setlinesToCheck(checkedLines);
        for (long i = 0; i < checkedLines; ++i)
            RunLoop.setlineNoToCheck(i, lines[i]);
        return status::ok;
    }
    case SEQ::DIM_3:
        for (long i = 0; i < checkedLines; ++i)
            RunLoop.setlineNoToCheck(i, i);
        RunLoop.setlinesToCheck(checkedLines);
        RunLoop.setpartitionsToCheck(1);
        Kernel.enableCheckMode();
        return status::ok;
    default:
        return status::general;
    }
}

} // namespace

extern "C" SEQ_EXPORT Status fSEQCheck(MrProt* prot, SeqLim* lim, SeqExpo* expo, SEQCheckMode*)
{
    traceEntry(*lim, "fSEQCheck");
    const Status lines = nameCheckedLines(*prot);
    if (lines != status::ok)
        return lines;
    return RunLoop.check(fSEQRunKernel, prot, lim, expo, asSLC, Kernel.getReadOutAddress()) ? status::ok
                                                                                            : RunLoop.getNLSStatus();
}

extern "C" SEQ_EXPORT Status fSEQRun(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    traceEntry(*lim, "fSEQRun");
    if constexpr (build::isHost && cardiacTraits.retrospectiveGating)
        if (physioSelection.method1 == SEQ::METHOD_RETROGATING)
            cSeqUT::DisableTestCase(retroTestCase, retroTestOrigin,
                                    "No Relevant ADC estimation in retrogated sequence");
    Kernel.initFlipAnglePhase(excitationPhase_deg);
    Kernel.disableCheckMode();
    Status result = status::ok;
    if (!RunLoop.run_new(fSEQRunKernel, prot, lim, expo, asSLC, Kernel.getReadOutAddress())) {
        result = RunLoop.getNLSStatus();
        if (status::isFailure(result)) {
            std::printf("%s Error from %s \n", "fSEQRun", "RunLoop.run");
            return result;
        }
    }
    traceExit(*lim, "fSEQRun");
    return result;
}

extern "C" SEQ_EXPORT Status fSEQReceive(SeqLim* lim, SeqExpo* expo, SEQData* data)
{
    if (!RunLoop.receive(lim, expo, data)) {
        SEQ_TRACE_INFO("%s RunLoop.receive(...) returned NLS error!_NLS_0x%lx", "fSEQReceive",
                       static_cast<unsigned long>(RunLoop.getNLSStatus()));
        return RunLoop.getNLSStatus();
    }
    return status::okPrepared;
}
