/*
 * Keeps the dialog consistent while Hadamard simultaneous excitation is selected: slice count,
 * concatenations, series order and preparation pulses have to fit together. The registration
 * function at the end looks up the dialog links by tag and attaches the handlers. The two solve
 * handlers change the link's protocol in place, compare it with the original one, let the
 * framework's solver finish and then list the changes for the user. The limit and set handlers of
 * the slice group size keep later edits within the same rules. The setter that gets replaced is
 * the one piece of shared state, so that the new setter can call it first.
 */
#include "src/sequences/cardiac/HadamardDialog.h"

#include "platform/dialog/Sequence.h"
#include "platform/dialog/SolveRecord.h"
#include "platform/dialog/Solvers.h"
#include "platform/dialog/UILink.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SeqLimTags.h"

#include <algorithm>
#include <cmath>

namespace {

using SelectionLink = MrUILinkSelection<unsigned>;
using LongLink = MrUILinkLimited<long>;

// With Hadamard excitation the slice count is kept at a multiple of this.
constexpr long slicesPerHadamardGroup = 4;
// Report identifiers of the framework's texts.
constexpr long slicesLabel = 89;
constexpr long concatenationsLabel = 191;
constexpr long preparationLabel = 192;
constexpr long selectiveInversionText = 193;
constexpr long nonSelectiveInversionOption = 194;
constexpr long selectiveSatRecText = 195;
constexpr long nonSelectiveSatRecOption = 196;
constexpr long switchedOffText = 391;
constexpr long secondSettingLabel = 562;
constexpr long secondSettingOff = 111;
constexpr long secondSettingOn = 112;
constexpr long numberKind = solve_record::numberKind;

// Filled at registration; while it is null, the new setter returns the value it was given.
LongLink::PFctSetValue replacedSizeSetter = nullptr;

bool simultaneous(const MrProt& prot)
{
    return prot.simultaneousExcitation == SEQ::SIMULTANEOUS_EXCITATION_HADAMARD;
}

// A tag without limits counts as not offering the option.
bool offers(const SeqLim& lim, const char* tag, long option)
{
    const ParLim* limit = lim.find(tag);
    return limit != nullptr && std::find(limit->options.begin(), limit->options.end(), option) != limit->options.end();
}

// Sets a selection to an option through its link when it exists, is available and the limits offer the value.
bool setThroughLink(SelectionLink* from, const char* tag, long value, unsigned option)
{
    SelectionLink* link = _search<SelectionLink>(from, tag);
    if (link == nullptr || !offers(from->seqLimits(), tag, value) || !link->isAvailable(0))
        return false;
    // The limits are asked for the protocol value, but the link is set by its option identifier;
    // the two numbers denote the same choice.
    link->value(option, 0);
    return true;
}

// Collects the numbered lines of the conflict message. The number advances even without a message
// buffer, and after the last entry it is the next free one, which the TE/TR/TI formatting
// continues from.
struct Report
{
    char** message;
    long entries = 1;
    void add(long label, long oldKind, long oldValue, long newKind, long newValue)
    {
        if (message != nullptr)
            fUICWriteProposal(message, entries, label, oldKind, oldValue, newKind, newValue);
        ++entries;
    }
};

// Solves through the framework's selection solver; within a binary search that prepares, solved without a report.
bool solvedInSearch(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index,
                    unsigned& result)
{
    // The return value tells whether a binary search is running, in which case the caller must
    // stop without reporting; the solver's answer travels in the result argument.
    if (link->sequence().prepareForBinarySearch(&link->prot()) != 0) {
        fUICSolveSelectionConflict(link, nullptr, memory, orig, index);
        result = solve_answer::solved;
        return true;
    }
    result = fUICSolveSelectionConflict(link, message, memory, orig, index);
    return false;
}

// Callers make their own protocol changes first, because the solver works on the protocol as it
// stands here. Entries are added only after it has succeeded.
unsigned finishWithConcatenations(SelectionLink* link, char** message, const void* memory, const MrProt* orig,
                                  long index, Report& report)
{
    unsigned result = 0;
    if (solvedInSearch(link, message, memory, orig, index, result) || result == solve_answer::notSolved)
        return result;
    const MrProt& prot = link->prot();
    if (prot.concatenations() != orig->concatenations())
        report.add(concatenationsLabel, numberKind, orig->concatenations(), numberKind, prot.concatenations());
    fUICFormatTETRTIChanges(link, message, memory, orig, report.entries, -1);
    return result;
}

unsigned fBSolveHadamardOnConflict(SelectionLink* link, char** message, const void* memory, const MrProt* orig,
                                   long index)
{
    MrProt& prot = link->prot();
    Report report{message};
    // The link's protocol already carries the new selection, so this branch handles switching
    // Hadamard off: sequential slices go back to one concatenation each.
    if (!simultaneous(prot)) {
        if (prot.isSequential())
            prot.sliceSeries().concatenations = prot.slices();
        return finishWithConcatenations(link, message, memory, orig, index, report);
    }
    if (orig->sliceSeries().groups > 1)
        return solve_answer::notSolved;
    // Rounds up to the next multiple of four: 10 slices become 12, while 12 stay as they are.
    if (orig->slices() % slicesPerHadamardGroup != 0)
        prot.resizeSliceGroup((orig->slices() / slicesPerHadamardGroup + 1) * slicesPerHadamardGroup);
    bool inversionByLink = false;
    // A slice-selective inversion is replaced by the non-selective one, or switched off if the
    // link cannot set that. The flag is kept so that the report names the outcome that was
    // reached. Saturation recovery is treated likewise below.
    if (orig->preparations().inversion == SEQ::SLICE_SELECTIVE) {
        inversionByLink = setThroughLink(link, tags::inversion, SEQ::VOLUME_SELECTIVE, nonSelectiveInversionOption);
        if (!inversionByLink)
            prot.preparations().inversion = SEQ::INVERSION_OFF;
    }
    bool satRecByLink = false;
    if (orig->preparations().saturationRecovery == SEQ::SATREC_SLICE_SELECTIVE) {
        satRecByLink = setThroughLink(link, "sat_mode", SEQ::SATREC_VOLUME_SELECTIVE, nonSelectiveSatRecOption);
        if (!satRecByLink)
            prot.preparations().saturationRecovery = SEQ::SATREC_NONE;
    }
    // Only an ascending series can be solved here; any other order is refused, not changed.
    if (prot.sliceSeries().seriesMode != SEQ::ASCENDING)
        return solve_answer::notSolved;
    const bool secondChanged = prot.simultaneousExcitationMode == 1;
    if (secondChanged)
        prot.simultaneousExcitationMode = 2;
    // Has to follow the resize, as it reads the new slice count: 10 sequential slices have become
    // 12 and get 6 concatenations.
    if (prot.isSequential() || prot.concatenations() > orig->slices() / 2)
        prot.sliceSeries().concatenations = prot.slices() / 2;
    unsigned result = 0;
    if (solvedInSearch(link, message, memory, orig, index, result) || result == solve_answer::notSolved)
        return result;
    if (prot.slices() != orig->slices())
        report.add(slicesLabel, numberKind, orig->slices(), numberKind, prot.slices());
    if (orig->preparations().inversion == SEQ::SLICE_SELECTIVE)
        report.add(preparationLabel, selectiveInversionText, 0,
                   inversionByLink ? nonSelectiveInversionOption : switchedOffText, 0);
    if (orig->preparations().saturationRecovery == SEQ::SATREC_SLICE_SELECTIVE)
        report.add(preparationLabel, selectiveSatRecText, 0, satRecByLink ? nonSelectiveSatRecOption : switchedOffText,
                   0);
    if (prot.concatenations() != orig->concatenations())
        report.add(concatenationsLabel, numberKind, orig->concatenations(), numberKind, prot.concatenations());
    if (secondChanged)
        report.add(secondSettingLabel, secondSettingOff, 0, secondSettingOn, 0);
    fUICFormatTETRTIChanges(link, message, memory, orig, report.entries, -1);
    return result;
}

// Takes over only if the original protocol used Hadamard; otherwise the framework solves alone.
// Here the series is forced to ascending, and sequential slices get half as many concatenations, 4
// for 8 slices.
unsigned fBSolveHadamardMSMConflict(SelectionLink* link, char** message, const void* memory, const MrProt* orig,
                                    long index)
{
    if (!simultaneous(*orig))
        return fUICSolveSelectionConflict(link, message, memory, orig, index);
    MrProt& prot = link->prot();
    prot.sliceSeries().seriesMode = SEQ::ASCENDING;
    if (prot.isSequential())
        prot.sliceSeries().concatenations = orig->slices() / 2;
    Report report{message};
    return finishWithConcatenations(link, message, memory, orig, index, report);
}

bool fBHadamardIsAvailable(SelectionLink*, long)
{
    return true;
}

// The series order cannot be chosen while Hadamard is on, since the solver accepts ascending only.
bool fBSeriesIsAvailable(SelectionLink* link, long)
{
    return !simultaneous(link->prot());
}

bool fBHadamardGetSgSizeLimits(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long&, long)
{
    const ParLim* slices = link->seqLimits().find(tags::slices);
    if (slices == nullptr)
        return false;
    long lo = std::lround(slices->minimum());
    long hi = std::lround(slices->maximum());
    long inc = std::lround(slices->increment());
    if (simultaneous(link->prot())) {
        // Limits of 1 to 128 become 4 to 128 in steps of 4, so the dialog offers whole groups
        // only.
        lo = slicesPerHadamardGroup * (lo / slicesPerHadamardGroup) + slicesPerHadamardGroup;
        hi = (hi + slicesPerHadamardGroup - 1) / slicesPerHadamardGroup * slicesPerHadamardGroup;
        inc = slicesPerHadamardGroup;
    }
    // An empty range or a step below one is reported as having no limits.
    if (hi < lo || inc < 1)
        return false;
    limits.resize(1);
    limits[0].setEqualSpaced(lo, hi, inc);
    return true;
}

long fBHadamardSetSgSize(LongLink* link, long value, long index)
{
    // The replaced setter runs first, so the protocol is examined after the new size has been
    // handled. Sequential Hadamard slices then get half the size as concatenations, 6 for 12.
    const long result = replacedSizeSetter ? replacedSizeSetter(link, value, index) : value;
    MrProt& prot = link->prot();
    if (prot.isSequential() && simultaneous(prot))
        prot.sliceSeries().concatenations = value / 2;
    return result;
}

} // namespace

Status fHadamardRegisterUILinkHandlers(SeqLim* lim)
{
    // Each link is optional: one that the dialog lacks is skipped, and the function still reports
    // success.
    if (SelectionLink* on = _search<SelectionLink>(lim, "simult_excit")) {
        on->registerSolveHandler(fBSolveHadamardOnConflict);
        on->registerIsAvailableHandler(fBHadamardIsAvailable);
    }
    if (SelectionLink* msm = _search<SelectionLink>(lim, "msm"))
        msm->registerSolveHandler(fBSolveHadamardMSMConflict);
    if (SelectionLink* series = _search<SelectionLink>(lim, "series"))
        series->registerIsAvailableHandler(fBSeriesIsAvailable);
    if (LongLink* size = _search<LongLink>(lim, "sg.size")) {
        size->registerGetLimitsHandler(fBHadamardGetSgSizeLimits);
        // Registering hands back the previous setter, which has to be kept for the new one to
        // call.
        replacedSizeSetter = size->registerSetValueHandler(fBHadamardSetSgSize);
    }
    return status::okPrepared;
}
