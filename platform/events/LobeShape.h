#pragma once
// Symmetric trapezoids on the gradient raster: the searches that the gradient events and the solvers share.

#include <cstdint>

// Ramp (up and down alike) and flat top of a symmetric lobe; its total time is 2 x ramp + flat.
struct LobeShape
{
    long ramp = 0;
    long flat = 0;

    long total() const { return 2 * ramp + flat; }
    // The moment per mT/m of amplitude.
    double area() const { return static_cast<double>(ramp + flat); }
};

// The longest lobe any search considers (us).
constexpr long maxLobeTime_us = 100000000;

// Whether a lobe of `shape` can carry `moment` (magnitude) within the limits, and at what amplitude.
bool lobeCarries(const LobeShape& shape, double moment, double maxAmplitude, double minRiseTime);
// The shortest symmetric lobe that carries `moment` (magnitude), with the shortest ramp among those of that length.
// A moment of 0 gives the empty lobe. False when the limits admit none.
bool shortestSymmetricLobe(double moment, double maxAmplitude, double minRiseTime, LobeShape& shape);
// Within exactly `total` us: the lobe with the largest moment.
bool strongestSymmetricLobe(long total, double maxAmplitude, double minRiseTime, LobeShape& shape);
// Within exactly `total` us: the lobe with the longest flat top that carries `moment` (magnitude).
bool flattestSymmetricLobe(long total, double moment, double maxAmplitude, double minRiseTime, LobeShape& shape);
// The largest moment a shape carries within the limits.
double lobeCapacity(const LobeShape& shape, double maxAmplitude, double minRiseTime);

// Raster rounding of non-negative times.
long roundUpToRaster(double t);
long roundDownToRaster(double t);
