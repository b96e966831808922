#include "src/common/RasterRounding.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double rasterTolerance = 1e-10;
constexpr double gradientRaster_us = 10.0;
constexpr double perGradientRaster = 0.1; // 1 / gradientRaster_us
constexpr double longestTime_us = 3.6e9;
constexpr double largestLong = 2147483647.0; // the largest value of a 32-bit long on the targets
// Added before a time is truncated to a whole microsecond, so that 29.99999999 becomes 30 and not 29.
constexpr double truncationGuard_us = 0.1;

// Half away from zero, as a whole number held in a double: exact over the whole range of a 64-bit integer.
double roundHalfAwayFromZero(double y)
{
    return std::trunc(y >= 0.0 ? y + 0.5 : y - 0.5);
}

bool isRasterActive(double dIncrement)
{
    return std::fabs(dIncrement) > rasterTolerance;
}

bool isOutside(double dMin, double dMax, double dValue)
{
    return dValue < dMin || dValue > dMax;
}

// A count of increments is taken as whole when it lies within the tolerance of a whole number.
bool isWholeCount(double steps)
{
    return std::fabs(steps - roundHalfAwayFromZero(steps)) <= rasterTolerance;
}

// The largest raster point not above dMax.
double lowerOntoRaster(double dMin, double dMax, double dIncrement)
{
    return dMin + dIncrement * roundHalfAwayFromZero(((dMax - dMin) - dIncrement / 2) / dIncrement);
}

double clampInto(double dMin, double dMax, double dValue)
{
    if (dValue < dMin)
        dValue = dMin;
    if (dValue > dMax)
        dValue = dMax;
    return dValue;
}

} // namespace

double fRoundUpToIncrementWithinLimits(double dMin, double dMax, double dValue, double dIncrement)
{
    if (dMin > dMax)
        return dMax;
    if (!isRasterActive(dIncrement))
        return clampInto(dMin, dMax, dValue);

    if (isOutside(dMin, dMax, dValue) && !isWholeCount((dMax - dMin) / dIncrement))
        dMax = lowerOntoRaster(dMin, dMax, dIncrement);
    if (!isWholeCount((dValue - dMin) / dIncrement))
        dValue = dMin + dIncrement * roundHalfAwayFromZero(((dValue - dMin) + dIncrement / 2) / dIncrement);
    return clampInto(dMin, dMax, dValue);
}

double fRoundDownToIncrementWithinLimits(double dMin, double dMax, double dValue, double dIncrement)
{
    if (dMin > dMax)
        return dMax;
    if (!isRasterActive(dIncrement))
        return clampInto(dMin, dMax, dValue);

    // This form measures how far the span lies off the raster in the units of the value, not in increments.
    const double span = dMax - dMin;
    if (isOutside(dMin, dMax, dValue) &&
        std::fabs(span - roundHalfAwayFromZero(span / dIncrement) * dIncrement) > rasterTolerance)
        dMax = lowerOntoRaster(dMin, dMax, dIncrement);
    if (!isWholeCount((dValue - dMin) / dIncrement))
        dValue = lowerOntoRaster(dMin, dValue, dIncrement);
    return clampInto(dMin, dMax, dValue);
}

long fRoundUpToGradientRaster(double dTime)
{
    if (!isWholeCount(dTime * perGradientRaster))
        dTime = gradientRaster_us * roundHalfAwayFromZero((dTime + gradientRaster_us / 2) * perGradientRaster);
    if (!(dTime >= 0.0)) // below the range, or not a number at all
        return 0;
    const double onRaster = std::fmin(dTime, longestTime_us) + truncationGuard_us;
    return static_cast<long>(static_cast<std::int64_t>(std::fmin(onRaster, largestLong)));
}
