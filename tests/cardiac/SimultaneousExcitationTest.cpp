// Simultaneous excitation, read from the played events: every excitation is one dual-band pulse, and the slices that
// its two bands select (frequency = gamma x slice gradient x offset) are the lower slice of a pair in the first
// Hadamard step and, in the second, the upper slice with its partner two places below, the partner band inverted.
// Every place is excited, whatever the slice series and the concatenations, on the host and the controller build.

#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using physics::Axis;
using physics::Build;
using physics::Playback;
using physics::PlayedBlock;
using physics::PlayedRF;
using physics::set;

constexpr double protonGamma_MHzPerT = 42.5774785;
constexpr double placeTolerance = 1e-3; // slice distances
constexpr long partnerDistance = 2;     // places along the normal
constexpr long placesPerGroup = 4;      // the pairs (4g, 4g + 2) and (4g + 1, 4g + 3)
constexpr double invertedBand = 180.0;  // degrees

struct Case
{
    const char* name;
    std::vector<scansim::Edit> edits;
    Build build;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

const Case cases[] = {
    {"interleaved", {set("slices", "4"), set("simult_excit", "hadamard")}, Build::Host},
    {"interleaved_controller", {set("slices", "8"), set("simult_excit", "hadamard")}, Build::Controller},
    {"descending",
     {set("series", "descending"), set("slices", "8"), set("simult_excit", "hadamard")},
     Build::Controller},
    {"ascending_two_concatenations",
     {set("series", "ascending"), set("slices", "12"), set("concatenations", "2"), set("simult_excit", "hadamard")},
     Build::Controller},
    {"interleaved_three_concatenations",
     {set("slices", "12"), set("simult_excit", "hadamard"), set("concatenations", "3")},
     Build::Host},
};

// The place along the normal (0 = lowest) of the slice that a band of `frequency` selects under `sliceAmplitude`.
double placeOf(double frequency, double sliceAmplitude, const MrProt& prot)
{
    const MrProtSliceGroup& group = prot.sliceGroup();
    const double offset_mm = frequency / (protonGamma_MHzPerT * sliceAmplitude);
    const double spacing_mm = group.thickness * (1.0 + group.distanceFactor);
    return offset_mm / spacing_mm + 0.5 * static_cast<double>(prot.slices() - 1);
}

// The slice gradient under the pulse.
double sliceAmplitudeAt(const PlayedBlock& block, const PlayedRF& rf)
{
    for (const physics::PlayedGradient& g : block.gradients)
        if (g.axis == Axis::Slice && g.start <= rf.start && rf.start + rf.duration <= g.start + g.duration)
            return g.amplitude;
    return 0.0;
}

long nearestPlace(double place)
{
    EXPECT_NEAR(place, std::round(place), placeTolerance);
    return std::lround(place);
}

class HadamardPairs : public ::testing::TestWithParam<Case>
{
};

TEST_P(HadamardPairs, PairsTheSlicesByPlaceAndExcitesEveryOne)
{
    physics::PlayOptions options;
    options.scanner = "1.5t";
    options.edits = GetParam().edits;
    options.build = GetParam().build;
    const Playback playback = physics::play("zeb_ost", options);
    ASSERT_TRUE(playback.ok()) << std::hex << playback.status();
    const MrProt& prot = playback.protocol();
    ASSERT_EQ(prot.slices() % placesPerGroup, 0);

    std::set<long> excited;
    std::map<long, long> firstSteps;  // lower place -> excitations in the first Hadamard step
    std::map<long, long> secondSteps; // lower place -> excitations in the second, with their partner
    for (const PlayedBlock& block : playback.blocks())
        for (const PlayedRF& rf : block.rfPulses) {
            if (rf.role != "excitation")
                continue;
            ASSERT_TRUE(rf.secondBand) << "excitation at " << block.start << " us plays one band";
            const double amplitude = sliceAmplitudeAt(block, rf);
            ASSERT_NE(amplitude, 0.0) << "excitation at " << block.start << " us without a slice gradient";
            const long place = nearestPlace(placeOf(rf.frequency, amplitude, prot));
            excited.insert(place);
            if (rf.secondBandRelativePhase == invertedBand) {
                const long partner = nearestPlace(placeOf(rf.secondBandFrequency, amplitude, prot));
                EXPECT_EQ(partner, place - partnerDistance) << "excitation at " << block.start << " us";
                EXPECT_GE(place % placesPerGroup, partnerDistance) << "excitation at " << block.start << " us";
                excited.insert(partner);
                ++secondSteps[partner];
            } else {
                EXPECT_EQ(rf.secondBandRelativePhase, 0.0);
                EXPECT_LT(place % placesPerGroup, partnerDistance) << "excitation at " << block.start << " us";
                ++firstSteps[place];
            }
        }
    EXPECT_EQ(static_cast<long>(excited.size()), prot.slices());
    EXPECT_EQ(*excited.begin(), 0);
    EXPECT_EQ(*excited.rbegin(), prot.slices() - 1);
    EXPECT_EQ(firstSteps, secondSteps) << "every pair is played as often in both Hadamard steps";
}

INSTANTIATE_TEST_SUITE_P(SeriesAndConcatenations, HadamardPairs, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// Slices that do not fill whole groups of four leave some without a partner two places away: the preparation refuses
// them, so the check never meets a slice that it cannot pair.
TEST(SimultaneousExcitation, SlicesOutsideWholeGroupsAreRefusedByThePreparation)
{
    for (const char* slices : {"10", "6"}) {
        physics::PlayOptions options;
        options.scanner = "1.5t";
        options.edits = {physics::force("slices", slices), physics::force("concatenations", "2"),
                         physics::force("series", "ascending"), physics::force("simult_excit", "hadamard")};
        const Playback playback = physics::play("zeb_ost", options);
        EXPECT_FALSE(playback.ok()) << slices << " slices";
        EXPECT_EQ(playback.stage(), physics::Stage::Prep) << slices << " slices";
    }
}

} // namespace
