/*
 * Derives how many encodings are sampled and which encoding loop runs innermost, by pure
 * arithmetic on the arguments and without shared state.
 */
#include "src/acquisition/KSpaceCounts.h"

#include <cmath>

namespace {

constexpr double quarterTurn_deg = 45.0;
constexpr double threeQuarterTurn_deg = 135.0;

} // namespace

long measuredEncodingCount(long centre, long highest, long acceleration, long referenceLines)
{
    const long g = referenceLines;
    const long above = highest - centre;
    const long belowReference = g - g / 2 - 1;
    const long aboveReference = g / 2;
    // The reference terms cancel to 1, the centre, so every line up to the highest counts.
    if (acceleration == 0)
        return g + above + centre - belowReference - aboveReference;
    const long a = acceleration;
    // Centre 128, highest 255, acceleration 2 and 24 reference lines give 24 + 63 + 64 - 5 - 6 =
    // 140.
    return g + above / a + centre / a - belowReference / a - aboveReference / a;
}

LoopOrder breastLoopOrder(double normalFirst, double normalSecond, double normalThird, double inPlaneRotation_deg)
{
    const double a = std::fabs(normalFirst);
    const double b = std::fabs(normalSecond);
    const double c = std::fabs(normalThird);
    // Strict comparisons send ties to partitions, as does exactly 45 degrees.
    if (a > b && a > c) {
        const double theta = std::fabs(inPlaneRotation_deg);
        return theta < quarterTurn_deg || theta > threeQuarterTurn_deg ? linesInnermost : partitionsInnermost;
    }
    if (c > a && c > b)
        return linesInnermost;
    return partitionsInnermost;
}
