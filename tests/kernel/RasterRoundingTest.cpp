/*
 * Checks the helpers that put values on a raster: one pair rounds up or down between limits for a
 * given increment, the other turns times into whole multiples of 10. The first pair is driven by
 * RoundingCase rows through two parameterised suites, the second by tables inside the tests. A
 * value within a small tolerance of a raster point counts as being on it; the first pair returns
 * it untouched, the second returns the raster point itself. Limits take precedence over the
 * raster, so a clamped result can lie off it.
 */
#include "src/common/RasterRounding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Rows are filled by position, so the order of the fields matters. An increment of zero means no
// raster: the value is only clamped.
struct RoundingCase
{
    double dMin, dMax, dValue, dIncrement, expected;
};

// Serves the failure messages; the expected value is left out because EXPECT_DOUBLE_EQ prints it
// anyway.
std::ostream& operator<<(std::ostream& os, const RoundingCase& c)
{
    return os << "(" << c.dMin << ", " << c.dMax << ", " << c.dValue << ", " << c.dIncrement << ")";
}

class RoundUpWithinLimits : public ::testing::TestWithParam<RoundingCase>
{
};

TEST_P(RoundUpWithinLimits, GivesTheNextRasterPointWithinTheLimits)
{
    const RoundingCase& c = GetParam();
    // The comparison allows four units in the last place, about 1.4e-14 near 20, so the row with
    // 20.00000000001 would fail if the value were snapped to 20.
    EXPECT_DOUBLE_EQ(fRoundUpToIncrementWithinLimits(c.dMin, c.dMax, c.dValue, c.dIncrement), c.expected) << c;
}

// The raster starts at the lower limit, not at zero: from 5 in steps of 10, the value 12 goes up
// to 15. Reversed limits give the upper one, here 10.
INSTANTIATE_TEST_SUITE_P(Cases, RoundUpWithinLimits,
                         ::testing::Values(RoundingCase{0, 100, 12, 10, 20}, RoundingCase{0, 100, 20, 10, 20},
                                           // within the tolerance of a raster point: left as it is
                                           RoundingCase{0, 100, 20.00000000001, 10, 20.00000000001},
                                           // above the limit: the limit is first lowered onto the raster
                                           RoundingCase{0, 95, 120, 10, 90},
                                           // inside the limits: the limit stays off the raster and clamps
                                           RoundingCase{0, 95, 93, 10, 95}, RoundingCase{10, 100, 3, 10, 10},
                                           RoundingCase{10, 100, 15, 0, 15}, RoundingCase{100, 10, 50, 10, 10},
                                           RoundingCase{0, 100, -12, 10, 0}, RoundingCase{5, 100, 12, 10, 15}));

class RoundDownWithinLimits : public ::testing::TestWithParam<RoundingCase>
{
};

TEST_P(RoundDownWithinLimits, GivesThePreviousRasterPointWithinTheLimits)
{
    const RoundingCase& c = GetParam();
    EXPECT_DOUBLE_EQ(fRoundDownToIncrementWithinLimits(c.dMin, c.dMax, c.dValue, c.dIncrement), c.expected) << c;
}

// A value above the limit is clamped before it is rounded: 120 becomes 95, then 90. From a lower
// limit of 5, the value 37 goes down to 5 + 30 = 35.
INSTANTIATE_TEST_SUITE_P(Cases, RoundDownWithinLimits,
                         ::testing::Values(RoundingCase{0, 3.6e9, 4000, 10, 4000}, RoundingCase{0, 100, 37, 10, 30},
                                           RoundingCase{0, 100, 30 + 1e-12, 10, 30 + 1e-12},
                                           RoundingCase{5, 100, 37, 10, 35}, RoundingCase{0, 95, 120, 10, 90},
                                           RoundingCase{0, 95, 50, 10, 50}, RoundingCase{0, 95, 94, 10, 90},
                                           RoundingCase{10, 0, 5, 1, 0}, RoundingCase{0, 100, -7, 10, 0},
                                           RoundingCase{0, 100, 37, 0, 37}, RoundingCase{0, 100, 137, 0, 100}));

TEST(RoundUpToGradientRaster, PutsTimesOnTheTenMicrosecondRaster)
{
    // A time of 1e-12 stays at 0 thanks to the tolerance; a plain ceiling would give 10.
    const struct
    {
        double time;
        long expected;
    } cases[] = {{12, 20}, {20, 20}, {15, 20}, {-5, 0}, {29.99999999999, 30}, {0, 0}, {1e-12, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(fRoundUpToGradientRaster(c.time), c.expected) << c.time;
}

// The building blocks' spacings and lobe durations: down onto the raster, a time a hair below a raster point on it.
TEST(RoundDownToGradientRaster, PutsTimesOnTheTenMicrosecondRasterBelow)
{
    // Negative times give 0 rather than the raster point below, -10. Times too large saturate at
    // 2147483647, which is itself off the raster.
    const struct
    {
        double time;
        long expected;
    } cases[] = {{12, 10}, {20, 20}, {25, 20}, {29.99999999999, 30}, {-5, 0}, {0, 0}, {3.7e9, 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(fRoundDownToGradientRaster(c.time), c.expected) << c.time;
}

// Converting NaN to an integer is undefined in C++, so the helpers have to catch it before the
// cast.
TEST(RoundToGradientRaster, GivesZeroForATimeThatIsNotANumber)
{
    EXPECT_EQ(fRoundUpToGradientRaster(std::nan("")), 0);
    EXPECT_EQ(fRoundDownToGradientRaster(std::nan("")), 0);
}

TEST(RoundUpToGradientRaster, SaturatesAtTheLargestThirtyTwoBitLong)
{
    EXPECT_EQ(fRoundUpToGradientRaster(3.0e9), 2147483647L);
    EXPECT_EQ(fRoundUpToGradientRaster(1e300), 2147483647L);
    // The largest multiple of 10 below the limit must come back unchanged, so saturation may not
    // set in early.
    EXPECT_EQ(fRoundUpToGradientRaster(2147483640.0), 2147483640L);
}

} // namespace
