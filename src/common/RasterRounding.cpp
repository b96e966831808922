/*
 * Moves a value onto the raster dMin + k * dIncrement and then clamps it into the limits. Both
 * functions settle reversed limits and a disabled raster first, lower dMax when the value lies
 * outside, round the value, and clamp last.
 */
#include "src/common/RasterRounding.h"

#include <cmath>

namespace {

using raster_rounding::isWholeCount;
using raster_rounding::roundHalfAwayFromZero;
constexpr double rasterTolerance = raster_rounding::tolerance;

bool isRasterActive(double dIncrement)
{
    return std::fabs(dIncrement) > rasterTolerance;
}

bool isOutside(double dMin, double dMax, double dValue)
{
    return dValue < dMin || dValue > dMax;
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

    // With limits 0 to 95 and an increment of 10, a value of 97 lies outside: dMax becomes 90, and
    // so does the result. A value of 93 lies inside, rounds up to 100 and is clamped to 95.
    if (isOutside(dMin, dMax, dValue) && !isWholeCount((dMax - dMin) / dIncrement))
        dMax = lowerOntoRaster(dMin, dMax, dIncrement);
    // Half an increment is added before rounding: 23 on a raster of 10 gives 2.8 and goes to 30.
    // Without this test 20 would give 2.5 and jump to 30 too.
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
    // Here half an increment is taken off: 27 gives 2.2 and goes to 20.
    if (!isWholeCount((dValue - dMin) / dIncrement))
        dValue = lowerOntoRaster(dMin, dValue, dIncrement);
    return clampInto(dMin, dMax, dValue);
}
