// The host's part of fSEQInit and of the limit searches: the registry, the dialog's handlers, the parallel-acquisition
// handlers and the trial preparation of the solvers.

#include "src/sequences/ustrel/HostInit.h"

#include "src/sequences/ustrel/EchoTimeHandlers.h"
#include "src/sequences/ustrel/Globals.h"
#include "src/sequences/ustrel/KernelSetup.h"
#include "src/sequences/ustrel/SwiParameters.h"

#include "platform/dialog/Sequence.h"
#include "platform/dialog/Solvers.h"
#include "platform/dialog/UILink.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "src/common/Trace.h"
#include "src/dialog/GradientEchoRegistration.h"
#include "src/dialog/GradientEchoSolvers.h"
#include "src/dialog/QuorraHandlers.h"
#include "src/dialog/TrialPreparation.h"

#include <algorithm>
#include <array>

namespace {

// Binds the dialog to this sequence's handlers and answers the minimum-TE questions of the limit
// searches. The searches work on the global ZEBKernel, so a kernel setting changed for a trial has
// to be put back afterwards.
constexpr long segmentsIncrementCode = 8;
constexpr long minimumReferenceLines = 24;

unsigned sigMode1SolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    return solvePhysiologicalMode(link, message, memory, orig, index, AcquisitionWindowFit::fitToProtocol);
}

} // namespace

void bindDialog(SeqLim& lim, bool lowField)
{
    // The standard setup runs before this sequence's handlers are installed on top;
    // swiContrastsSetValueHandler still calls the handler it replaced, if there is one.
    fStdImagingInitPost(&lim, nullptr, nullptr, nullptr);
    // The empty braces value-initialise the choice, so a member not set below keeps its default.
    GradientEchoDialogChoice choice{};
    choice.standardType = true;
    choice.triggerCard = true;
    choice.captureCycleWindow = true;
    choice.sharedTRLimits = true;
    choice.multiSliceModeSolver = true;
    choice.contrastsSetValue = swiContrastsSetValueHandler;
    choice.bandwidthSolve = swiBwSolveHandler;
    choice.sigMode1Solve = sigMode1SolveHandler;
    choice.echoTimeSolve = teSolveHandler;
    choice.dimensionSolve = swiDimSolveHandler;
    installGradientEchoHandlers(lim, choice, lowField);
    createSwiParameters(lim);
}

Status registerParallelAcquisitionHandlers(SeqLim& lim)
{
    if (!fPATRegisterUILinkHandlersForSegmentedSequences(&lim, &Reorder, segmentsIncrementCode,
                                                         minimumReferenceLines)) {
        SEQ_TRACE_INFO("%s: %s", "fSEQInit", "fPATRegisterUILinkHandlersForSegmentedSequences failed!");
        return status::general;
    }
    return status::ok;
}

Status fCalculateTEMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, long* alTEMin)
{
    // This overload has no use for the fills, so they go into a local array with room for each
    // contrast and are dropped.
    std::array<long, SBBZEBKernel::maxContrasts> fill{};
    return fCalculateTEMin(prot, lim, expo, nullptr, alTEMin, fill.data());
}

bool fTryProtTEMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, Sequence* sequence, long* alTEMin)
{
    const bool negativeFillCheck = ZEBKernel.getbPerformNegativeTEFillCheck();
    // The check is off only during the trial preparation, so a protocol whose echo times are still
    // too short is not turned down by it. The old setting returns before the early exit, so a
    // failed trial restores it too.
    ZEBKernel.setbPerformNegativeTEFillCheck(false);
    const bool prepared = sequence->prepareForBinarySearch(prot) != 0;
    ZEBKernel.setbPerformNegativeTEFillCheck(negativeFillCheck);
    if (!prepared)
        return false;
    std::array<long, SBBZEBKernel::maxContrasts> fill{};
    const Status s = fCalculateTEMin(prot, lim, expo, sequence, alTEMin, fill.data());
    // Clamping keeps the index inside the arrays; a negative count gives no pass through the loop.
    const long contrasts = std::clamp(prot->contrasts, 0L, long{SBBZEBKernel::maxContrasts});
    // A minimum is never reported below the protocol's own TE: 4000 against a TE of 5000 becomes
    // 5000, while 6200 stays 6200.
    for (long c = 0; c < contrasts; ++c)
        alTEMin[c] = std::max(alTEMin[c], prot->te()[static_cast<std::size_t>(c)]);
    // A negative fill counts as success, in line with the check switched off above; other failures
    // answer false, though alTEMin has been written by then.
    return s == status::ok || s == status::negativeTEFill;
}
