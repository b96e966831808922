/*
 * Registers solvers, limits and set-value wrappers on the parameters that findLinks looks up, and
 * keeps what they need later in one file-wide record. A changed parameter runs through its
 * wrapper: the handler that stood there before takes the value, then fitPhases adapts heart
 * phases, RR interval and slices to the changed protocol. The limits handlers compute their ranges
 * from the protocol as it stands at the call. registerCardiacHandlers must fill the record before
 * it registers anything, because both the registration steps and the handlers read it.
 */
#include "src/dialog/CardiacHandlers.h"
#include "src/dialog/CardiacLinks.h"

#include "src/acquisition/CinePreparation.h"
#include "src/acquisition/CineTiming.h"
#include "src/dialog/CardiacSolvers.h"
#include "src/dialog/CardiacTimingLimits.h"

#include "platform/dialog/SolveRecord.h"
#include "platform/dialog/UILink.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SeqLimTags.h"
#include "src/common/Units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using cardiac_dialog::DoubleLink;
using cardiac_dialog::LongLink;
using cardiac_dialog::SelectionLink;
using cardiac_dialog::SwitchLink;

// Hands neither the memory nor the index on. Entry 1 is the first that can list a change, since
// entry 0 describes the edited parameter itself; a zero label there means that nothing was listed.
// With a null message there is nothing to inspect, and the framework's answer stands.
unsigned fBSolveContrastsConflict(LongLink* link, char** message, const void*, const MrProt* orig, long)
{
    const unsigned result = fUICSolveLongParamConflict(link, message, nullptr, orig, 0);
    // Solved without a change listed is not solved.
    if (result != solve_answer::notSolved && message != nullptr && solveNumber(message, 1, solve_record::label) == 0)
        return solve_answer::notSolved;
    return result;
}

namespace {

using namespace cardiac_dialog;

constexpr unsigned long outValueTrusted = search_mode::trustLimits; // 4: the intervals are offered as given
constexpr unsigned long outValueBisect = search_mode::bisect;       // 1: narrowed by trial preparations
constexpr unsigned long nearestValue = 2;
constexpr long notIndexed = -1;
constexpr long averagesLabel = 9;
constexpr long triggerDelayLabel = 224;
constexpr long averagesUnit = 1;
constexpr long millisecondsUnit = 28;

// What the handlers keep for the life of the deliverable.
struct Kept
{
    CardiacDialogSet set;
    FillTimesFunction fillTimes = nullptr;
    // The setter taken off the heart phases when the timing limits are registered; fitPhases
    // writes the phases through it. It stays null in a set without the full handlers.
    LongLink::PFctSetValue phasesSetter = nullptr;
    // The limits handler that fBGetTILimits replaced; it is handed on to the framework's TI
    // limits.
    DoubleLink::PFctGetLimits tiLimits = nullptr;
    // The limits handler that fBGetTxAmplLimits replaced, or null when there is none to ask.
    LongLink::PFctGetLimits txLimits = nullptr;
};
// Handlers are plain function pointers without a context argument, so whatever they need beyond
// their parameters has to live at file scope.
Kept kept;

// Tested before a signal's own RR interval or trigger delay is accessed in this file, because the
// protocol may name a signal that has no such entry.
bool triggerable(long signal)
{
    return MrPhysiology::indexOf(signal) >= 0;
}

// Built afresh at each call, since the number of segments is itself a parameter the operator can
// change.
PhaseShare shareOf(const MrProt& prot)
{
    return {prot.segments(), kept.set.sharedPhases};
}

// ---- solvers -----------------------------------------------------------------------------------------------------

// The memory of the former state, for the solvers of a set that hands it on.
const void* passedMemory(const void* memory)
{
    return kept.set.solversPassMemory ? memory : nullptr;
}

// The index is dropped for 0, and the memory is passed only where the set asks for it; otherwise
// the framework's solver receives null.
unsigned fBSolveSegmentsConflict(LongLink* link, char** message, const void* memory, const MrProt* orig, long)
{
    return fUICSolveSegmentsConflict(link, message, passedMemory(memory), orig, 0);
}

// The double-parameter solver of a set that hands on the memory it receives.
unsigned fBSolvePassingDoubleConflict(DoubleLink* link, char** message, const void* memory, const MrProt* orig,
                                      long index)
{
    return fUICSolveDoubleParamConflict(link, message, memory, orig, index);
}

unsigned fBSolveInversionConflict(SelectionLink* link, char** message, const void*, const MrProt* orig, long)
{
    return fUICInversionConflict(link, message, nullptr, orig, 0);
}

// Adds the two kept functions that the handler's fixed signature has no room for: the former
// limits handler and the sequence's fill-time step.
bool fBGetTILimits(DoubleLink* link, mrstd::vector<MrLimit<double>>& limits, unsigned long& mode, long index)
{
    return fUICGetTILimits(link, limits, mode, index, kept.tiLimits, kept.fillTimes);
}

// Unlike the segments solver, this one passes the memory on whatever the set says.
unsigned fBSolveTITRConflict(DoubleLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    return fUICSolveTITRConflict(link, message, memory, orig, index, kept.fillTimes);
}

// Fills one numeric entry of the solve record. Both values must already be in the unit given, as
// nothing is converted here, and the caller picks the entry so that the list has no gap.
void writeChange(char** message, long entry, long label, long before, long after, long unit)
{
    setSolveNumber(message, entry, solve_record::label, label);
    setSolveNumber(message, entry, solve_record::oldKind, solve_record::numberKind);
    setSolveNumber(message, entry, solve_record::oldValue, before);
    setSolveNumber(message, entry, solve_record::newKind, solve_record::numberKind);
    setSolveNumber(message, entry, solve_record::newValue, after);
    setSolveNumber(message, entry, solve_record::unit, unit);
    setSolveNumber(message, entry, solve_record::marker, solve_record::openProposal);
}

// ---- limits ------------------------------------------------------------------------------------------------------

bool fBGetAcqWindowLimits(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& mode, long)
{
    const MrProt& prot = link->prot();
    // These limits are offered without trial preparations, so the computed intervals themselves
    // have to be right.
    mode = outValueTrusted;
    return acquisitionWindowLimits(cine::triggerDelayOfFirstSignal(prot), prot.tr()[0], shareOf(prot), limits,
                                   kept.set.ceilings);
}

bool fBGetTrigDelayLimits(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& mode, long)
{
    const MrProt& prot = link->prot();
    mode = outValueBisect;
    // The sequence's own range for the first trigger delay bounds the result. Its values are
    // doubles and are rounded to whole numbers for this long parameter.
    const ParLim& td = link->seqLimits().getTD()[0];
    return triggerDelayLimits(cine::rrOfFirstSignal(prot), prot.tr()[0], std::lround(td.minimum()),
                              std::lround(td.maximum()), std::lround(td.increment()), shareOf(prot), limits);
}

bool fBGetTRIntervalLimits(DoubleLink* link, mrstd::vector<MrLimit<double>>& limits, unsigned long& mode, long index)
{
    const MrProt& prot = link->prot();
    mode = outValueBisect;
    // The limits object counts TR in us and the dialog in ms: a minimum of 12500 us enters as
    // 12.5.
    const double low = link->seqLimits().getTR()[index].minimum() * units::ms_per_us;
    const bool physiology = prot.physiology().method1 != SEQ::METHOD_NONE;
    trIntervalLimits(low, physiology, cine::rrOfFirstSignal(prot), cine::triggerDelayOfFirstSignal(prot), shareOf(prot),
                     limits, kept.set.ceilings);
    return true;
}

// The transmitter amplitude keeps its limits only without simultaneous excitation.
bool fBGetTxAmplLimits(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& mode, long index)
{
    // Without a former handler the answer is false as well, as it is with simultaneous excitation.
    if (link->prot().simultaneousExcitation == SEQ::SIMULTANEOUS_EXCITATION_OFF && kept.txLimits != nullptr)
        return kept.txLimits(link, limits, mode, index);
    return false;
}

// Works on a copy, so that reducing the slice group to one slice does not touch the protocol being
// edited.
double oneSliceVolume(const MrProt& prot, const SeqLim& lim)
{
    MrProt one = prot;
    one.resizeSliceGroup(1);
    return cine::rawDataVolume_MB(one, lim.getReadoutOSFactor());
}

bool fBGetSliceGroupSizeLimits(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& mode, long)
{
    mode = outValueBisect;
    limits.resize(1);
    const ParLim* slices = link->seqLimits().find(tags::slices);
    if (slices == nullptr)
        return false;
    // A negative cap means that the volume sets no bound. With slices from 1 to 128, a cap of 40
    // makes 40 the upper limit; a cap of 0 puts the upper limit below the lower one, and the
    // handler answers false.
    const long cap = sliceCap(oneSliceVolume(link->prot(), link->seqLimits()), cine::rawDataLimit_MB);
    long hi = std::lround(slices->maximum());
    if (cap >= 0)
        hi = std::min(hi, cap);
    const long lo = std::lround(slices->minimum());
    const long inc = std::lround(slices->increment());
    if (hi < lo || inc <= 0)
        return false;
    limits[0].setEqualSpaced(lo, hi, inc);
    return true;
}

// ---- phase fit ---------------------------------------------------------------------------------------------------

// After a change of the cardiac timing: the heart phases that fit, with shared phases an RR interval long enough
// and no more slices than the raw-data limit admits.
void fitPhases(MrUILinkBase* link)
{
    MrProt& prot = link->prot();
    const long signal = prot.physiology().signal1;
    const long rr = cine::rrOfFirstSignal(prot);
    const long td = cine::triggerDelayOfFirstSignal(prot);
    const PhaseShare share = shareOf(prot);
    // The RR interval is written only with shared phases and a signal that has an entry of its
    // own; otherwise the operator's value stays.
    if (share.sharedPhases && triggerable(signal))
        prot.physiology().signal(signal).rrInterval_ms = raisedRRInterval(rr, td, prot.tr()[0], share);
    long phases = fittingPhases(rr, td, prot.tr()[0], share);
    (void)fUICSetWithinLimits(link, phases, tags::phases, nearestValue, notIndexed, kept.phasesSetter);
    if (!share.sharedPhases || !kept.set.sliceCap)
        return;
    // The volume is taken after the phases have been fitted, so that it belongs to the protocol as
    // it now stands. With 12 slices a cap of 8 leaves 8, a cap of 0 still leaves one, and a
    // negative cap changes nothing.
    const long cap = sliceCap(oneSliceVolume(prot, link->seqLimits()), cine::rawDataLimit_MB);
    if (cap >= 0 && prot.slices() > cap)
        prot.resizeSliceGroup(std::max(1L, cap));
}

// One wrapper per parameter, each with the set-value handler its registration replaced.
template <class Link, int Slot> struct PhaseFit
{
    // Static members exist once per combination of Link and Slot, which gives a plain function
    // pointer its own memory of the handler it replaced. Two parameters of the same link type
    // under one slot would overwrite each other's handler.
    static inline typename Link::PFctSetValue replaced = nullptr;
    static inline bool phasesFirst = false;

    // The former handler runs first, because fitPhases reads the new value from the protocol. The
    // caller gets the former handler's result, not anything the fit changed.
    static typename Link::value_type set(Link* link, typename Link::value_type value, long index)
    {
        // Dropped to one phase before the former handler runs; fitPhases then sets the number that
        // fits.
        if (phasesFirst)
            link->prot().physiology().phases = 1;
        // Without a former handler the value is returned as it came, and this wrapper does not
        // store it.
        const typename Link::value_type result = replaced ? replaced(link, value, index) : value;
        fitPhases(link);
        return result;
    }
    // To be called once per parameter: a second registration would get set itself back as the
    // replaced handler, and set would then call itself without end.
    static void registerOn(Link* link, bool setsPhasesFirst = false)
    {
        if (link == nullptr)
            return;
        phasesFirst = setsPhasesFirst;
        replaced = link->registerSetValueHandler(&PhaseFit::set);
    }
};

// Skips a parameter that was not found. The handler's type is left to the template, so one helper
// serves selections, long and double parameters.
template <class Link, class Handler> void solveOn(Link* link, Handler handler)
{
    if (link != nullptr)
        link->registerSolveHandler(handler);
}

// A flow-encoding cine has its own selection solver on all but fat and water saturation, none for the contrasts and
// the inversion, and solvers on its flow encoding.
void registerSolvers(const Links& l)
{
    const FlowEncodingSolvers* flow = kept.set.flowEncoding;
    solveOn(l.segments, fBSolveSegmentsConflict);
    if (flow != nullptr) {
        // Relies on the order of the selection slots: fat and water saturation come before the
        // gradient mode, so starting there leaves both without a solver from this set.
        for (int i = gradientModeSelection; i < selectionCount; ++i)
            solveOn(l.selections[i], flow->selection);
    } else {
        for (SelectionLink* link : l.selections)
            solveOn(link, fBSolveSelectionConflict);
        solveOn(l.contrasts, fBSolveContrastsConflict);
    }
    // The choice falls once, at registration: the passing variant hands memory and index straight
    // to the framework's solver.
    const DoubleLink::PFctSolve doubleSolver =
        kept.set.solversPassMemory ? fBSolvePassingDoubleConflict : fBSolveDoubleParamConflict;
    solveOn(l.bandwidth, doubleSolver);
    registerMatrixSolver(l.matrix);
    if (flow == nullptr)
        solveOn(l.inversion, fBSolveInversionConflict);
    for (DoubleLink* link : {l.readoutFov, l.phaseFov, l.sliceThickness, l.phaseResolution, l.sliceResolution})
        solveOn(link, doubleSolver);
    if (flow != nullptr) {
        solveOn(l.flowMode, flow->selection);
        solveOn(l.velocity, flow->velocity);
        solveOn(l.flowDirection, flow->selection);
    }
    solveOn(l.sigMode, fBSolveSigModeConflict);
}

// The slot numbers must stay distinct. TE and TR use 24 and 25 in registerCardiacHandlers, and the
// flow encoding uses 26 to 28, so the next free number is 29.
void registerPhaseFits(const Links& l)
{
    PhaseFit<DoubleLink, 0>::registerOn(l.phaseFov);
    PhaseFit<DoubleLink, 1>::registerOn(l.readoutFov);
    PhaseFit<LongLink, 2>::registerOn(l.matrix);
    PhaseFit<DoubleLink, 3>::registerOn(l.phaseResolution);
    PhaseFit<DoubleLink, 4>::registerOn(l.sliceResolution);
    PhaseFit<DoubleLink, 5>::registerOn(l.sliceThickness);
    PhaseFit<DoubleLink, 6>::registerOn(l.slabGroupThickness);
    PhaseFit<LongLink, 7>::registerOn(l.imagesPerSlab);
    PhaseFit<DoubleLink, 8>::registerOn(l.bandwidth);
    PhaseFit<SelectionLink, 9>::registerOn(l.selections[fatSuppressionSelection]);
    PhaseFit<SelectionLink, 10>::registerOn(l.dimension);
    PhaseFit<SelectionLink, 11>::registerOn(l.selections[gradientModeSelection]);
    PhaseFit<SelectionLink, 12>::registerOn(l.selections[rfPulseSelection]);
    PhaseFit<SelectionLink, 13>::registerOn(l.excitation);
    PhaseFit<SelectionLink, 14>::registerOn(l.selections[flowCompSelection]);
    PhaseFit<DoubleLink, 15>::registerOn(l.sliceOversampling);
    PhaseFit<DoubleLink, 16>::registerOn(l.phaseOversampling);
    PhaseFit<SelectionLink, 17>::registerOn(l.sigMode);
    PhaseFit<LongLink, 18>::registerOn(l.segments);
    PhaseFit<LongLink, 19>::registerOn(l.acqWindow);
    PhaseFit<LongLink, 20>::registerOn(l.acqWindowCapture);
    PhaseFit<LongLink, 21>::registerOn(l.triggerDelay);
    if (kept.set.flowEncoding != nullptr) {
        PhaseFit<SelectionLink, 26>::registerOn(l.flowMode);
        PhaseFit<LongLink, 27>::registerOn(l.velocity);
        PhaseFit<SelectionLink, 28>::registerOn(l.flowDirection);
    }
    // The only wrapper that resets the phases to one before the former handler takes the new
    // value.
    PhaseFit<SwitchLink, 22>::registerOn(l.captureRR, true);
    // The same condition under which fitPhases caps the slices; without the cap this parameter
    // needs no refit.
    if (kept.set.sharedPhases && kept.set.sliceCap)
        PhaseFit<SwitchLink, 23>::registerOn(l.coilElements);
}

void registerTimingLimits(const Links& l)
{
    // The former limits handler is kept because fBGetTILimits still passes it on. A flow-encoding
    // cine leaves the TI parameter as it is.
    if (l.ti != nullptr && kept.set.flowEncoding == nullptr) {
        kept.tiLimits = l.ti->registerGetLimitsHandler(fBGetTILimits);
        l.ti->registerSolveHandler(fBSolveTITRConflict);
    }
    // A reduced set gets the TR limits and nothing of what follows, so its heart phases keep their
    // own setter.
    if (!kept.set.fullSet) {
        registerTRLimits(l.tr);
        return;
    }
    // The window and its capture variant are separate parameters with the same limits.
    for (LongLink* window : {l.acqWindow, l.acqWindowCapture})
        if (window != nullptr)
            window->registerGetLimitsHandler(fBGetAcqWindowLimits);
    if (l.triggerDelay != nullptr)
        l.triggerDelay->registerGetLimitsHandler(fBGetTrigDelayLimits);
    // The operator does not edit the heart phases: the wrappers fit them through the setter kept here.
    if (l.phases != nullptr)
        kept.phasesSetter = l.phases->registerSetValueHandler(nullptr);
    if (kept.set.sharedPhases && kept.set.sliceCap && l.sliceGroupSize != nullptr)
        l.sliceGroupSize->registerGetLimitsHandler(fBGetSliceGroupSizeLimits);
    // For a full set these TR limits are not the last word: registerCardiacHandlers puts
    // fBGetTRIntervalLimits on the same parameter at its end.
    registerTRLimits(l.tr);
    if (kept.set.transmitterLimits && l.txAmplitude != nullptr)
        kept.txLimits = l.txAmplitude->registerGetLimitsHandler(fBGetTxAmplLimits);
}

} // namespace

unsigned fBSolveSigModeConflict(SelectionLink* link, char** message, const void*, const MrProt* orig, long index)
{
    MrProt& prot = link->prot();
    const long signal = prot.physiology().signal1;
    const bool hasSignal = triggerable(signal);
    const long delay = hasSignal ? prot.physiology().signal(signal).triggerDelay_us : 0;
    // Nothing is to be solved when averages and delay already suit retrospective gating, or when
    // the gating is of another kind; the protocol is then left untouched.
    if ((prot.averages <= 1 && delay <= 0) || prot.physiology().method1 != SEQ::METHOD_RETROGATING)
        return solve_answer::notSolved;
    prot.averages = 1;
    if (hasSignal)
        prot.physiology().signal(signal).triggerDelay_us = 0;
    // The protocol is already corrected here; a caller without a message only misses the list of
    // changes.
    if (message == nullptr)
        return solve_answer::solved;
    char* labelArg = nullptr;
    // Entry 0 describes the signal mode that the operator is changing; the corrections follow from
    // entry 1.
    setSolveNumber(message, 0, solve_record::label, link->labelId(&labelArg, index));
    solveSlot(message, 0, solve_record::labelArg) = labelArg;
    setSolveNumber(message, 0, solve_record::oldKind, 1);
    // Only the low 16 bits of the selection's value go into the record.
    setSolveNumber(message, 0, solve_record::newKind, static_cast<long>(link->value(index) & 0xFFFF));
    setSolveNumber(message, 0, solve_record::unit, 1);
    long entry = 1;
    // The old values come from the original protocol. With 3 averages and a delay of 50000 us,
    // entry 1 lists 3 to 1 and entry 2 lists 50 to 0 ms. With one average before, the counter
    // stays put and the delay takes entry 1.
    if (orig != nullptr && orig->averages >= 2)
        writeChange(message, entry++, averagesLabel, orig->averages, prot.averages, averagesUnit);
    const long origDelay =
        orig != nullptr && triggerable(signal) ? orig->physiology().signal(signal).triggerDelay_us : 0;
    if (origDelay > 0)
        writeChange(message, entry, triggerDelayLabel, origDelay / units::us_per_ms, 0, millisecondsUnit);
    return solve_answer::solved;
}

// The set is copied, but its flow-encoding solvers stay behind a pointer. They are read only while
// this function runs, so they need not outlive the call.
void registerCardiacHandlers(SeqLim* lim, const CardiacDialogSet& set, FillTimesFunction fillTimes)
{
    // Cleared first, so that no handler kept by an earlier registration remains for a parameter
    // that is missing this time.
    kept = Kept{};
    kept.set = set;
    kept.fillTimes = fillTimes;
    const Links l = findLinks(lim);
    registerSolvers(l);
    if (set.fullSet)
        registerPhaseFits(l);
    registerTimingLimits(l);
    (void)fStdImagingInitPost(lim, nullptr, nullptr, nullptr);
    if (!set.fullSet)
        return;
    // TE and TR are wrapped only after the framework's own step above, so the wrappers keep and
    // call whichever setters stand after it.
    PhaseFit<DoubleLink, 24>::registerOn(l.te);
    PhaseFit<DoubleLink, 25>::registerOn(l.tr);
    // Registered last, so that it takes the place of the TR limits set by registerTimingLimits.
    if (l.tr != nullptr)
        l.tr->registerGetLimitsHandler(fBGetTRIntervalLimits);
}
