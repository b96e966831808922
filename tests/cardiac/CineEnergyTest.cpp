// The RF energy that RF supervision is given is the energy the controller plays: the triggered cine sequences over
// heart phases, segments and saturations, each played on the controller build and summed from its event log. The
// exported time is the time played, the waits for the heart left out.

#include "tests/fixture/KernelChecks.h"
#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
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

// A cine of 512 lines, 2 slices, 128 heart phases, 32 averages and 513 measurements makes more kernel calls than a
// 32-bit count holds. Each call plays the same excitation, so its exported energy is what one call plays, measured on a
// played measurement of one heart phase and one average, times the calls.
TEST(CineEnergy, MoreCallsThanA32BitCountExportTheEnergyOfEveryCall)
{
    constexpr std::int64_t lines = 512;
    constexpr std::int64_t slices = 2;
    constexpr std::int64_t phases = 128;
    constexpr std::int64_t averages = 32;
    constexpr std::int64_t measurements = 513;
    constexpr std::int64_t calls = lines * slices * phases * averages * measurements;
    static_assert(calls > std::numeric_limits<std::int32_t>::max());
    auto protocol = [](std::int64_t phaseCount, std::int64_t averageCount, std::int64_t repetitions) {
        return std::vector<scansim::Edit>{set("sig_mode1", "ecg-trigger"),
                                          set("matrix", std::to_string(lines)),
                                          set("slices", std::to_string(slices)),
                                          set("tr", "30"),
                                          force("acq_win1", "4000"),
                                          force("phys_phas", std::to_string(phaseCount)),
                                          force("averages", std::to_string(averageCount)),
                                          force("repetitions", std::to_string(repetitions))};
    };
    physics::PlayOptions one;
    one.edits = protocol(1, 1, 0);
    one.rhythm = "5000";
    const Playback played = physics::play("zeb_ost", one);
    ASSERT_TRUE(physics::preparedAndRun(played, "one phase and average"));
    long excitations = 0;
    for (const physics::PlayedBlock& block : played.blocks())
        for (const physics::PlayedRF& rf : block.rfPulses)
            excitations += rf.role == "excitation" ? 1 : 0;
    ASSERT_EQ(excitations, lines * slices);
    const double perCall = played.playedEnergy() / static_cast<double>(excitations);

    physics::PlayOptions large;
    large.edits = protocol(phases, averages, measurements - 1);
    large.run = false;
    const Playback prepared = physics::play("zeb_ost", large);
    ASSERT_TRUE(prepared.ok()) << std::hex << prepared.status();
    const double expected = perCall * static_cast<double>(calls);
    EXPECT_NEAR(prepared.exports().rfEnergy, expected, relativeTolerance * expected);
}

} // namespace
