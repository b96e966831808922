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
    double area() const { return double(ramp + flat); }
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
// Within exactly `total` us: the lobe with the longest flat top whose FLAT TOP alone carries `moment` (magnitude), as a
// pulse played on the flat top needs; or, with `strongest`, the lobe whose flat top carries the most.
bool flatTopLobe(long total, double moment, double maxAmplitude, double minRiseTime, LobeShape& shape);
bool strongestFlatTopLobe(long total, double maxAmplitude, double minRiseTime, LobeShape& shape);
// Moments below this (mT/m us) are rounding noise: they ask for no lobe.
constexpr double negligibleMoment = 1e-6;
// The largest moment a shape carries within the limits.
double lobeCapacity(const LobeShape& shape, double maxAmplitude, double minRiseTime);

// Raster rounding of non-negative times.
long roundUpToRaster(double t);
long roundDownToRaster(double t);
