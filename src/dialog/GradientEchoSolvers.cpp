/*
 * Repairs a protocol that a change in the dialog has made invalid. A solver looks at the changed
 * protocol of its link, describes the change, writes proposals for the further parameters it
 * touches and sets them through their own links, so that they take effect in the same protocol.
 * Then it tries the protocol; depending on the solver, a failed try ends in `notSolved` or goes to
 * the platform's standard solver with the count of proposals so far. The original protocol
 * supplies the old values. Simpler parameters go straight to one of the platform's conflict
 * solvers.
 */
#include "src/dialog/GradientEchoSolvers.h"

#include "src/dialog/SolveChange.h"
#include "src/dialog/TrialPreparation.h"

#include "platform/dialog/Sequence.h"
#include "platform/dialog/SolveRecord.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "src/common/Units.h"

#include <algorithm>

namespace {

// Proposals are numbered from 1. A fifth is not written, though the callers still make the change
// it would describe.
constexpr long maxProposals = 4;

// Text and option ids of the proposals.
namespace text {
constexpr long none = 0; // a proposal without a value
constexpr long darkBlood = 41;
constexpr long dimension = 65;
constexpr long dimension1D = 66;
constexpr long dimension2D = 67;
constexpr long dimension3D = 68;
constexpr long segments = 84;
constexpr long number = solve_record::numberKind;
constexpr long multiSliceMode = 187;
constexpr long interleaved = 188;
constexpr long sequential = 189;
constexpr long singleShot = 186;
constexpr long inversion = 192;
constexpr long inversionSelective = 193;
constexpr long inversionNonSelective = 194;
constexpr long recoverySelective = 195;
constexpr long recoveryNonSelective = 196;
constexpr long inversionNone = 197;
constexpr long physiology = 216;
constexpr long respiratoryTrigger = 246;
constexpr long noPhysiology = 236;
constexpr long flowCompensation = 300;
constexpr long flowNone = 301;
constexpr long flowReadSlice = 302;
constexpr long flowRead = 303;
constexpr long flowSlice = 304;
constexpr long darkBloodOff = 391;
constexpr long darkBloodOn = 392;
} // namespace text

constexpr long longestAcquisitionWindow_ms = 10000;

bool respiratoryTriggering(const MrProt& prot)
{
    return prot.physiology().signal1 == SEQ::SIGNAL_RESPIRATION && prot.physiology().method1 == SEQ::METHOD_TRIGGERING;
}

// A missing parameter counts as not allowed, so callers need no separate test for it.
bool allowsOption(const SeqLim& lim, const char* tag, long value, long index = 0)
{
    const ParLim* limit = lim.find(tag, index);
    return limit != nullptr && std::find(limit->options.begin(), limit->options.end(), value) != limit->options.end();
}

// A proposal goes into the next free entry, never beyond the fourth.
void propose(char** message, long* proposals, long label, long oldKind, long oldValue, long newKind, long newValue)
{
    // `message` may be null; then nothing is written and the count does not rise, while the
    // solving itself goes on.
    if (message == nullptr || *proposals >= maxProposals)
        return;
    ++*proposals;
    fUICWriteProposal(message, *proposals, label, oldKind, oldValue, newKind, newValue);
}

void closeLastEntry(char** message, long proposals)
{
    if (message != nullptr)
        setSolveNumber(message, proposals, solve_record::marker, solve_record::closedProposal);
}

// Tries the protocol as the proposals left it. On failure the standard solver takes over and is
// told how many entries are already used.
unsigned solvedOrStandard(MrUILinkBase* link, char** message, const void* memory, const MrProt* orig, long index,
                          long proposals)
{
    if (link->tryProt(memory, orig, index)) {
        closeLastEntry(message, proposals);
        return solve_answer::solved;
    }
    return fUICStandardSolveHandler(link, message, orig, fTryProtTEMin, nullptr, nullptr, proposals, nullptr);
}

// The stricter ending: no standard solver follows, so nothing beyond the proposals is changed to
// make the protocol fit.
unsigned solvedOrNot(MrUILinkBase* link, char** message, const void* memory, const MrProt* orig, long index,
                     long proposals)
{
    if (!link->tryProt(memory, orig, index))
        return solve_answer::notSolved;
    closeLastEntry(message, proposals);
    return solve_answer::solved;
}

// The link hands back the value it took; a result other than the requested option counts as a
// refusal.
template <class Link> bool setOption(MrUILinkBase* from, const char* tag, typename Link::value_type option)
{
    Link* target = _search<Link>(from, tag);
    return target != nullptr && target->isEditable(0) && target->value(option, 0) == option;
}

// Two codes for one choice: `dimension` is the protocol value checked against the limits, `option`
// the dialog id written to the link, such as `SEQ::DIM_3` with 68. `setMultiSliceMode` follows the
// same pattern.
bool setDimension(MrUILinkBase* link, long dimension, long option)
{
    return allowsOption(link->seqLimits(), tags::dimension, dimension) &&
           setOption<SelectionLink>(link, tags::dimension, static_cast<unsigned>(option));
}

bool setMultiSliceMode(MrUILinkBase* link, long mode, long option)
{
    return allowsOption(link->seqLimits(), tags::multiSliceMode, mode) &&
           setOption<SelectionLink>(link, tags::multiSliceMode, static_cast<unsigned>(option));
}

// Works from the original protocol and switches off what was on there: inversion, then saturation
// recovery, then dark blood. The first refusal stops it with false; with none of them on it
// returns true and writes nothing. Up to three entries come from here, which counts against the
// limit of four.
bool proposeMagnetisationPreparationsOff(MrUILinkBase* link, char** message, const MrProt* orig, long* proposals)
{
    const MrPreparations& prep = orig->preparations();
    if ((prep.inversion == SEQ::SLICE_SELECTIVE || prep.inversion == SEQ::VOLUME_SELECTIVE) &&
        !fProposeInversionChange(link, message, orig, proposals))
        return false;
    if ((prep.saturationRecovery == SEQ::SATREC_SLICE_SELECTIVE ||
         prep.saturationRecovery == SEQ::SATREC_VOLUME_SELECTIVE) &&
        !fProposeInversionChange2(link, message, orig, proposals))
        return false;
    return !prep.darkBlood || fProposeDarkBloodOff(link, message, orig, proposals);
}

unsigned solveRespiratoryTriggering(SelectionLink* link, char** message, const void* memory, const MrProt* orig,
                                    long index)
{
    // A reference to the link's own protocol, so the reads further down see what the steps in
    // between have set.
    MrProt& prot = link->prot();
    if (!prot.isSequential())
        return solve_answer::notSolved;
    long proposals = 0;
    describeChange(link, message, memory, orig, index);
    propose(message, &proposals, text::multiSliceMode,
            orig->kSpace().multiSliceMode == SEQ::MSM_SEQUENTIAL ? text::sequential : text::singleShot, 0,
            text::interleaved, 0);
    if (!setMultiSliceMode(link, SEQ::MSM_INTERLEAVED, text::interleaved))
        return solve_answer::notSolved;
    // Interleaved slices are tried without magnetisation preparations, so these go off before the
    // first try.
    if (!proposeMagnetisationPreparationsOff(link, message, orig, &proposals))
        return solve_answer::notSolved;
    if (link->tryProt(memory, orig, index)) {
        closeLastEntry(message, proposals);
        return solve_answer::solved;
    }
    // Fewer segments, so that one trigger's TRs fit into the respiratory window.
    const long window = prot.physiology().signal(SEQ::SIGNAL_RESPIRATION).acquisitionWindow_ms;
    const long tr = prot.tr()[0];
    // If the segments already fit, cutting them cannot be the cure. With a window of 1000 ms, a TR
    // of 100000 us and 12 segments, 1000000 is below 1200000 and it goes on; with 10 segments both
    // sides are 1000000 and it gives up. The test on TR also guards the division below.
    if (tr <= 0 || window * units::us_per_ms >= tr * prot.segments())
        return solve_answer::notSolved;
    // Whole TRs per window, rounded down: 1000000 / 150000 gives 6, as a seventh would run past
    // the end.
    long n = window * units::us_per_ms / tr;
    propose(message, &proposals, text::segments, text::number, orig->segments(), text::number, n);
    LongLink* segments = _search<LongLink>(link, tags::segments);
    if (segments == nullptr || !segments->isEditable(0))
        return solve_answer::notSolved;
    const long wanted = n;
    // The limits may move the count; one above `wanted` would no longer fit the window and is
    // refused.
    if (!fSetLongWithinLimits(link, n, tags::segments, within_limits::roundDown, -1, nullptr) || n > wanted)
        return solve_answer::notSolved;
    return solvedOrStandard(link, message, memory, orig, index, proposals);
}

// The widest window lets the standard solver raise TR and TE freely; then the window shrinks back to what the
// protocol needs, never below what the operator had.
void fitWindowOf(SelectionLink* link, char** message, const MrProt* orig, MrPhysioSignal& s, long proposals)
{
    MrProt& prot = link->prot();
    const long kept = s.acquisitionWindow_ms;
    // `s` refers into the link's protocol, so the wide window already holds for the solver call
    // below. `kept` has to be read before this line.
    s.acquisitionWindow_ms = longestAcquisitionWindow_ms;
    (void)fUICStandardSolveHandler(link, message, orig, fTryProtTEMin, nullptr, nullptr, proposals, nullptr);
    // Factor and TR are read after the solver has run, because the sum must use the timing it
    // leaves. Its answer is ignored; the caller's own try decides.
    const long factor = link->sequence().getSEQ_BUFF()->getSeqExpo()->getAcqWindowFactor();
    // A TR of 50000 us, factor 1, 12 phases and a delay of 20000 us need 50 * 1 * 12 + 20 = 620
    // ms. A former window of 500 ms then grows to 620, one of 700 ms stays.
    const long needed =
        (prot.tr()[0] / units::us_per_ms) * factor * prot.phases() + s.triggerDelay_us / units::us_per_ms;
    s.acquisitionWindow_ms = std::max(needed, kept);
}

// Once the sequential mode is set, the window of a cardiac signal is set to what TR, the phases and the delay need.
unsigned fitAcquisitionWindow(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index,
                              long proposals)
{
    MrProt& prot = link->prot();
    const long signal = prot.physiology().signal1;
    // A signal with a negative index is left without a window fit, and the protocol is tried as it
    // is.
    if (MrPhysiology::indexOf(signal) >= 0)
        fitWindowOf(link, message, orig, prot.physiology().signal(signal), proposals);
    return link->tryProt(memory, orig, index) ? solve_answer::solved : solve_answer::notSolved;
}

// Two remedies, chosen by the method: with none the segments drop to 1, otherwise the slices
// become sequential. They are alternatives and are not combined in one call.
unsigned solveOtherSignal(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index,
                          AcquisitionWindowFit fit)
{
    const MrProt& prot = link->prot();
    long proposals = 0;
    describeChange(link, message, memory, orig, index);
    if (prot.physiology().method1 == SEQ::METHOD_NONE) {
        propose(message, &proposals, text::segments, text::number, orig->segments(), text::number, 1);
        LongLink* segments = _search<LongLink>(link, tags::segments);
        const ParLim* limit = link->seqLimits().find(tags::segments);
        if (segments == nullptr || !segments->isEditable(0) || limit == nullptr || limit->minimum() > 1 ||
            segments->value(1, 0) != 1)
            return solve_answer::notSolved;
        return solvedOrStandard(link, message, memory, orig, index, proposals);
    }
    propose(message, &proposals, text::multiSliceMode, text::interleaved, 0, text::sequential, 0);
    if (!setMultiSliceMode(link, SEQ::MSM_SEQUENTIAL, text::sequential))
        return solve_answer::notSolved;
    // `keep` leaves the window alone and may fall back on the standard solver; otherwise that
    // solver runs inside the window fit, followed by a single try.
    if (fit == AcquisitionWindowFit::keep)
        return solvedOrStandard(link, message, memory, orig, index, proposals);
    return fitAcquisitionWindow(link, message, memory, orig, index, proposals);
}

} // namespace

bool fProposeInversionChange(MrUILinkBase* link, char** message, const MrProt* orig, long* proposals)
{
    // Whatever is not slice-selective gets the non-selective label, so this should be called just
    // when an inversion was on.
    const long old =
        orig->preparations().inversion == SEQ::SLICE_SELECTIVE ? text::inversionSelective : text::inversionNonSelective;
    propose(message, proposals, text::inversion, old, 0, text::inversionNone, 0);
    return allowsOption(link->seqLimits(), tags::inversion, SEQ::INVERSION_OFF) &&
           setOption<SelectionLink>(link, tags::inversion, static_cast<unsigned>(text::inversionNone));
}

bool fProposeInversionChange2(MrUILinkBase* link, char** message, const MrProt* orig, long* proposals)
{
    const long old = orig->preparations().saturationRecovery == SEQ::SATREC_SLICE_SELECTIVE
                         ? text::recoverySelective
                         : text::recoveryNonSelective;
    propose(message, proposals, text::inversion, old, 0, text::inversionNone, 0);
    // Saturation recovery shares the dialog's inversion selection: the limit is checked under its
    // own tag, but the off option is written to the inversion link.
    return allowsOption(link->seqLimits(), tags::saturationRecovery, SEQ::SATREC_NONE) &&
           setOption<SelectionLink>(link, tags::inversion, static_cast<unsigned>(text::inversionNone));
}

bool fProposeDarkBloodOff(MrUILinkBase* link, char** message, const MrProt* orig, long* proposals)
{
    (void)orig;
    // The old state is written as on without a look at the protocol, so the caller has to know
    // that dark blood was on.
    propose(message, proposals, text::darkBlood, text::darkBloodOn, 0, text::darkBloodOff, 0);
    return allowsOption(link->seqLimits(), tags::darkBlood, SEQ::SWITCH_OFF) &&
           setOption<SwitchLink>(link, tags::darkBlood, false);
}

bool fProposeSegments(MrUILinkBase* link, char** message, const MrProt* orig, long target, long* proposals)
{
    propose(message, proposals, text::segments, text::number, orig->segments(), text::number, target);
    LongLink* segments = _search<LongLink>(link, tags::segments);
    const ParLim* limit = link->seqLimits().find(tags::segments);
    // The target must not exceed the upper limit, and the link must take it unchanged; a value it
    // adjusts counts as a failure.
    return segments != nullptr && segments->isEditable(0) && limit != nullptr &&
           static_cast<double>(target) <= limit->maximum() && segments->value(target, 0) == target;
}

// This handler and the next five pass null memory and index 0 in place of their own arguments,
// with `fTryProtTEMin` as the function that tries a protocol.
unsigned phaseStabSolveHandler(SwitchLink* link, char** message, const void*, const MrProt* orig, long)
{
    return fUICSolveBoolParamConflict(link, message, nullptr, orig, 0, fTryProtTEMin, nullptr, nullptr);
}

unsigned segmentsSolveHandler(LongLink* link, char** message, const void*, const MrProt* orig, long)
{
    return fUICSolveSegmentsConflict(link, message, nullptr, orig, 0, fTryProtTEMin, nullptr, nullptr);
}

unsigned selectionSolveHandler(SelectionLink* link, char** message, const void*, const MrProt* orig, long)
{
    return fUICSolveSelectionConflict(link, message, nullptr, orig, 0, fTryProtTEMin, nullptr, nullptr);
}

unsigned contrastsSolveHandler(LongLink* link, char** message, const void*, const MrProt* orig, long)
{
    return fUICSolveLongParamConflict(link, message, nullptr, orig, 0, fTryProtTEMin, nullptr, nullptr);
}

unsigned invSolveHandler(SelectionLink* link, char** message, const void*, const MrProt* orig, long)
{
    return fUICInversionConflict(link, message, nullptr, orig, 0, fTryProtTEMin, nullptr, nullptr);
}

unsigned dbSolveHandler(SwitchLink* link, char** message, const void*, const MrProt* orig, long)
{
    return fUICDarkBloodConflict(link, message, nullptr, orig, 0, fTryProtTEMin, nullptr, nullptr);
}

// Passes its own memory and index on, and the handler it replaced as well.
// `replacedHandlers.matrixSolve` is read at call time, so the registration must have stored it by
// then.
unsigned matrixSolveHandler(LongLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    return fUICSolveBaseResolutionConflict(link, message, memory, orig, index, fTryProtTEMin, nullptr, nullptr,
                                           replacedHandlers.matrixSolve, nullptr);
}

unsigned bwSolveHandler(DoubleLink* link, char** message, const void*, const MrProt* orig, long index)
{
    return fUICSolveDoubleParamConflict(link, message, nullptr, orig, index, fTryProtTEMin, nullptr, nullptr);
}

unsigned slOSSolveHandler(DoubleLink* link, char** message, const void*, const MrProt* orig, long index)
{
    return fUICSolveDoubleParamConflict(link, message, nullptr, orig, index, fTryProtTEMin, nullptr, nullptr);
}

unsigned boolParamSolveHandler(SwitchLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    return fUICSolveBoolParamConflict(link, message, memory, orig, index, fTryProtTEMin, nullptr, nullptr);
}

unsigned excitPulseSolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    const MrProt& prot = link->prot();
    // One conflict is taken on here: volume-selective excitation in a 2D protocol, cured by going
    // to 3D. Other combinations are answered before a message is written.
    if (prot.txSpec().excitation != SEQ::EXCITATION_VOLUME_SELECTIVE || prot.kSpace().dimension != SEQ::DIM_2)
        return solve_answer::notSolved;
    long proposals = 0;
    describeChange(link, message, memory, orig, index);
    propose(message, &proposals, text::dimension,
            orig->kSpace().dimension == SEQ::DIM_1 ? text::dimension1D : text::dimension2D, 0, text::dimension3D, 0);
    if (!setDimension(link, SEQ::DIM_3, text::dimension3D))
        return solve_answer::notSolved;
    return solvedOrStandard(link, message, memory, orig, index, proposals);
}

unsigned flowCompSolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    const MrProt& prot = link->prot();
    const long flow = prot.flowCompensation()[0];
    // Without slice compensation the dimension is not at issue, so the general selection solver
    // takes over.
    if (flow != SEQ::FLOW_COMPENSATION_READ_SLICE && flow != SEQ::FLOW_COMPENSATION_SLICE)
        return fUICSolveSelectionConflict(link, message, nullptr, orig, 0, fTryProtTEMin, nullptr, nullptr);
    long proposals = 0;
    describeChange(link, message, memory, orig, index);
    if (prot.is3D()) {
        // Slice compensation needs a slice: 2D.
        propose(message, &proposals, text::dimension, text::dimension3D, 0, text::dimension2D, 0);
        if (!setDimension(link, SEQ::DIM_2, text::dimension2D))
            return solve_answer::notSolved;
        if (link->tryProt(memory, orig, index)) {
            closeLastEntry(message, proposals);
            return solve_answer::solved;
        }
    }
    // Reached with 0 proposals if the protocol was not 3D, or with 1 when the change to 2D alone
    // was not enough.
    return fUICStandardSolveHandler(link, message, orig, fTryProtTEMin, nullptr, nullptr, proposals, nullptr);
}

unsigned dimSolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    // Null when nothing was replaced. An answer other than `notSolved` from the replaced solver
    // ends the matter and is reported as `solvedByReplaced`, whatever its own code was.
    const auto replaced = replacedHandlers.dimSolve;
    if (replaced != nullptr && replaced(link, message, memory, orig, index) != solve_answer::notSolved)
        return solve_answer::solvedByReplaced;
    return solveDimensionChange(link, message, memory, orig, index);
}

unsigned solveDimensionChange(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    const MrProt& prot = link->prot();
    long proposals = 0;
    describeChange(link, message, memory, orig, index);
    const long flow = prot.flowCompensation()[0];
    if (prot.is3D() && (flow == SEQ::FLOW_COMPENSATION_READ_SLICE || flow == SEQ::FLOW_COMPENSATION_SLICE)) {
        // Without a slice the slice compensation goes: read compensation alone, or none. A protocol that had neither
        // before gets the proposal without values.
        const long origFlow = orig->flowCompensation()[0];
        const bool readSlice = origFlow == SEQ::FLOW_COMPENSATION_READ_SLICE;
        const bool slice = origFlow == SEQ::FLOW_COMPENSATION_SLICE;
        // Read and slice compensation becomes read alone (id 303), slice alone becomes none (id
        // 301). `target` is the dialog id; `targetValue` below is the protocol value of the same
        // choice, needed for the limits.
        const long target = readSlice ? text::flowRead : text::flowNone;
        propose(message, &proposals, text::flowCompensation,
                readSlice ? text::flowReadSlice : (slice ? text::flowSlice : text::none), 0,
                readSlice || slice ? target : text::none, 0);
        if (readSlice || slice) {
            const long targetValue = readSlice ? SEQ::FLOW_COMPENSATION_READ : SEQ::FLOW_COMPENSATION_NO;
            SelectionLink* flowLink = _searchElm<SelectionLink>(link, tags::flowComp);
            if (flowLink == nullptr || !flowLink->isEditable(0) ||
                !allowsOption(link->seqLimits(), tags::flowComp, targetValue, 0) ||
                flowLink->value(static_cast<unsigned>(target), 0) != static_cast<unsigned>(target))
                return solve_answer::notSolved;
        }
    }
    // A segmented protocol that moves to 3D goes to one segment and loses its preparations; one
    // that had a single segment skips this and goes right to the try.
    if (orig->segments() > 1 && prot.is3D()) {
        if (!fProposeSegments(link, message, orig, 1, &proposals) ||
            !proposeMagnetisationPreparationsOff(link, message, orig, &proposals))
            return solve_answer::notSolved;
    }
    // A change to 2D arrives here without proposals, so this try shows whether the change stands
    // by itself.
    if (!link->tryProt(memory, orig, index))
        return fUICStandardSolveHandler(link, message, orig, fTryProtTEMin, nullptr, nullptr, proposals, nullptr);
    closeLastEntry(message, proposals);
    return solve_answer::solved;
}

unsigned msmSolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    const MrProt& prot = link->prot();
    long proposals = 0;
    describeChange(link, message, memory, orig, index);
    // Sequential slices and respiratory triggering exclude each other.
    // `solveRespiratoryTriggering` settles the same conflict from the other side: there the slice
    // mode yields, here the trigger does, because the slice mode is what was just changed.
    if (prot.isSequential() && respiratoryTriggering(prot)) {
        propose(message, &proposals, text::physiology, text::respiratoryTrigger, 0, text::noPhysiology, 0);
        if (!link->seqLimits().isPhysioModeAllowed(SEQ::SIGNAL_NONE, SEQ::METHOD_NONE) ||
            !setOption<SelectionLink>(link, "sig_mode1", static_cast<unsigned>(text::noPhysiology)))
            return solve_answer::notSolved;
        return solvedOrStandard(link, message, memory, orig, index, proposals);
    }
    // Interleaved slices go without preparations and with one segment. A refusal at one of these
    // steps ends the attempt, as the protocol would still hold the conflict.
    if (prot.isInterleaved()) {
        const MrPreparations& prep = orig->preparations();
        if (prep.inversion != SEQ::INVERSION_OFF && !fProposeInversionChange(link, message, orig, &proposals))
            return solve_answer::notSolved;
        if (prep.saturationRecovery != SEQ::SATREC_NONE && !fProposeInversionChange2(link, message, orig, &proposals))
            return solve_answer::notSolved;
        if (prot.preparations().darkBlood && !fProposeDarkBloodOff(link, message, orig, &proposals))
            return solve_answer::notSolved;
        if (prot.segments() > 1 && !fProposeSegments(link, message, orig, 1, &proposals))
            return solve_answer::notSolved;
    }
    // A protocol that is in neither case comes here with no proposals and is simply tried; a
    // failure is not handed to the standard solver.
    return solvedOrNot(link, message, memory, orig, index, proposals);
}

// Splits by what the new mode needs: respiratory triggering wants interleaved slices, the other
// methods sequential ones, and no method at all a single segment. `fit` matters just for the
// second of these.
unsigned solvePhysiologicalMode(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index,
                                AcquisitionWindowFit fit)
{
    const MrPhysiology& physio = link->prot().physiology();
    if (physio.signal1 == SEQ::SIGNAL_RESPIRATION && physio.method1 == SEQ::METHOD_TRIGGERING)
        return solveRespiratoryTriggering(link, message, memory, orig, index);
    // Respiration with a method other than triggering goes on just from interleaved slices; other
    // signals go on in either slice mode.
    if (physio.signal1 == SEQ::SIGNAL_RESPIRATION && !link->prot().isInterleaved())
        return solve_answer::notSolved;
    return solveOtherSignal(link, message, memory, orig, index, fit);
}
