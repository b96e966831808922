// The framework's conflict solvers. A conflict is most often a timing one: the new value needs a longer echo,
// repetition or inversion time. The standard solver raises those as far as the protocol needs, with the minimum TEs
// of the sequence's trial when it has one, else by bisection over the allowed values; the solvers of each kind of
// parameter describe the change in entry 0 of the record and hand on to it.

#include "platform/dialog/Solvers.h"

#include "platform/dialog/ParameterRegistry.h"
#include "platform/dialog/SolveRecord.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The protocol keeps times in whole microseconds, the time links take milliseconds: 3430 in the
// protocol is 3.43 at a link.
constexpr double msPerUs = 0.001;

// ---- the record -------------------------------------------------------------------------------------------------
void writeValue(char** message, long entry, long kindSlot, long valueSlot, double value)
{
    // The kind marks the value slot as a number, and lround drops the decimals: 3.43 is recorded
    // as 3, 3.5 as 4.
    setSolveNumber(message, entry, kindSlot, solve_record::numberKind);
    setSolveNumber(message, entry, valueSlot, std::lround(value));
}

// Entry 0: the changed parameter's label, its value before (read from the memory, or orig) and now, and its unit.
void writeChangedParameter(MrUILinkBase* link, char** message, const void* memory, const MrProt* orig, long index)
{
    if (!message || !link)
        return;
    setSolveNumber(message, 0, solve_record::label,
                   link->labelId(&solveSlot(message, 0, solve_record::labelArg), index));
    writeValue(message, 0, solve_record::newKind, solve_record::newValue, link->numericValue(index));
    setSolveNumber(message, 0, solve_record::unit, link->unitId(&solveSlot(message, 0, solve_record::unitArg), index));
    // The link reads its value from the protocol, so the old value is put back for a moment: save
    // the present state, recall the old one, read it, recall the present one, release the saved
    // copy. In another order the operator's edit would be lost. With neither memory nor orig the
    // old-value slots stay untouched.
    if (memory || orig) {
        void* present = link->storeInMemory(nullptr, index);
        link->recallMemory(memory, orig, index);
        writeValue(message, 0, solve_record::oldKind, solve_record::oldValue, link->numericValue(index));
        link->recallMemory(present, nullptr, index);
        link->clearMemory(present);
    }
}

// Takes the open marker off the last entry in use. The count is at least 1, so entry 0 is closed
// when nothing else was listed.
void closeLastEntry(char** message)
{
    if (message)
        setSolveNumber(message, fUICCountEntries(message) - 1, solve_record::marker, solve_record::closedProposal);
}

// ---- timing -----------------------------------------------------------------------------------------------------
struct Solve
{
    ParameterRegistry& registry;
    MrProt& prot;
    // Each of the three callbacks may be null; the step that needs it then does nothing.
    TryProtFunction tryProt;
    CalcTEMinFunction calcTEMin;
    FillTimesFunction fillTimes;
    const MrUILinkBase* changed; // the operator's parameter: the solver leaves it as the operator set it

    bool passes() { return registry.sequence().prepareForBinarySearch(&prot) != 0; }
    // A time link, unless it is the one the operator changed (any of its elements is left alone).
    MrUILinkLimited<double>* time(const char* tag)
    {
        // Null also stands for a tag that is not found, so callers test one pointer for both
        // cases.
        MrUILinkLimited<double>* link = _searchElm<MrUILinkLimited<double>>(&registry.limits(), tag);
        return link == changed ? nullptr : link;
    }
};

// The allowed values of a time element, in the order of its intervals (ascending), addressed by their number n
// without listing them.
class AllowedValues
{
public:
    AllowedValues(MrUILinkLimited<double>* link, long index)
    {
        // A null link or an element that is not editable gives an empty list, which lets bisectUp
        // take the result of time() unchecked. The limits are taken once here, so later trial
        // values do not shift the numbering.
        unsigned long searchMode = search_mode::trustLimits;
        if (link && link->isEditable(index))
            link->offeredLimits(m_limits, searchMode, index);
        for (const MrLimit<double>& limit : m_limits)
            m_count += limit.size();
    }

    bool empty() const { return m_count == 0; }
    unsigned long count() const { return m_count; }
    double at(unsigned long n) const
    {
        // n counts through the intervals in turn: with sizes 3 and 5, n = 4 passes the first,
        // becomes 1 and picks the second value of the second interval. A number past the end gives
        // the largest value, which needs a non-empty list.
        for (const MrLimit<double>& limit : m_limits) {
            if (n < limit.size())
                return limit.at(n);
            n -= limit.size();
        }
        return m_limits.back().last();
    }
    // The number of the first value not below value (count() when there is none).
    unsigned long firstNotBelow(double value) const
    {
        // Bisection that relies on ascending values. For 10, 20, 30 a value of 15 or 20 gives 1,
        // and 35 gives 3, one past the last number, so callers check or clip the result.
        unsigned long lo = 0;
        unsigned long hi = m_count;
        while (lo < hi) {
            const unsigned long mid = lo + (hi - lo) / 2;
            if (at(mid) < value)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

private:
    mrstd::vector<MrLimit<double>> m_limits;
    unsigned long m_count = 0;
};

// The smallest allowed value from the present one upwards with which the protocol prepares, searched up to the value
// most (the largest allowed one by default); the element is left at it, or at the top when none prepares.
bool bisectUp(Solve& solve, MrUILinkLimited<double>* link, long index,
              double most = std::numeric_limits<double>::infinity())
{
    const AllowedValues values(link, index);
    if (values.empty())
        return false;
    // A present value between two steps starts at the next allowed one above it, so the search
    // does not go below what was set.
    unsigned long lo = values.firstNotBelow(link->value(index));
    // hi becomes the last number whose value does not exceed most, if there is one. For 10, 20, 30
    // and most = 25 the search gives 2 and the step back 1; the infinite default gives 3, clipped
    // to 2. At 0 there is no step back, since the unsigned number would wrap.
    unsigned long hi = std::min(values.firstNotBelow(most), values.count() - 1);
    if (hi > 0 && values.at(hi) > most)
        --hi;
    // The present value lies above the bound or above the allowed values. Nothing has been written
    // yet, so the element keeps it.
    if (lo > hi)
        return false;
    // The loop below needs a lo that fails, so the lowest candidate is tried on its own first.
    link->value(values.at(lo), index);
    if (solve.passes())
        return true;
    // The top has to prepare, or there is nothing to narrow down.
    link->value(values.at(hi), index);
    if (!solve.passes())
        return false;
    // Halves the span until lo and hi are neighbours. With lo = 0, hi = 8 and values that prepare
    // from number 5 up, 4 fails, 6 and 5 pass, and 5 is kept. The result is the smallest value
    // provided that the larger ones up to hi prepare as well.
    while (hi - lo > 1) { // values.at(lo) fails, values.at(hi) prepares
        const unsigned long mid = lo + (hi - lo) / 2;
        link->value(values.at(mid), index);
        (solve.passes() ? hi : lo) = mid;
    }
    // The last trial may have been a failing one, so the value found is written again.
    link->value(values.at(hi), index);
    return true;
}

// TEs from the minima that the sequence reports.
void raiseTEsToMinima(Solve& solve)
{
    long alTEMin[maxContrastsInTrial] = {};
    bool reported = false;
    // calcTEMin is asked when there is no tryProt. A trial counts as reported whatever came of it;
    // minima left at 0 raise nothing below.
    if (solve.tryProt) {
        solve.registry.trial(solve.prot, solve.tryProt, alTEMin);
        reported = true;
    } else if (solve.calcTEMin) {
        reported =
            solve.calcTEMin(&solve.prot, &solve.registry.limits(), &solve.registry.sequence().expo(), alTEMin) != 0;
    }
    MrUILinkLimited<double>* te = solve.time("te");
    if (!reported || !te)
        return;
    for (long c = 0; c < std::min(solve.prot.contrasts, maxContrastsInTrial); ++c) {
        double ms = static_cast<double>(alTEMin[c]) * msPerUs;
        // An echo already at or above its minimum keeps its value. The minima are in microseconds,
        // so 5120 is compared as 5.12 ms; rounding up is asked for because a step below the
        // minimum would fail again.
        if (ms > te->value(c))
            fUICSetWithinLimits(te, ms, "te", within_limits::uicRoundUp, c, nullptr);
    }
}

// TR and TI from what the loop's fill times need.
void raiseToFillTimes(Solve& solve)
{
    long tiNeeded = 0;
    long trNeeded = 0;
    if (!solve.fillTimes ||
        solve.fillTimes(&solve.prot, &solve.registry.limits(), &solve.registry.sequence().expo(), &tiNeeded, &trNeeded))
        return;
    double ti = static_cast<double>(tiNeeded) * msPerUs;
    double tr = static_cast<double>(trNeeded) * msPerUs;
    if (MrUILinkLimited<double>* link = solve.time("ti"); link && ti > link->value(0))
        fUICSetWithinLimits(link, ti, "ti", within_limits::uicRoundUp, 0, nullptr);
    if (MrUILinkLimited<double>* link = solve.time("tr"); link && tr > link->value(0))
        fUICSetWithinLimits(link, tr, "tr", within_limits::uicRoundUp, 0, nullptr);
}

bool hasPreparationPulse(const MrProt& prot)
{
    return prot.preparations().inversion != SEQ::INVERSION_OFF ||
           prot.preparations().saturationRecovery != SEQ::SATREC_NONE;
}

// The TEs, and TI while a preparation pulse is on, rise to the smallest values that prepare. While an echo is
// searched the later ones wait at their largest value, so that only the echo searched can hold the protocol back.
void raiseEchoesAndInversion(Solve& solve)
{
    // Two passes, because the operator's TEs have to be saved before the later ones move to their
    // top. In the second pass an echo returns to its saved value just before its own search, while
    // the echoes before it already stand at their results.
    if (MrUILinkLimited<double>* te = solve.time("te")) {
        const long echoes = std::min(solve.prot.contrasts, maxContrastsInTrial);
        std::vector<double> operatorTEs;
        for (long c = 0; c < echoes; ++c) {
            operatorTEs.push_back(te->value(c));
            const AllowedValues values(te, c);
            if (c > 0 && !values.empty())
                te->value(values.at(values.count() - 1), c);
        }
        for (long c = 0; c < echoes; ++c) {
            te->value(operatorTEs[static_cast<std::size_t>(c)], c);
            bisectUp(solve, te, c);
        }
    }
    // When TI is the operator's own edit the link is null, and bisectUp finds no values and
    // returns. The answer is not used, since searchTimes runs a preparation afterwards.
    if (hasPreparationPulse(solve.prot))
        bisectUp(solve, solve.time("ti"), 0);
}

// With TR at its largest the echoes and TI are raised; then TR falls back to the smallest value from the operator's
// up that still prepares. A TR the solver may not move stays as it is.
bool searchTimes(Solve& solve)
{
    MrUILinkLimited<double>* tr = solve.time("tr");
    const AllowedValues trValues(tr, 0);
    // Empty when TR is the operator's own edit, is not editable or is not found.
    if (trValues.empty()) {
        raiseEchoesAndInversion(solve);
        return solve.passes();
    }
    const double operatorTR = tr->value(0);
    // The floor for TR. If the operator's TR lies above the allowed values this equals the count,
    // top is then smaller, and the fallback gives up at its first test.
    const unsigned long lowest = trValues.firstNotBelow(operatorTR);
    unsigned long top = trValues.count() - 1;
    // Copied after raiseTimes has applied the reported minima and before the search moves
    // anything. The fallback restarts from these times, not from echoes that a failed search left
    // at their largest value.
    const MrProt before = solve.prot;
    tr->value(trValues.at(top), 0);
    raiseEchoesAndInversion(solve);
    if (!solve.passes()) {
        // A sequence may refuse the longest TRs for reasons of its own (a cardiac phase that no longer fits a
        // heartbeat): the echoes then stay at their minima and the top comes down by halves towards the operator's TR.
        solve.prot = before;
        do {
            // Tested before halving, so the lowest value still gets its trial: from lowest = 0 and
            // top = 8 the trials are 4, 2, 1 and 0, then the search gives up.
            if (top <= lowest)
                return false;
            top = lowest + (top - lowest) / 2;
            tr->value(trValues.at(top), 0);
        } while (!solve.passes());
    }
    // bisectUp starts at the link's present value, so the operator's TR goes back first. The top
    // that has just prepared is the bound; without it the search would test the largest TR, which
    // may be the one refused above.
    tr->value(operatorTR, 0);
    return bisectUp(solve, tr, 0, trValues.at(top));
}

bool raiseTimes(Solve& solve)
{
    // The steps are tried in turn, each followed by a trial preparation, and end at the first that
    // prepares. A protocol that already prepares is left unchanged, and the long search runs last,
    // when the callbacks' times were not enough.
    if (solve.passes())
        return true;
    raiseTEsToMinima(solve);
    if (solve.passes())
        return true;
    raiseToFillTimes(solve);
    return solve.passes() || searchTimes(solve);
}

// ---- the changes listed -----------------------------------------------------------------------------------------
long appendTimeChange(MrUILinkBase* link, char** message, long entry, long index, long before, long after)
{
    // The return value is the next free entry. An unchanged time or a full record writes nothing
    // and gives the same number back, so calls can be chained without checks.
    if (before == after || entry >= solve_record::entries)
        return entry;
    setSolveNumber(message, entry, solve_record::label,
                   link->labelId(&solveSlot(message, entry, solve_record::labelArg), index));
    // The times arrive in microseconds and end as whole milliseconds: 3430 to 5120 is listed as 3
    // to 5.
    writeValue(message, entry, solve_record::oldKind, solve_record::oldValue, static_cast<double>(before) * msPerUs);
    writeValue(message, entry, solve_record::newKind, solve_record::newValue, static_cast<double>(after) * msPerUs);
    setSolveNumber(message, entry, solve_record::unit,
                   link->unitId(&solveSlot(message, entry, solve_record::unitArg), index));
    setSolveNumber(message, entry, solve_record::marker, solve_record::openProposal);
    return entry + 1;
}

template <class KindLink>
unsigned solveKind(KindLink* link, char** message, const void* memory, const MrProt* orig, long index,
                   TryProtFunction tryProt, CalcTEMinFunction calcTEMin, FillTimesFunction fillTimes)
{
    if (!link)
        return solve_answer::notSolved;
    // Entry 0 goes first, because the handler counts the entries in use and appends the changed
    // times after them. The memory serves entry 0 alone; the list of times is drawn up from orig
    // and is left out without it.
    writeChangedParameter(link, message, memory, orig, index);
    return fUICStandardSolveHandler(link, message, orig, tryProt, calcTEMin, fillTimes, 0, nullptr);
}

// The standard solve handler that every stock link carries, with the callbacks handed to fStdImagingInitPost.
template <class KindLink, unsigned (*Solver)(KindLink*, char**, const void*, const MrProt*, long, TryProtFunction,
                                             CalcTEMinFunction, FillTimesFunction)>
unsigned standardSolve(KindLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    // Read at the time of the solve, not when the handler is installed, so callbacks that
    // fStdImagingInitPost hands over later also reach links that already carry this handler.
    const TrialCallbacks& callbacks = link->registry().callbacks();
    return Solver(link, message, memory, orig, index, callbacks.tryProt, callbacks.calcTEMin, callbacks.fillTimes);
}

// The interval list cut at most: intervals beyond it dropped, the one across it shortened.
void cutAbove(mrstd::vector<MrLimit<double>>& limits, double most)
{
    mrstd::vector<MrLimit<double>> cut;
    for (const MrLimit<double>& limit : limits) {
        // Relies on ascending intervals: the first one that starts above the bound ends the list.
        if (limit.lower() > most)
            break;
        MrLimit<double> kept = limit;
        // For 10 to 100 in steps of 10 and most = 45 the interval is set anew from 10 to 45. If
        // that is refused, its lower value alone remains.
        if (limit.last() > most && !kept.setEqualSpaced(limit.lower(), most, limit.increment()))
            kept.setSingleValue(limit.lower());
        cut.push_back(kept);
    }
    limits.swap(cut);
}

void cutBelow(mrstd::vector<MrLimit<double>>& limits, double least)
{
    mrstd::vector<MrLimit<double>> cut;
    for (const MrLimit<double>& limit : limits) {
        // An interval whose last value equals least is kept.
        if (limit.last() < least)
            continue;
        MrLimit<double> kept = limit;
        if (limit.lower() < least && limit.isRange()) {
            constexpr double onGridTolerance = 1e-9; // a least value on the grid is kept
            // Rounds up to the interval's own grid, so that the values left are ones it offered
            // before: from 100 in steps of 10, least = 125 gives ceil(2.5) = 3 steps and a start
            // at 130. Without the tolerance a quotient of 3.0000000001 would skip to step 4.
            const double steps = std::ceil((least - limit.lower()) / limit.increment() - onGridTolerance);
            kept.setEqualSpaced(limit.lower() + steps * limit.increment(), limit.last(), limit.increment());
        }
        cut.push_back(kept);
    }
    limits.swap(cut);
}

} // namespace

// The argument is unnamed and unread. Its type alone picks the overload, so a null pointer of the
// link's type is enough to ask for the fitting handler.
MrUILinkLimited<long>::PFctSolve standardSolveFor(MrUILinkLimited<long>*)
{
    return standardSolve<MrUILinkLimited<long>, fUICSolveLongParamConflict>;
}
MrUILinkLimited<double>::PFctSolve standardSolveFor(MrUILinkLimited<double>*)
{
    return standardSolve<MrUILinkLimited<double>, fUICSolveDoubleParamConflict>;
}
MrUILinkSelection<unsigned>::PFctSolve standardSolveFor(MrUILinkSelection<unsigned>*)
{
    return standardSolve<MrUILinkSelection<unsigned>, fUICSolveSelectionConflict>;
}
MrUILinkSelection<bool>::PFctSolve standardSolveFor(MrUILinkSelection<bool>*)
{
    return standardSolve<MrUILinkSelection<bool>, fUICSolveBoolParamConflict>;
}
// A text has no value to solve for.
MrUILinkString::PFctSolve standardSolveFor(MrUILinkString*)
{
    return nullptr;
}

bool fStdImagingInitPost(SeqLim* limits, TryProtFunction tryProt, CalcTEMinFunction calcTEMin,
                         FillTimesFunction fillTimes)
{
    ParameterRegistry* registry = ParameterRegistry::of(limits);
    if (!registry)
        return false;
    // Replaces the three together: a null argument clears the callback set before.
    registry->callbacks() = {tryProt, calcTEMin, fillTimes};
    return true;
}

bool fUICRaiseTimesToFit(SeqLim* limits, const MrUILinkBase* keep, TryProtFunction tryProt, CalcTEMinFunction calcTEMin,
                         FillTimesFunction fillTimes)
{
    ParameterRegistry* registry = ParameterRegistry::of(limits);
    if (!registry)
        return false;
    // The search writes into the registry's protocol itself and puts nothing back on failure, so
    // the times then stay where it left them. With keep null no link is held back.
    Solve solve{*registry, registry->prot(), tryProt, calcTEMin, fillTimes, keep};
    return raiseTimes(solve);
}

unsigned fUICStandardSolveHandler(MrUILinkBase* link, char** message, const MrProt* orig, TryProtFunction tryProt,
                                  CalcTEMinFunction calcTEMin, FillTimesFunction fillTimes, long proposals,
                                  const long* teMost)
{
    if (!link)
        return solve_answer::notSolved;
    // Taken before the solver runs, since it changes this same protocol.
    const long teBefore = link->prot().te()[0];
    if (!fUICRaiseTimesToFit(&link->seqLimits(), link, tryProt, calcTEMin, fillTimes))
        return solve_answer::notSolved;
    const long te = link->prot().te()[0];
    // The bound, in microseconds, counts only if the solver raised the first TE. With a bound of
    // 5000, a rise from 4000 to 5500 is not solved, while a TE that stood at 6000 and did not move
    // is accepted.
    if (teMost && te > teBefore && te > *teMost)
        return solve_answer::notSolved;
    // The times go after entry 0 and the caller's proposals; with no proposals and only entry 0 in
    // use they begin at entry 1. The index -1 asks for the echoes together, not for a single one.
    if (message && orig)
        fUICFormatTETRTIChanges(link, message, nullptr, orig, std::max(proposals + 1, fUICCountEntries(message)), -1);
    // Has to follow the listing, or the marker would come off an entry that is no longer the last.
    closeLastEntry(message);
    return solve_answer::solved;
}

long fUICFormatTETRTIChanges(MrUILinkBase* link, char** message, const void*, const MrProt* orig, long entries,
                             long index)
{
    if (!link || !message || !orig)
        return entries;
    // The changes are found by comparing orig with the link's protocol, so this belongs after the
    // solver. The argument entries is the first entry to write, and the return value is the next
    // free one.
    const MrProt& prot = link->prot();
    SeqLim* limits = &link->seqLimits();
    long entry = entries;
    if (MrUILinkBase* te = _searchElm<MrUILinkLimited<double>>(limits, "te"))
        for (long c = 0; c < std::min(prot.contrasts, maxContrastsInTrial); ++c)
            if (index < 0 || index == c)
                entry = appendTimeChange(te, message, entry, c, orig->te()[c], prot.te()[c]);
    // TR and TI are compared at one element, the first when the echoes are listed together.
    const long element = index < 0 ? 0 : index;
    if (MrUILinkBase* tr = _searchElm<MrUILinkLimited<double>>(limits, "tr"))
        entry = appendTimeChange(tr, message, entry, element, orig->tr()[element], prot.tr()[element]);
    if (MrUILinkBase* ti = _searchElm<MrUILinkLimited<double>>(limits, "ti"))
        entry = appendTimeChange(ti, message, entry, element, orig->ti()[element], prot.ti()[element]);
    return entry;
}

unsigned fUICSolveBoolParamConflict(MrUILinkSelection<bool>* link, char** message, const void* memory,
                                    const MrProt* orig, long index, TryProtFunction tryProt,
                                    CalcTEMinFunction calcTEMin, FillTimesFunction fillTimes)
{
    // Several solvers here differ in link type and name but share solveKind. A null link is
    // answered there with notSolved.
    return solveKind(link, message, memory, orig, index, tryProt, calcTEMin, fillTimes);
}

unsigned fUICSolveSelectionConflict(MrUILinkSelection<unsigned>* link, char** message, const void* memory,
                                    const MrProt* orig, long index, TryProtFunction tryProt,
                                    CalcTEMinFunction calcTEMin, FillTimesFunction fillTimes)
{
    return solveKind(link, message, memory, orig, index, tryProt, calcTEMin, fillTimes);
}

unsigned fUICSolveLongParamConflict(MrUILinkLimited<long>* link, char** message, const void* memory, const MrProt* orig,
                                    long index, TryProtFunction tryProt, CalcTEMinFunction calcTEMin,
                                    FillTimesFunction fillTimes)
{
    return solveKind(link, message, memory, orig, index, tryProt, calcTEMin, fillTimes);
}

unsigned fUICSolveDoubleParamConflict(MrUILinkLimited<double>* link, char** message, const void* memory,
                                      const MrProt* orig, long index, TryProtFunction tryProt,
                                      CalcTEMinFunction calcTEMin, FillTimesFunction fillTimes)
{
    return solveKind(link, message, memory, orig, index, tryProt, calcTEMin, fillTimes);
}

unsigned fUICSolveSegmentsConflict(MrUILinkLimited<long>* link, char** message, const void* memory, const MrProt* orig,
                                   long index, TryProtFunction tryProt, CalcTEMinFunction calcTEMin,
                                   FillTimesFunction fillTimes)
{
    return solveKind(link, message, memory, orig, index, tryProt, calcTEMin, fillTimes);
}

unsigned fUICInversionConflict(MrUILinkSelection<unsigned>* link, char** message, const void* memory,
                               const MrProt* orig, long index, TryProtFunction tryProt, CalcTEMinFunction calcTEMin,
                               FillTimesFunction fillTimes)
{
    return solveKind(link, message, memory, orig, index, tryProt, calcTEMin, fillTimes);
}

unsigned fUICDarkBloodConflict(MrUILinkSelection<bool>* link, char** message, const void* memory, const MrProt* orig,
                               long index, TryProtFunction tryProt, CalcTEMinFunction calcTEMin,
                               FillTimesFunction fillTimes)
{
    return solveKind(link, message, memory, orig, index, tryProt, calcTEMin, fillTimes);
}

unsigned fUICSolveBaseResolutionConflict(MrUILinkLimited<long>* link, char** message, const void* memory,
                                         const MrProt* orig, long index, TryProtFunction tryProt,
                                         CalcTEMinFunction calcTEMin, FillTimesFunction fillTimes,
                                         MrUILinkLimited<long>::PFctSolve replaced, const long* teMost)
{
    if (!link)
        return solve_answer::notSolved;
    // The handler given as replaced gets the first chance, and a non-zero answer from it ends the
    // solve without a look at teMost. On 0 the general path goes on from the protocol as that
    // handler left it and writes entry 0 anew.
    if (replaced) {
        if (const unsigned answer = replaced(link, message, memory, orig, index))
            return answer;
    }
    writeChangedParameter(link, message, memory, orig, index);
    return fUICStandardSolveHandler(link, message, orig, tryProt, calcTEMin, fillTimes, 0, teMost);
}

bool fUICGetRestrictedTRLimits(MrUILinkLimited<double>::PFctGetLimits replaced, MrUILinkLimited<double>* link,
                               mrstd::vector<MrLimit<double>>& limits, unsigned long& searchMode, long index)
{
    if (!replaced || !link || !replaced(link, limits, searchMode, index))
        return false;
    // Set after the call, because replaced receives the same variable and may write its own mode
    // into it.
    searchMode = search_mode::bisect;
    const MrPhysiology& physiology = link->prot().physiology();
    // Without triggering the list stays uncut. The test on phases also keeps the division below
    // from a zero divisor.
    if (physiology.method1 != SEQ::METHOD_TRIGGERING || physiology.phases <= 0)
        return !limits.empty();
    const MrPhysioSignal& signal = physiology.signal(physiology.signal1);
    // What is left of the heartbeat after the trigger delay is shared equally by the phases: 1000
    // ms, a delay of 100000 microseconds and 20 phases give 900 / 20 = 45 ms as the largest TR. A
    // bound below the first interval empties the list, and the answer is false.
    const double available =
        static_cast<double>(signal.rrInterval_ms) - static_cast<double>(signal.triggerDelay_us) * msPerUs;
    cutAbove(limits, available / static_cast<double>(physiology.phases));
    return !limits.empty();
}

bool fUICGetTILimits(MrUILinkLimited<double>* link, mrstd::vector<MrLimit<double>>& limits, unsigned long& searchMode,
                     long index, MrUILinkLimited<double>::PFctGetLimits replaced, FillTimesFunction fillTimes)
{
    // The list must hold something, since its first interval is read below.
    if (!replaced || !link || !replaced(link, limits, searchMode, index) || limits.empty())
        return false;
    searchMode = search_mode::bisect;
    if (!fillTimes)
        return true;
    // The callback gets a copy, so that asking for the limits does not move the operator's TI. The
    // copy's TI is the smallest one offered, and what the callback then reports as needed becomes
    // the lower bound.
    MrProt trial = link->prot();
    trial.ti()[0] = std::lround(limits.front().lower() / msPerUs);
    // Preset with the trial's own times: the callback's answer is not looked at, and if it writes
    // nothing the cut removes nothing.
    long tiNeeded = trial.ti()[0];
    long trNeeded = trial.tr()[0];
    Sequence& sequence = link->sequence();
    fillTimes(&trial, &link->seqLimits(), &sequence.expo(), &tiNeeded, &trNeeded);
    // If the interval starts at 100 ms in steps of 10 and 123400 microseconds are needed, the
    // bound is 123.4 ms and the first value left is 130.
    cutBelow(limits, static_cast<double>(tiNeeded) * msPerUs);
    return !limits.empty();
}

unsigned fUICSolveTITRConflict(MrUILinkLimited<double>* link, char** message, const void* memory, const MrProt* orig,
                               long index, FillTimesFunction fillTimes)
{
    if (!link || !fillTimes)
        return solve_answer::notSolved;
    // Recorded before the solver runs, so that entry 0 shows the value the operator set.
    writeChangedParameter(link, message, memory, orig, index);
    // The last member is null, so time() holds back no link, not even the one the operator
    // changed.
    Solve solve{link->registry(), link->prot(), nullptr, nullptr, fillTimes, nullptr};
    raiseToFillTimes(solve);
    long tiNeeded = 0;
    long trNeeded = 0;
    if (!fillTimes(&solve.prot, &link->seqLimits(), &link->sequence().expo(), &tiNeeded, &trNeeded))
        return solve_answer::notSolved;
    if (message && orig)
        fUICFormatTETRTIChanges(link, message, memory, orig, fUICCountEntries(message), 0);
    closeLastEntry(message);
    return solve_answer::solved;
}

bool fUICEvaluateSeqLoopTrTiFillTimes(MrProt* prot, SeqLim*, bool fillTimesFit, long loopTIneeded, long loopTRneeded,
                                      long* TIneeded, long* TRneeded)
{
    if (!prot || !TIneeded || !TRneeded)
        return false;
    *TIneeded = prot->ti()[0];
    *TRneeded = prot->tr()[0];
    // Both outputs hold the protocol's present times by now, so a fit is answered with those.
    if (fillTimesFit)
        return true;
    // No fit and no positive need: there is no time to propose, and the outputs keep the present
    // ones.
    if (loopTIneeded <= 0 && loopTRneeded <= 0)
        return false;
    // A need of 0 or less leaves the present time standing. TI 100000 and TR 500000 with needs of
    // 0 and 620000 give 100000 and 620000.
    if (loopTIneeded > 0)
        *TIneeded = loopTIneeded;
    if (loopTRneeded > 0)
        *TRneeded = loopTRneeded;
    return true;
}
