// The host's part of fSEQInit and of the limit searches: the registry, the dialog's handlers, the sequence parameter
// "seq_res5" and the trial preparation of the solvers.

#include "src/sequences/zeb/Globals.h"
#include "src/sequences/zeb/KernelSetup.h"
#include "src/sequences/zeb/Limits.h"

#include "platform/dialog/Sequence.h"
#include "platform/dialog/Solvers.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/Registry.h"
#include "src/common/Trace.h"
#include "src/dialog/GradientEchoHandlers.h"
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
constexpr long seqRes5Position = 0;

// The links of the handlers, looked up in this order before any handler is registered.
struct Links
{
    SwitchLink* phaseStab;
    SwitchLink* darkBlood;
    LongLink* contrasts;
    LongLink* segments;
    LongLink* matrix;
    LongLink* phases;
    LongLink* acqWin;
    LongLink* acqWinCaptureRR;
    LongLink* ips;
    DoubleLink* tr;
    DoubleLink* bandwidth;
    DoubleLink* sliceOversampling;
    SelectionLink* fatSat;
    SelectionLink* waterSat;
    SelectionLink* gradientMode;
    SelectionLink* rfType;
    SelectionLink* asymmetricEcho;
    SelectionLink* inversion;
    SelectionLink* excitation;
    SelectionLink* sigMode1;
    SelectionLink* multiSliceMode;
    SelectionLink* flowComp;
    SelectionLink* fatSatMode;
    SelectionLink* dimension;
};

Links findLinks(SeqLim* lim)
{
    Links l{};
    l.phaseStab = _search<SwitchLink>(lim, tags::phaseStab);
    l.darkBlood = _search<SwitchLink>(lim, tags::darkBlood);
    l.contrasts = _search<LongLink>(lim, tags::contrasts);
    l.segments = _search<LongLink>(lim, tags::segments);
    l.matrix = _search<LongLink>(lim, tags::baseResolution);
    l.phases = _search<LongLink>(lim, tags::phases);
    l.acqWin = _search<LongLink>(lim, "acq_win1");
    if (zebVariant != ZebVariant::positioning)
        l.acqWinCaptureRR = _search<LongLink>(lim, "acq_win1_for_Capture_RR");
    l.ips = _search<LongLink>(lim, tags::imagesPerSlab);
    l.tr = _search<DoubleLink>(lim, "tr.0");
    l.bandwidth = _search<DoubleLink>(lim, "bw.0");
    l.sliceOversampling = _search<DoubleLink>(lim, tags::sliceOversampling);
    l.fatSat = _search<SelectionLink>(lim, tags::fatSuppression);
    l.waterSat = _search<SelectionLink>(lim, tags::waterSuppression);
    l.gradientMode = _search<SelectionLink>(lim, tags::gradientMode);
    l.rfType = _search<SelectionLink>(lim, tags::rfPulseType);
    l.asymmetricEcho = _search<SelectionLink>(lim, tags::asymmetricEcho);
    l.inversion = _search<SelectionLink>(lim, tags::inversion);
    l.excitation = _search<SelectionLink>(lim, tags::excitationPulse);
    l.sigMode1 = _search<SelectionLink>(lim, "sig_mode1");
    l.multiSliceMode = _search<SelectionLink>(lim, tags::multiSliceMode);
    l.flowComp = _searchElm<SelectionLink>(lim, tags::flowComp);
    l.fatSatMode = _search<SelectionLink>(lim, tags::fatSatMode);
    l.dimension = _search<SelectionLink>(lim, tags::dimension);
    return l;
}

void registerSetValueHandlers(const Links& l)
{
    ReplacedHandlers& r = replacedHandlers;
    if (l.tr)
        r.trSetValue = l.tr->registerSetValueHandler(trSetValueHandler);
    if (l.contrasts)
        r.contrastsSetValue = l.contrasts->registerSetValueHandler(contrastsSetValueHandler);
    if (l.segments)
        r.segmentsSetValue = l.segments->registerSetValueHandler(segmentsSetValueHandler);
    if (l.acqWin)
        r.acqWinSetValue = l.acqWin->registerSetValueHandler(acqWinSetValueHandler);
    if (l.acqWinCaptureRR)
        r.acqWinCaptureRRSetValue = l.acqWinCaptureRR->registerSetValueHandler(acqWinCaptureRRSetValueHandler);
    if (l.sigMode1)
        r.sigMode1SetValue = l.sigMode1->registerSetValueHandler(sigMode1SetValueHandler);
}

void registerGetLimitsHandlers(const Links& l, bool standardType)
{
    ReplacedHandlers& r = replacedHandlers;
    if (standardType) {
        if (l.tr)
            r.trGetLimits = l.tr->registerGetLimitsHandler(trGetLimitsHandler);
        if (l.segments)
            r.segmentsGetLimits = l.segments->registerGetLimitsHandler(segmentsGetLimitsHandler);
        if (l.acqWin)
            r.acqWinGetLimits = l.acqWin->registerGetLimitsHandler(acqWinGetLimitsHandler);
        if (l.acqWinCaptureRR)
            r.acqWinCaptureRRGetLimits = l.acqWinCaptureRR->registerGetLimitsHandler(acqWinCaptureRRGetLimitsHandler);
    }
    if (l.sliceOversampling)
        r.slOSGetLimits = l.sliceOversampling->registerGetLimitsHandler(slOSGetLimitsHandler);
    if (l.ips)
        r.ipsGetLimits = l.ips->registerGetLimitsHandler(ipsGetLimitsHandler);
}

unsigned variantSigMode1SolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig,
                                     long index);

void registerSolveHandlers(const Links& l)
{
    ReplacedHandlers& r = replacedHandlers;
    if (l.contrasts)
        l.contrasts->registerSolveHandler(contrastsSolveHandler);
    if (l.segments)
        l.segments->registerSolveHandler(segmentsSolveHandler);
    if (l.sigMode1)
        l.sigMode1->registerSolveHandler(variantSigMode1SolveHandler);
    if (l.sliceOversampling)
        l.sliceOversampling->registerSolveHandler(slOSSolveHandler);
    for (SelectionLink* selection : {l.fatSat, l.waterSat, l.gradientMode, l.rfType, l.asymmetricEcho, l.fatSatMode})
        if (selection)
            selection->registerSolveHandler(selectionSolveHandler);
    if (l.inversion)
        l.inversion->registerSolveHandler(invSolveHandler);
    if (l.excitation)
        l.excitation->registerSolveHandler(excitPulseSolveHandler);
    if (l.matrix)
        r.matrixSolve = l.matrix->registerSolveHandler(matrixSolveHandler);
    if (l.bandwidth)
        l.bandwidth->registerSolveHandler(bwSolveHandler);
    if (l.multiSliceMode)
        l.multiSliceMode->registerSolveHandler(msmSolveHandler);
    if (l.phaseStab)
        l.phaseStab->registerSolveHandler(phaseStabSolveHandler);
    if (l.flowComp)
        l.flowComp->registerSolveHandler(flowCompSolveHandler);
    if (l.dimension)
        r.dimSolve = l.dimension->registerSolveHandler(dimSolveHandler);
    if (l.darkBlood)
        l.darkBlood->registerSolveHandler(dbSolveHandler);
}

void registerStandardTypeHandlers(const Links& l)
{
    if (l.phases)
        replacedHandlers.physPhasIsAvailable = l.phases->registerIsAvailableHandler(physPhasIsAvailableHandler);
    if (l.fatSatMode) {
        l.fatSatMode->registerGetOptionsHandler(fatSatModeGetOptionsHandler);
        l.fatSatMode->registerIsAvailableHandler(fatSatModeIsAvailableHandler);
    }
    if (l.acqWin)
        replacedHandlers.acqWinToolTip = l.acqWin->registerGetToolTipIdHandler(acqWinGetToolTipIdHandler);
}

// Low field only: the offset of the water excitation, which there is tuned by hand.
void createWaterExcitationOffset(SeqLim* lim)
{
    DoubleLink* link = _create<DoubleLink>(lim, "seq_res5", seqRes5Position);
    if (link == nullptr)
        return;
    link->registerGetLabelIdHandler(seqRes5GetLabelIdHandler);
    link->registerGetUnitIdHandler(seqRes5GetUnitIdHandler);
    link->registerIsAvailableHandler(seqRes5IsAvailableHandler);
    link->registerGetLimitsHandler(seqRes5GetLimitsHandler);
    link->registerGetValueHandler(seqRes5GetValueHandler);
    link->registerSetValueHandler(seqRes5SetValueHandler);
}

unsigned variantSigMode1SolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig,
                                     long index)
{
    const AcquisitionWindowFit fit =
        zebVariant == ZebVariant::positioning ? AcquisitionWindowFit::keep : AcquisitionWindowFit::fitToProtocol;
    return solvePhysiologicalMode(link, message, memory, orig, index, fit);
}

} // namespace

Status readReconstructionBlockLimit()
{
    registry::Key key;
    if (key.open(registry::maxReconstructionBlocksKey) != registry::success) {
        SEQ_TRACE_ERROR("%s: Cannot open registry key 'MaxRavaBlocChest'.", "fSEQInit");
        return status::general;
    }
    (void)key.queryNumber(registry::defaultValueName, lMaxReconstructionBlocks);
    key.close();
    return status::ok;
}

void bindDialog(SeqLim& lim, bool lowField)
{
    fStdImagingInitPost(&lim, nullptr, nullptr, nullptr);
    const bool standardType = eSequence == 0;
    const Links links = findLinks(&lim);
    registerSetValueHandlers(links);
    registerGetLimitsHandlers(links, standardType);
    registerSolveHandlers(links);
    if (standardType)
        registerStandardTypeHandlers(links);
    if (lowField)
        createWaterExcitationOffset(&lim);
}

void setDefaultEvaluationProtocol(SeqLim& lim)
{
    lim.setDefaultEVAProt(zebVariant == ZebVariant::positioning ? positioningEvaluationProtocol
                                                                : standardEvaluationProtocol);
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

bool fTryProtTEMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, Sequence* sequence, long* alTEMin)
{
    const bool negativeFillCheck = ZEBKernel.getbPerformNegativeTEFillCheck();
    ZEBKernel.setbPerformNegativeTEFillCheck(false);
    if (sequence->prepareForBinarySearch(prot) == 0) {
        ZEBKernel.setbPerformNegativeTEFillCheck(negativeFillCheck);
        return false;
    }
    ZEBKernel.setbPerformNegativeTEFillCheck(negativeFillCheck);
    const Status s = fCalculateTEMin(prot, lim, expo, alTEMin);
    for (long c = 0; c < prot->contrasts; ++c)
        alTEMin[c] = std::max(alTEMin[c], prot->te()[static_cast<std::size_t>(c)]);
    return s == status::ok || s == status::negativeTEFill;
}
