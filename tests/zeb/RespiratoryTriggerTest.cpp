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
    {"trigger_delay", {set("trig_delay1", "200")}},
    {"trigger_delay_slices_phase_stabilisation",
     {set("trig_delay1", "250"), set("slices", "3"), set("phase_stab", "on"), set("fat_sat", "saturation")}},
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

// A wait for the breath plays dummy kernels and records nothing; the lines after it start the trigger delay after the
// breath (played in whole rounds of dummies, a TR each), and at most one round later, the round in which the trigger
// is seen.
TEST_P(Respiratory, EachGroupOfLinesStartsTheTriggerDelayAfterABreath)
{
    const Playback p = playRespiratory(GetParam());
    if (!physics::preparedAndRun(p, GetParam().name))
        return;
    const MrPhysiology& physio = p.protocol().physiology();
    const double tr = static_cast<double>(p.protocol().tr()[0]);
    const double delay = static_cast<double>(physio.signal(physio.signal1).triggerDelay_us);
    const double delayPlayed = std::ceil(delay / tr) * tr;
    long groups = 0;
    bool waited = false;
    for (const PlayedBlock& block : p.blocks()) {
        if (block.fillsTriggerWait()) {
            EXPECT_TRUE(block.readouts.empty()) << "block at " << block.start;
            waited = true;
            continue;
        }
        if (!waited || block.readouts.empty())
            continue;
        const double sinceBreath = std::fmod(static_cast<double>(block.start), breath_us);
        EXPECT_GE(sinceBreath, delay) << "lines at " << block.start << " us";
        EXPECT_LE(sinceBreath, delayPlayed + tr) << "lines at " << block.start << " us";
        waited = false;
        ++groups;
    }
    EXPECT_GT(groups, 0);
}

INSTANTIATE_TEST_SUITE_P(Zeb, Respiratory, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

} // namespace
