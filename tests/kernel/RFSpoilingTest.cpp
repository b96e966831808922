// RF spoiling: the phase of the n-th excitation is 50 n (n + 1) / 2 degrees, kept modulo 360000 degrees, however many
// turns the series has made; the phase register's wrap gives what fmod gives, sign and all.

#include "src/acquisition/RFSpoiling.h"
#include "src/common/PhaseWrap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr long wrapDegrees = 360000;
constexpr double turn = 360000.0;

TEST(RFSpoiling, ThePhaseGrowsQuadraticallyThroughManyTurns)
{
    // Far enough for the increment itself to pass a whole turn twice.
    constexpr long steps = 20000;
    RFSpoilState spoil;
    for (long n = 1; n <= steps; ++n) {
        spoil.advance();
        const long phase = (25 * n * (n + 1)) % wrapDegrees;
        const long increment = (50 * n) % wrapDegrees;
        ASSERT_EQ(spoil.phase, static_cast<double>(phase)) << "step " << n;
        ASSERT_EQ(spoil.increment, static_cast<double>(increment)) << "step " << n;
    }
}

struct WrapCase
{
    double degrees;
    double expected;
};

TEST(RFSpoiling, TheWrapKeepsTheRemainderAndItsSign)
{
    const WrapCase cases[] = {
        {0.0, 0.0},           {-0.0, -0.0},       {359999.5, 359999.5}, {360000.0, 0.0},
        {719999.0, 359999.0}, {720000.0, 0.0},    {720050.0, 50.0},     {-359999.0, -359999.0},
        {-360000.0, -0.0},    {-360050.0, -50.0}, {1080000.25, 0.25},
    };
    for (const WrapCase& c : cases) {
        const double wrapped = wrapToTurns(c.degrees, turn);
        EXPECT_EQ(wrapped, c.expected) << c.degrees;
        EXPECT_EQ(std::signbit(wrapped), std::signbit(c.expected)) << c.degrees;
    }
}

} // namespace
