// The entry points of the measurement: check, run and the feedback of a running measurement.

#include "src/sequences/cardiac/Globals.h"
#include "src/sequences/cardiac/KernelCallback.h"
#include "src/sequences/cardiac/Traces.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SEQData.h"
#include "platform/system/EntryPoints.h"
#include "platform/system/SeqUT.h"
#include "src/acquisition/CineEntryPoints.h"
#include "src/common/BuildTarget.h"

namespace {

constexpr double excitationPhase_deg = 90.0;
constexpr long retroTestCase = 0;
constexpr long retroTestOrigin = 1;

} // namespace

extern "C" SEQ_EXPORT Status fSEQCheck(MrProt* prot, SeqLim* lim, SeqExpo* expo, SEQCheckMode*)
{
    traceEntry(*lim, "fSEQCheck");
    // The check works on the same global loop, kernel and slice positions as the run, and calls
    // the same kernel function.
    return cine::checkNamedLines(RunLoop, Kernel, fSEQRunKernel, prot, lim, expo, asSLC);
}

extern "C" SEQ_EXPORT Status fSEQRun(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    traceEntry(*lim, "fSEQRun");
    // Host builds of a retrospectively gated variant alone contain this branch; the method it
    // tests is the one left by the last preparation.
    if constexpr (build::isHost && cardiacTraits.retrospectiveGating)
        if (physioSelection.method1 == SEQ::METHOD_RETROGATING)
            cSeqUT::DisableTestCase(retroTestCase, retroTestOrigin,
                                    "No Relevant ADC estimation in retrogated sequence");
    // The kernel has to be set up before the loop starts, since the loop is handed the function
    // that runs it.
    Kernel.initFlipAnglePhase(excitationPhase_deg);
    Kernel.disableCheckMode();
    Status result = status::ok;
    // A false return is not yet an error: the loop's status decides. A failing status ends the run
    // without the exit trace, any other is traced and returned as the result.
    if (!RunLoop.run_new(fSEQRunKernel, prot, lim, expo, asSLC, Kernel.getReadOutAddress())) {
        result = RunLoop.getNLSStatus();
        if (status::isFailure(result)) {
            seqtrace::errorLine("fSEQRun", "RunLoop.run");
            return result;
        }
    }
    traceExit(*lim, "fSEQRun");
    return result;
}

extern "C" SEQ_EXPORT Status fSEQReceive(SeqLim* lim, SeqExpo* expo, SEQData* data)
{
    // Unlike in the run, a false return here passes on the loop's status without testing whether
    // it is a failure.
    if (!RunLoop.receive(lim, expo, data)) {
        SEQ_TRACE_INFO("%s RunLoop.receive(...) returned NLS error!_NLS_0x%lx", "fSEQReceive",
                       static_cast<unsigned long>(RunLoop.getNLSStatus()));
        return RunLoop.getNLSStatus();
    }
    return status::okPrepared;
}
