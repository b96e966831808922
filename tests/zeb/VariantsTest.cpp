// What the three deliverables do besides imaging: the rules they refuse a protocol by, the reconstruction program and
// sequence string they choose, the endless measurement of the real-time build and its slice that follows the
// operator's feedback; the trigger delays they refuse and the gating a protocol of an earlier one must not change.

#include "platform/loops/LoopStatus.h"
#include "scansim/io/ProtocolFile.h"
#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using physics::force;
using physics::Playback;
using physics::set;

struct Refusal
{
    const char* name;
    std::vector<scansim::Edit> edits;
    const char* text; // the rule's message; empty for a rule that refuses silently
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class RefusedByRule : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(RefusedByRule, WithItsOwnTextAndTheGeneralFailure)
{
    physics::PlayOptions options;
    options.edits = GetParam().edits;
    options.run = false;
    ::testing::internal::CaptureStdout();
    const Playback p = physics::play("zeb", options);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(p.ok());
    EXPECT_EQ(p.status(), status::general);
    const std::string text = GetParam().text;
    if (text.empty()) {
        EXPECT_EQ(out.find("Error from"), std::string::npos) << out;
    } else {
        EXPECT_NE(out.find("fSEQPrep Error from " + text), std::string::npos) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Zeb, RefusedByRule,
    ::testing::Values(
        Refusal{"dark_blood_unsegmented", {force("db", "on")}, "No inversion or darkblood without segmentation."},
        Refusal{
            "travelling_sat_interleaved", {force("tsats", "1")}, "TSat is only allowed with sequential multi slice."},
        Refusal{"segments_interleaved",
                {force("segments", "3")},
                "Segmentation is only allowed with sequential multi slice."},
        Refusal{"grid_tag_interleaved", {force("tagging", "grid")}, "No GridTag without sequential multislice."},
        Refusal{"non_selective_2D", {force("excit_pulse", "non-selective")}, ""},
        Refusal{"no_slices", {force("slices", "0")}, ""},
        Refusal{"no_concatenations", {force("concatenations", "0")}, ""}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

TEST(Reconstruction, EachDeliverableNamesItsProgramAndString)
{
    const struct
    {
        const char* sequence;
        std::vector<scansim::Edit> edits;
        const char* program;
        const char* string;
    } cases[] = {
        {"zeb", {}, "%ValdrinRavaProgs%\\RavaProgramOnline2D", "fl"},
        {"zeb", {set("rf_spoiling", "off")}, "%ValdrinRavaProgs%\\RavaProgramOnline2D", "mo"},
        {"zeb_vask", {}, "%ValdrinRavaProgs%\\RavaProgramOnline2D", "fl"},
        {"zeb_parvo", {}, "%ValdrinRavaProgs%\\RavaProgram2D_circle_loc", "fl"},
    };
    for (const auto& c : cases) {
        physics::PlayOptions options;
        options.edits = c.edits;
        options.run = false;
        const Playback p = physics::play(c.sequence, options);
        ASSERT_TRUE(p.ok()) << c.sequence << ": " << std::hex << p.status();
        EXPECT_EQ(p.exports().reconstructionProgram, c.program) << c.sequence;
        EXPECT_EQ(p.exports().sequenceString, c.string) << c.sequence;
    }
}

// A trigger delay before the trigger cannot be waited for: the preparation refuses it, where the run played no readout
// against a whole exported measurement.
TEST(Triggering, ANegativeTriggerDelayIsRefusedAtThePreparation)
{
    for (const char* sequence : {"zeb", "zeb_parvo"})
        for (const char* signal : {"ecg-trigger", "respiration-trigger"}) {
            physics::PlayOptions options;
            options.edits = {set("sig_mode1", signal), force("trig_delay1", "-100")};
            const Playback p = physics::play(sequence, options);
            EXPECT_FALSE(p.ok()) << sequence << " " << signal;
            EXPECT_EQ(p.stage(), scansim::Stage::Prep) << sequence << " " << signal;
            EXPECT_EQ(p.status(), status::loopNegativeTriggerDelay)
                << sequence << " " << signal << std::hex << " " << p.status();
        }
}

// A loaded plug-in prepares many protocols in a row. Retrospective gating, forced on a protocol that a respiratory one
// came before, exported one preparing scan more than the same protocol prepared afresh, and than the controller plays.
TEST(Triggering, RetrospectiveGatingAfterARespiratoryProtocolExportsWhatAFreshPreparationDoes)
{
    physics::PlayOptions afterRespiratory;
    afterRespiratory.edits = {set("sig_mode1", "respiration-trigger"), set("sig_mode1", "none"),
                              force("sig_mode1", "ecg-retro")};
    afterRespiratory.run = false;
    const Playback history = physics::play("zeb", afterRespiratory);
    ASSERT_TRUE(history.ok()) << std::hex << history.status();

    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zeb-retro-" + std::to_string(::getpid()) + ".json");
    scansim::saveProtocolFile(file.string(), history.protocol(), "zeb");
    physics::PlayOptions fresh;
    fresh.protocolFile = file.string();
    fresh.run = false;
    const Playback afresh = physics::play("zeb", fresh);
    std::filesystem::remove(file);
    ASSERT_TRUE(afresh.ok()) << std::hex << afresh.status();
    EXPECT_EQ(history.exports().totalTime, afresh.exports().totalTime);
    EXPECT_EQ(history.exports().rfEnergy, afresh.exports().rfEnergy);
}

TEST(RealTime, EndlessMeasurementTakesTheMostRepetitions)
{
    physics::PlayOptions options;
    options.edits = {set("endless", "on")};
    options.stopAfter = 1.0;
    const Playback p = physics::play("zeb_vask", options);
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    EXPECT_EQ(p.protocol().repetitions, 31999);
    EXPECT_FALSE(p.readouts().empty());
}

// The slice turns to the operator's position at the next image, never within one.
TEST(RealTime, SliceFollowsTheFeedbackBetweenTwoImages)
{
    SEQData position;
    position.setID("position");
    position.setTime_us(1500000);
    const double values[] = {0.0, 0.0, 20.0, 0.0, 1.0, 0.0, 0.0}; // centre, normal (coronal), rotation
    position.setValues(values, std::size(values));
    physics::PlayOptions options;
    options.feedback = {position};
    options.stopAfter = 5.0;
    const Playback p = physics::play("zeb_vask", options);
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    const auto& blocks = p.blocks();
    const physics::Matrix first = p.blocks()[p.readouts().front().block].rotation;
    const physics::Readout* turned = nullptr;
    for (const physics::Readout& r : p.readouts())
        if (blocks[r.block].rotation != first) {
            turned = &r;
            break;
        }
    ASSERT_NE(turned, nullptr) << "the slice never moved";
    EXPECT_GE(turned->start, 1500000);
    EXPECT_EQ(turned->header().line, 0) << *turned;
    // Coronal: the slice direction is the second magnet axis.
    EXPECT_NEAR(std::fabs(blocks[turned->block].rotation[1][2]), 1.0, 1e-9);
}

} // namespace
