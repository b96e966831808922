// The host's part of fSEQInit and of the limit searches: the registry, the dialog's handlers, the sequence parameter
// "seq_res5" and the trial preparation of the solvers.

#include "src/sequences/zeb/Globals.h"
#include "src/sequences/zeb/KernelSetup.h"
#include "src/sequences/zeb/Limits.h"

#include "platform/dialog/Sequence.h"
#include "platform/dialog/Solvers.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "src/common/Trace.h"
#include "src/dialog/GradientEchoHandlers.h"
#include "src/dialog/GradientEchoRegistration.h"
#include "src/dialog/GradientEchoSolvers.h"
#include "src/dialog/QuorraHandlers.h"
#include "src/dialog/TrialPreparation.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr long segmentsIncrementCode = 8;
constexpr long minimumReferenceLines = 24;
constexpr const wchar_t* standardEvaluationProtocol = L"%ValdrinEvaDefProt%\\Breast\\Breast.evp";
constexpr const wchar_t* positioningEvaluationProtocol = L"%ValdrinEvaDefProt%\\Inline\\Inline.evp";

// Adapts the shared solver to the handler signature by adding the variant's choice: the
// positioning variant keeps its acquisition window, the others have it fitted to the protocol.
unsigned variantSigMode1SolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig,
                                     long index)
{
    const AcquisitionWindowFit fit =
        zebVariant == ZebVariant::positioning ? AcquisitionWindowFit::keep : AcquisitionWindowFit::fitToProtocol;
    return solvePhysiologicalMode(link, message, memory, orig, index, fit);
}

} // namespace

// Runs the standard imaging set-up first and then installs the sequence's own handlers. Fields of
// the choice that are not set here keep their zero or default value, so a new field stays off
// until it is named.
void bindDialog(SeqLim& lim, bool lowField)
{
    fStdImagingInitPost(&lim, nullptr, nullptr, nullptr);
    GradientEchoDialogChoice choice{};
    choice.standardType = eSequence == 0;
    choice.triggerCard = true;
    // This agrees with variantSigMode1SolveHandler, which leaves the window alone in the
    // positioning variant; change the two together.
    choice.captureCycleWindow = zebVariant != ZebVariant::positioning;
    choice.sharedTRLimits = true;
    choice.multiSliceModeSolver = true;
    choice.contrastsSetValue = contrastsSetValueHandler;
    choice.bandwidthSolve = bwSolveHandler;
    choice.sigMode1Solve = variantSigMode1SolveHandler;
    installGradientEchoHandlers(lim, choice, lowField);
}

void setDefaultEvaluationProtocol(SeqLim& lim)
{
    lim.setDefaultEVAProt(zebVariant == ZebVariant::positioning ? positioningEvaluationProtocol
                                                                : standardEvaluationProtocol);
}

// The handlers get the address of the global Reorder, the same object that the kernel calls use. A
// failed registration is traced and ends as a general error.
Status registerParallelAcquisitionHandlers(SeqLim& lim)
{
    if (!fPATRegisterUILinkHandlersForSegmentedSequences(&lim, &Reorder, segmentsIncrementCode,
                                                         minimumReferenceLines)) {
        SEQ_TRACE_INFO("%s: %s", "fSEQInit", "fPATRegisterUILinkHandlersForSegmentedSequences failed!");
        return status::general;
    }
    return status::ok;
}

// Gives the solvers the shortest echo times with which the protocol could run. The caller's array
// needs room for one value per contrast.
bool fTryProtTEMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, Sequence* sequence, long* alTEMin)
{
    // The check is off during the preparation, since an echo time that is still too short is just
    // what the solver wants to correct. Both ways out put the former setting back.
    const bool negativeFillCheck = ZEBKernel.getbPerformNegativeTEFillCheck();
    ZEBKernel.setbPerformNegativeTEFillCheck(false);
    if (sequence->prepareForBinarySearch(prot) == 0) {
        ZEBKernel.setbPerformNegativeTEFillCheck(negativeFillCheck);
        return false;
    }
    ZEBKernel.setbPerformNegativeTEFillCheck(negativeFillCheck);
    const Status s = fCalculateTEMin(prot, lim, expo, alTEMin);
    // An echo time is only ever raised: with a minimum of 4200, a protocol value of 3000 becomes
    // 4200, while 5000 stays 5000.
    for (long c = 0; c < prot->contrasts; ++c)
        alTEMin[c] = std::max(alTEMin[c], prot->te()[static_cast<std::size_t>(c)]);
    // A negative fill time still counts as success, because the minimum has been calculated by
    // then and is the answer sought.
    return s == status::ok || s == status::negativeTEFill;
}
