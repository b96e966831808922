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
#include "platform/system/Registry.h"
#include "src/common/Trace.h"
#include "src/dialog/GradientEchoSolvers.h"
#include "src/dialog/QuorraHandlers.h"
#include "src/dialog/TrialPreparation.h"

#include <algorithm>
#include <array>

namespace {

constexpr long segmentsIncrementCode = 8;
constexpr long minimumReferenceLines = 24;
constexpr int seqRes5Position = 0;

// The standard parameters that get handlers, looked up before any handler is registered.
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
    DoubleLink* te;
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
    l.acqWinCaptureRR = _search<LongLink>(lim, "acq_win1_for_Capture_RR");
    l.ips = _search<LongLink>(lim, tags::imagesPerSlab);
    l.te = _search<DoubleLink>(lim, "te.0");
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

unsigned sigMode1SolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    return solvePhysiologicalMode(link, message, memory, orig, index, AcquisitionWindowFit::fitToProtocol);
}

template <class Link, class Handler> void put(Link* link, Handler handler)
{
    if (link != nullptr)
        link->registerSolveHandler(handler);
}

void registerValueAndLimitHandlers(const Links& l)
{
    ReplacedHandlers& r = replacedHandlers;
    if (l.tr)
        r.trSetValue = l.tr->registerSetValueHandler(trSetValueHandler);
    if (l.contrasts)
        r.contrastsSetValue = l.contrasts->registerSetValueHandler(swiContrastsSetValueHandler);
    if (l.segments)
        r.segmentsSetValue = l.segments->registerSetValueHandler(segmentsSetValueHandler);
    if (l.acqWin)
        r.acqWinSetValue = l.acqWin->registerSetValueHandler(acqWinSetValueHandler);
    if (l.acqWinCaptureRR)
        r.acqWinCaptureRRSetValue = l.acqWinCaptureRR->registerSetValueHandler(acqWinCaptureRRSetValueHandler);
    if (l.sigMode1)
        r.sigMode1SetValue = l.sigMode1->registerSetValueHandler(sigMode1SetValueHandler);
    if (l.tr)
        r.trGetLimits = l.tr->registerGetLimitsHandler(trGetLimitsHandler);
    if (l.acqWin)
        r.acqWinGetLimits = l.acqWin->registerGetLimitsHandler(acqWinGetLimitsHandler);
    if (l.acqWinCaptureRR)
        r.acqWinCaptureRRGetLimits = l.acqWinCaptureRR->registerGetLimitsHandler(acqWinCaptureRRGetLimitsHandler);
    if (l.segments)
        r.segmentsGetLimits = l.segments->registerGetLimitsHandler(segmentsGetLimitsHandler);
    if (l.sliceOversampling)
        r.slOSGetLimits = l.sliceOversampling->registerGetLimitsHandler(slOSGetLimitsHandler);
    if (l.ips)
        r.ipsGetLimits = l.ips->registerGetLimitsHandler(ipsGetLimitsHandler);
}

void registerSolveHandlers(const Links& l)
{
    put(l.segments, segmentsSolveHandler);
    for (SelectionLink* selection : {l.fatSat, l.waterSat, l.gradientMode, l.rfType, l.asymmetricEcho})
        put(selection, selectionSolveHandler);
    put(l.inversion, invSolveHandler);
    put(l.excitation, excitPulseSolveHandler);
    if (l.matrix)
        replacedHandlers.matrixSolve = l.matrix->registerSolveHandler(matrixSolveHandler);
    put(l.bandwidth, swiBwSolveHandler);
    put(l.contrasts, contrastsSolveHandler);
    put(l.sigMode1, sigMode1SolveHandler);
    put(l.multiSliceMode, msmSolveHandler);
    put(l.phaseStab, phaseStabSolveHandler);
    put(l.flowComp, flowCompSolveHandler);
    put(l.fatSatMode, selectionSolveHandler);
    // The shared dimension solver calls the handler it replaces first, then turns off what a 3D protocol of one
    // segment cannot keep.
    if (l.dimension)
        replacedHandlers.dimSolve = l.dimension->registerSolveHandler(dimSolveHandler);
    put(l.darkBlood, dbSolveHandler);
    put(l.sliceOversampling, slOSSolveHandler);
    put(l.te, teSolveHandler);
}

void registerAvailabilityHandlers(const Links& l)
{
    if (l.fatSatMode)
        l.fatSatMode->registerGetOptionsHandler(fatSatModeGetOptionsHandler);
    if (l.phases)
        replacedHandlers.physPhasIsAvailable = l.phases->registerIsAvailableHandler(physPhasIsAvailableHandler);
    if (l.fatSatMode)
        l.fatSatMode->registerIsAvailableHandler(fatSatModeIsAvailableHandler);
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
    const Links links = findLinks(&lim);
    registerValueAndLimitHandlers(links);
    registerSolveHandlers(links);
    registerAvailabilityHandlers(links);
    if (lowField)
        createWaterExcitationOffset(&lim);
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
    std::array<long, SBBZEBKernel::maxContrasts> fill{};
    return fCalculateTEMin(prot, lim, expo, nullptr, alTEMin, fill.data());
}

bool fTryProtTEMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, Sequence* sequence, long* alTEMin)
{
    const bool negativeFillCheck = ZEBKernel.getbPerformNegativeTEFillCheck();
    ZEBKernel.setbPerformNegativeTEFillCheck(false);
    const bool prepared = sequence->prepareForBinarySearch(prot) != 0;
    ZEBKernel.setbPerformNegativeTEFillCheck(negativeFillCheck);
    if (!prepared)
        return false;
    std::array<long, SBBZEBKernel::maxContrasts> fill{};
    const Status s = fCalculateTEMin(prot, lim, expo, sequence, alTEMin, fill.data());
    const long contrasts = std::clamp(prot->contrasts, 0L, SBBZEBKernel::maxContrasts);
    for (long c = 0; c < contrasts; ++c)
        alTEMin[c] = std::max(alTEMin[c], prot->te()[static_cast<std::size_t>(c)]);
    return s == status::ok || s == status::negativeTEFill;
}
