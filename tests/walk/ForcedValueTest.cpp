// Values forced outside the limits that the walk found played, or crashing the host: each is refused by the host
// after a valid protocol was prepared there, and by a freshly started controller program with the same status.

#include "scansim/Measure.h"
#include "scansim/ScannerChoice.h"
#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using physics::force;
using physics::set;

constexpr double relativeTolerance = 1e-6;

struct Case
{
    const char* name;
    std::string sequence;
    std::vector<scansim::Edit> edits;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

class ForcedValue : public testing::TestWithParam<Case>
{
};

TEST_P(ForcedValue, IsRefusedByTheHostAndByAFreshController)
{
    const Case& c = GetParam();
    physics::PlayOptions options;
    options.edits = c.edits;
    options.run = false;
    const physics::Playback host = physics::play(c.sequence, options);
    ASSERT_FALSE(host.ok()) << c;
    EXPECT_EQ(host.stage(), scansim::Stage::Prep) << c;

    const scansim::BuildPaths paths{WALK_BUILD_DIR};
    scansim::RunRequest request;
    request.scannerFile = scansim::chooseScanner("3t", paths.buildDir).file;
    scansim::Report controller;
    scansim::runOnController(c.sequence, host.protocol(), request, paths, controller);
    EXPECT_EQ(controller.stage, scansim::Stage::Prep) << c;
    EXPECT_EQ(controller.status, host.status()) << c;
}

// The first three played and exported what was not played (a negative energy, or the energy of the pulse that an
// earlier protocol had left on the host); the next two divided by zero or allocated until the machine ran out. Shots
// of no lines in sequential slices and a trigger delay before the trigger played no readout while exporting a whole
// measurement (on the plain loop it passed the check and failed at the run); a flow count below the reference divided
// by zero; an even number of shared-phase segments played more time and energy than it exported. A readout of no
// columns gave the gradient-echo kernel a readout amplitude that is no number, and its rephase time overflowed; the
// time-of-flight kernel prepared it and failed at the check. Negative columns, no lines and a negative or no
// partition count played a measurement of other counts than the protocol's. Each kernel refuses these counts.
INSTANTIATE_TEST_SUITE_P(
    Walk, ForcedValue,
    testing::Values(
        Case{"negative_flip_angle", "zeb_parvo", {force("flip", "-91")}},
        Case{"negative_repetitions", "zeb_parvo", {force("repetitions", "-4")}},
        Case{"no_averages", "zeb", {force("averages", "0")}},
        Case{"shots_of_no_lines", "kad_urm", {force("segments", "0")}},
        Case{"more_lines_than_the_header_counts", "zeb", {force("lines", "1000000000")}},
        Case{"shots_of_no_lines_in_sequential_slices", "zeb_parvo", {set("msm", "sequential"), force("segments", "0")}},
        Case{"negative_shots", "ustrel", {set("msm", "sequential"), force("segments", "-19")}},
        Case{"negative_trigger_delay", "zeb_lumo", {set("sig_mode1", "ecg-trigger"), force("trig_delay1", "-100")}},
        Case{"negative_trigger_delay_on_the_plain_loop",
             "zeb",
             {set("sig_mode1", "ext-trigger"), force("trig_delay1", "-3")}},
        Case{"flow_count_below_the_reference", "kad_bel_lumo", {force("velocities", "-2")}},
        Case{"even_shared_phase_segments", "zeb_lumo", {set("h2o_sat", "saturation"), force("segments", "6")}},
        Case{"no_columns_gradient_echo_kernel", "kad_urm", {force("matrix", "0")}},
        Case{"no_columns_time_of_flight_kernel", "kad_orm", {force("matrix", "0")}},
        Case{"negative_columns", "zeb", {force("matrix", "-64")}},
        Case{"no_lines_gradient_echo_kernel", "zeb_kalo", {force("lines", "0")}},
        Case{"no_lines_susceptibility_kernel", "ustrel", {force("lines", "0")}},
        Case{"no_lines_flow_compensated_kernel", "zeb_ost", {force("lines", "0")}},
        Case{"negative_partitions", "kad_urm", {force("partitions", "-34"), force("te", "1.05")}},
        Case{"negative_partitions_time_of_flight", "kad_orm", {force("partitions", "-34")}},
        Case{"no_partitions_3D", "zeb", {set("dim", "3D"), force("partitions", "0")}}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// The protocol's band count past the sequence's saturation blocks read beyond the protocol's bands and crashed the
// host: the blocks the sequence has play.
TEST(ForcedBandCount, PastTheSaturationBlocksPlaysTheBlocksThereAre)
{
    const physics::Playback played = physics::play("zeb_kalo", {force("rsats", "1000000000")});
    ASSERT_TRUE(played.ok()) << std::hex << played.status();
    EXPECT_FALSE(played.readouts().empty());
}

// A real-part image forced on the flow cine: the loop plays no phase-correction pass for it, and the exported time
// and energy counted one.
TEST(ForcedRealPartImage, OnTheFlowCineExportsWhatIsPlayed)
{
    const physics::Playback played = physics::play("kad_bel_lumo", {force("recon_mode", "real")});
    ASSERT_TRUE(played.ok()) << std::hex << played.status();
    EXPECT_NEAR(played.exports().totalTime, played.playedDuration(), relativeTolerance * played.playedDuration());
    EXPECT_NEAR(played.exports().rfEnergy, played.playedEnergy(), relativeTolerance * played.playedEnergy());
}

} // namespace
