// The magnet-axis check on blocks handed to it as the real-time system hands them over. The bound that clears most
// blocks must never clear one that the test at the breakpoints refuses, and a lobe carried from block to block keeps
// the name that a refusal gives it.

#include "tests/platform_events/RandomRotation.h"

#include "platform/events/GradientLimitCheck.h"

#include "platform/events/EventStatus.h"
#include "platform/events/GradientPulse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using BlockGradients = MagnetAxisCheck::BlockGradients;

// What the two tests of the check say of one block.
struct Verdicts
{
    bool stepping;    // a lobe steps an axis
    bool carriedStep; // a lobe carried into the block stepped at its start, in an earlier block
    bool cleared;     // by the bound
    Status breakpoints;
};

struct MagnetAxisCheckProbe
{
    // Judges a block both ways, with the lobes carried into it; where the breakpoints pass it, the lobes that outlast
    // it are carried on, as the check carries them.
    static Verdicts judge(MagnetAxisCheck& check, const BlockGradients& gradients, const sROT_MATRIX& rotation,
                          std::int64_t blockStart, std::int64_t blockEnd, const GradientLimits& limits)
    {
        check.collect(gradients, rotation, blockStart);
        const bool carriedStep = std::any_of(check.m_lobes.begin(), check.m_lobes.begin() + check.m_carried,
                                             [](const MagnetLobe& lobe) { return lobe.rampUp == 0; });
        const bool cleared = check.clearlyWithinLimits(limits);
        RefusalText text;
        const Status s = check.checkAtBreakpoints(gradients, blockStart, blockEnd, limits, text);
        if (status::isSuccess(s))
            check.keepOutlasting(gradients, blockEnd);
        return {check.m_stepping, carriedStep, cleared, s};
    }
};

namespace {

using events::LogicalAxis;

const GradientLimits limits{40.0, 5.0}; // mT/m, us per mT/m
constexpr long raster = 10;             // us

events::GradientEvent lobe(const char* id, LogicalAxis axis, long start, long rampUp, long flat, long rampDown,
                           double amplitude)
{
    events::GradientEvent e{};
    std::snprintf(e.id, sizeof e.id, "%s", id);
    e.axis = axis;
    e.start = start;
    e.rampUp = rampUp;
    e.duration = rampUp + flat;
    e.rampDown = rampDown;
    e.amplitude = amplitude;
    return e;
}

// Blocks of lobes near the limits: turned at random or onto the magnet axes, overlapping one another, spilling into
// the next block, some stepping an axis, some handing a step over to the next lobe at its amplitude, some too strong
// or too steep.
class RandomBlocks
{
public:
    explicit RandomBlocks(unsigned seed) : m_random(seed) {}

    long next(BlockGradients& gradients, sROT_MATRIX& rotation)
    {
        if (pick(0, 2) > 0)
            rotation = pick(0, 1) == 0 ? randomRotation(m_random) : axisAligned();
        const long duration = raster * pick(20, 200);
        std::vector<events::GradientEvent> lobes;
        const int count = pick(1, 6);
        for (int i = 0; i < count; ++i)
            addLobe(lobes, duration);
        std::sort(lobes.begin(), lobes.end(),
                  [](const events::GradientEvent& a, const events::GradientEvent& b) { return a.start < b.start; });
        gradients.count = 0;
        for (const events::GradientEvent& e : lobes)
            gradients.append() = e;
        return duration;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(m_random); }

    // From a little steeper than the rise time allows to three times as long, on the raster.
    long rampFor(double amplitude)
    {
        const double shortest = std::fabs(amplitude) * limits.minRiseTime;
        return std::max(raster, raster * static_cast<long>(std::ceil(shortest * uniform(0.9, 3.0) / raster)));
    }

    void addLobe(std::vector<events::GradientEvent>& lobes, long duration)
    {
        const auto axis = static_cast<LogicalAxis>(pick(0, 2));
        const int kind = pick(0, 15);
        const bool small = kind < 2; // small enough to step within the tolerance of the rise time
        const bool handsOver = kind == 2 || kind == 3;
        const bool steps = kind == 4 || (small && pick(0, 1) == 0);
        double magnitude = small ? uniform(0.01, 0.3) : limits.maxAmplitude * uniform(0.05, 0.6);
        long rampUp = steps ? 0 : rampFor(magnitude);
        long rampDown = handsOver ? 0 : rampFor(magnitude);
        // On either side of a limit by a few parts in a hundred thousand: the amplitude, or the rise time on a ramp
        // of the raster.
        const double nearOne = 1.0 + uniform(-1e-5, 1e-5);
        if (kind == 5) {
            magnitude = limits.maxAmplitude * (1.0 + amplitudeTolerance) * nearOne;
            rampUp = rampDown = rampFor(magnitude);
        }
        if (kind == 6) {
            rampUp = rampDown = raster * pick(1, 15);
            magnitude = double(rampUp + rampTolerance_us) / limits.minRiseTime * nearOne;
        }
        const double amplitude = pick(0, 1) == 0 ? magnitude : -magnitude;
        const long length = rampUp + raster * pick(0, 80);
        const long latestStart = handsOver ? std::max(0L, duration - length) : duration;
        const long start = raster * pick(0, static_cast<int>(latestStart / raster));
        lobes.push_back(lobe("random", axis, start, rampUp, length - rampUp, rampDown, amplitude));
        // A lobe that ends in a step hands it over to one that starts with it at its amplitude.
        if (handsOver)
            lobes.push_back(
                lobe("taking over", axis, start + length, 0, raster * pick(0, 40), rampFor(amplitude), amplitude));
    }

    // A permutation of the axes with signs: each logical axis on one magnet axis.
    sROT_MATRIX axisAligned()
    {
        int columns[3] = {0, 1, 2};
        std::shuffle(columns, columns + 3, m_random);
        sROT_MATRIX r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.dMat[i][j] = j == columns[i] ? (pick(0, 1) == 0 ? 1.0 : -1.0) : 0.0;
        return r;
    }

    std::mt19937 m_random;
};

TEST(MagnetAxisBound, NeverClearsABlockThatTheBreakpointsRefuse)
{
    constexpr unsigned runs = 3000;
    constexpr int blocksPerRun = 4;
    auto check = std::make_unique<MagnetAxisCheck>();
    auto gradients = std::make_unique<BlockGradients>();
    int blocks = 0, cleared = 0, refused = 0, steppingCleared = 0, steppingRefused = 0, carriedStepCleared = 0;
    for (unsigned seed = 1; seed <= runs; ++seed) {
        RandomBlocks random(seed);
        check->reset();
        sROT_MATRIX rotation;
        std::int64_t start = 0;
        for (int b = 0; b < blocksPerRun; ++b) {
            const long duration = random.next(*gradients, rotation);
            const Verdicts v =
                MagnetAxisCheckProbe::judge(*check, *gradients, rotation, start, start + duration, limits);
            const bool breakpointsRefuse = status::isFailure(v.breakpoints);
            EXPECT_FALSE(v.cleared && breakpointsRefuse) << "seed " << seed << ", block " << b;
            ++blocks;
            cleared += v.cleared ? 1 : 0;
            refused += breakpointsRefuse ? 1 : 0;
            steppingCleared += v.stepping && v.cleared ? 1 : 0;
            steppingRefused += v.stepping && breakpointsRefuse ? 1 : 0;
            carriedStepCleared += v.carriedStep && v.cleared ? 1 : 0;
            if (breakpointsRefuse)
                break; // a refused block ends the run
            start += duration;
        }
    }
    // The blocks test both sides: many cleared by the bound, many refused, with steps among both.
    EXPECT_GT(cleared, blocks / 5);
    EXPECT_GT(refused, blocks / 10);
    EXPECT_GT(steppingCleared, blocks / 100);
    EXPECT_GT(steppingRefused, blocks / 100);
    EXPECT_GT(carriedStepCleared, blocks / 100);
}

struct CarriedCase
{
    const char* what;
    std::vector<std::vector<events::GradientEvent>> blocks; // each block lasts blockLength
    Status expected;                                        // of the last block
    const char* refusal;
};

void PrintTo(const CarriedCase& c, std::ostream* os)
{
    *os << c.what;
}

constexpr long blockLength = 500; // us

// Unrotated, so that the slice axis is magnet axis z. A lobe 'short' (10 mT/m) ends in the second block; 'long'
// (30 mT/m, from 200 to 2600 us) outlasts two blocks, moving up in the carried lobes when 'short' ends. In the third
// block (from 1000 us) a lobe on top of it breaks the 40 mT/m limit, by 45 or 65 mT/m on its flat top at 200 us.
// 'spill' ramps down from 20 mT/m at the second block's start, while 'next' ramps to -20 mT/m: 40 mT/m in 150 us.
const std::vector<events::GradientEvent> shortAndLong = {lobe("short", LogicalAxis::Slice, 0, 200, 300, 200, 10.0),
                                                         lobe("long", LogicalAxis::Slice, 200, 200, 2000, 200, 30.0)};
const CarriedCase carriedCases[] = {
    {"a lobe carried through two blocks names the fault it dominates",
     {shortAndLong, {}, {lobe("late", LogicalAxis::Slice, 0, 200, 100, 200, 15.0)}},
     status::blockAmplitude,
     "gradient 'long' (slice, from -800 us): magnet axis z reaches 45.000 mT/m at 200 us"},
    {"the block's own lobe named among carried ones",
     {shortAndLong, {}, {lobe("late", LogicalAxis::Slice, 0, 200, 100, 200, 35.0)}},
     status::blockAmplitude,
     "gradient 'late' (slice, from 0 us): magnet axis z reaches 65.000 mT/m at 200 us"},
    {"a carried ramp named where it meets the next block's",
     {{lobe("spill", LogicalAxis::Slice, 50, 150, 300, 150, 20.0)},
      {lobe("next", LogicalAxis::Slice, 0, 150, 100, 150, -20.0)}},
     status::blockSlewRate,
     "gradient 'spill' (slice, from -450 us): magnet axis z ramps at 3.750 us per mT/m at 0 us"},
    {"carried lobes within the limits", {shortAndLong, {}, {}}, status::ok, ""},
};

class CarriedLobes : public ::testing::TestWithParam<CarriedCase>
{
};

TEST_P(CarriedLobes, AreSummedAndNamedInTheBlocksTheyReach)
{
    const CarriedCase& c = GetParam();
    auto check = std::make_unique<MagnetAxisCheck>();
    auto gradients = std::make_unique<BlockGradients>();
    RefusalText text = "";
    Status s = status::ok;
    std::int64_t start = 0;
    for (const std::vector<events::GradientEvent>& block : c.blocks) {
        gradients->count = 0;
        for (const events::GradientEvent& e : block)
            gradients->append() = e;
        s = check->check(*gradients, sROT_MATRIXUnity, start, start + blockLength, limits, text);
        start += blockLength;
        if (status::isFailure(s))
            break;
    }
    EXPECT_EQ(s, c.expected) << text;
    EXPECT_NE(std::string(text).find(c.refusal), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, CarriedLobes, ::testing::ValuesIn(carriedCases));

} // namespace
