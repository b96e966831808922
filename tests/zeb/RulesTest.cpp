// The arithmetic rules of the zeb family that need no played events: quick-saturation plans, spoiler sweeps, k-space
// counts, the loop order of breast coils, the dialog's segment and TR rules, the limits' texts and the parameter rules.

#include "src/acquisition/KSpaceCounts.h"
#include "src/acquisition/LimitValues.h"
#include "src/acquisition/QuickSaturation.h"
#include "src/acquisition/SpoilerSweep.h"
#include "src/dialog/GradientEchoDialogRules.h"
#include "src/sequences/zeb/PreparationRules.h"

#include "platform/protocol/MrProt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One row of the table: the arguments of planQuickSaturation in call order, then the plan it must
// return as saturations per concatenation, calls from one to the next, and whether every call
// saturates. TR and tMax share one unit.
struct QuickCase
{
    long tr, tMax, slices, multiple;
    QuickSaturationPlan expected;
};

TEST(QuickSaturation, PlaysOftenEnoughThatNoGapExceedsTheLongestTime)
{
    // The rows follow from two divisions. For the first, 100000 / 75000 rounds up to 2 saturations
    // and 12 / 2 slices gives an interval of 6. For the fourth, one saturation would do for six
    // slices, but 6 is raised to 8, the next multiple of 4.
    const QuickCase cases[] = {
        {100000, 75000, 12, 1, {2, 6, false}}, // two per TR: every sixth slice
        {100000, 75000, 1, 1, {1, 1, true}},   // a single slice is saturated in every call
        {10000, 75000, 12, 1, {1, 12, false}}, // once per concatenation
        {100000, 150000, 6, 4, {1, 8, false}}, // the regional interval is a multiple of the fat interval
        {400000, 150000, 6, 1, {3, 2, false}}, // three per TR on six slices: every other call
        {900000, 150000, 6, 1, {6, 1, true}},  // six per TR: in every call
    };
    for (const QuickCase& c : cases) {
        const QuickSaturationPlan plan = planQuickSaturation(c.tr, c.tMax, c.slices, c.multiple);
        EXPECT_EQ(plan.perConcatenation, c.expected.perConcatenation) << "TR " << c.tr << ", C " << c.slices;
        EXPECT_EQ(plan.interval, c.expected.interval) << "TR " << c.tr << ", C " << c.slices;
        EXPECT_EQ(plan.everyCall, c.expected.everyCall) << "TR " << c.tr << ", C " << c.slices;
        // Between two saturations no more than tMax passes: interval calls of TR / C each.
        if (!plan.everyCall && c.multiple == 1) {
            // The bound leaves one call of slack: the first row gives 6 * 100000 / 12 = 50000
            // against 75000 + 8333. Saturating in every call cannot be made denser, and rounding
            // up to a multiple may stretch the interval, so such rows skip this check.
            EXPECT_LE(plan.interval * c.tr / c.slices, c.tMax + c.tr / c.slices);
        }
    }
}

TEST(QuickSaturation, RefusesANonPositiveTimeOrMultiple)
{
    MrProt prot;
    prot.tr()[0] = 100000;
    // The outputs start at -1, a value no plan returns here, so that a refused call that still
    // wrote to count would show up below.
    long count = -1;
    long interval = -1;
    bool everyCall = false;
    EXPECT_EQ(fCalculateNoOfQuickSatsPerConcat(&prot, 0, 12, &count, &interval, &everyCall, 1), status::general);
    EXPECT_EQ(fCalculateNoOfQuickSatsPerConcat(&prot, 75000, 12, &count, &interval, &everyCall, 0), status::general);
    EXPECT_EQ(count, -1);
    // The same protocol with valid arguments must succeed, which ties the two refusals to the zero
    // time and the zero multiple. The inputs are those of the first table row above, hence the
    // interval of 6.
    EXPECT_EQ(fCalculateNoOfQuickSatsPerConcat(&prot, 75000, 12, &count, &interval, &everyCall, 1), status::ok);
    EXPECT_EQ(interval, 6);
}

// Runs either sweep function several times and collects the moments in play order. The counter is
// the caller's own and stays advanced afterwards, so a test has to reset it before it starts
// another sweep.
std::vector<SpoilerMoments> sweep(SpoilerMoments (*play)(const SpoilerSweep&, long&), const SpoilerSweep& s,
                                  long& counter, int plays)
{
    std::vector<SpoilerMoments> moments;
    for (int i = 0; i < plays; ++i)
        moments.push_back(play(s, counter));
    return moments;
}

TEST(SpoilerSweep, StandardSweepCyclesOverThreeSteps)
{
    // Low, high and step come first. The moments below are 9000 + k * 42000 rising and 135000 - k
    // * 42000 falling with k running 0, 2, 1, so each pair adds up to 144000. The fourth play
    // shows the return to k = 0.
    const SpoilerSweep s{9000.0, 135000.0, 42000.0, 0, 0};
    long counter = 0;
    const auto m = sweep(playCyclicSweep, s, counter, 4);
    const double falling[] = {135000.0, 51000.0, 93000.0, 135000.0};
    const double rising[] = {9000.0, 93000.0, 51000.0, 9000.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(m[i].falling, falling[i]) << "play " << i;
        EXPECT_DOUBLE_EQ(m[i].rising, rising[i]) << "play " << i;
    }
}

TEST(SpoilerSweep, PositioningSweepVisitsEveryQuickCallOnceFallingOneStepAhead)
{
    // Four calls: the counter runs 0, 2, 1, 3, 0; the falling moment uses the advanced counter.
    SpoilerSweep four{9000.0, 65000.0, 14000.0, 4, 0};
    long counter = 0;
    std::vector<long> counters;
    for (int i = 0; i < 5; ++i) {
        // The counter is recorded before the play because the play advances it. The list therefore
        // holds the step that each rising moment uses, and the next entry is the one its falling
        // moment uses.
        counters.push_back(counter);
        const SpoilerMoments m = playQuickSaturationSweep(four, counter);
        if (i == 0) {
            EXPECT_DOUBLE_EQ(m.rising, 9000.0);
            EXPECT_DOUBLE_EQ(m.falling, 65000.0 - 2 * 14000.0);
        }
    }
    EXPECT_EQ(counters, (std::vector<long>{0, 2, 1, 3, 0}));

    // With two calls the counter alternates between 0 and 1. The first play rises from step 0 to
    // 9000 and falls by step 1 to 65000 - 28000 = 37000; the second swaps the steps and gives
    // 37000 and 65000.
    const SpoilerSweep two{9000.0, 65000.0, 28000.0, 2, 0};
    counter = 0;
    const auto m2 = sweep(playQuickSaturationSweep, two, counter, 3);
    EXPECT_DOUBLE_EQ(m2[0].falling, 37000.0);
    EXPECT_DOUBLE_EQ(m2[1].falling, 65000.0);
    EXPECT_DOUBLE_EQ(m2[2].falling, 37000.0);
    EXPECT_DOUBLE_EQ(m2[0].rising, 9000.0);
    EXPECT_DOUBLE_EQ(m2[1].rising, 37000.0);
    EXPECT_DOUBLE_EQ(m2[2].rising, 9000.0);

    // With a single call the step is the whole span, 65000 - 9000 = 56000, so a moment can only
    // sit at one end. Falling is at 9000 in both checked plays, while rising goes from 9000 to
    // 65000.
    const SpoilerSweep one{9000.0, 65000.0, 56000.0, 1, 0};
    counter = 0;
    const auto m1 = sweep(playQuickSaturationSweep, one, counter, 3);
    EXPECT_DOUBLE_EQ(m1[0].falling, 9000.0);
    EXPECT_DOUBLE_EQ(m1[0].rising, 9000.0);
    EXPECT_DOUBLE_EQ(m1[1].falling, 9000.0);
    EXPECT_DOUBLE_EQ(m1[1].rising, 65000.0);
}

TEST(SpoilerSweep, ACounterLeftByMoreQuickCallsStaysWithinTheNewMoments)
{
    // Left at 7 by a sweep over eight calls, then two calls at 2.9 T: the moments stay between low and high.
    const SpoilerSweep two{9000.0, 65000.0, 28000.0, 2, 0};
    // Used as it stands, a counter of 7 would give a rising moment of 9000 + 7 * 28000 = 205000,
    // far above high, and a negative falling one. The sweep has to bring it back into range on the
    // very first play.
    long counter = 7;
    for (const SpoilerMoments& m : sweep(playQuickSaturationSweep, two, counter, 4)) {
        EXPECT_GE(m.rising, two.low);
        EXPECT_LE(m.rising, two.high);
        EXPECT_GE(m.falling, two.low);
        EXPECT_LE(m.falling, two.high);
    }
}

TEST(KSpaceCounts, MeasuredLinesCountReferenceLinesOnce)
{
    // The full range counts 128 lines. Measuring every second one leaves 64, and half of the 24
    // reference lines are already among them, so 12 more make 76. A factor of 0, as in the last
    // check, counts like 1.
    EXPECT_EQ(measuredEncodingCount(64, 127, 2, 24), 76);
    EXPECT_EQ(measuredEncodingCount(64, 127, 1, 0), 127 - 64 + 64 + 1);
    EXPECT_EQ(measuredEncodingCount(16, 31, 0, 0), 32);
}

TEST(KSpaceCounts, BreastCoilLoopOrderFollowsTheSlab)
{
    struct Case
    {
        // The rows label a as sagittal, b as coronal and c as transverse, with theta as the turn
        // in degrees. A tie counts as neither of its two orientations: a transverse or an
        // unrotated sagittal slab alone would put the lines innermost.
        double a, b, c, theta;
        LoopOrder expected;
    } cases[] = {
        {0.0, 0.0, 1.0, 30.0, linesInnermost}, // transverse slab
        {1.0, 0.0, 0.0, 0.0, linesInnermost},  // sagittal, unrotated
        {1.0, 0.0, 0.0, 180.0, linesInnermost},
        {1.0, 0.0, 0.0, 90.0, partitionsInnermost}, // sagittal, phase turned
        {1.0, 0.0, 0.0, 45.0, partitionsInnermost},
        {1.0, 0.0, 0.0, -135.0, partitionsInnermost},
        {0.0, 1.0, 0.0, 0.0, partitionsInnermost}, // coronal
        {0.6, 0.0, 0.6, 0.0, partitionsInnermost}, // a tie
    };
    for (const Case& c : cases)
        EXPECT_EQ(breastLoopOrder(c.a, c.b, c.c, c.theta), c.expected)
            << c.a << " " << c.b << " " << c.c << " " << c.theta;
}

TEST(DialogRules, SegmentsSnapIntoTheirLimits)
{
    using gradient_echo_dialog::snapSegments;
    // The allowed values are 1, 3, 5 up to 127, so 36 lies midway between two of them and goes to
    // the lower. Swapped limits with a negative step, as further down, describe the same values
    // and must give the same answer.
    EXPECT_EQ(snapSegments(36, 1, 127, 2), 35); // (2000 ms - 200 ms) / 50 ms
    EXPECT_EQ(snapSegments(300, 1, 127, 2), 127);
    EXPECT_EQ(snapSegments(0, 1, 127, 2), 1);
    EXPECT_EQ(snapSegments(36, 127, 1, -2), 35);
    EXPECT_EQ(snapSegments(36, 1, 1, 1), 1);
}

TEST(DialogRules, TRLimitsAreCutToTheWindowOfThePhases)
{
    // ECG: window 800 ms, delay 100 ms, 10 phases: no TR above 70 ms.
    const double upper = (800.0 - 100.0) / 10.0;
    // The third argument counts values, not steps: 2.0 + 300 * 0.1 ends at 32. The three offers
    // lie below, across and above the 70 ms bound, one for each way a limit can be treated.
    const mrstd::vector<MrLimit<double>> offered = {
        MrLimit<double>(2.0, 0.1, 301, limit_flags::rangeOfValues),              // 2 .. 32 ms
        MrLimit<double>(40.0, 0.5, 201, limit_flags::range | limit_flags::kept), // 40 .. 140 ms
        MrLimit<double>(80.0, 1.0, 10, limit_flags::rangeOfValues),              // begins above: dropped
    };
    mrstd::vector<MrLimit<double>> cut;
    gradient_echo_dialog::cutLimitsAbove(offered, upper, cut);
    // The checks below index both entries, so a wrong count has to stop the test here. The second
    // offer keeps its lower end and its flags, and only its end moves from 140 to 70.
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_NEAR(cut[0].last(), 32.0, 1e-9);
    EXPECT_EQ(cut[0].flags() & 0x3, limit_flags::fromFramework);
    EXPECT_NEAR(cut[1].lower(), 40.0, 1e-9);
    EXPECT_NEAR(cut[1].last(), 70.0, 1e-9);
    EXPECT_EQ(cut[1].flags(), limit_flags::range | limit_flags::kept);
}

// Splits a text at its newlines. A newline at the very end adds no empty row, so the row counts in
// the tests hold whether or not the text ends with one.
std::vector<std::string> rowsOf(const char* table)
{
    std::vector<std::string> rows;
    std::istringstream in(table);
    for (std::string line; std::getline(in, line);)
        rows.push_back(line);
    return rows;
}

TEST(DialogRules, ToolTipTableListsTheWindowsThatEachSegmentCountFills)
{
    char table[500];
    gradient_echo_dialog::acquisitionWindowTable(100, 1100, 11, 2, 1, table, sizeof table);
    const auto rows = rowsOf(table);
    ASSERT_EQ(rows.size(), 12u); // the dash line and eleven rows, g = 1, 3, .. 21
    EXPECT_EQ(rows[0], std::string(82, '-'));
    EXPECT_NE(rows[1].find("100"), std::string::npos);
    int marked = 0;
    // Searching backwards from position 0 can match only at the start of the row, so this is a
    // prefix test. Exactly one row may carry the mark, the one for the current segment count.
    for (const std::string& row : rows)
        if (row.rfind(">>>", 0) == 0) {
            ++marked;
            EXPECT_NE(row.find("1100"), std::string::npos) << row; // 11 segments of 100 ms
        }
    EXPECT_EQ(marked, 1);

    gradient_echo_dialog::acquisitionWindowTable(1000, 11000, 11, 2, 1, table, sizeof table);
    const auto long_ = rowsOf(table);
    EXPECT_EQ(long_.size(), 1u + 5u); // g = 1, 3, 5, 7, 9: 11 x 1000 ms exceeds the longest window
    EXPECT_NE(long_.back().find("       9"), std::string::npos) << long_.back();
}

TEST(LimitValues, FieldOfViewIsAWholeNumberOfStepsEndingAtTheCoilsLargest)
{
    // The minimum is counted down from the coil's largest, so it inherits the fraction: 480.5 -
    // 430 = 50.5. The default is 300 unless the largest is smaller, as with 250, and a largest of
    // 4 leaves a single value.
    const struct
    {
        double fovMax, minimum, defaultValue;
    } cases[] = {{500.0, 50.0, 300.0}, {480.5, 50.5, 300.0}, {4.0, 4.0, 4.0}, {250.0, 50.0, 250.0}};
    for (const auto& c : cases) {
        const FieldOfViewLimits fov = fieldOfViewLimits(c.fovMax);
        EXPECT_DOUBLE_EQ(fov.minimum, c.minimum) << c.fovMax;
        EXPECT_DOUBLE_EQ(fov.maximum, c.fovMax);
        EXPECT_DOUBLE_EQ(fov.defaultValue, c.defaultValue) << c.fovMax;
    }
}

TEST(LimitValues, HintTextLinesArePaddedAndCarryTheBuildDate)
{
    // The first argument picks the text: 0 gives the standard one with the build date, 1 the
    // real-time one, which must mention the single slice and leave the build line out.
    const std::string standard = hintText(0, "Dec 29 2026");
    const auto lines = rowsOf(standard.c_str());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1].size(), 98u);
    EXPECT_EQ(lines[1].find("Application: Gradient echo sequence for T1 and T2* weighted imaging."), 12u);
    EXPECT_EQ(lines[3].size(), 99u);
    EXPECT_NE(lines[3].find("Build : Dec 29 2026"), std::string::npos);
    const std::string realTime = hintText(1, "Dec 29 2026");
    EXPECT_NE(realTime.find("                         Only single slice."), std::string::npos);
    EXPECT_EQ(realTime.find("Build"), std::string::npos);
}

TEST(PreparationRules, EachForbiddenCombinationHasItsOwnText)
{
    struct Case
    {
        const char* expected; // null: allowed
        std::function<void(MrProt&)> edit;
    };
    // Shared by the cases that need a respiratory trigger, which takes both the signal and the
    // method. Those cases capture it by reference, so it has to be declared before the table and
    // outlive it.
    const auto respiratory = [](MrProt& p) {
        p.physiology().signal1 = SEQ::SIGNAL_RESPIRATION;
        p.physiology().method1 = SEQ::METHOD_TRIGGERING;
    };
    const Case cases[] = {
        {nullptr, [](MrProt&) {}},
        {"No PATMode 'Velda' with more than one contrast allowed.",
         [](MrProt& p) {
             p.pat().mode = SEQ::PAT_MODE_VELDA;
             p.contrasts = 2;
         }},
        {"No inversion or darkblood without segmentation.", [](MrProt& p) { p.preparations().darkBlood = true; }},
        {"No saturation recovery pulse in combination with dark blood.",
         [](MrProt& p) {
             // Dark blood alone would already break the segmentation rule, and three segments need
             // sequential slices. Both are set so that the saturation recovery rule is the one
             // left to fire.
             p.fastImaging().segments = 3;
             p.kSpace().multiSliceMode = SEQ::MSM_SEQUENTIAL;
             p.preparations().darkBlood = true;
             p.preparations().saturationRecovery = SEQ::SATREC_SLICE_SELECTIVE;
         }},
        {"TSat is only allowed with sequential multi slice.", [](MrProt& p) { p.preparations().tsats = 1; }},
        {"Segmentation is only allowed with interleaved multi slice.",
         [&](MrProt& p) {
             // Respiratory triggering turns the slice order rule round: here sequential slices are
             // refused, while the next case has three segments refused for not being sequential.
             respiratory(p);
             p.kSpace().multiSliceMode = SEQ::MSM_SEQUENTIAL;
         }},
        {"Segmentation is only allowed with sequential multi slice.", [](MrProt& p) { p.fastImaging().segments = 3; }},
        {"Respiratory triggering is only allowed for 2D.",
         [&](MrProt& p) {
             respiratory(p);
             p.kSpace().dimension = SEQ::DIM_3;
         }},
        {"Respiratory triggering is only allowed with a single phase.",
         [&](MrProt& p) {
             respiratory(p);
             p.physiology().phases = 4;
         }},
        {"No GridTag without sequential multislice.", [](MrProt& p) { p.preparations().tagging = SEQ::TAGGING_GRID; }},
        {"No LineTag without sequential multislice.", [](MrProt& p) { p.preparations().tagging = SEQ::TAGGING_LINE; }},
        {"", [](MrProt& p) { p.txSpec().excitation = SEQ::EXCITATION_VOLUME_SELECTIVE; }},
        {"No non-selective excitation with multiple slices/slabs.",
         [](MrProt& p) {
             p.kSpace().dimension = SEQ::DIM_3;
             p.txSpec().excitation = SEQ::EXCITATION_VOLUME_SELECTIVE;
             p.sliceSeries().slices = 2;
         }},
        {nullptr,
         [](MrProt& p) {
             // Counterpart of the case before: the same 3D volume-selective excitation is allowed
             // once the slice count is left at its default.
             p.kSpace().dimension = SEQ::DIM_3;
             p.txSpec().excitation = SEQ::EXCITATION_VOLUME_SELECTIVE;
         }},
    };
    for (const Case& c : cases) {
        // Each case edits a fresh protocol, so no setting carries over and the text found belongs
        // to that edit alone.
        MrProt prot;
        c.edit(prot);
        const char* violated = violatedRule(prot);
        if (c.expected == nullptr) {
            // A null pointer means that no rule is broken. The text is streamed only when the
            // check fails, and then it is not null.
            EXPECT_EQ(violated, nullptr) << violated;
        } else {
            ASSERT_NE(violated, nullptr) << c.expected;
            EXPECT_STREQ(violated, c.expected);
        }
    }
}

} // namespace
