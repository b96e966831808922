#pragma once
// Rounding of times and values onto a raster that starts at a lower limit. Every timing value of the kernels passes
// through these: the gradients run on a 10 us raster. Values that lie within 1e-10 raster steps of a raster point count
// as on it, so that times computed in floating point from raster values do not jump a whole step.

#include <cmath>
#include <cstdint>

// The smallest raster point dMin + k * dIncrement that is not below dValue, kept within [dMin, dMax]. When dValue lies
// outside the limits, dMax is first lowered onto the raster. An increment of 1e-10 or less disables the raster, and
// dMin > dMax gives dMax.
double fRoundUpToIncrementWithinLimits(double dMin, double dMax, double dValue, double dIncrement);

// The largest raster point dMin + k * dIncrement that is not above dValue, kept within [dMin, dMax]; the limits are
// treated as by fRoundUpToIncrementWithinLimits.
double fRoundDownToIncrementWithinLimits(double dMin, double dMax, double dValue, double dIncrement);

namespace raster_rounding {

constexpr double tolerance = 1e-10;
constexpr double raster_us = 10.0;
constexpr double perRaster = 0.1; // 1 / raster_us
constexpr double longestTime_us = 3.6e9;
constexpr double largestLong = 2147483647.0; // the largest value of a 32-bit long on the targets
// Added before a time is truncated to a whole microsecond, so that 29.99999999 becomes 30 and not 29.
constexpr double truncationGuard_us = 0.1;

// Half away from zero, as a whole number held in a double: exact over the whole range of a 64-bit integer.
inline double roundHalfAwayFromZero(double y)
{
    return std::trunc(y >= 0.0 ? y + 0.5 : y - 0.5);
}

// A count of increments is taken as whole when it lies within the tolerance of a whole number.
inline bool isWholeCount(double steps)
{
    return std::fabs(steps - roundHalfAwayFromZero(steps)) <= tolerance;
}

// A time on the gradient raster as a whole number of us within 0 .. 3.6e9, saturated at the largest 32-bit long.
inline long toRasterLong(double onRaster)
{
    if (!(onRaster >= 0.0)) // below the range, or not a number at all
        return 0;
    const double guarded = std::fmin(onRaster, longestTime_us) + truncationGuard_us;
    return static_cast<long>(static_cast<std::int64_t>(std::fmin(guarded, largestLong)));
}

} // namespace raster_rounding

// A time in us brought up onto the 10 us gradient raster and into 0 .. 3.6e9 us. A result beyond the range of a
// 32-bit long saturates at 2147483647, so that both the 32-bit targets and the 64-bit development build agree; a time
// that is not a number gives 0.
inline long fRoundUpToGradientRaster(double dTime)
{
    namespace r = raster_rounding;
    if (!r::isWholeCount(dTime * r::perRaster))
        dTime = r::raster_us * r::roundHalfAwayFromZero((dTime + r::raster_us / 2) * r::perRaster);
    return r::toRasterLong(dTime);
}

// The same, brought down onto the raster.
inline long fRoundDownToGradientRaster(double dTime)
{
    namespace r = raster_rounding;
    if (!r::isWholeCount(dTime * r::perRaster))
        dTime = r::raster_us * r::roundHalfAwayFromZero((dTime - r::raster_us / 2) * r::perRaster);
    return r::toRasterLong(dTime);
}
