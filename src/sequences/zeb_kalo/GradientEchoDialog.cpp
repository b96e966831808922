// The gradient-echo dialog handlers that this sequence shares with the other gradient-echo sequences, and the trial
// preparation with which their solvers try a protocol (host only). The trigger card's parameters ("sig_mode1",
// "acq_win1") are hooked by the gating settings instead, and TR takes its limits from this sequence's own handler.

#include "src/sequences/zeb_kalo/Globals.h"
#include "src/sequences/zeb_kalo/KernelSetup.h"
#include "src/sequences/zeb_kalo/Limits.h"

#include "platform/dialog/Sequence.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SeqLimTags.h"
#include "src/dialog/GradientEchoHandlers.h"
#include "src/dialog/GradientEchoRegistration.h"
#include "src/dialog/GradientEchoSolvers.h"
#include "src/dialog/TrialPreparation.h"

#include <algorithm>
#include <cstddef>

void registerGradientEchoDialog(SeqLim& lim, bool lowField)
{
    GradientEchoDialogChoice choice{};
    choice.standardType = true;
    choice.triggerCard = false; // hooked by the gating settings
    choice.sharedTRLimits = false;
    choice.multiSliceModeSolver = false;
    choice.contrastsSetValue = contrastsSetValueHandler;
    choice.bandwidthSolve = bwSolveHandler;
    installGradientEchoHandlers(lim, choice, lowField);
}

Status fCalculateTEMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, long* alTEMin)
{
    ReorderingResults& r = reorderResults;
    Status s = fCalculateReordering(prot, lim, &r.lines, &r.linesMeasured, &r.centreLine, &r.partitions,
                                    &r.partitionsMeasured, &r.centrePartition);
    if (s != status::ok)
        return s;
    s = fSelectAndPrepRFPulse(prot, expo, &pExcitationPulse);
    if (s != status::ok)
        return s;
    if (!ZEBKernel.setRFPulseForExcitation(pExcitationPulse))
        return ZEBKernel.getNLSStatus();
    (void)fSetKernelParameter(prot, lim, r.lines, r.centreLine, r.partitions, r.centrePartition);
    const Status timing = fCalculateZEBTiming(prot, lim, expo);
    alTEMin[0] = ZEBKernel.getalTEMin()[0];
    // The second echo follows the first, so it comes no earlier than the first echo's fill time after its own
    // minimum, once on each side of the first readout.
    if (prot->contrasts == 2)
        alTEMin[1] = ZEBKernel.getalTEMin()[1] + 2 * std::max(0L, ZEBKernel.getalTEFill()[0]);
    return timing;
}

bool fTryProtTEMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, Sequence* sequence, long* alTEMin)
{
    const bool negativeFillCheck = ZEBKernel.getbPerformNegativeTEFillCheck();
    ZEBKernel.setbPerformNegativeTEFillCheck(false);
    const bool prepared = sequence->prepareForBinarySearch(prot) != 0;
    ZEBKernel.setbPerformNegativeTEFillCheck(negativeFillCheck);
    if (!prepared)
        return false;
    const Status s = fCalculateTEMin(prot, lim, expo, alTEMin);
    for (long c = 0; c < prot->contrasts; ++c)
        alTEMin[c] = std::max(alTEMin[c], prot->te()[static_cast<std::size_t>(c)]);
    return s == status::ok || s == status::negativeTEFill;
}
