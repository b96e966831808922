#include "platform/dialog/LimitSearch.h"

#include "platform/dialog/Sequence.h"
#include "platform/dialog/ValueText.h"
#include "platform/protocol/MrProt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

// More values than this in one interval are bisected rather than tried one by one.
constexpr unsigned long maxValuesTried = 2048;
// The inner points of an accepted run that are tried for a refused one among them.
constexpr long innerPointsTried = 32;

// Puts the edited protocol back as it was, and prepares it again so that the exports are its own.
class TrialScope
{
public:
    explicit TrialScope(MrUILinkBase& link) : m_link(link), m_saved(link.prot()) {}
    ~TrialScope()
    {
        m_link.prot() = m_saved;
        m_link.sequence().prepare(&m_link.prot(), prep_context::normal);
    }
    TrialScope(const TrialScope&) = delete;
    TrialScope& operator=(const TrialScope&) = delete;

    bool prepares(double value, long index)
    {
        m_link.prot() = m_saved;
        m_link.setNumericValue(value, index);
        return m_link.sequence().prepareForBinarySearch(&m_link.prot()) != 0;
    }

private:
    MrUILinkBase& m_link;
    MrProt m_saved;
};

// The values n of an interval that prepare, as intervals of consecutive n.
template <class T> void tryEvery(TrialScope& trial, const MrLimit<T>& limit, long index, OfferedValues& offered)
{
    bool open = false;
    for (unsigned long n = 0; n < limit.size(); ++n) {
        const double value = static_cast<double>(limit.at(n));
        if (!trial.prepares(value, index)) {
            open = false;
            continue;
        }
        if (open)
            offered.intervals.back().last = value;
        else
            offered.intervals.push_back({value, value, static_cast<double>(limit.increment())});
        open = true;
    }
}

// The first n in [lo, hi] at which prepares() changes, given that it differs at lo and hi.
template <class T>
unsigned long bisectBoundary(TrialScope& trial, const MrLimit<T>& limit, long index, unsigned long lo, unsigned long hi)
{
    const bool atLo = trial.prepares(static_cast<double>(limit.at(lo)), index);
    while (hi - lo > 1) {
        const unsigned long mid = lo + (hi - lo) / 2;
        (trial.prepares(static_cast<double>(limit.at(mid)), index) == atLo ? lo : hi) = mid;
    }
    return hi;
}

// The values that prepare are taken as one run within the interval: its ends are found by bisection from a value
// that prepares (the present one, an end, or the middle).
template <class T>
void bisect(TrialScope& trial, const MrLimit<T>& limit, long index, double present, OfferedValues& offered)
{
    const unsigned long last = limit.size() - 1;
    std::vector<unsigned long> candidates = {0, last, last / 2};
    if (limit.isRange() && present >= static_cast<double>(limit.lower()) &&
        present <= static_cast<double>(limit.last()))
        candidates.insert(candidates.begin(),
                          static_cast<unsigned long>(std::lround((present - static_cast<double>(limit.lower())) /
                                                                 static_cast<double>(limit.increment()))));
    for (unsigned long inside : candidates) {
        if (inside > last || !trial.prepares(static_cast<double>(limit.at(inside)), index))
            continue;
        const unsigned long first = inside == 0 || trial.prepares(static_cast<double>(limit.at(0)), index)
                                        ? 0
                                        : bisectBoundary(trial, limit, index, 0, inside);
        const unsigned long end = inside == last || trial.prepares(static_cast<double>(limit.at(last)), index)
                                      ? last
                                      : bisectBoundary(trial, limit, index, inside, last) - 1;
        offered.intervals.push_back({static_cast<double>(limit.at(first)), static_cast<double>(limit.at(end)),
                                     static_cast<double>(limit.increment())});
        return;
    }
}

template <class T> void asStated(const MrLimit<T>& limit, OfferedValues& offered)
{
    offered.intervals.push_back({static_cast<double>(limit.lower()), static_cast<double>(limit.last()),
                                 limit.isSingle() ? 0.0 : static_cast<double>(limit.increment())});
}

template <class T> bool searchNumbers(MrUILinkLimited<T>& link, long index, OfferedValues& offered)
{
    mrstd::vector<MrLimit<T>> limits;
    unsigned long searchMode = search_mode::trustLimits;
    if (!link.offeredLimits(limits, searchMode, index))
        return false;
    if (searchMode == search_mode::trustLimits) {
        for (const MrLimit<T>& limit : limits)
            asStated(limit, offered);
        return true;
    }
    const double present = link.numericValue(index);
    TrialScope trial(link);
    for (const MrLimit<T>& limit : limits) {
        if (limit.isSingle() || limit.isDoubling() ||
            (searchMode == search_mode::tryEvery && limit.size() <= maxValuesTried))
            tryEvery(trial, limit, index, offered);
        else
            bisect(trial, limit, index, present, offered);
    }
    return true;
}

template <class T> bool searchOptions(MrUILinkSelection<T>& link, long index, OfferedValues& offered)
{
    offered.isSelection = true;
    mrstd::vector<T> options;
    unsigned long searchMode = search_mode::trustLimits;
    if (!link.getOptions(options, searchMode, index))
        return false;
    if (searchMode == search_mode::trustLimits) {
        for (T option : options)
            offered.options.push_back(optionName(link, static_cast<unsigned>(option)));
        return true;
    }
    TrialScope trial(link);
    for (T option : options)
        if (trial.prepares(static_cast<double>(option), index))
            offered.options.push_back(optionName(link, static_cast<unsigned>(option)));
    return true;
}

// ---- the values the editor accepts ----------------------------------------------------------------------------

using Interval = OfferedValues::Interval;

// The grid point n of an interval; its last point is the interval's own last value, whatever the rounding.
double gridPoint(const Interval& interval, long n, long lastPoint)
{
    return n == lastPoint ? interval.last : interval.first + static_cast<double>(n) * interval.step;
}

// The first point in (refused, accepted] that is accepted, walking toward `accepted`; either may be the larger.
long boundary(const Interval& interval, long refused, long accepted, long lastPoint, const Accepts& accepts)
{
    while (std::labs(accepted - refused) > 1) {
        const long middle = refused + (accepted - refused) / 2;
        (accepts(gridPoint(interval, middle, lastPoint)) ? accepted : refused) = middle;
    }
    return accepted;
}

// The part of an interval that is accepted, taken as one run of its grid: its ends are sought by bisection from an
// accepted point, the present value where it lies inside (the shortest way to a refused end), else an accepted end or
// the middle. None when none of these is accepted.
std::optional<Interval> acceptedPart(const Interval& interval, double present, const Accepts& accepts)
{
    if (interval.step <= 0.0 || interval.last <= interval.first)
        return accepts(interval.first) ? std::optional<Interval>(interval) : std::nullopt;
    const long lastPoint = std::lround((interval.last - interval.first) / interval.step);
    const bool firstAccepted = accepts(interval.first);
    const bool lastAccepted = accepts(interval.last);
    if (firstAccepted && lastAccepted)
        return interval;
    std::vector<long> candidates = {std::lround((present - interval.first) / interval.step)};
    if (!firstAccepted && !lastAccepted)
        candidates.push_back(lastPoint / 2);
    std::optional<long> inside;
    for (long candidate : candidates)
        if (!inside && candidate > 0 && candidate < lastPoint && accepts(gridPoint(interval, candidate, lastPoint)))
            inside = candidate;
    if (!inside && (firstAccepted || lastAccepted))
        inside = firstAccepted ? 0 : lastPoint;
    if (!inside)
        return std::nullopt;
    const long first = firstAccepted ? 0 : boundary(interval, 0, *inside, lastPoint, accepts);
    const long last = lastAccepted ? lastPoint : boundary(interval, lastPoint, *inside, lastPoint, accepts);
    return Interval{gridPoint(interval, first, lastPoint), gridPoint(interval, last, lastPoint), interval.step};
}

// The accepted runs of an interval whose ends are accepted. The accepted values need not be one run: a parameter whose
// handlers re-derive a count (the heart phases from TR) can pass, fail and pass again along its grid. So its inner
// points are tried, each of them when they are few, else evenly spread; a refused one splits the interval, and each
// side is narrowed to its accepted part again.
void splitAtRefused(const Interval& interval, double present, const Judges& judges, std::vector<Interval>& runs)
{
    const long lastPoint = interval.step > 0.0 ? std::lround((interval.last - interval.first) / interval.step) : 0;
    const long stride = std::max(1L, (lastPoint + innerPointsTried - 1) / innerPointsTried);
    for (long n = stride; n < lastPoint; n += stride) {
        const double point = gridPoint(interval, n, lastPoint);
        if (judges.prepares(point) || judges.accepts(point))
            continue;
        const Interval below{interval.first, gridPoint(interval, n - 1, lastPoint), interval.step};
        const Interval above{gridPoint(interval, n + 1, lastPoint), interval.last, interval.step};
        for (const Interval& side : {below, above})
            if (const std::optional<Interval> part = acceptedPart(side, present, judges.accepts))
                splitAtRefused(*part, present, judges, runs);
        return;
    }
    runs.push_back(interval);
}

// Each value is judged once however often the searches meet it: a judgement is a trial preparation.
Accepts remembered(const Accepts& accepts)
{
    // Grid points that agree to a millionth of the unit are the same value.
    constexpr double keyScale = 1e6;
    auto judged = std::make_shared<std::map<long long, bool>>();
    return [judged, accepts](double value) {
        const long long key = std::llround(value * keyScale);
        const auto found = judged->find(key);
        if (found != judged->end())
            return found->second;
        const bool accepted = accepts(value);
        judged->emplace(key, accepted);
        return accepted;
    };
}

} // namespace

bool searchOfferedValues(MrUILinkBase& link, long index, OfferedValues& offered)
{
    offered = OfferedValues{};
    offered.editable = link.isEditable(index);
    switch (link.kind()) {
    case LinkKind::Long:
        return searchNumbers(static_cast<MrUILinkLimited<long>&>(link), index, offered);
    case LinkKind::Double:
        return searchNumbers(static_cast<MrUILinkLimited<double>&>(link), index, offered);
    case LinkKind::Selection:
        return searchOptions(static_cast<MrUILinkSelection<unsigned>&>(link), index, offered);
    case LinkKind::Switch:
        return searchOptions(static_cast<MrUILinkSelection<bool>&>(link), index, offered);
    case LinkKind::Text:
        break;
    }
    return false;
}

void narrowToAccepted(OfferedValues& offered, double present, const Judges& judges)
{
    const Judges remembering{remembered(judges.accepts), judges.prepares};
    std::vector<Interval> kept;
    for (const Interval& interval : offered.intervals)
        if (const std::optional<Interval> part = acceptedPart(interval, present, remembering.accepts))
            splitAtRefused(*part, present, remembering, kept);
    offered.intervals = kept;
}
