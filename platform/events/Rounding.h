#pragma once
// Rounding to the nearest whole number without the library's call, for what the events round several times a
// repetition. It gives exactly what std::llround gives for |x| below 2^62, where trunc(x) and the fraction
// x - trunc(x) are exact in double.

#include <cmath>

// x rounded to the nearest whole number, halves away from zero, as std::llround.
inline long long roundHalfAwayFromZero(double x)
{
    long long whole = static_cast<long long>(x);
    const double fraction = x - static_cast<double>(whole);
    if (fraction >= 0.5)
        ++whole;
    else if (fraction <= -0.5)
        --whole;
    return whole;
}

// Below this a rounded value fits into a long on every target, the 32-bit ones too; beyond it, and for what is not a
// number, roundToLong leaves the answer to the library.
constexpr double largestRoundedInline = 1e9;

// As std::lround.
inline long roundToLong(double x)
{
    return std::fabs(x) < largestRoundedInline ? static_cast<long>(roundHalfAwayFromZero(x)) : std::lround(x);
}
