// The preparation's rules on combinations of protocol values: each refusal prints its text and fails with the
// general failure; the variable-flip-angle build keeps only the first simultaneous-excitation rule.

#include "tests/fixture/Playback.h"

#include "platform/system/Status.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using physics::force;
using physics::Playback;
using physics::set;

// A row usually gives only name, edits and text and takes the rest from the defaults: scanner 3t,
// sequence zeb_ost and the general status. The rows are filled by position, so one that differs in
// a late field must write out the fields before it; no_segments repeats "3t" and "zeb_ost" only to
// reach its status.
struct Refusal
{
    const char* name;
    std::vector<scansim::Edit> edits;
    const char* text;
    std::string scanner = "3t";
    std::string sequence = "zeb_ost";
    Status status = status::general;
};

// GoogleTest prints a parameter through this operator in its messages; without it a failing row
// would show up as a dump of bytes.
std::ostream& operator<<(std::ostream& out, const Refusal& r)
{
    return out << r.name;
}

// Puts the four edits of a retro-gated protocol first and the row's own edits behind them, so
// retro({force("averages", "2")}) gives a list of five with the averages last. The rest of the
// protocol stays the same from row to row, which leaves the row's own edit as the reason for the
// refusal.
std::vector<scansim::Edit> retro(std::vector<scansim::Edit> more)
{
    std::vector<scansim::Edit> edits = {set("msm", "sequential"), set("sig_mode1", "ecg-retro"), set("segments", "7"),
                                        set("tr", "100")};
    edits.insert(edits.end(), more.begin(), more.end());
    return edits;
}

class RefusedByRule : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(RefusedByRule, WithItsTextAndTheGeneralFailure)
{
    physics::PlayOptions options;
    options.edits = GetParam().edits;
    options.scanner = GetParam().scanner;
    // The refusal has to come from the preparation, so nothing is played.
    options.run = false;
    ::testing::internal::CaptureStdout();
    const Playback p = physics::play(GetParam().sequence, options);
    // The capture ends before the first expectation, because GoogleTest writes its failure
    // messages to stdout as well and they would otherwise vanish into the captured text.
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(p.ok());
    EXPECT_EQ(p.status(), GetParam().status);
    // Searches for the prefix and the text as one string, so a text printed without the error
    // prefix does not count, while other output before or after it does no harm.
    EXPECT_NE(out.find(std::string("fSEQPrep Error from ") + GetParam().text), std::string::npos) << out;
}

// The row's name becomes the last part of the test's name, as in
// Cardiac/RefusedByRule.WithItsTextAndTheGeneralFailure/retro_3D. GoogleTest accepts only letters,
// digits and underscores there, and each name once.
INSTANTIATE_TEST_SUITE_P(
    Cardiac, RefusedByRule,
    ::testing::Values(
        Refusal{"two_contrasts_uncompensated",
                {force("contrasts", "2"), force("flow_comp", "none")},
                "Two contrasts without flow conpensation is not supported."},
        Refusal{"segments_interleaved",
                {force("segments", "3")},
                "TSat or segmentation only allowed with sequential multi slice."},
        Refusal{"inversion_unsegmented", {force("inv", "inversion-selective")}, "No inversion without segmentation."},
        Refusal{"grid_tag_interleaved", {force("tagging", "grid")}, "No GridTag without sequential multislice."},
        Refusal{"single_shot",
                {set("slices", "3"), force("msm", "single-shot")},
                "Only sequential or interleaved multi slice."},
        Refusal{"sequential_concatenations",
                {set("msm", "sequential"), force("slices", "3")},
                "Sequential Slice requires a certain number of concats."},
        Refusal{"retro_averages", retro({force("averages", "2")}), "No averaging with retro."},
        Refusal{"retro_trigger_delay", retro({force("trig_delay1", "1")}), "No trigger delay with retro."},
        Refusal{"retro_3D", retro({force("dim", "3D")}), "No Retro with 3D."},
        Refusal{
            "no_segments", {force("segments", "0")}, "Missing lines to measure", "3t", "zeb_ost", status::tooFewLines},
        Refusal{"shared_phases_even_segments",
                {force("segments", "6")},
                "Shared phases need an odd number of segments.",
                "3t",
                "zeb_lumo"},
        Refusal{"shared_phases_saturation_recovery",
                {force("inv", "satrec-selective")},
                "No inversion or saturation recovery with shared phases.",
                "3t",
                "zeb_lumo"},
        Refusal{"simultaneous_phase_stabilisation",
                {force("slices", "8"), force("simult_excit", "hadamard"), force("phase_stab", "on")},
                "No Phase Stab with Simul Ex.",
                "1.5t"},
        Refusal{"simultaneous_without_rf_spoiling",
                {force("slices", "8"), force("simult_excit", "hadamard"), force("rf_spoiling", "off")},
                "No MORL with Simul Ex.",
                "1.5t"},
        Refusal{"simultaneous_ecg",
                {force("slices", "8"), force("simult_excit", "hadamard"), force("sig_mode1", "ecg-trigger")},
                "No cardiac stuff with simul ex",
                "1.5t"}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

// The shared-phases build refuses raw data above 1280 MB silently, before the rules on slices and concatenations:
// with 20 phases on 8 channels one slice holds 157.5 MB, so 10 slices fail without a report and 8 reach the rule of
// the concatenations.
TEST(SharedPhases, RawDataLimitComesBeforeTheSliceRules)
{
    // At 157.5 MB a slice, 10 slices need 1575 MB and exceed the 1280 MB, while 8 need 1260 MB and
    // pass. Nine would need 1417.5 MB, so 8 is the largest number that still reaches the later
    // rule.
    const struct
    {
        const char* slices;
        bool reported;
    } cases[] = {{"10", false}, {"8", true}};
    for (const auto& c : cases) {
        physics::PlayOptions options;
        options.edits = {force("phys_phas", "20"), force("slices", c.slices), force("concatenations", "2")};
        options.run = false;
        ::testing::internal::CaptureStdout();
        const Playback p = physics::play("zeb_lumo", options);
        const std::string out = ::testing::internal::GetCapturedStdout();
        // Both cases fail with the same status, so only the printed text can tell which of the two
        // checks refused the protocol.
        EXPECT_EQ(p.status(), status::general) << c.slices << " slices";
        const bool reported = out.find("Sequential Slice requires a certain number of concats.") != std::string::npos;
        EXPECT_EQ(reported, c.reported) << c.slices << " slices: " << out;
        // The silent refusal must print no error at all, not merely a different one, so the bare
        // prefix is searched for too.
        EXPECT_EQ(out.find("fSEQPrep Error from ") != std::string::npos, c.reported) << out;
    }
}

// Switching simultaneous excitation on rounds the slices up to a multiple of 4; concatenations above half the former
// slices become half the new ones.
TEST(SimultaneousExcitation, SwitchingOnFitsTheSlicesAndTheConcatenations)
{
    physics::PlayOptions options;
    options.scanner = "1.5t";
    // The switch stands last in the list, behind the slices and concatenations that it has to fit.
    options.edits = {set("series", "ascending"), set("slices", "10"), set("concatenations", "6"),
                     set("simult_excit", "hadamard")};
    options.run = false;
    const Playback p = physics::play("zeb_ost", options);
    EXPECT_EQ(p.protocol().simultaneousExcitation, SEQ::SIMULTANEOUS_EXCITATION_HADAMARD);
    // 10 slices round up to 12. The 6 concatenations lie above 10 / 2 = 5 and so become 12 / 2 =
    // 6, which is the number they started from.
    EXPECT_EQ(p.protocol().slices(), 12);
    EXPECT_EQ(p.protocol().concatenations(), 6);
}

// A protocol with 32 lines in 25 segments checks lines 0 .. n - 1 only (n = 1), and the check and run succeed.
TEST(Check, FewLinesPerSegmentStayInsideKSpace)
{
    physics::PlayOptions options;
    // 32 / 25 is 1 in whole numbers, which gives the n = 1 above. Unlike the other tests here,
    // this one leaves options.run at its default, since the run has to succeed too.
    options.edits = {set("msm", "sequential"), set("sig_mode1", "ecg-trigger"),
                     force("lines", "32"),     force("segments", "25"),
                     force("tr", "400"),       force("phys_phas", "1")};
    options.rhythm = "1000";
    const Playback p = physics::play("zeb_ost", options);
    EXPECT_TRUE(p.ok()) << std::hex << p.status();
}

} // namespace
