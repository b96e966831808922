// The paths that the dialog does not offer but a protocol written past it reaches: 3D slabs, with and without
// elliptical scanning, and respiratory triggering. Each either plays with the physics of the gradient echo or is
// refused with the sequence's own status and text.

#include "tests/fixture/KernelChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using physics::Axis;
using physics::force;
using physics::Playback;
using physics::PlayOptions;
using physics::Readout;
using physics::set;

constexpr double kTolerance = 1e-3;      // encoding steps
constexpr double echoTolerance_us = 1.0; // the ADC raster
constexpr double momentTolerance = 1e-3; // mT/m us
constexpr double timeTolerance = 1e-6;   // relative
constexpr double energyTolerance = 1e-6; // relative
constexpr Status refused = 0xEE14000Du;

Playback play(std::vector<scansim::Edit> edits, physics::Build build = physics::Build::Host, bool run = true)
{
    PlayOptions options;
    options.edits = std::move(edits);
    options.build = build;
    options.run = run;
    options.stopAfter = 600.0; // s: a guard, never reached by a run that ends by itself
    return physics::play("zeb_kalo", options);
}

std::vector<scansim::Edit> slab(std::vector<scansim::Edit> more = {})
{
    std::vector<scansim::Edit> edits = {set("sl_thick", "64"), force("dim", "3D")};
    edits.insert(edits.end(), more.begin(), more.end());
    return edits;
}

bool hasTrace(const Playback& p, const std::string& text)
{
    return std::any_of(p.traces().begin(), p.traces().end(),
                       [&text](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Every readout sits on the centre column at TE, on the line and partition its header names, each measured once;
// every kernel block rewinds its phase encoding.
void expectEncodedAsHeadersSay(const Playback& p, bool slab3D)
{
    std::set<std::pair<long, long>> seen;
    for (const Readout& r : p.readouts()) {
        const auto& h = r.header();
        EXPECT_NEAR(r.echoTime, static_cast<double>(p.protocol().te()[static_cast<std::size_t>(h.echo)]),
                    echoTolerance_us)
            << r;
        EXPECT_NEAR(r.k(Axis::Read), 0.0, kTolerance) << r;
        EXPECT_NEAR(r.k(Axis::Phase), static_cast<double>(h.line - h.centreLine), kTolerance) << r;
        if (slab3D) {
            EXPECT_NEAR(r.k(Axis::Slice), static_cast<double>(h.partition - h.centrePartition), kTolerance) << r;
        }
        if (h.slice == 0 && h.echo == 0) {
            EXPECT_TRUE(seen.emplace(h.line, h.partition).second) << "measured twice: " << r;
        }
    }
    physics::expectPhaseEncodingRewound(p, momentTolerance);
}

TEST(ForcedSlab, PlaysEveryLineAndPartitionOfTheSlab)
{
    struct Case
    {
        const char* name;
        std::vector<scansim::Edit> edits;
    };
    const std::vector<Case> cases = {
        {"3D", slab()},
        {"3D elliptical", slab({set("es", "on")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Playback p = play(c.edits);
        if (!physics::preparedAndRun(p, c.name))
            continue;
        ASSERT_TRUE(p.protocol().is3D());
        expectEncodedAsHeadersSay(p, true);
        std::set<long> partitions;
        std::set<long> lines;
        for (const Readout& r : p.readouts()) {
            partitions.insert(r.header().partition);
            lines.insert(r.header().line);
        }
        EXPECT_EQ(static_cast<long>(partitions.size()), p.protocol().kSpace().partitions);
        EXPECT_GT(lines.size(), 1u);
        physics::expectOnlyTheLastReadoutCloses(p.readouts());
        physics::expectExportedTimeIsPlayed(p, timeTolerance);
        physics::expectExportedEnergyIsPlayed(p, energyTolerance);
    }
}

TEST(ForcedSlab, SegmentsAreRefusedInThreeDimensions)
{
    const Playback p = play(slab({set("segments", "3")}), physics::Build::Host, false);
    EXPECT_FALSE(p.ok());
    EXPECT_EQ(p.status(), refused) << std::hex << p.status();
    EXPECT_TRUE(hasTrace(p, "fCalculateReordering: No segmentation in cas of 3D imaging."));
}

// Retro gating applies to 2D only: a slab has no heart phases to gate, and the retro method is refused on it, where
// the loop would have asked for the abort at the first kernel.
TEST(ForcedSlab, RetroMethodOnASlabIsRefused)
{
    const Playback retro = play(slab({set("sig_mode1", "ecg-retro")}), physics::Build::Host, false);
    EXPECT_EQ(retro.status(), refused) << std::hex << retro.status();
    const Playback run = play(slab({set("sig_mode1", "ecg-retro")}), physics::Build::Controller);
    EXPECT_EQ(run.status(), refused) << std::hex << run.status();
    EXPECT_TRUE(run.readouts().empty());
}

std::vector<scansim::Edit> respiratory(std::vector<scansim::Edit> more = {})
{
    std::vector<scansim::Edit> edits = {force("sig_mode1", "respiration-trigger")};
    edits.insert(edits.end(), more.begin(), more.end());
    return edits;
}

// The texts of these rules are checked with the rules themselves; here the forced protocol reaches them.
TEST(ForcedRespiration, RulesRefuseWhatTriggeringCannotTake)
{
    const std::vector<std::vector<scansim::Edit>> cases = {
        respiratory({force("msm", "sequential")}),
        respiratory({force("msm", "interleaved"), set("sl_thick", "64"), force("dim", "3D")}),
    };
    for (const auto& edits : cases) {
        const Playback p = play(edits, physics::Build::Host, false);
        EXPECT_EQ(p.status(), refused) << std::hex << p.status();
    }
}

// Each line waits for a breath (one slice: a trigger per line) with a halt, which plays no kernel: the exports are
// what plays besides the waits.
TEST(ForcedRespiration, EveryLineWaitsForABreathAndTheExportsAreWhatPlays)
{
    const Playback p = play(respiratory({force("msm", "interleaved")}), physics::Build::Controller);
    if (!physics::preparedAndRun(p, "respiration"))
        return;
    expectEncodedAsHeadersSay(p, false);
    long waits = 0;
    for (const physics::PlayedBlock& block : p.blocks())
        waits += block.triggerWait > 0 ? 1 : 0;
    std::set<long> lines;
    for (const Readout& r : p.readouts())
        lines.insert(r.header().line);
    EXPECT_EQ(waits, static_cast<long>(lines.size()));
    EXPECT_GT(p.playedWithWaits(), p.playedDuration());
    EXPECT_DOUBLE_EQ(p.playedEnergyWithWaits(), p.playedEnergy()) << "a dummy kernel played during a wait";
    physics::expectExportedTimeIsPlayed(p, timeTolerance);
    physics::expectExportedEnergyIsPlayed(p, energyTolerance);
}

} // namespace
