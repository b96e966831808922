// Water and fat excitation: binomial trains of 1-1 or 1-2-1 sub-pulses, chosen by the fat and water suppression of the
// protocol at hand, whatever an earlier preparation chose.

#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using physics::set;

// The number of excitation sub-pulses of the kernels of a run (one value when every kernel plays the same train).
std::set<std::size_t> subPulses(const std::vector<scansim::Edit>& edits)
{
    physics::PlayOptions options;
    options.edits = {set("sl_thick", "10")};
    options.edits.insert(options.edits.end(), edits.begin(), edits.end());
    const physics::Playback p = physics::play("zeb", options);
    EXPECT_TRUE(p.ok()) << std::hex << p.status();
    std::set<std::size_t> counts;
    for (const physics::PlayedBlock& block : p.blocks()) {
        if (block.readouts.empty())
            continue;
        std::size_t n = 0;
        for (const physics::PlayedRF& rf : block.rfPulses)
            n += rf.excites() ? 1 : 0;
        counts.insert(n);
    }
    return counts;
}

TEST(WaterExcitation, TrainFollowsTheProtocolNotAnEarlierTrial)
{
    const std::set<std::size_t> one{1}, two{2}, three{3};
    EXPECT_EQ(subPulses({}), one);
    EXPECT_EQ(subPulses({set("fat_sat", "water-excitation")}), three);
    EXPECT_EQ(subPulses({set("fat_sat", "water-excitation-fast")}), two);
    // After a preparation with the 1-1 train, fat excitation goes back to the 1-2-1 train.
    EXPECT_EQ(
        subPulses({set("fat_sat", "water-excitation-fast"), set("fat_sat", "none"), set("h2o_sat", "fat-excitation")}),
        three);
}

} // namespace
