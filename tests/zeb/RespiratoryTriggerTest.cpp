// Respiratory triggering on the controller build: each group of lines starts with a breath, the dummy kernels that
// keep the magnetisation steady until then fill the wait for the trigger, and the exported time and energy are what
// plays besides that wait.

#include "tests/fixture/KernelChecks.h"
#include "tests/fixture/Playback.h"

#include "platform/events/PhysioUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using physics::Playback;
using physics::PlayedBlock;
using physics::set;

constexpr double relativeTolerance = 1e-6;
constexpr double breath_us = physio::defaultRespiratoryPeriod_ms * 1000.0; // the simulated breath

struct Case
{
    const char* name;
    std::vector<scansim::Edit> edits;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

const Case cases[] = {
    {"segments_fitted_to_the_window", {}},
    {"one_segment", {set("segments", "1")}},
    {"three_slices_fat_saturation", {set("slices", "3"), set("fat_sat", "saturation")}},
    {"regional_saturation_phase_stabilisation", {set("rsats", "1"), set("phase_stab", "on")}},
    {"two_averages", {set("averages", "2")}},
    // Each measurement plays its own triggers.
    {"three_measurements_phase_stabilisation", {set("repetitions", "2"), set("phase_stab", "on")}},
};

Playback playRespiratory(const Case& c)
{
    physics::PlayOptions options;
    options.build = physics::Build::Controller;
    options.edits = {set("matrix", "64"), set("sig_mode1", "respiration-trigger")};
    options.edits.insert(options.edits.end(), c.edits.begin(), c.edits.end());
    return physics::play("zeb", options);
}

class Respiratory : public ::testing::TestWithParam<Case>
{
};

TEST_P(Respiratory, ExportsWhatPlaysBesidesTheWaitForTheBreath)
{
    const Playback p = playRespiratory(GetParam());
    if (!physics::preparedAndRun(p, GetParam().name))
        return;
    physics::expectExportedTimeIsPlayed(p, relativeTolerance);
    physics::expectExportedEnergyIsPlayed(p, relativeTolerance);
    // The dummy kernels of the wait play RF of their own.
    EXPECT_GT(p.playedWithWaits(), p.playedDuration());
    EXPECT_GT(p.playedEnergyWithWaits(), p.playedEnergy());
}

INSTANTIATE_TEST_SUITE_P(Zeb, Respiratory, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// A wait for the breath plays dummy kernels and records nothing; the lines after it start with the breath's trigger.
TEST(RespiratoryTrigger, EachGroupOfLinesStartsWithABreath)
{
    const Playback p = playRespiratory(cases[0]);
    ASSERT_TRUE(physics::preparedAndRun(p, cases[0].name));
    const double tr = static_cast<double>(p.protocol().tr()[0]);
    long groups = 0;
    bool waited = false;
    for (const PlayedBlock& block : p.blocks()) {
        if (block.fillsTriggerWait()) {
            EXPECT_TRUE(block.readouts.empty()) << "block at " << block.start;
            EXPECT_FALSE(block.rfPulses.empty()) << "block at " << block.start;
            waited = true;
            continue;
        }
        if (!waited || block.readouts.empty())
            continue;
        // One dummy round plays after the trigger is seen: the lines start within it.
        const double sinceBreath = std::fmod(static_cast<double>(block.start), breath_us);
        EXPECT_LE(sinceBreath, tr) << "lines at " << block.start << " us";
        waited = false;
        ++groups;
    }
    const long segments = p.protocol().segments();
    EXPECT_EQ(groups, static_cast<long>(p.readouts().size()) / segments);
}

} // namespace
