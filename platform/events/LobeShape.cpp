/*
 * Finds symmetric trapezoids on the gradient raster by trying ramp lengths in raster steps and
 * testing each against an amplitude limit and a rise time. The public searches check their inputs,
 * drop the sign of the moment and return only ramp and flat top, so the amplitude is left to the
 * caller. Searches for a given moment stop at the first ramp that fits, those for the strongest
 * lobe compare every ramp. When a search returns false, the caller's shape is untouched.
 */
#include "platform/events/LobeShape.h"

#include "platform/events/GradientPulse.h"

#include <algorithm>
#include <cmath>

namespace {

// Times computed in doubles land a hair off the raster; this much is taken as on it.
constexpr double rasterSlack = 1e-9;

// The amplitude a ramp of `ramp` us reaches within the rise time.
double rampLimitedAmplitude(long ramp, double maxAmplitude, double minRiseTime)
{
    // With no rise time any ramp reaches full amplitude; this also keeps the division below from
    // dividing by zero.
    if (minRiseTime <= 0.0)
        return maxAmplitude;
    return std::fmin(maxAmplitude, ramp / minRiseTime);
}

bool validLimits(double maxAmplitude, double minRiseTime)
{
    return std::isfinite(maxAmplitude) && maxAmplitude > 0.0 && std::isfinite(minRiseTime) && minRiseTime >= 0.0;
}

// A lower bound of the total time of any lobe carrying `moment`: the continuous optimum, triangle or trapezoid.
double continuousShortestTime(double moment, double maxAmplitude, double minRiseTime)
{
    // Both branches give 2 x maxAmplitude x minRiseTime at the boundary. With limits 20 and 5 the
    // boundary is 2000: a moment of 1000 needs a triangle of about 141.4 us, one of 4000 a
    // trapezoid of 200 + 100 = 300 us.
    if (moment <= maxAmplitude * maxAmplitude * minRiseTime)
        return 2.0 * std::sqrt(moment * minRiseTime);
    return moment / maxAmplitude + maxAmplitude * minRiseTime;
}

// The shortest-ramp lobe of exactly `total` that carries `moment`.
bool fitInTotal(long total, double moment, double maxAmplitude, double minRiseTime, LobeShape& shape)
{
    // Ramps grow from one raster step, so the first fit also has the longest flat top.
    for (long ramp = gradientRaster_us; 2 * ramp <= total; ramp += gradientRaster_us) {
        const LobeShape candidate{ramp, total - 2 * ramp};
        if (lobeCarries(candidate, moment, maxAmplitude, minRiseTime)) {
            shape = candidate;
            return true;
        }
    }
    return false;
}

bool validTotal(long total)
{
    return total >= 2 * gradientRaster_us && total % gradientRaster_us == 0 && total <= maxLobeTime_us;
}

} // namespace

long roundUpToRaster(double t)
{
    // Without the slack, 120.000000001 would become 130 instead of 120.
    return static_cast<long>(std::ceil(t / gradientRaster_us - rasterSlack)) * gradientRaster_us;
}

long roundDownToRaster(double t)
{
    return static_cast<long>(std::floor(t / gradientRaster_us + rasterSlack)) * gradientRaster_us;
}

bool lobeCarries(const LobeShape& shape, double moment, double maxAmplitude, double minRiseTime)
{
    if (moment == 0.0)
        return true;
    if (shape.area() <= 0.0)
        return false;
    const double amplitude = std::fabs(moment) / shape.area();
    // The rise time is tested as a product, so a rise time of 0 passes without a special case.
    return amplitude <= maxAmplitude && amplitude * minRiseTime <= shape.ramp;
}

double lobeCapacity(const LobeShape& shape, double maxAmplitude, double minRiseTime)
{
    return rampLimitedAmplitude(shape.ramp, maxAmplitude, minRiseTime) * shape.area();
}

bool shortestSymmetricLobe(double moment, double maxAmplitude, double minRiseTime, LobeShape& shape)
{
    moment = std::fabs(moment);
    // A negligible moment succeeds with the default shape before the limits are looked at.
    if (moment < negligibleMoment) {
        shape = LobeShape{};
        return true;
    }
    if (!std::isfinite(moment) || !validLimits(maxAmplitude, minRiseTime))
        return false;
    const double bound = continuousShortestTime(moment, maxAmplitude, minRiseTime);
    // Leaving here also keeps a huge bound from overflowing the conversion to long below.
    if (bound > maxLobeTime_us)
        return false;
    // Starting a step below the rounded bound keeps rounding errors from skipping a total that
    // fits. For moment 1000 with limits 20 and 5 the search starts at 130 and ends at 150, with
    // ramp 50 and flat top 50.
    for (long total = std::max(2 * gradientRaster_us, roundDownToRaster(bound) - gradientRaster_us);
         total <= maxLobeTime_us; total += gradientRaster_us) {
        if (fitInTotal(total, moment, maxAmplitude, minRiseTime, shape))
            return true;
    }
    return false;
}

bool strongestSymmetricLobe(long total, double maxAmplitude, double minRiseTime, LobeShape& shape)
{
    if (!validTotal(total) || !validLimits(maxAmplitude, minRiseTime))
        return false;
    double best = -1.0;
    for (long ramp = gradientRaster_us; 2 * ramp <= total; ramp += gradientRaster_us) {
        const LobeShape candidate{ramp, total - 2 * ramp};
        const double capacity = lobeCapacity(candidate, maxAmplitude, minRiseTime);
        // Strictly greater, so the shortest ramp wins a tie; starting from -1 ensures the first
        // candidate is taken.
        if (capacity > best) {
            best = capacity;
            shape = candidate;
        }
    }
    return true;
}

bool flattestSymmetricLobe(long total, double moment, double maxAmplitude, double minRiseTime, LobeShape& shape)
{
    if (!validTotal(total) || !std::isfinite(moment) || !validLimits(maxAmplitude, minRiseTime))
        return false;
    return fitInTotal(total, std::fabs(moment), maxAmplitude, minRiseTime, shape);
}

bool flatTopLobe(long total, double moment, double maxAmplitude, double minRiseTime, LobeShape& shape)
{
    if (!validTotal(total) || !std::isfinite(moment) || !validLimits(maxAmplitude, minRiseTime))
        return false;
    moment = std::fabs(moment);
    // The strict bound leaves at least one raster step of flat top, so the division by it is
    // defined.
    for (long ramp = gradientRaster_us; 2 * ramp < total; ramp += gradientRaster_us) {
        const long flat = total - 2 * ramp;
        const double amplitude = moment / flat;
        // Only the flat top counts towards the moment. For total 100, moment 200 and limits 20 and
        // 5, ramp 10 would need 12.5 us, while ramp 20 needs 16.7 and fits.
        if (amplitude <= maxAmplitude && amplitude * minRiseTime <= ramp) {
            shape = {ramp, flat};
            return true;
        }
    }
    return false;
}

bool strongestFlatTopLobe(long total, double maxAmplitude, double minRiseTime, LobeShape& shape)
{
    if (!validTotal(total) || total <= 2 * gradientRaster_us || !validLimits(maxAmplitude, minRiseTime))
        return false;
    double best = -1.0;
    for (long ramp = gradientRaster_us; 2 * ramp < total; ramp += gradientRaster_us) {
        const LobeShape candidate{ramp, total - 2 * ramp};
        const double flatMoment = rampLimitedAmplitude(ramp, maxAmplitude, minRiseTime) * candidate.flat;
        // For total 100 and limits 20 and 5, ramps 20 and 30 both give 240, and 20 is kept.
        if (flatMoment > best) {
            best = flatMoment;
            shape = candidate;
        }
    }
    return true;
}
