// The entry points of the measurement, check and run, and the kernel callback that the loop calls once per kernel
// call: the loop's TR fill spread over the encoded echoes, the counters and the heart-phase mode, the RF spoiling and
// the kernel's event blocks (the saturations play inside the kernel).

#include "src/sequences/kad_bel_lumo/FlowArithmetic.h"
#include "src/sequences/kad_bel_lumo/Globals.h"
#include "src/sequences/kad_bel_lumo/Traces.h"

#include "platform/protocol/MrProt.h"
#include "platform/system/EntryPoints.h"
#include "platform/system/SeqUT.h"
#include "src/acquisition/CineEntryPoints.h"
#include "src/common/BuildTarget.h"

#include <algorithm>

namespace {

constexpr double excitationPhase_deg = 90.0;
constexpr long maxKernelSegments = 25;
// The host's unit-test rule of a common TR, and where the sequence reports it from.
constexpr long commonTrRule = 79;
constexpr long ruleOrigin = 1;

Status kernelFailed(const SeqLim& lim, const char* text)
{
    const Status s = Kernel.getNLSStatus();
    SEQ_TRACE_INFO("%s: %s_NLS_0x%lx", "fSEQRunKernel", text, static_cast<unsigned long>(s));
    traceExit(lim, "fSEQRunKernel");
    return s;
}

// The loop's TR fill of this call: after each encoded echo but the last an equal share, the rest after the last.
void spreadFill(const MrProt& prot)
{
    const long fill = RunLoop.getlTRFill();
    const long echoes = Kernel.getNoOfVenc() * flow::measuredSlots(prot.segments());
    const long inner = flow::fillPerEcho(fill, Kernel.getKernelTimeBasic(), Kernel.getRFSpacing(), echoes);
    Kernel.setlInnerTRFillTime(inner);
    Kernel.setlOuterTRFillTime(fill - inner * (echoes - 1));
}

void choosePhaseMode()
{
    const long heartPhase = Kernel.getCurrentHeartPhase();
    const MyPhaseType mode =
        heartPhase == 0 ? PHASE_FULL_CYCLE : (heartPhase % 2 != 0 ? PHASE_FIRST_HALF : PHASE_SECOND_HALF);
    Kernel.setPhaseMode(mode);
    if constexpr (build::isHost) {
        if (mode == PHASE_FULL_CYCLE)
            cSeqUT::DisableTestCase(commonTrRule, ruleOrigin, "No common Tr with shared echo sequences");
        else
            cSeqUT::EnableTestCase(commonTrRule, ruleOrigin);
    }
}

} // namespace

Status fSEQRunKernel(MrProt* prot, SeqLim* lim, SeqExpo* expo, long lKernelMode, long lSlice, long lPartition,
                     long lLine)
{
    traceEntry(*lim, "fSEQRunKernel");
    spreadFill(*prot);
    Kernel.setPartitionCounter(lPartition);
    Kernel.setSliceCounter(lSlice);
    Kernel.setLineCounter(lLine);
    Kernel.setSliceIndex(asSLC[lSlice].getSliceIndex());
    Kernel.setSegments(std::clamp(prot->segments(), 1L, maxKernelSegments));
    Kernel.setKernelMode(lKernelMode);
    choosePhaseMode();
    if (!Kernel.verifyRFSpoil(prot, lim, -1))
        return kernelFailed(*lim, "Kernel.verifyRFSpoil()");
    (void)Kernel.getSpoilPhaseNextRF(prot);
    if (!Kernel.run(prot, lim, expo, &asSLC[lSlice]))
        return kernelFailed(*lim, "Kernel.run()");
    traceExit(*lim, "fSEQRunKernel");
    return status::ok;
}

extern "C" SEQ_EXPORT Status fSEQCheck(MrProt* prot, SeqLim* lim, SeqExpo* expo, SEQCheckMode*)
{
    traceEntry(*lim, "fSEQCheck");
    return cine::checkNamedLines(RunLoop, Kernel, fSEQRunKernel, prot, lim, expo, asSLC);
}

extern "C" SEQ_EXPORT Status fSEQRun(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    traceEntry(*lim, "fSEQRun");
    Kernel.initFlipAnglePhase(excitationPhase_deg);
    Kernel.disableCheckMode();
    Status result = status::ok;
    if (!RunLoop.run(fSEQRunKernel, prot, lim, expo, asSLC, Kernel.getReadOutAddress())) {
        result = RunLoop.getNLSStatus();
        if (status::isFailure(result)) {
            seqtrace::errorLine("fSEQRun", "RunLoop.run");
            return result;
        }
    }
    traceExit(*lim, "fSEQRun");
    return result;
}
