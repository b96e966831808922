// The operator's edits through the zeb family's handlers and solvers: the segments that follow the respiratory window,
// the second echo that starts from its minimum, the conflicts that another parameter's change resolves, and the
// water-excitation offset of low-field systems.

#include "tests/fixture/Playback.h"

#include "platform/dialog/ProtocolEditor.h"
#include "scansim/HostSequence.h"
#include "scansim/ScannerChoice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using physics::Playback;
using physics::set;

Playback prepared(const char* sequence, std::vector<scansim::Edit> edits, const char* scanner = "3t")
{
    physics::PlayOptions options;
    options.edits = std::move(edits);
    options.scanner = scanner;
    options.run = false;
    return physics::play(sequence, options);
}

bool changed(const Playback& p, const std::string& tag)
{
    for (const scansim::ParameterChange& c : p.report().changes)
        if (c.tag == tag)
            return true;
    return false;
}

// The segments of one trigger fill the window after the delay: (window - delay) / TR, snapped into the segment limits
// 1..127 in steps of 2, whenever the window or TR changes.
TEST(Dialog, SegmentsFillTheRespiratoryWindow)
{
    const std::vector<scansim::Edit> respiratory = {set("tr", "60"), set("sig_mode1", "respiration-trigger"),
                                                    set("trig_delay1", "100"), set("acq_win1", "2000")};
    const Playback window = prepared("zeb", respiratory);
    ASSERT_TRUE(window.ok()) << std::hex << window.status();
    EXPECT_EQ(window.protocol().segments(), 31); // 1900 ms / 60 ms = 31.7
    EXPECT_TRUE(changed(window, "segments"));

    std::vector<scansim::Edit> shorterTR = respiratory;
    shorterTR.push_back(set("tr", "50"));
    const Playback tr = prepared("zeb", shorterTR);
    ASSERT_TRUE(tr.ok()) << std::hex << tr.status();
    EXPECT_EQ(tr.protocol().segments(), 37); // 1900 ms / 50 ms = 38
}

TEST(Dialog, SecondEchoStartsFromItsMinimum)
{
    const Playback one = prepared("zeb", {});
    const Playback two = prepared("zeb", {set("contrasts", "2")});
    ASSERT_TRUE(two.ok()) << std::hex << two.status();
    EXPECT_TRUE(changed(two, "te.1"));
    EXPECT_EQ(two.protocol().te()[0], one.protocol().te()[0]);
    // The minimum lies past the first echo's readout; raising it by a step of the limits would not be needed.
    EXPECT_GT(two.protocol().te()[1], two.protocol().te()[0]);
    const Playback shorter = prepared("zeb", {set("contrasts", "2"), physics::force("te.1", "5")});
    EXPECT_FALSE(shorter.ok());
}

// The saturations need time in every TR: the solver raises TR until the protocol prepares.
TEST(Dialog, SaturationsThatDoNotFitRaiseTR)
{
    const struct
    {
        const char* name;
        std::vector<scansim::Edit> edits;
    } cases[] = {
        {"quick fat saturation", {set("slices", "6"), set("fat_sat", "quick")}},
        {"inversion of segments",
         {set("msm", "sequential"), set("segments", "3"), set("inv", "inversion-nonselective")}},
    };
    for (const auto& c : cases) {
        const Playback p = prepared("zeb", c.edits);
        ASSERT_TRUE(p.ok()) << c.name << ": " << std::hex << p.status();
        EXPECT_GT(p.protocol().tr()[0], 100000) << c.name;
        EXPECT_TRUE(changed(p, "tr.0")) << c.name;
    }
}

TEST(Dialog, NonSelectiveExcitationIn2DProposes3D)
{
    const Playback p = prepared("zeb", {set("excit_pulse", "non-selective")});
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    EXPECT_TRUE(p.protocol().is3D());
    EXPECT_TRUE(changed(p, "dim"));
}

TEST(Dialog, SequentialModeUnderRespiratoryTriggeringSwitchesTheTriggerOff)
{
    const Playback p = prepared("zeb", {set("sig_mode1", "respiration-trigger"), set("msm", "sequential")});
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    EXPECT_TRUE(p.protocol().isSequential());
    EXPECT_EQ(p.protocol().physiology().signal1, SEQ::SIGNAL_NONE);
}

TEST(Dialog, RespiratoryTriggeringOfSequentialSegmentsProposesInterleaved)
{
    const Playback p =
        prepared("zeb", {set("msm", "sequential"), set("segments", "3"), set("sig_mode1", "respiration-trigger")});
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    EXPECT_TRUE(p.protocol().isInterleaved());
    EXPECT_EQ(p.protocol().physiology().signal1, SEQ::SIGNAL_RESPIRATION);
}

TEST(Dialog, LowFieldWaterExcitationOffsetStaysWithinFiftyHertz)
{
    const Playback inside = prepared("zeb", {set("seq_res5", "-50")}, "0.35t");
    ASSERT_TRUE(inside.ok()) << std::hex << inside.status();
    EXPECT_DOUBLE_EQ(inside.protocol().preparations().waterExcitationOffset_Hz, -50.0);
    const Playback beyond = prepared("zeb", {set("seq_res5", "51")}, "0.35t");
    EXPECT_FALSE(beyond.ok());
    EXPECT_THROW(prepared("zeb", {set("seq_res5", "10")}, "3t"), std::runtime_error); // no such parameter above 0.5 T
}

} // namespace

// fSEQInit called again on a loaded plug-in registers its handlers once more: the chains must stay as the first run
// left them (before, two chaining handlers called each other until the stack ran out), so that every limit search
// returns and an edit solves as with one initialisation.
TEST(Dialog, SecondInitialisationKeepsEveryHandlerChain)
{
    const scansim::BuildPaths paths{ZEB_BUILD_DIR};
    const std::vector<std::pair<std::string, std::string>> edits = {
        {"msm", "sequential"}, {"segments", "3"}, {"matrix", "192"}, {"tr", "120"}};
    // Every gradient-echo sequence whose fSEQInit installs the shared dialog registration.
    for (const char* sequence : {"zeb", "zeb_vask", "zeb_parvo", "ustrel"}) {
        const auto edited = [&](int inits) {
            auto host = std::make_unique<scansim::HostSequence>(
                sequence, scansim::chooseScanner("3t", paths.buildDir).config, paths);
            for (int i = 0; i < inits; ++i)
                EXPECT_FALSE(status::isFailure(host->init())) << sequence;
            EXPECT_FALSE(status::isFailure(host->newProtocol())) << sequence;
            for (const std::string& tag : host->editor().tags()) {
                OfferedValues values;
                (void)host->editor().offered(tag, values);
            }
            for (const auto& [tag, value] : edits)
                (void)host->editor().apply(tag, value);
            const MrProt& p = host->prot();
            return std::vector<long>{p.segments(), p.tr()[0], p.kSpace().baseResolution, p.pat().refLinesPE};
        };
        EXPECT_EQ(edited(2), edited(1)) << sequence << ": segments, TR, matrix, reference lines";
    }
}
