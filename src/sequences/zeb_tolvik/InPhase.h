#pragma once
// The fat/water in-phase period: the time in which fat, 3.3 ppm below water, falls back in phase with it. Echo times
// one period apart see the same fat/water phase, so their phase difference measures the field alone.

namespace fieldmap {

constexpr double fatWaterShift_ppm = -3.3;

// The period in us for a Larmor constant (Hz/T) and a field (T); 0 when either is 0.
double inPhasePeriod_us(double larmor_HzPerT, double b0_T);
// The same, truncated towards zero.
long integerInPhasePeriod_us(double larmor_HzPerT, double b0_T);
// t rounded to the 10-us grid of the echo times.
long roundToEchoGrid(double t_us);

// The Larmor constant (Hz/T) of the site's nucleus table entry of that type, 0 without one.
double siteLarmorConstant(const char* type);
// The Larmor constant of the site's table entry of the protocol's nucleus (by its index), 0 outside the table.
double siteLarmorConstantOfNucleus(const char* nucleus);
// The Larmor constant of the protocol's nucleus (Hz/T).
double larmorConstantOfNucleus(const char* nucleus);
// The scanner's nominal field (T).
double nominalField_T();

// The control mask's independent-echo-time mode: every echo time free, a third echo allowed. Any other value of the
// mask, 0 included, keeps the echoes one in-phase period apart.
constexpr unsigned long independentEchoTimesMask = 0xF000F000UL;
constexpr const char* controlMaskName = "CTRL_zeb_tolvik";
// The mask as the build reads it, compared as the unsigned 32-bit number it is stored as.
bool independentEchoTimes();

} // namespace fieldmap
