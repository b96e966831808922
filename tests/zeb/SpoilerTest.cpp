// The spoiler after the saturation pulses, measured on the played gradients.

#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using physics::Axis;
using physics::set;

constexpr double momentTolerance = 1.0; // mT/m us

double momentOn(const physics::PlayedBlock& block, Axis axis)
{
    double m = 0.0;
    for (const physics::PlayedGradient& g : block.gradients)
        if (g.axis == axis)
            m += g.amplitude * (static_cast<double>(g.duration) - 0.5 * static_cast<double>(g.rampUp) +
                                0.5 * static_cast<double>(g.rampDown));
    return m;
}

// The spoiler plays in a block of its own: gradients only, on the read and the slice axis.
std::vector<const physics::PlayedBlock*> spoilerBlocks(const physics::Playback& p)
{
    std::vector<const physics::PlayedBlock*> blocks;
    for (const physics::PlayedBlock& b : p.blocks())
        if (b.rfPulses.empty() && b.readouts.empty() && momentOn(b, Axis::Slice) != 0.0)
            blocks.push_back(&b);
    return blocks;
}

// Eight slices in 200 ms with the weak fat saturation (at most 75 ms apart): every third call, three per TR.
const std::vector<scansim::Edit> quickFatSaturation = {set("tr", "200"), set("slices", "8"), set("fat_sat", "quick"),
                                                       set("fat_sat_mode", "weak")};

// A quick fat saturation sweeps the spoiler between its moments; a protocol prepared after it with fat saturation in
// every call must not inherit that sweep's step: at 2.9 T both moments are then 65000.
TEST(Spoiler, KeepsItsMomentsAfterAQuickSaturationWasPrepared)
{
    physics::PlayOptions options;
    options.edits = quickFatSaturation;
    options.edits.push_back(set("fat_sat", "saturation"));
    const physics::Playback p = physics::play("zeb", options);
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    const auto blocks = spoilerBlocks(p);
    ASSERT_FALSE(blocks.empty());
    for (const physics::PlayedBlock* b : blocks) {
        EXPECT_NEAR(momentOn(*b, Axis::Read), 65000.0, momentTolerance) << "block at " << b->start;
        EXPECT_NEAR(momentOn(*b, Axis::Slice), 65000.0, momentTolerance) << "block at " << b->start;
    }
}

TEST(Spoiler, QuickFatSaturationSweepsTheMomentsOverThreeSteps)
{
    physics::PlayOptions options;
    options.edits = quickFatSaturation;
    const physics::Playback p = physics::play("zeb", options);
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    const auto blocks = spoilerBlocks(p);
    ASSERT_GE(blocks.size(), 3u);
    // Low 9000, high 135000, step 42000: read runs 135000, 51000, 93000, slice the other way.
    const double read[] = {135000.0, 51000.0, 93000.0};
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const double r = momentOn(*blocks[i], Axis::Read);
        const double s = momentOn(*blocks[i], Axis::Slice);
        EXPECT_NEAR(r + s, 144000.0, 2 * momentTolerance) << "spoiler " << i;
        if (i < 3) {
            EXPECT_NEAR(r, read[i], momentTolerance) << "spoiler " << i;
        }
    }
}

} // namespace
