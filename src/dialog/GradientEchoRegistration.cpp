/*
 * Hooks the shared gradient-echo handlers into the parameters of a sequence's dialog. The links
 * are looked up into one table first and the later steps read that table, so a parameter that is
 * absent or not chosen shows up as a null link and is passed over. Registering a handler hands
 * back the one it displaces; for handlers that chain, that pointer goes into the global
 * `replacedHandlers`, where they find it when the dialog calls them. Set-value, get-limits and
 * solve handlers follow in turn, then the extras for the standard type and for low field.
 */
#include "src/dialog/GradientEchoRegistration.h"

#include "src/dialog/GradientEchoSolvers.h"

#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SeqLimTags.h"

namespace {

constexpr long waterExcitationOffsetPosition = 0;

// The links of the handlers, looked up in this order before any handler is registered.
struct Links
{
    // A null link means the parameter was not found or the choice left it out; the registration
    // steps test for null and skip it.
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

Links findLinks(SeqLim* lim, const GradientEchoDialogChoice& choice)
{
    // Value-initialised, so a link whose lookup is skipped below stays null instead of holding a
    // stray pointer.
    Links l{};
    l.phaseStab = _search<SwitchLink>(lim, tags::phaseStab);
    l.darkBlood = _search<SwitchLink>(lim, tags::darkBlood);
    l.contrasts = _search<LongLink>(lim, tags::contrasts);
    l.segments = _search<LongLink>(lim, tags::segments);
    l.matrix = _search<LongLink>(lim, tags::baseResolution);
    l.phases = _search<LongLink>(lim, tags::phases);
    // Without the trigger card these three links stay null, which by itself keeps the window and
    // mode handlers of the later steps off; `captureCycleWindow` has no effect then.
    if (choice.triggerCard) {
        l.acqWin = _search<LongLink>(lim, "acq_win1");
        if (choice.captureCycleWindow)
            l.acqWinCaptureRR = _search<LongLink>(lim, "acq_win1_for_Capture_RR");
        l.sigMode1 = _search<SelectionLink>(lim, "sig_mode1");
    }
    l.ips = _search<LongLink>(lim, tags::imagesPerSlab);
    if (choice.echoTimeSolve != nullptr)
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
    if (choice.multiSliceModeSolver)
        l.multiSliceMode = _search<SelectionLink>(lim, tags::multiSliceMode);
    // Flow compensation is held per element, hence the element search; the dimension solver looks
    // it up the same way.
    l.flowComp = _searchElm<SelectionLink>(lim, tags::flowComp);
    l.fatSatMode = _search<SelectionLink>(lim, tags::fatSatMode);
    l.dimension = _search<SelectionLink>(lim, tags::dimension);
    return l;
}

// Registers a solver and drops the handler it replaces, so it suits solvers that do not chain. A
// null link or solver is skipped, which lets optional entries of the choice be passed straight in.
template <class Link, class Handler> void solveWith(Link* link, Handler handler)
{
    if (link != nullptr && handler != nullptr)
        link->registerSolveHandler(handler);
}

void registerSetValueHandlers(const Links& l, const GradientEchoDialogChoice& choice)
{
    // `replacedHandlers` is a single global, so installing again overwrites the entries concerned.
    ReplacedHandlers& r = replacedHandlers;
    if (l.tr)
        r.trSetValue = l.tr->registerSetValueHandler(trSetValueHandler);
    // The contrasts handler comes from the choice; with nullptr neither the link nor the stored
    // pointer is touched.
    if (l.contrasts && choice.contrastsSetValue != nullptr)
        r.contrastsSetValue = l.contrasts->registerSetValueHandler(choice.contrastsSetValue);
    if (l.segments)
        r.segmentsSetValue = l.segments->registerSetValueHandler(segmentsSetValueHandler);
    if (l.acqWin)
        r.acqWinSetValue = l.acqWin->registerSetValueHandler(acqWinSetValueHandler);
    if (l.acqWinCaptureRR)
        r.acqWinCaptureRRSetValue = l.acqWinCaptureRR->registerSetValueHandler(acqWinCaptureRRSetValueHandler);
    if (l.sigMode1)
        r.sigMode1SetValue = l.sigMode1->registerSetValueHandler(sigMode1SetValueHandler);
}

void registerGetLimitsHandlers(const Links& l, const GradientEchoDialogChoice& choice)
{
    ReplacedHandlers& r = replacedHandlers;
    // Slice oversampling and the images per slab, below this block, get their limits for the other
    // sequence types too.
    if (choice.standardType) {
        if (l.tr && choice.sharedTRLimits)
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

void registerSolveHandlers(const Links& l, const GradientEchoDialogChoice& choice)
{
    ReplacedHandlers& r = replacedHandlers;
    solveWith(l.contrasts, contrastsSolveHandler);
    solveWith(l.segments, segmentsSolveHandler);
    solveWith(l.sigMode1, choice.sigMode1Solve);
    solveWith(l.sliceOversampling, slOSSolveHandler);
    // These six share one solver, as it works from the link it is called with; null entries in the
    // list are filtered by `solveWith`.
    for (SelectionLink* selection : {l.fatSat, l.waterSat, l.gradientMode, l.rfType, l.asymmetricEcho, l.fatSatMode})
        solveWith(selection, selectionSolveHandler);
    solveWith(l.inversion, invSolveHandler);
    solveWith(l.excitation, excitPulseSolveHandler);
    // Registered directly, because the matrix solver hands its predecessor on to the platform's
    // conflict solver and needs the pointer kept.
    if (l.matrix)
        r.matrixSolve = l.matrix->registerSolveHandler(matrixSolveHandler);
    solveWith(l.bandwidth, choice.bandwidthSolve);
    solveWith(l.multiSliceMode, msmSolveHandler);
    solveWith(l.phaseStab, phaseStabSolveHandler);
    solveWith(l.flowComp, flowCompSolveHandler);
    // The dimension solver calls the handler it replaces first.
    if (l.dimension)
        r.dimSolve = l.dimension->registerSolveHandler(choice.dimensionSolve != nullptr ? choice.dimensionSolve
                                                                                        : dimSolveHandler);
    solveWith(l.darkBlood, dbSolveHandler);
    solveWith(l.te, choice.echoTimeSolve);
}

void registerStandardTypeHandlers(const Links& l)
{
    if (l.phases)
        replacedHandlers.physPhasIsAvailable = l.phases->registerIsAvailableHandler(physPhasIsAvailableHandler);
    if (l.fatSatMode) {
        // The displaced options and availability handlers are not kept, so the two new ones must
        // answer without them.
        l.fatSatMode->registerGetOptionsHandler(fatSatModeGetOptionsHandler);
        l.fatSatMode->registerIsAvailableHandler(fatSatModeIsAvailableHandler);
    }
    if (l.acqWin)
        replacedHandlers.acqWinToolTip = l.acqWin->registerGetToolTipIdHandler(acqWinGetToolTipIdHandler);
}

// Low field only: the offset of the water excitation, which there is tuned by hand.
void createWaterExcitationOffset(SeqLim* lim)
{
    // The parameter is created here, so there are no earlier handlers worth keeping. If creation
    // fails, the setup ends without the offset.
    DoubleLink* link = _create<DoubleLink>(lim, "seq_res5", waterExcitationOffsetPosition);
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

void installGradientEchoHandlers(SeqLim& lim, const GradientEchoDialogChoice& choice, bool lowField)
{
    const Links links = findLinks(&lim, choice);
    registerSetValueHandlers(links, choice);
    registerGetLimitsHandlers(links, choice);
    registerSolveHandlers(links, choice);
    // The get-limits step tests `standardType` itself, since part of it applies to the other
    // types; this step is skipped as a whole.
    if (choice.standardType)
        registerStandardTypeHandlers(links);
    if (lowField)
        createWaterExcitationOffset(&lim);
}
