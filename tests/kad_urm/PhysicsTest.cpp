// The played events of the contrast-enhanced angiography sequence, integrated: the echo at TE, every line and
// partition where its header says and measured once, the encodings rewound, RF spoiling, the quick saturation once per
// set of partitions, and the exported time, energy and time to the k-space centre equal to what was played.

#include "tests/fixture/KernelChecks.h"
#include "tests/fixture/Playback.h"

#include "scansim/io/StatusText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using physics::Axis;
using physics::force;
using physics::Playback;
using physics::Readout;
using physics::set;

constexpr double kTolerance = 1e-3;      // encoding steps
constexpr double echoTolerance_us = 1.0; // the ADC raster
constexpr double gradientRaster_us = 10.0;
constexpr double momentTolerance = 1e-3;  // mT/m us
constexpr double timeTolerance = 1e-6;    // relative
constexpr double energyTolerance = 1e-6;  // relative
constexpr double rfSpoilIncrement = 50.0; // degrees
constexpr double rfSpoilTolerance_deg = 1e-6;

struct Case
{
    const char* name;
    std::vector<scansim::Edit> edits;
    std::string scanner = "3t";
    physics::Build build = physics::Build::Host;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"new_protocol", {}},
        {"quick_fat_saturation", {set("fat_sat", "saturation")}},
        {"regional_bands", {set("rsats", "2")}},
        // On the slow gradients an oblique slab's last encoding ramps and a band's slice lobe share a magnet axis.
        {"regional_bands_oblique_slow_gradients",
         {set("tr.0", "5.21"), set("rsats", "2"), set("normal", "-0.359270657691,0.841384487599,-0.403728545621")},
         "1.5t-slow",
         physics::Build::Controller},
        {"segments", {set("segments", "3")}},
        {"segments_centre_first", {set("segments", "5"), set("reorder", "centric")}},
        {"segments_inversion", {set("segments", "3"), set("inv", "inversion-nonselective")}},
        {"segments_fat_saturation", {set("segments", "3"), set("fat_sat", "saturation")}},
        {"segments_ecg_trigger", {set("segments", "3"), set("sig_mode1", "ecg-trigger")}},
        {"elliptical", {set("es", "on")}},
        {"parallel_acquisition", {set("pat", "lines"), set("pat_lines_pe", "24")}},
        {"segments_parallel_acquisition", {set("segments", "3"), set("pat", "lines"), set("pat_lines_pe", "24")}},
        {"view_sharing", {set("dravik", "on")}},
        // View sharing's preparing passes play the inversion as well.
        {"view_sharing_segments_inversion",
         {set("dim", "2D"), set("segments", "5"), set("dravik", "on"), set("inv", "inversion-nonselective"),
          set("repetitions", "1")}},
        {"water_excitation", {set("fat_sat", "water-excitation-fast")}},
        {"angiography_pulse_averages", {set("rf_type", "fast"), set("averages", "2")}},
        {"two_slabs", {set("slices", "2")}},
        {"partial_fourier_7_8", {set("ppff", "7/8")}},
        {"1_5t", {}, "1.5t"},
        {"0_35t", {}, "0.35t"},
        {"controller_build", {set("segments", "3")}, "3t", physics::Build::Controller},
    };
    return all;
}

constexpr char sequence[] = "kad_urm";
class Played : public physics::PlayedCases<Case, sequence>
{
};

TEST_P(Played, EchoFallsOnTheCentreColumnAtTheMinimumTE)
{
    if (!preparedAndRun())
        return;
    const double te = static_cast<double>(playback().protocol().te()[0]);
    for (const Readout& r : playback().readouts()) {
        EXPECT_NEAR(r.k(Axis::Read), 0.0, kTolerance) << r;
        const double echo = r.excitation + r.echoTime - physics::teOrigin(playback().blocks()[r.block]);
        // The kernel rounds its minimum TE up to the gradient raster before the fill, while the echo stays on its
        // sample: it falls within one raster step before TE, never after.
        EXPECT_LE(echo, te + echoTolerance_us) << r;
        EXPECT_GT(echo, te - gradientRaster_us) << r;
    }
}

TEST_P(Played, EachLineAndPartitionIsWhereItsHeaderSaysAndMeasuredOnce)
{
    if (!preparedAndRun())
        return;
    physics::expectEncodedWhereHeadersSayOnce(playback(), kTolerance);
}

// The kernel undoes its phase encoding before the next excitation.
TEST_P(Played, EncodingsAreRewoundBeforeTheNextExcitation)
{
    if (!preparedAndRun())
        return;
    physics::expectPhaseEncodingRewound(playback(), momentTolerance);
}

TEST_P(Played, ExcitationsAreRFSpoiledQuadratically)
{
    if (!preparedAndRun())
        return;
    const auto phases = physics::excitationPhases(playback());
    ASSERT_FALSE(phases.empty());
    physics::expectQuadraticRFSpoiling(phases, rfSpoilIncrement, rfSpoilTolerance_deg, "slab");
}

TEST_P(Played, OnlyTheLastReadoutClosesTheMeasurement)
{
    if (!preparedAndRun())
        return;
    physics::expectOnlyTheLastReadoutCloses(playback().readouts());
}

TEST_P(Played, ExportedTimeAndEnergyAreWhatIsPlayed)
{
    if (!preparedAndRun())
        return;
    physics::expectExportedTimeIsPlayed(playback(), timeTolerance);
    physics::expectExportedEnergyIsPlayed(playback(), energyTolerance);
}

// Unsegmented, the sequence shows when the k-space centre is measured: the start of the kernel block that records the
// centre line of the centre partition, counted from the start of the measurement.
TEST_P(Played, ExportedTimeToTheKSpaceCentreIsWhenItIsPlayed)
{
    if (!preparedAndRun())
        return;
    const double exported_s = playback().exports().timeToCentre;
    if (playback().protocol().segments() > 1) {
        EXPECT_EQ(exported_s, 0.0);
        return;
    }
    constexpr double us_per_s = 1e6;
    for (const Readout& r : playback().readouts()) {
        const auto& h = r.header();
        if (h.line == h.centreLine && h.partition == h.centrePartition) {
            const double played_s = static_cast<double>(playback().blocks()[r.block].start) / us_per_s;
            EXPECT_NEAR(exported_s, played_s, 1.0 / us_per_s) << r;
            return;
        }
    }
    ADD_FAILURE() << "no readout of the k-space centre";
}

INSTANTIATE_TEST_SUITE_P(KadUrm, Played, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST_P(Played, KeptSamplesAreClearOfTheEncodingLobes)
{
    if (!preparedAndRun())
        return;
    physics::expectKeptSamplesClearOfEncoding(playback());
}

// TE may stay a raster step above the kernel's minimum: thicker partitions lower the minimum by a step and TE is
// kept, its fill played on both sides of the echo. Thinner ones raise the minimum above TE, and the editor's correction
// brings TE up to it. Either way every kernel block lasts TR, as exported.
struct ToleranceCase
{
    const char* name;
    std::vector<scansim::Edit> edits;
    std::string scanner;
};

std::ostream& operator<<(std::ostream& out, const ToleranceCase& c)
{
    return out << c.name;
}

class PlayedWithTEWithinItsTolerance : public ::testing::TestWithParam<ToleranceCase>
{
};

TEST_P(PlayedWithTEWithinItsTolerance, EveryKernelBlockLastsTRAndTheExportedTimeIsPlayed)
{
    const Playback p = physics::play("kad_urm", GetParam().edits, GetParam().scanner);
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    const long tr = p.protocol().tr()[0];
    long kernelBlocks = 0;
    for (const physics::PlayedBlock& block : p.blocks())
        if (!block.readouts.empty()) {
            EXPECT_EQ(block.duration, tr) << "block at " << block.start;
            ++kernelBlocks;
        }
    EXPECT_GT(kernelBlocks, 0);
    physics::expectExportedTimeIsPlayed(p, timeTolerance);
    physics::expectKeptSamplesClearOfEncoding(p);
}

INSTANTIATE_TEST_SUITE_P(
    KadUrm, PlayedWithTEWithinItsTolerance,
    ::testing::Values(ToleranceCase{"minimum_a_step_below_te", {set("part_thickness", "2.05")}, "3t"},
                      ToleranceCase{"minimum_a_step_above_te", {set("part_thickness", "1.93")}, "3t"},
                      // 1.96 ms is the minimum on 0.35t.
                      ToleranceCase{"te_forced_a_step_above_the_minimum_0_35t", {force("te", "1.97")}, "0.35t"}),
    [](const ::testing::TestParamInfo<ToleranceCase>& param) { return std::string(param.param.name); });

// One process plays one protocol after another, as the host does with the plug-in loaded. The last kernel of an
// oblique slab at a short TR leaves its rewinders ramping past its block; on the slow gradients they and a transverse
// slab's first slice lobe would together ramp magnet axis z faster than it can. The new protocol must play from a quiet
// gradient system, as in a fresh process.
TEST(PlayedAfterAnotherProtocol, NewProtocolPlaysAsInAFreshProcess)
{
    const std::string slow = "1.5t-slow";
    const Playback before = physics::play("kad_urm", {set("tr.0", "5.21"), set("normal", "0,0.8,0.6")}, slow);
    ASSERT_TRUE(before.ok());
    const physics::PlayedBlock& last = before.blocks().back();
    bool rampsPastTheEnd = false;
    for (const physics::PlayedGradient& g : last.gradients)
        rampsPastTheEnd = rampsPastTheEnd || g.start + g.duration + g.rampDown > last.duration;
    ASSERT_TRUE(rampsPastTheEnd) << "the earlier protocol no longer leaves ramps running: the test shows nothing";

    const Playback loaded = physics::play("kad_urm", {}, slow);
    ASSERT_TRUE(loaded.ok()) << "refused at stage " << static_cast<int>(loaded.stage()) << ": "
                             << scansim::describeStatus(loaded.status());
    physics::PlayOptions freshProcess;
    freshProcess.scanner = slow;
    freshProcess.build = physics::Build::Controller;
    const Playback fresh = physics::play("kad_urm", freshProcess);
    ASSERT_TRUE(fresh.ok());
    ASSERT_EQ(loaded.blocks().size(), fresh.blocks().size());
    for (std::size_t b = 0; b < fresh.blocks().size(); ++b) {
        const physics::PlayedBlock& l = loaded.blocks()[b];
        const physics::PlayedBlock& f = fresh.blocks()[b];
        ASSERT_EQ(l.start, f.start) << "block " << b;
        ASSERT_EQ(l.gradients.size(), f.gradients.size()) << "block " << b;
        for (std::size_t i = 0; i < f.gradients.size(); ++i) {
            EXPECT_EQ(l.gradients[i].start, f.gradients[i].start) << "block " << b << " " << f.gradients[i].id;
            EXPECT_NEAR(l.gradients[i].amplitude, f.gradients[i].amplitude, kTolerance)
                << "block " << b << " " << f.gradients[i].id;
        }
    }
}

} // namespace
