// Setting a parameter to the allowed value next to a wanted one: the walk over the limit intervals that the framework
// and the sequences' own handlers share.

#include "platform/dialog/Solvers.h"

#include "platform/dialog/ParameterRegistry.h"

#include <cmath>
#include <type_traits>

namespace {

// Guards the floor of a quotient that should be whole against the rounding of the division.
constexpr double wholeStepTolerance = 0.000001;

bool roundsUp(unsigned long mode)
{
    return (mode & within_limits::roundUp) != 0;
}
bool roundsDown(unsigned long mode)
{
    return !roundsUp(mode) && (mode & within_limits::roundDown) != 0;
}

template <class T> T fromDouble(double value)
{
    return std::is_integral<T>::value ? static_cast<T>(std::llround(value)) : static_cast<T>(value);
}

// The value a doubling series offers next to v, by the rounding of mode.
template <class T> T withinDoubling(const MrLimit<T>& limit, T v, unsigned long mode)
{
    T below = limit.at(0);
    for (unsigned long n = 1; n < limit.size(); ++n) {
        const T above = limit.at(n);
        if (v <= above) {
            if (v == above || roundsUp(mode))
                return above;
            if (roundsDown(mode))
                return below;
            return (v - below) < (above - v) ? below : above;
        }
        below = above;
    }
    return below;
}

// The value interval `limit` offers for a v that lies within it.
template <class T> T withinInterval(const MrLimit<T>& limit, T v, unsigned long mode)
{
    if (limit.isSingle() || limit.size() <= 1)
        return limit.lower();
    if (limit.isDoubling())
        return withinDoubling(limit, v, mode);
    const double lower = static_cast<double>(limit.lower());
    const double last = static_cast<double>(limit.last());
    const double step = static_cast<double>(limit.increment());
    const double value = static_cast<double>(v);
    if (roundsUp(mode))
        return fromDouble<T>(last - step * std::floor((last - value) / step + wholeStepTolerance));
    if (roundsDown(mode))
        return fromDouble<T>(lower + step * std::floor((value - lower) / step + wholeStepTolerance));
    return fromDouble<T>(lower + step * std::floor((value - lower + step / 2.0) / step));
}

// A v that falls in the gap before interval d: the lower value of d, the last of d - 1, or the closer of the two.
template <class T> T withinGap(const MrLimit<T>& before, const MrLimit<T>& after, T v, unsigned long mode)
{
    if (roundsUp(mode))
        return after.lower();
    if (roundsDown(mode))
        return before.last();
    return (v - before.last()) < (after.lower() - v) ? before.last() : after.lower();
}

template <class Link> Link* findTarget(MrUILinkBase* link, const char* tag, long index)
{
    if (!link || !tag)
        return nullptr;
    return index < 0 ? _search<Link>(link, tag) : _searchElm<Link>(link, tag);
}

// The shared steps: find, read the limits, round, set, and judge the value set against the value wanted.
template <class T>
bool setWithinLimits(MrUILinkBase* from, T& value, const char* tag, unsigned long mode, long index,
                     typename MrUILinkLimited<T>::PFctSetValue setter)
{
    auto* link = findTarget<MrUILinkLimited<T>>(from, tag, index);
    const long element = index < 0 && link ? link->defaultIndex() : index;
    if (!link || !link->isAvailable(element))
        return false;
    // With a setter the link's present get-limits handler rules, one that gives none leaving the present value
    // alone; without a setter, or without any get-limits handler, the limits the sequence declared.
    mrstd::vector<MrLimit<T>> limits;
    unsigned long searchMode = search_mode::trustLimits;
    if (!setter || !link->hasGetLimitsHandler()) {
        if (!declaredLimits(*link, limits, element))
            return false;
    } else if (!link->getLimits(limits, searchMode, element)) {
        limits.assign(1, MrLimit<T>{});
        limits.front().setSingleValue(link->value(element));
    }
    const T wanted = value;
    T rounded = value;
    if (!fUICRoundWithinLimits(limits, rounded, mode))
        return false;
    value = setter ? setter(link, rounded, element) : link->value(rounded, element);
    if (roundsUp(mode))
        return value >= wanted;
    if (roundsDown(mode))
        return value <= wanted;
    return true;
}

// The rounding that a mode of fUICSetWithinLimits asks for.
unsigned long rounding(unsigned long uicMode)
{
    if (uicMode == within_limits::uicRoundUp)
        return within_limits::roundUp;
    if (uicMode == within_limits::uicRoundDown)
        return within_limits::roundDown;
    return within_limits::nearest;
}

} // namespace

template <class T> bool fUICRoundWithinLimits(const mrstd::vector<MrLimit<T>>& limits, T& value, unsigned long mode)
{
    if (limits.empty())
        return false;
    for (std::size_t d = 0; d < limits.size(); ++d) {
        const MrLimit<T>& limit = limits[d];
        if (value < limit.lower()) {
            value = d == 0 ? limit.lower() : withinGap(limits[d - 1], limit, value, mode);
            return true;
        }
        if (value <= limit.last()) {
            value = withinInterval(limit, value, mode);
            return true;
        }
    }
    value = limits.back().last();
    return true;
}

template bool fUICRoundWithinLimits<long>(const mrstd::vector<MrLimit<long>>&, long&, unsigned long);
template bool fUICRoundWithinLimits<double>(const mrstd::vector<MrLimit<double>>&, double&, unsigned long);

bool fSetLongWithinLimits(MrUILinkBase* link, long& value, const char* tag, unsigned long mode, long index,
                          MrUILinkLimited<long>::PFctSetValue setter)
{
    return setWithinLimits<long>(link, value, tag, mode, index, setter);
}

bool fSetDoubleWithinLimits(MrUILinkBase* link, double& value, const char* tag, unsigned long mode, long index,
                            MrUILinkLimited<double>::PFctSetValue setter)
{
    return setWithinLimits<double>(link, value, tag, mode, index, setter);
}

bool fUICSetWithinLimits(MrUILinkBase* link, double& value, const char* tag, unsigned long mode, long index,
                         MrUILinkLimited<double>::PFctSetValue setter)
{
    return setWithinLimits<double>(link, value, tag, rounding(mode), index, setter);
}

bool fUICSetWithinLimits(MrUILinkBase* link, long& value, const char* tag, unsigned long mode, long index,
                         MrUILinkLimited<long>::PFctSetValue setter)
{
    return setWithinLimits<long>(link, value, tag, rounding(mode), index, setter);
}
