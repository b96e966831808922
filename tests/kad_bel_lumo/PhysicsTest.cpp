// The played events of the flow-quantification cine, integrated: every line is played once as the reference and
// once per velocity encoding, with equal zeroth moments and first moments that differ on the encoded axis alone, by
// the moment that winds spins moving at the protocol's venc by half a cycle; the echo at TE; the exported time and
// energy equal to what was played; the refusals of the preparation.

#include "tests/fixture/Playback.h"
#include "tests/kad_bel_lumo/ThreeEncodings.h"

#include "platform/loops/LoopStatus.h"
#include "platform/system/Status.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using physics::Axis;
using physics::Playback;
using physics::Readout;
using physics::set;

constexpr double zerothMomentTolerance = 1e-3; // mT/m us, against lobes of some 1e3
constexpr double firstMomentTolerance = 1.0;   // mT/m us^2, against lobes of some 1e5 .. 1e7
constexpr double readoutRaster_us = 10.0;      // the readout starts on the gradient raster, up to a step early
constexpr double relativeTolerance = 1e-6;
constexpr Axis axes[] = {Axis::Phase, Axis::Read, Axis::Slice};

constexpr double metresPerCentimetre = 0.01;
constexpr double cycleTolerance = 1e-6; // the first-moment tolerance at a venc of some 1 m/s

// The reference of a line: the readout of set 0 for the same slice, heart phase and line.
using LineKey = std::tuple<long, long, long>;
LineKey keyOf(const Readout& r)
{
    return {r.header().slice, r.header().phase, r.header().line};
}

// Checks every encoded readout against the reference of its line: the encoding of set s (1 ..) is entry s - 1 of the
// protocol's flow list, on the axis given for it. Returns the encoded readouts of the first heart phase, per set.
std::map<long, long> expectEncodingsWindHalfACycle(const Playback& playback, const std::map<long, Axis>& axisOfSet)
{
    const MrFlow& flow = playback.protocol().flow();
    const double te = static_cast<double>(playback.protocol().te()[0]);
    std::map<LineKey, const Readout*> references;
    std::map<long, long> firstPhase;
    for (const Readout& r : playback.readouts()) {
        EXPECT_TRUE(r.excited) << r;
        EXPECT_NEAR(r.timeFromExcitation(), te, readoutRaster_us) << r;
        const long set = r.header().set;
        if (set == 0) {
            references[keyOf(r)] = &r;
            continue;
        }
        const auto axis = axisOfSet.find(set);
        const auto found = references.find(keyOf(r));
        if (axis == axisOfSet.end() || found == references.end()) {
            ADD_FAILURE() << "set " << set << " without an encoding or a reference before it: " << r;
            continue;
        }
        const double venc_cm_s = flow.venc[static_cast<std::size_t>(set - 1)];
        // The header carries the venc in cm/s.
        EXPECT_EQ(static_cast<short>(r.header().free[0]), static_cast<short>(venc_cm_s)) << r;
        firstPhase[set] += r.header().phase == 0 ? 1 : 0;
        const Readout& ref = *found->second;
        for (Axis a : axes) {
            EXPECT_NEAR(r.zerothMoment(a), ref.zerothMoment(a), zerothMomentTolerance) << physics::axisName(a) << r;
            const double difference = r.firstMoment(a) - ref.firstMoment(a);
            if (a == axis->second)
                EXPECT_NEAR(std::fabs(physics::velocityPhaseCycles(difference, venc_cm_s * metresPerCentimetre)),
                            physics::vencCycles, cycleTolerance)
                    << "set " << set << " " << r;
            else
                EXPECT_NEAR(difference, 0.0, firstMomentTolerance) << physics::axisName(a) << " " << r;
        }
    }
    return firstPhase;
}

struct Encoding
{
    const char* direction; // the dialog's name
    Axis axis;
    std::vector<scansim::Edit> more;
};

std::ostream& operator<<(std::ostream& out, const Encoding& e)
{
    return out << e.direction << (e.more.empty() ? "" : " oblique");
}

class FlowEncoding : public testing::TestWithParam<Encoding>
{
};

TEST_P(FlowEncoding, TheEncodingWindsSpinsAtTheVencByHalfACycleOnItsAxisAlone)
{
    const Encoding& e = GetParam();
    std::vector<scansim::Edit> edits = {set("pcangio_dir", e.direction)};
    edits.insert(edits.end(), e.more.begin(), e.more.end());
    const Playback playback = physics::play("kad_bel_lumo", edits);
    ASSERT_TRUE(playback.ok()) << std::hex << playback.status();
    ASSERT_EQ(playback.protocol().flow().count, 1);

    const std::map<long, long> encoded = expectEncodingsWindHalfACycle(playback, {{1, e.axis}});
    // The first heart phase plays every line of the default protocol (252 of 256 with 7 segments) once per encoding.
    EXPECT_EQ(encoded, (std::map<long, long>{{1, 252}}));
    EXPECT_EQ(playback.readouts().size() % 2, 0u);
}

const std::vector<scansim::Edit> oblique = {physics::force("normal", "0.3,0.5,0.812404")};

INSTANTIATE_TEST_SUITE_P(Directions, FlowEncoding,
                         testing::Values(Encoding{"slice", Axis::Slice, {}}, Encoding{"phase", Axis::Phase, {}},
                                         Encoding{"read", Axis::Read, {}}, Encoding{"phase", Axis::Phase, oblique},
                                         Encoding{"slice", Axis::Slice, oblique}));

// Three encodings of their own vencs, one on each axis, besides the reference.
TEST(FlowEncodings, EachOfThreeWindsSpinsAtItsOwnVencByHalfACycle)
{
    const Playback playback = flow_test::playThreeEncodings();
    ASSERT_TRUE(playback.ok()) << std::hex << playback.status();
    const std::map<long, long> encoded =
        expectEncodingsWindHalfACycle(playback, {{1, Axis::Slice}, {2, Axis::Phase}, {3, Axis::Read}});
    EXPECT_EQ(encoded, (std::map<long, long>{{1, 252}, {2, 252}, {3, 252}}));
    EXPECT_NEAR(playback.exports().totalTime, playback.playedDuration(), relativeTolerance * playback.playedDuration());
    EXPECT_NEAR(playback.exports().rfEnergy, playback.playedEnergy(), relativeTolerance * playback.playedEnergy());
}

struct TimingCase
{
    const char* name;
    std::vector<scansim::Edit> edits;
    std::string scanner = "3t";
};

std::ostream& operator<<(std::ostream& out, const TimingCase& c)
{
    return out << c.name;
}

class FlowTiming : public testing::TestWithParam<TimingCase>
{
};

TEST_P(FlowTiming, ExportedTimeAndEnergyArePlayed)
{
    const TimingCase& c = GetParam();
    const Playback playback = physics::play("kad_bel_lumo", c.edits, c.scanner);
    ASSERT_TRUE(playback.ok());
    EXPECT_NEAR(playback.exports().totalTime, playback.playedDuration(), relativeTolerance * playback.playedDuration());
    EXPECT_NEAR(playback.exports().rfEnergy, playback.playedEnergy(), relativeTolerance * playback.playedEnergy());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlowTiming,
    testing::Values(TimingCase{"default", {}}, TimingCase{"two_slices", {set("slices", "2")}},
                    TimingCase{"five_segments_asymmetric", {set("segments", "5"), set("aecho", "on")}},
                    TimingCase{"regional_saturation", {set("rsats", "1")}},
                    TimingCase{"two_averages_one_repetition", {set("averages", "2"), set("repetitions", "1")}},
                    // A delay of 5 s after each concatenation but the last: 10 s more, exported and played.
                    TimingCase{"three_slices_delayed", {set("slices", "3"), set("td.0", "5000")}},
                    // Fewer concatenations than slices: each slice still plays its own TR per phase, and the delay
                    // follows each concatenation but the last.
                    TimingCase{"three_slices_one_concatenation",
                               {set("slices", "3"), physics::force("concatenations", "1")}},
                    TimingCase{"four_slices_two_concatenations_delayed",
                               {set("slices", "4"), set("td.0", "5000"), physics::force("concatenations", "2")}},
                    TimingCase{"mid_field", {}, "1.5t"}, TimingCase{"mid_field_slow_gradients", {}, "1.5t-slow"}),
    [](const testing::TestParamInfo<TimingCase>& param) { return std::string(param.param.name); });

TEST(FlowController, TheExampleProtocolPlaysItsExportedTimeAndEnergy)
{
    physics::PlayOptions options;
    options.protocolFile = std::string(PROTOCOL_DIR) + "/kad_bel_lumo.json";
    options.build = physics::Build::Controller;
    const Playback playback = physics::play("kad_bel_lumo", options);
    ASSERT_TRUE(playback.ok());
    EXPECT_EQ(playback.protocol().slices(), 3);
    EXPECT_NEAR(playback.exports().totalTime, playback.playedDuration(), relativeTolerance * playback.playedDuration());
    EXPECT_NEAR(playback.exports().rfEnergy, playback.playedEnergy(), relativeTolerance * playback.playedEnergy());
    long encoded = 0;
    for (const Readout& r : playback.readouts())
        encoded += r.header().set == 1 ? 1 : 0;
    EXPECT_EQ(encoded * 2, static_cast<long>(playback.readouts().size()));
}

TEST(FlowPreparation, RefusesWhatItCannotMeasure)
{
    const struct
    {
        const char* name;
        std::vector<scansim::Edit> edits;
        Status status;
    } cases[] = {
        // No segment has no lines to measure (and would divide by zero).
        {"no segments", {physics::force("segments", "0")}, status::tooFewLines},
        // A venc of 2 cm/s at TE 5 ms: no pair of lobes carries its first moment. The preparation fails with the
        // kernel's reason and plays nothing.
        {"venc that cannot be encoded",
         {physics::force("pcangio_vel", "2"), physics::force("te", "5")},
         status::flowCompLobe},
        // The site's data amount: 513 measurements of the default protocol.
        {"data amount", {physics::force("repetitions", "512")}, status::general},
        // A trigger delay before the trigger: the loop's preparation refuses it, nothing is played.
        {"negative trigger delay", {physics::force("trig_delay1", "-100")}, status::loopNegativeTriggerDelay},
        // An even segment count played 640 readouts in 16.251 s / 196.557 Ws against 13.001 s / 157.246 Ws exported.
        {"even segments", {physics::force("segments", "4")}, status::general},
    };
    for (const auto& c : cases) {
        const Playback playback = physics::play("kad_bel_lumo", c.edits);
        EXPECT_FALSE(playback.ok()) << c.name;
        EXPECT_EQ(playback.stage(), physics::Stage::Prep) << c.name;
        EXPECT_EQ(playback.status(), c.status) << c.name << std::hex << " 0x" << playback.status();
        EXPECT_TRUE(playback.blocks().empty()) << c.name;
    }
}

} // namespace
