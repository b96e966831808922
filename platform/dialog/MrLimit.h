#pragma once
// One interval of a parameter's allowed values, as the protocol editor offers them: a first value, an increment and a
// number of values. The flag word tells a single value (0x10) from an equally spaced range (0x20); a word with neither
// is a doubling series (first x 2^(n-1) is its last value). The low bits 1 and 2 carry the origin of the interval.

#include <cmath>
#include <vector>

namespace mrstd {
using std::vector;
} // namespace mrstd

namespace limit_flags {
constexpr unsigned long fromFramework = 0x01; // the low bit that plain intervals carry
constexpr unsigned long kept = 0x02;          // the low bit kept from an interval the sequence passed on
constexpr unsigned long single = 0x10;
constexpr unsigned long range = 0x20;
constexpr unsigned long singleValue = single | fromFramework;  // 0x11
constexpr unsigned long rangeOfValues = range | fromFramework; // 0x21
} // namespace limit_flags

// How the editor finds the values a parameter really admits, as a get-limits handler answers it.
namespace search_mode {
constexpr unsigned long bisect = 1;      // each interval's ends are found by trial preparations
constexpr unsigned long tryEvery = 2;    // every value is tried
constexpr unsigned long trustLimits = 4; // the intervals are offered as they stand
} // namespace search_mode

template <class T> class MrLimit
{
public:
    MrLimit() = default;
    MrLimit(T lower, T increment, unsigned long count, unsigned long flags)
        : m_lower(lower), m_increment(increment), m_count(count), m_flags(flags)
    {
    }

    T lower() const { return m_lower; }
    T increment() const { return m_increment; }
    unsigned long count() const { return m_count; }
    unsigned long flags() const { return m_flags; }
    bool isSingle() const { return (m_flags & limit_flags::single) != 0; }
    bool isRange() const { return (m_flags & limit_flags::range) != 0; }
    bool isDoubling() const { return !isSingle() && !isRange(); }

    void set(T lower, T increment, unsigned long count, unsigned long flags)
    {
        m_lower = lower;
        m_increment = increment;
        m_count = count;
        m_flags = flags;
    }
    void setSingleValue(T value) { set(value, T(1), 1, limit_flags::singleValue); }

    // From first to last in steps of increment: one value when they are closer than a step, else
    // trunc((last - first) / increment) + 1 values. Answers false when last lies below first.
    bool setEqualSpaced(T first, T last, T increment)
    {
        if (last < first || !(increment > T(0)))
            return false;
        if (last - first < increment) {
            setSingleValue(first);
            return true;
        }
        // A last value that lies on the grid stays in it, whatever the rounding of the division.
        constexpr double onGridTolerance = 1e-9;
        const auto steps = static_cast<unsigned long>(
            std::floor(static_cast<double>(last - first) / static_cast<double>(increment) + onGridTolerance));
        set(first, increment, steps + 1, limit_flags::rangeOfValues);
        return true;
    }

    // The last value of the interval.
    T last() const
    {
        if (isSingle() || m_count == 0)
            return m_lower;
        if (isRange())
            return static_cast<T>(m_lower + static_cast<T>(m_count - 1) * m_increment);
        return static_cast<T>(static_cast<double>(m_lower) * std::ldexp(1.0, static_cast<int>(m_count - 1)));
    }

    // The n-th value (0-based) of the interval.
    T at(unsigned long n) const
    {
        if (isSingle())
            return m_lower;
        if (isRange())
            return static_cast<T>(m_lower + static_cast<T>(n) * m_increment);
        return static_cast<T>(static_cast<double>(m_lower) * std::ldexp(1.0, static_cast<int>(n)));
    }

    unsigned long size() const { return isSingle() ? 1 : m_count; }

private:
    T m_lower{};
    T m_increment{};
    unsigned long m_count = 0;
    unsigned long m_flags = 0;
};
