#pragma once
// Rounding of block times onto the 10 us gradient raster within 0 .. 3.6e9 us, as the blocks' formulas use it: the
// rounded value with 0.1 added, truncated to a long.

#include <algorithm>
#include <cmath>

namespace raster_rounding {

constexpr double raster_us = 10.0;
constexpr double maxTime_us = 3.6e9;
// Values within this many raster steps of a raster point count as on it.
constexpr double onRasterTolerance = 1e-10;
constexpr double truncationGuard = 0.1;
// The largest time a 32-bit long holds: longer times saturate, so that every target gives the same result.
constexpr double longMax = 2147483647.0;

inline double roundUp(double value)
{
    const double steps = std::ceil(value / raster_us - onRasterTolerance);
    return std::min(std::max(steps * raster_us, 0.0), maxTime_us);
}

inline double roundDown(double value)
{
    const double steps = std::floor(value / raster_us + onRasterTolerance);
    return std::min(std::max(steps * raster_us, 0.0), maxTime_us);
}

inline long roundUpToLong(double value)
{
    return static_cast<long>(std::min(roundUp(value) + truncationGuard, longMax));
}

inline long roundDownToLong(double value)
{
    return static_cast<long>(std::min(roundDown(value) + truncationGuard, longMax));
}

} // namespace raster_rounding
