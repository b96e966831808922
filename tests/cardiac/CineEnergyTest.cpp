// The RF energy that RF supervision is given is the energy the controller plays: the triggered cine sequences over
// heart phases, segments and saturations, each played on the controller build and summed from its event log. The
// exported time is the time played, the waits for the heart left out.

#include "tests/fixture/KernelChecks.h"
#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using physics::force;
using physics::Playback;
using physics::set;

constexpr double relativeTolerance = 1e-6;
// A window and a heartbeat long enough for 20 heart phases of 110 ms.
constexpr const char* acquisitionWindow_ms = "2500";
constexpr const char* heartbeat_ms = "2600";

struct Case
{
    const char* name;
    std::string sequence;
    long segments;
    long phases;
    std::vector<scansim::Edit> saturations;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

const Case cases[] = {
    {"lumo_5_segments_1_phase_tsat", "zeb_lumo", 5, 1, {set("tsats", "1")}},
    {"lumo_5_segments_20_phases", "zeb_lumo", 5, 20, {}},
    {"lumo_7_segments_20_phases_tsat", "zeb_lumo", 7, 20, {set("tsats", "1")}},
    {"lumo_9_segments_5_phases_tsat", "zeb_lumo", 9, 5, {set("tsats", "1")}},
    {"lumo_9_segments_20_phases_tsat_rsat", "zeb_lumo", 9, 20, {set("tsats", "1"), set("rsats", "2")}},
    {"lumo_7_segments_20_phases_fat_sat", "zeb_lumo", 7, 20, {set("fat_sat", "saturation")}},
    {"lumo_7_segments_5_phases_tsat_two_slices", "zeb_lumo", 7, 5, {set("tsats", "1"), set("slices", "2")}},
    {"ost_1_segment_20_phases_tsat", "zeb_ost", 1, 20, {set("tsats", "1")}},
    {"ost_7_segments_20_phases_tsat", "zeb_ost", 7, 20, {set("tsats", "1")}},
    {"ost_3_segments_5_phases_rsat", "zeb_ost", 3, 5, {set("rsats", "2")}},
    {"nira_3_segments_20_phases_tsat", "zeb_nira", 3, 20, {set("tsats", "1")}},
    {"nira_7_segments_1_phase_fat_sat", "zeb_nira", 7, 1, {set("fat_sat", "saturation")}},
    {"flow_3_segments_20_phases_rsat", "kad_bel_lumo", 3, 20, {set("rsats", "1")}},
    {"flow_7_segments_5_phases", "kad_bel_lumo", 7, 5, {}},
};

class CineOnController : public ::testing::TestWithParam<Case>
{
protected:
    static Playback play(const Case& c)
    {
        physics::PlayOptions options;
        options.build = physics::Build::Controller;
        options.rhythm = heartbeat_ms;
        options.edits = {set("sig_mode1", "ecg-trigger"), set("segments", std::to_string(c.segments)),
                         set("tr", "120")};
        if (c.sequence != "kad_bel_lumo")
            options.edits.insert(options.edits.begin(), set("msm", "sequential"));
        options.edits.insert(options.edits.end(), c.saturations.begin(), c.saturations.end());
        // The dialog fits the phases into the heartbeat; here they are the case's.
        options.edits.push_back(force("acq_win1", acquisitionWindow_ms));
        options.edits.push_back(force("phys_phas", std::to_string(c.phases)));
        return physics::play(c.sequence, options);
    }
};

TEST_P(CineOnController, ExportsTheEnergyAndTimeItPlays)
{
    const Case& c = GetParam();
    const Playback p = play(c);
    if (!physics::preparedAndRun(p, c.name))
        return;
    ASSERT_EQ(p.protocol().phases(), c.phases);
    ASSERT_EQ(p.protocol().segments(), c.segments);
    physics::expectExportedEnergyIsPlayed(p, relativeTolerance);
    physics::expectExportedTimeIsPlayed(p, relativeTolerance);
}

INSTANTIATE_TEST_SUITE_P(Protocols, CineOnController, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

} // namespace
