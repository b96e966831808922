// Edits within the limits that the walk found playing the echo off the header's centre column: with an asymmetric
// window whose echo falls on a fraction of a microsecond, the samples cut before the window came out one too many.
// With flow compensation and a narrow bandwidth the samples cut before the window are taken while the prephasers
// still play, before any read moment: the echo lies among the samples kept.

#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using physics::set;

// The readout starts on the microsecond raster, its samples need not: k = 0 lies within that of the centre sample.
constexpr double startRaster_us = 1.0;
constexpr double stopAfter_s = 1.0; // past the dummy blocks before the first readout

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

class EchoColumn : public testing::TestWithParam<Case>
{
};

TEST_P(EchoColumn, KSpaceCentreIsPlayedOnTheHeadersCentreColumn)
{
    const Case& c = GetParam();
    physics::PlayOptions options;
    options.edits = c.edits;
    options.stopAfter = stopAfter_s;
    const physics::Playback played = physics::play(c.sequence, options);
    ASSERT_FALSE(played.readouts().empty()) << c << ": status " << std::hex << played.status();
    for (const physics::Readout& r : played.readouts())
        EXPECT_NEAR(r.excitation + r.echoTime, r.centreTime, startRaster_us) << c << ": " << r;
}

INSTANTIATE_TEST_SUITE_P(Walk, EchoColumn,
                         testing::Values(Case{"asymmetric_window_320_columns", "kad_urm", {set("matrix", "320")}},
                                         Case{"asymmetric_window_low_phase_resolution",
                                              "kad_urm",
                                              {set("matrix", "320"), set("ph_res", "0.26")}},
                                         Case{"samples_cut_during_the_flow_compensated_prephasers",
                                              "zeb",
                                              {set("flow_comp", "read-slice"), set("aecho", "on"), set("bw", "70")}}),
                         [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

} // namespace
