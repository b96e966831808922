#pragma once
// Rounding of times and values onto a raster that starts at a lower limit. Every timing value of the kernels passes
// through these: the gradients run on a 10 us raster. Values that lie within 1e-10 raster steps of a raster point count
// as on it, so that times computed in floating point from raster values do not jump a whole step.

// The smallest raster point dMin + k * dIncrement that is not below dValue, kept within [dMin, dMax]. When dValue lies
// outside the limits, dMax is first lowered onto the raster. An increment of 1e-10 or less disables the raster, and
// dMin > dMax gives dMax.
double fRoundUpToIncrementWithinLimits(double dMin, double dMax, double dValue, double dIncrement);

// The largest raster point dMin + k * dIncrement that is not above dValue, kept within [dMin, dMax]; the limits are
// treated as by fRoundUpToIncrementWithinLimits.
double fRoundDownToIncrementWithinLimits(double dMin, double dMax, double dValue, double dIncrement);

// A time in us brought up onto the 10 us gradient raster and into 0 .. 3.6e9 us. A result beyond the range of a
// 32-bit long saturates at 2147483647, so that both the 32-bit targets and the 64-bit development build agree.
long fRoundUpToGradientRaster(double dTime);
