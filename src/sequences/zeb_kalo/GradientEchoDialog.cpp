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
#include "src/dialog/GradientEchoSolvers.h"
#include "src/dialog/TrialPreparation.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr long waterExcitationOffsetPosition = 0;

template <typename Link, typename Handler> void registerSolver(SeqLim& lim, const char* tag, Handler handler)
{
    if (auto* link = _search<Link>(&lim, tag))
        link->registerSolveHandler(handler);
}

void registerLimitAndValueHandlers(SeqLim& lim)
{
    ReplacedHandlers& r = replacedHandlers;
    if (auto* tr = _search<DoubleLink>(&lim, "tr.0"))
        r.trSetValue = tr->registerSetValueHandler(trSetValueHandler);
    if (auto* segments = _search<LongLink>(&lim, tags::segments)) {
        r.segmentsSetValue = segments->registerSetValueHandler(segmentsSetValueHandler);
        r.segmentsGetLimits = segments->registerGetLimitsHandler(segmentsGetLimitsHandler);
    }
    if (auto* sliceOversampling = _search<DoubleLink>(&lim, tags::sliceOversampling))
        r.slOSGetLimits = sliceOversampling->registerGetLimitsHandler(slOSGetLimitsHandler);
    if (auto* ips = _search<LongLink>(&lim, tags::imagesPerSlab))
        r.ipsGetLimits = ips->registerGetLimitsHandler(ipsGetLimitsHandler);
    if (auto* phases = _search<LongLink>(&lim, tags::phases))
        r.physPhasIsAvailable = phases->registerIsAvailableHandler(physPhasIsAvailableHandler);
    if (auto* fatSatMode = _search<SelectionLink>(&lim, tags::fatSatMode)) {
        fatSatMode->registerGetOptionsHandler(fatSatModeGetOptionsHandler);
        fatSatMode->registerIsAvailableHandler(fatSatModeIsAvailableHandler);
    }
}

void registerSolvers(SeqLim& lim)
{
    registerSolver<SwitchLink>(lim, tags::phaseStab, phaseStabSolveHandler);
    registerSolver<SwitchLink>(lim, tags::darkBlood, dbSolveHandler);
    registerSolver<LongLink>(lim, tags::contrasts, contrastsSolveHandler);
    registerSolver<LongLink>(lim, tags::segments, segmentsSolveHandler);
    if (auto* matrix = _search<LongLink>(&lim, tags::baseResolution))
        replacedHandlers.matrixSolve = matrix->registerSolveHandler(matrixSolveHandler);
    registerSolver<DoubleLink>(lim, "bw.0", bwSolveHandler);
    registerSolver<DoubleLink>(lim, tags::sliceOversampling, slOSSolveHandler);
    for (const char* tag : {tags::fatSuppression, tags::waterSuppression, tags::gradientMode, tags::rfPulseType,
                            tags::asymmetricEcho, tags::fatSatMode})
        registerSolver<SelectionLink>(lim, tag, selectionSolveHandler);
    registerSolver<SelectionLink>(lim, tags::inversion, invSolveHandler);
    registerSolver<SelectionLink>(lim, tags::excitationPulse, excitPulseSolveHandler);
    if (auto* flowComp = _searchElm<SelectionLink>(&lim, tags::flowComp))
        flowComp->registerSolveHandler(flowCompSolveHandler);
    if (auto* dimension = _search<SelectionLink>(&lim, tags::dimension))
        replacedHandlers.dimSolve = dimension->registerSolveHandler(dimSolveHandler);
}

// Low field only: the offset of the water excitation, which there is tuned by hand.
void createWaterExcitationOffset(SeqLim& lim)
{
    DoubleLink* link = _create<DoubleLink>(&lim, "seq_res5", waterExcitationOffsetPosition);
    if (link == nullptr)
        return;
    link->registerGetLabelIdHandler(seqRes5GetLabelIdHandler);
    link->registerGetUnitIdHandler(seqRes5GetUnitIdHandler);
    link->registerIsAvailableHandler(seqRes5IsAvailableHandler);
    link->registerGetLimitsHandler(seqRes5GetLimitsHandler);
    link->registerGetValueHandler(seqRes5GetValueHandler);
    link->registerSetValueHandler(seqRes5SetValueHandler);
}

} // namespace

void registerGradientEchoDialog(SeqLim& lim, bool lowField)
{
    registerLimitAndValueHandlers(lim);
    registerSolvers(lim);
    if (lowField)
        createWaterExcitationOffset(lim);
}

Status fCalculateTEMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, long* alTEMin)
{
    RetroPrepared& r = retroPrepared;
    Status s = fCalculateReordering(prot, lim, &r.lLinesInKSpace, &r.lLinesToMeasure, &r.lKSpaceCenterLine,
                                    &r.lPartitionsInKSpace, &r.lPartitionsToMeasure, &r.lKSpaceCenterPartition);
    if (s != status::ok)
        return s;
    s = fSelectAndPrepRFPulse(prot, expo, &pExcitationPulse);
    if (s != status::ok)
        return s;
    if (!ZEBKernel.setRFPulseForExcitation(pExcitationPulse))
        return ZEBKernel.getNLSStatus();
    (void)fSetKernelParameter(prot, lim, r.lLinesInKSpace, r.lKSpaceCenterLine, r.lPartitionsInKSpace,
                              r.lKSpaceCenterPartition);
    const Status timing = fCalculateZEBTiming(prot, lim, expo);
    alTEMin[0] = ZEBKernel.getalTEMin()[0];
    if (prot->contrasts == 2)
        alTEMin[1] = ZEBKernel.getalTEMin()[1];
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
