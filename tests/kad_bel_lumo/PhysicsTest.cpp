// The played events of the flow-quantification cine, integrated: every line is played once as the reference and
// once per velocity encoding, with equal zeroth moments and first moments that differ on the encoded axis alone by
// the moment that turns the venc into half a cycle; the echo at TE; the exported time and energy equal to what was
// played; the refusals of the preparation.

#include "tests/fixture/Playback.h"

#include "platform/events/GradientSolvers.h"
#include "platform/loops/LoopStatus.h"
#include "platform/system/MeasNucleus.h"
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
constexpr double defaultVenc_mmps = 900.0;
constexpr Axis axes[] = {Axis::Phase, Axis::Read, Axis::Slice};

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

// The reference of a line: the readout of set 0 for the same slice, heart phase and line.
using LineKey = std::tuple<long, long, long>;
LineKey keyOf(const Readout& r)
{
    return {r.header().slice, r.header().phase, r.header().line};
}

TEST_P(FlowEncoding, ReferenceAndEncodingDifferInTheFirstMomentOfTheEncodedAxisAlone)
{
    const Encoding& e = GetParam();
    std::vector<scansim::Edit> edits = {set("pcangio_dir", e.direction)};
    edits.insert(edits.end(), e.more.begin(), e.more.end());
    const Playback playback = physics::play("kad_bel_lumo", edits);
    ASSERT_TRUE(playback.ok()) << playback.report().messages.size();

    const double m1 = fSUVencToM1(MeasNucleus("1H"), defaultVenc_mmps);
    const double te = static_cast<double>(playback.protocol().te()[0]);
    std::map<LineKey, const Readout*> references;
    long encoded = 0;    // in the first heart phase
    long encodedAll = 0; // in all of them
    for (const Readout& r : playback.readouts()) {
        ASSERT_TRUE(r.excited) << r;
        EXPECT_NEAR(r.timeFromExcitation(), te, readoutRaster_us) << r;
        if (r.header().set == 0) {
            references[keyOf(r)] = &r;
            continue;
        }
        ASSERT_EQ(r.header().set, 1) << r;
        const auto found = references.find(keyOf(r));
        ASSERT_NE(found, references.end()) << "no reference before " << r;
        const Readout& ref = *found->second;
        ++encodedAll;
        encoded += r.header().phase == 0 ? 1 : 0;
        for (Axis axis : axes) {
            EXPECT_NEAR(r.zerothMoment(axis), ref.zerothMoment(axis), zerothMomentTolerance)
                << physics::axisName(axis) << " " << r;
            const double difference = r.firstMoment(axis) - ref.firstMoment(axis);
            if (axis == e.axis)
                EXPECT_NEAR(std::fabs(difference), std::fabs(m1), firstMomentTolerance) << r;
            else
                EXPECT_NEAR(difference, 0.0, firstMomentTolerance) << physics::axisName(axis) << " " << r;
        }
    }
    // The first heart phase plays every line of the default protocol (252 of 256 with 7 segments) once per encoding.
    EXPECT_EQ(encoded, 252);
    EXPECT_EQ(playback.readouts().size(), 2u * static_cast<std::size_t>(encodedAll));
}

const std::vector<scansim::Edit> oblique = {physics::force("normal", "0.3,0.5,0.812404")};

INSTANTIATE_TEST_SUITE_P(Directions, FlowEncoding,
                         testing::Values(Encoding{"slice", Axis::Slice, {}}, Encoding{"phase", Axis::Phase, {}},
                                         Encoding{"read", Axis::Read, {}}, Encoding{"phase", Axis::Phase, oblique},
                                         Encoding{"slice", Axis::Slice, oblique}));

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
