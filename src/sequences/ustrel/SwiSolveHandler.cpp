// Switching susceptibility weighting on: the reconstruction needs a 3D protocol, flow compensation in read and slice,
// the standard shim procedure and no reference-scan acceleration. The solver proposes each change that is missing.
// A changed dimension is solved as in the gradient-echo sequence, except that the replaced handler's own answer stands.

#include "src/sequences/ustrel/EchoTimeHandlers.h"

#include "src/sequences/ustrel/Globals.h"

#include "platform/dialog/SolveRecord.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SeqLimTags.h"
#include "src/dialog/GradientEchoSolvers.h"
#include "src/dialog/TrialPreparation.h"

#include <algorithm>
#include <cstdio>

namespace {

namespace text {
// The text numbers serve both as labels in a proposal and as the options that setOption selects,
// so a wrong number selects the wrong entry and not just a wrong caption.
constexpr long none = 0;
constexpr long dimension = 65;
constexpr long dimension2D = 67;
constexpr long dimension3D = 68;
constexpr long flowCompensation = 300;
constexpr long flowNone = 301;
constexpr long flowReadSlice = 302;
constexpr long flowRead = 303;
constexpr long flowSlice = 304;
constexpr long shimMode = 130;
constexpr long shimTuneUp = 131;
constexpr long shimStandard = 132;
constexpr long pat = 541;
constexpr long patLines = 542;
constexpr long patReference = 543;
} // namespace text

constexpr const char* shimTag = "shim_mode";
constexpr long textValueKind = 2; // the value slot points to a text
// Entry 0 describes the change that the user made, which leaves the entries from 1 upwards for
// proposals.
constexpr long maxProposals = solve_record::entries - 1;

// A tag without a limit entry counts as not allowed, so the caller stops with notSolved and does
// not select an unlisted value.
bool allowsOption(const SeqLim& lim, const char* tag, long value)
{
    const ParLim* limit = lim.find(tag, 0);
    return limit != nullptr && std::find(limit->options.begin(), limit->options.end(), value) != limit->options.end();
}

// Sets the selection at `tag` to `option` when it is there, editable and its limits allow `value`.
bool setOption(SelectionLink* target, const SeqLim& lim, const char* limitTag, long value, long option)
{
    // The tests run from left to right: the selection is touched only when it exists, is editable
    // and its limits list the value. Success means that the link answers with the very option
    // requested; any other answer counts as a refusal.
    return target != nullptr && target->isEditable(0) && allowsOption(lim, limitTag, value) &&
           target->value(static_cast<unsigned>(option), 0) == static_cast<unsigned>(option);
}

// Appends one "old to new" line to the dialog's record and advances the caller's count, so that
// after the last call the count is also the index of the last entry written.
void propose(char** message, long* proposals, long label, long oldId, long newId)
{
    // Without a record, or with a full one, the count stays as it is and the marker set at the end
    // still falls on a valid entry.
    if (message == nullptr || *proposals >= maxProposals)
        return;
    ++*proposals;
    fUICWriteProposal(message, *proposals, label, oldId, 0, newId, 0);
}

// Names the old flow setting for the proposal. The caller asks only when the setting is not read
// and slice, which is why that case has no text here; a setting without a text of its own gives 0.
long flowText(long flow)
{
    switch (flow) {
    case SEQ::FLOW_COMPENSATION_NO:
        return text::flowNone;
    case SEQ::FLOW_COMPENSATION_READ:
        return text::flowRead;
    case SEQ::FLOW_COMPENSATION_SLICE:
        return text::flowSlice;
    default:
        return text::none;
    }
}

// The record stores pointers to these texts, so they live at namespace scope and outlast the
// handler's return. The sizes include the closing zero: 4 and 3 characters.
char offText[sizeof "Off"];
char onText[sizeof "On"];

} // namespace

// Fills entry 0 of the record with the changed parameter's label and its old and new text. The
// caller owns both buffers and must keep them alive as long as the record is read. A text longer
// than its buffer is cut off, not overrun.
void describeTextChange(SelectionLink* link, char** message, long index, char* oldBuffer, std::size_t oldSize,
                        const char* oldText, char* newBuffer, std::size_t newSize, const char* newText)
{
    if (message == nullptr)
        return;
    std::snprintf(oldBuffer, oldSize, "%s", oldText);
    std::snprintf(newBuffer, newSize, "%s", newText);
    // The label may need an argument of its own; labelId can put it into the first slot, which
    // starts as null and is passed on as it is.
    char* arg[solve_record::slotsPerEntry] = {};
    setSolveNumber(message, 0, solve_record::label, link->labelId(arg, index));
    solveSlot(message, 0, solve_record::labelArg) = arg[0];
    setSolveNumber(message, 0, solve_record::oldKind, textValueKind);
    solveSlot(message, 0, solve_record::oldValue) = oldBuffer;
    setSolveNumber(message, 0, solve_record::newKind, textValueKind);
    solveSlot(message, 0, solve_record::newValue) = newBuffer;
    setSolveNumber(message, 0, solve_record::unit, solve_record::proposalUnit);
}

// Turns the option on, changes each setting that stands in its way and then tries the whole
// protocol once. For example, a 2D protocol without flow compensation that meets the other demands
// gets entry 0 for the switch, entry 1 for the dimension and entry 2 for the flow compensation.
unsigned swiSolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    MrProt& prot = link->prot();
    const SeqLim& lim = link->seqLimits();
    prot.specialCard().longs[wip::swi] = wip::swiOn;
    describeTextChange(link, message, index, offText, "Off", onText, "On");
    long k = 0;
    if (!prot.is3D()) {
        if (!setOption(_search<SelectionLink>(link, tags::dimension), lim, tags::dimension, SEQ::DIM_3,
                       text::dimension3D))
            return solve_answer::notSolved;
        propose(message, &k, text::dimension, text::dimension2D, text::dimension3D);
    }
    // The old value is copied before the selection changes the protocol; read afterwards, it would
    // name the new setting as the old one.
    const long flow = prot.flowCompensation()[0];
    if (flow != SEQ::FLOW_COMPENSATION_READ_SLICE) {
        if (!setOption(_searchElm<SelectionLink>(link, tags::flowComp), lim, tags::flowComp,
                       SEQ::FLOW_COMPENSATION_READ_SLICE, text::flowReadSlice))
            return solve_answer::notSolved;
        propose(message, &k, text::flowCompensation, flowText(flow), text::flowReadSlice);
    }
    if (prot.adjShim != SEQ::ADJSHIM_STANDARD) {
        if (!setOption(_search<SelectionLink>(link, shimTag), lim, tags::adjShim, SEQ::ADJSHIM_STANDARD,
                       text::shimStandard))
            return solve_answer::notSolved;
        propose(message, &k, text::shimMode, text::shimTuneUp, text::shimStandard);
    }
    // Only the reference-scan mode is replaced; a protocol in another mode keeps it.
    if (prot.pat().mode == SEQ::PAT_MODE_VELDA) {
        if (!setOption(_search<SelectionLink>(link, tags::patMode), lim, tags::patMode, SEQ::PAT_MODE_LINES,
                       text::patLines))
            return solve_answer::notSolved;
        propose(message, &k, text::pat, text::patReference, text::patLines);
    }
    // The trial comes after all the changes, because a protocol with only some of them does not
    // meet the demands above. The closing marker goes to entry k, the last proposal, or to entry 0
    // when nothing else had to change.
    if (link->tryProt(memory, orig, index)) {
        if (message != nullptr)
            setSolveNumber(message, k, solve_record::marker, solve_record::closedProposal);
        return solve_answer::solved;
    }
    // The changed protocol still does not prepare, so the standard handler goes on from it, with
    // fTryProtTEMin as its source of the shortest echo times.
    return fUICStandardSolveHandler(link, message, orig, fTryProtTEMin, nullptr, nullptr, index, nullptr);
}

unsigned swiDimSolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    // The handler may be null when none was replaced. Its notSolved is not final: the
    // gradient-echo solver then gets its turn with the same arguments.
    if (const auto replaced = replacedHandlers.dimSolve; replaced != nullptr) {
        const unsigned answer = replaced(link, message, memory, orig, index);
        if (answer != solve_answer::notSolved)
            return answer;
    }
    return solveDimensionChange(link, message, memory, orig, index);
}
