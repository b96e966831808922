// The rules of the contrast-enhanced angiography preparation: refusals with their texts, and TE held at the kernel's
// minimum.

#include "tests/fixture/Playback.h"

#include "scansim/EditorRoad.h"
#include "scansim/HostSequence.h"
#include "scansim/ScannerChoice.h"

#include "platform/loops/LoopStatus.h"
#include "platform/system/TraceSink.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using physics::force;
using physics::Playback;
using physics::set;

struct Refusal
{
    const char* name;
    std::vector<scansim::Edit> edits;
    std::string text; // empty: refused without a text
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
    const Playback p = physics::play("kad_urm", options);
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
    KadUrm, RefusedByRule,
    ::testing::Values(
        Refusal{"fat_saturation_2D",
                {force("dim", "2D"), force("fat_sat", "saturation")},
                "No fat saturation for 2D imaging."},
        // Only the fat saturation is timed and exported as the quick saturation: these would play uncounted.
        Refusal{
            "quick_fat_saturation", {force("dim", "2D"), force("fat_sat", "quick")}, "Saturation mode not offered."},
        Refusal{"water_saturation", {force("h2o_sat", "saturation")}, "Saturation mode not offered."},
        Refusal{"quick_water_saturation", {force("h2o_sat", "quick")}, "Saturation mode not offered."},
        // Each would switch on the saturation spoiler, played and not exported.
        Refusal{"travelling_saturation", {force("tsats", "1")}, "Saturation mode not offered."},
        Refusal{"magnetisation_transfer", {force("mtc", "on")}, "Saturation mode not offered."},
        Refusal{
            "inversion_unsegmented", {force("inv", "inversion-nonselective")}, "No inversion without segmentation."},
        Refusal{"elliptical_fat_saturation", {force("es", "on"), force("fat_sat", "saturation")}, ""},
        // View sharing fills its table without segments: a segmented loop would lose lines or read past it.
        Refusal{"view_sharing_segments", {force("dravik", "on"), force("segments", "3")}, ""},
        // TE more than 10 us away from the kernel's minimum is refused outside the editor's correction.
        Refusal{"te_above_minimum", {force("te", "1.5")}, ""},
        // Below the minimum (1.18 ms on 3t) the readout would start while the encoding lobes still ramp down.
        Refusal{"te_below_minimum", {force("te", "1.17")}, ""},
        // Neither 1D nor physio phases are offered: refused whatever excitation or saturation comes with them.
        Refusal{"one_dimension", {force("dim", "1D")}, ""},
        Refusal{"one_dimension_water_excitation", {force("fat_sat", "water-excitation-fast"), force("dim", "1D")}, ""},
        Refusal{"physio_phases_bands", {force("rsats", "1"), force("phys_phas", "2")}, ""}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

// A segmented, triggered protocol with a negative trigger delay is refused before the run, which would wait for a
// trigger before it came.
TEST(Triggering, ANegativeTriggerDelayIsRefusedAtThePreparation)
{
    physics::PlayOptions options;
    options.edits = {set("segments", "3"), set("sig_mode1", "ecg-trigger"), force("trig_delay1", "-3")};
    options.run = false;
    const Playback p = physics::play("kad_urm", options);
    EXPECT_FALSE(p.ok());
    EXPECT_EQ(p.stage(), scansim::Stage::Prep);
    EXPECT_EQ(p.status(), status::loopNegativeTriggerDelay) << std::hex << p.status();
}

// The severity and text of every host trace line while the object lives.
class SeverityCapture
{
public:
    SeverityCapture() : m_previous(MrTrace::setSink(&keep, &m_lines)) {}
    ~SeverityCapture() { MrTrace::setSink(m_previous); }
    SeverityCapture(const SeverityCapture&) = delete;
    SeverityCapture& operator=(const SeverityCapture&) = delete;

    // The severity of the first line that holds the text; 0 when none does.
    unsigned severityOf(const std::string& text) const
    {
        for (const auto& [severity, line] : m_lines)
            if (line.find(text) != std::string::npos)
                return severity;
        return 0;
    }

private:
    static void keep(const MrTrace::Entry& entry, void* context)
    {
        static_cast<std::vector<std::pair<unsigned, std::string>>*>(context)->emplace_back(
            entry.severity, entry.text != nullptr ? entry.text : "");
    }
    std::vector<std::pair<unsigned, std::string>> m_lines;
    MrTrace::Sink m_previous;
};

struct ErrorTrace
{
    const char* name;
    std::vector<scansim::Edit> edits;
    std::string text;
};

void PrintTo(const ErrorTrace& trace, std::ostream* out)
{
    *out << trace.name;
}

class RefusedWithAnError : public ::testing::TestWithParam<ErrorTrace>
{
};

// A preparation that fails on a value it does not know, or in the parallel-acquisition step, traces an error.
TEST_P(RefusedWithAnError, AtTheErrorSeverity)
{
    const scansim::BuildPaths paths{KAD_URM_BUILD_DIR};
    scansim::HostSequence host("kad_urm", scansim::chooseScanner("3t", paths.buildDir).config, paths);
    const SeverityCapture traces;
    scansim::Report report;
    EXPECT_FALSE(scansim::prepareProtocol(host, {}, GetParam().edits, report));
    EXPECT_EQ(traces.severityOf(GetParam().text), traceError) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    KadUrm, RefusedWithAnError,
    ::testing::Values(ErrorTrace{"partial_fourier_5_8", {force("ppff", "5/8")}, "Unknown partial fourier value = 2"},
                      ErrorTrace{"multi_slice_mode_4", {force("msm", "4")}, "Unknown multiSliceMode = 4"},
                      ErrorTrace{"reference_lines_too_few",
                                 {set("pat", "lines"), force("pat_lines_pe", "2")},
                                 "fSEQPrep: fPATPrepPost failed."}),
    [](const ::testing::TestParamInfo<ErrorTrace>& param) { return std::string(param.param.name); });

// View sharing takes the unsegmented table; with segments the loop would play another number of indices than it holds.
TEST(ViewSharing, WithSegmentsIsRefusedByTheTableSize)
{
    physics::PlayOptions options;
    options.edits = {force("dravik", "on"), force("segments", "3")};
    options.run = false;
    const Playback p = physics::play("kad_urm", options);
    EXPECT_FALSE(p.ok());
    bool named = false;
    for (const std::string& line : p.traces())
        named = named || line.find("reordering holds") != std::string::npos;
    EXPECT_TRUE(named);
}

// Every edit that moves the minimum TE carries TE with it, up onto the TE raster.
TEST(MinimumTE, FollowsEveryEdit)
{
    physics::PlayOptions options;
    options.run = false;
    const Playback plain = physics::play("kad_urm", options);
    options.edits = {set("matrix", "256")};
    const Playback finer = physics::play("kad_urm", options);
    options.edits = {set("matrix", "256"), set("matrix", "128")};
    const Playback back = physics::play("kad_urm", options);
    ASSERT_TRUE(plain.ok() && finer.ok() && back.ok());
    EXPECT_GT(finer.protocol().te()[0], plain.protocol().te()[0]);
    EXPECT_EQ(back.protocol().te()[0], plain.protocol().te()[0]);
    EXPECT_EQ(plain.protocol().te()[0] % 10, 0);
}

// The flat pulse (the default) lasts 512 us; the angiography pulse is stretched below 1000 Hz/pixel.
TEST(ExcitationPulse, DurationFollowsTypeAndBandwidth)
{
    const struct
    {
        std::vector<scansim::Edit> edits;
        long duration;
    } cases[] = {
        {{}, 512},
        {{set("rf_type", "fast")}, 450},
        {{set("rf_type", "fast"), set("bw", "1000")}, 300},
    };
    for (const auto& c : cases) {
        physics::PlayOptions options;
        options.edits = c.edits;
        options.edits.push_back(set("tr", "5"));
        options.edits.push_back(set("partitions", "8"));
        const Playback p = physics::play("kad_urm", options);
        ASSERT_TRUE(p.ok()) << std::hex << p.status();
        for (const physics::PlayedBlock& block : p.blocks())
            for (const physics::PlayedRF& rf : block.rfPulses)
                if (rf.role == "excitation") {
                    EXPECT_EQ(rf.duration, c.duration) << "at " << block.start;
                }
    }
}

// View sharing writes every repetition's raw data for its offline reconstruction: all of it must fit the site's
// largest measurement (4000 MB on the 3 T scanner).
TEST(ViewSharing, RefusesMoreDataThanTheSiteTakes)
{
    const auto prepared = [](const char* repetitions) {
        physics::PlayOptions options;
        options.edits = {force("dravik", "on"), force("repetitions", repetitions)};
        options.run = false;
        return physics::play("kad_urm", options);
    };
    EXPECT_TRUE(prepared("40").ok());
    const Playback refused = prepared("100");
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.status(), status::general);
    bool traced = false;
    for (const std::string& line : refused.traces())
        traced = traced || line.find("Max amount of data exceeded") != std::string::npos;
    EXPECT_TRUE(traced);
}

} // namespace
