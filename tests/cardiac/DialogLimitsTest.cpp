// The limits that the cardiac timing puts on the dialog, and the heart phases fitted into the RR interval.

#include "src/dialog/CardiacTimingLimits.h"

#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace cardiac_dialog;

const PhaseShare oneTR{1, false};
// With shared phases the first heart phase plays all 7 lines and each later one only 4, so the
// first lasts 7/4 = 1.75 TR. The expectations below that use this constant rest on that factor.
const PhaseShare sevenSegmentsShared{7, true};

// One evenly spaced run of dialog values. Its last value is first + (count - 1) * increment, so
// {11.0, 1.0, 690} ends at 700.
struct Interval
{
    double first, increment;
    unsigned long count;
};

void expectIntervals(const mrstd::vector<MrLimit<double>>& limits, const std::vector<Interval>& expected)
{
    // The loop indexes both vectors, so a wrong size has to end the helper here. The assertion
    // leaves only this function, and the caller goes on with its next row.
    ASSERT_EQ(limits.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(limits[i].lower(), expected[i].first, 1e-9) << i;
        EXPECT_NEAR(limits[i].increment(), expected[i].increment, 1e-9) << i;
        EXPECT_EQ(limits[i].count(), expected[i].count) << i;
    }
}

TEST(TRIntervals, FollowTheTimeAfterTheTriggerDelay)
{
    struct Row
    {
        const char* name;
        bool physiology;
        // The RR interval is in ms, the delay in us.
        long rr, delay_us;
        PhaseShare share;
        std::vector<Interval> expected;
    };
    // The step grows with TR: 0.1 ms up to 10, 1 ms up to 1000, 10 ms above. Triggered rows end at
    // the time left after the delay: 800 - 100 = 700 ms, or with shared phases 900 / 1.75 = 514
    // ms. Where less than the minimum of 5 ms is left, that minimum stays as the single value.
    const std::vector<Row> rows = {
        {"untriggered", false, 0, 0, oneTR, {{5.0, 0.1, 51}, {11.0, 1.0, 990}, {1010.0, 10.0, 900}}},
        {"triggered", true, 800, 100000, oneTR, {{5.0, 0.1, 51}, {11.0, 1.0, 690}}},
        {"eight_ms_left", true, 108, 100000, oneTR, {{5.0, 0.1, 31}}},
        {"three_ms_left", true, 103, 100000, oneTR, {{5.0, 1.0, 1}}},
        {"shared_triggered", true, 1000, 100000, sevenSegmentsShared, {{5.0, 0.1, 51}, {11.0, 1.0, 504}}},
        {"shared_untriggered",
         false,
         0,
         0,
         sevenSegmentsShared,
         {{5.0, 0.1, 51}, {11.0, 1.0, 990}, {1010.0, 10.0, 400}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        mrstd::vector<MrLimit<double>> limits;
        trIntervalLimits(5.0, row.physiology, row.rr, row.delay_us, row.share, limits);
        expectIntervals(limits, row.expected);
    }
}

TEST(TriggerDelay, LeavesTheTRsOfAPhaseAndOneMillisecond)
{
    mrstd::vector<MrLimit<long>> limits;
    ASSERT_TRUE(triggerDelayLimits(800, 45000, 0, 30000000, 1000, oneTR, limits));
    // 800 ms less one TR of 45 ms and 1 ms leaves 754.
    EXPECT_EQ(limits[0].lower(), 0);
    EXPECT_EQ(limits[0].last(), 754);
    ASSERT_TRUE(triggerDelayLimits(1000, 50000, 0, 30000000, 1000, sevenSegmentsShared, limits));
    // The longer first phase needs 87.5 ms, of which 87 count here: 1000 - 87 - 1 = 912. This also
    // requires the call to replace the limits left by the previous one.
    EXPECT_EQ(limits[0].last(), 912);
    // A TR of 50 ms exceeds the beat of 40 ms even without a delay.
    EXPECT_FALSE(triggerDelayLimits(40, 50000, 0, 30000000, 1000, oneTR, limits));
}

TEST(AcquisitionWindow, HoldsTheDelayTheTRsOfAPhaseAndOneMillisecond)
{
    mrstd::vector<MrLimit<long>> limits;
    ASSERT_TRUE(acquisitionWindowLimits(300000, 45000, oneTR, limits));
    // 300 + 45 + 1 ms; the shared case below gives 100 + 87 + 1 = 188.
    EXPECT_EQ(limits[0].lower(), 346);
    EXPECT_EQ(limits[0].last(), 10000);
    ASSERT_TRUE(acquisitionWindowLimits(100000, 50000, sevenSegmentsShared, limits));
    EXPECT_EQ(limits[0].lower(), 188);
    // 9990 + 20 + 1 ms lies above the largest window of 10000 ms.
    EXPECT_FALSE(acquisitionWindowLimits(9990000, 20000, oneTR, limits));
}

TEST(PhaseFit, CountsTheTRsBetweenTheDelayAndTheEndOfTheBeat)
{
    EXPECT_EQ(fittingPhases(1000, 100000, 50000, oneTR), 18);
    EXPECT_EQ(fittingPhases(1000, 0, 50000, oneTR), 20);
    // Of the 900 ms after the delay the first phase takes 87.5; the remaining 812.5 hold 16 more
    // of 50 ms, 17 in all.
    EXPECT_EQ(fittingPhases(1000, 100000, 50000, sevenSegmentsShared), 17);
    EXPECT_EQ(fittingPhases(150, 100000, 50000, sevenSegmentsShared), 0);
    // Delay and first phase need 187.5 ms, and the raised interval lies nearly 10 ms above that.
    // An interval that already holds a phase comes back unchanged, as the next line checks.
    EXPECT_EQ(raisedRRInterval(150, 100000, 50000, sevenSegmentsShared), 197);
    EXPECT_EQ(raisedRRInterval(1000, 100000, 50000, sevenSegmentsShared), 1000);
}

TEST(SliceCap, KeepsTheRawDataWithinTheLimitAndNeedsAVolume)
{
    // 1280 / 157.5 = 8.1, rounded down. A single slice above the limit gives 0, while -1 marks a
    // missing volume, for which no cap can be computed.
    EXPECT_EQ(sliceCap(157.5, 1280.0), 8);
    EXPECT_EQ(sliceCap(1500.0, 1280.0), 0);
    EXPECT_EQ(sliceCap(0.0, 1280.0), -1);
}

// Deselecting a coil element runs the shared-phases wrapper too: 21 heart phases on 7 channels hold 144.7 MB a slice,
// so 10 slices are cut to the 8 that stay within 1280 MB, and the concatenations follow them.
TEST(SliceCap, DeselectingACoilElementCutsTheSlices)
{
    physics::PlayOptions options;
    options.run = false;
    options.edits = {physics::set("sig_mode1", "ecg-trigger"), physics::set("slices", "10"), physics::force("tr", "45"),
                     physics::force("phys_phas", "21"), physics::set("coil_elements.7", "off")};
    const physics::Playback p = physics::play("zeb_lumo", options);
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    // With all 8 channels a slice would hold 165.4 MB and only 7 would fit, so 8 also shows that
    // the volume is taken after the deselection.
    EXPECT_EQ(p.protocol().slices(), 8);
    EXPECT_EQ(p.protocol().concatenations(), 8);
}

// Through the editor: the heart phases follow TR, and the shared-phases build cuts the phases as its RR needs.
TEST(PhaseFit, TheEditorFitsThePhasesAfterEveryTimingChange)
{
    physics::PlayOptions options;
    options.run = false;
    options.edits = {physics::set("msm", "sequential"), physics::set("sig_mode1", "ecg-trigger"),
                     physics::set("segments", "7"), physics::set("tr", "200")};
    const physics::Playback ost = physics::play("zeb_ost", options);
    ASSERT_TRUE(ost.ok()) << std::hex << ost.status();
    // Fits a beat of 1000 ms without delay: 1000 / 200 = 5.
    EXPECT_EQ(ost.protocol().phases(), 5);
    // This replaces the whole list, so the edits of segments and msm above do not reach the second
    // sequence.
    options.edits = {physics::set("sig_mode1", "ecg-trigger"), physics::set("tr", "100")};
    const physics::Playback lumo = physics::play("zeb_lumo", options);
    ASSERT_TRUE(lumo.ok()) << std::hex << lumo.status();
    // One fewer than the 10 TRs of 100 ms in 1000 ms, because the first shared phase is longer: 1
    // + 825 / 100, rounded down.
    EXPECT_EQ(lumo.protocol().phases(), 9);
}

} // namespace

namespace {

// Retrospective gating admits one average and no trigger delay: the signal-mode solver sets them.
TEST(SignalMode, RetrospectiveGatingTakesOneAverageAndNoTriggerDelay)
{
    physics::PlayOptions options;
    options.run = false;
    // The gating mode comes last, so that the switch meets a protocol that already has 3 averages
    // and must bring them down to 1.
    options.edits = {physics::set("msm", "sequential"), physics::set("segments", "7"), physics::set("tr", "100"),
                     physics::set("averages", "3"), physics::set("sig_mode1", "ecg-retro")};
    const physics::Playback p = physics::play("zeb_ost", options);
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    EXPECT_EQ(p.protocol().averages, 1);
    EXPECT_EQ(p.protocol().physiology().method1, SEQ::METHOD_RETROGATING);
}

} // namespace
