// The operator's edits: through the handlers, the solver on a conflict, the protocol restored on a refusal, and the
// values the limit searches offer.

#include "FakeSequence.h"

#include "platform/dialog/LimitSearch.h"
#include "platform/dialog/Solvers.h"
#include "platform/dialog/UILink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

// The pointer leads into outcome.changes, so it is good only while that outcome lives. Null means
// that no change was listed under exactly this tag: "te" does not find "te.0".
const ParameterChange* changeOf(const EditOutcome& outcome, const std::string& tag)
{
    for (const ParameterChange& change : outcome.changes)
        if (change.tag == tag)
            return &change;
    return nullptr;
}

TEST(Edit, AnAcceptedEditPreparesWithMayChangeThenPlain)
{
    fake::Sequence seq;
    // The list is one static shared by every fixture. Clearing it after the construction leaves
    // just the preparations that apply itself runs.
    fake::contextsSeen().clear();
    const EditOutcome outcome = seq.editor.apply("matrix", "256");
    ASSERT_EQ(outcome.result, EditResult::Applied) << outcome.message;
    EXPECT_EQ(seq.prot.kSpace().baseResolution, 256);
    // 256 columns need a TE of 5.12 ms and the default protocol has TE 10 ms and TR 100 ms, so
    // both passes succeed at once. A solver at work would add further context words to this list.
    EXPECT_EQ(fake::contextsSeen(), (std::vector<long>{prep_context::mayChangeProt, prep_context::normal}));
    EXPECT_EQ(seq.limits.getSeqBuffContext().word(), 0) << "the context word is put back";
    ASSERT_NE(changeOf(outcome, "lines"), nullptr) << "the lines followed";
    // Changes carry the values as the text the operator reads, which is why a string is compared
    // and not a number.
    EXPECT_EQ(changeOf(outcome, "lines")->after, "256");
}

TEST(Edit, AConflictIsSolvedByRaisingTheEchoAndRepetitionTimes)
{
    fake::Sequence seq;
    // TE has to go down before TR. With TE still at 10 ms, a TR of 5 ms would lie below the
    // minimum of 10 + 2 = 12 ms. At 128 columns TE 3 ms is above 2.56 ms, and TR 5 ms is then
    // exactly the minimum.
    ASSERT_EQ(seq.editor.apply("te", "3").result, EditResult::Applied);
    ASSERT_EQ(seq.editor.apply("tr", "5").result, EditResult::Applied);

    const EditOutcome outcome = seq.editor.apply("matrix", "512"); // needs TE 10.24 ms and TR 12.24 ms
    ASSERT_EQ(outcome.result, EditResult::Solved) << outcome.message;
    // 512 x 20 µs = 10240 µs is already a multiple of 10, so TE lands on the minimum itself. TR
    // needs 12240 µs, which is no multiple of 100, and goes up to 12300.
    EXPECT_EQ(seq.prot.te()[0], fake::teMin(seq.prot)) << "the shortest TE on the 10 µs raster";
    EXPECT_EQ(seq.prot.tr()[0], 12300) << "the shortest TR on its 100 µs raster";
    ASSERT_NE(changeOf(outcome, "te.0"), nullptr);
    EXPECT_EQ(changeOf(outcome, "te.0")->before, "3");
    EXPECT_EQ(changeOf(outcome, "te.0")->after, "10.24");
    EXPECT_EQ(changeOf(outcome, "matrix"), nullptr) << "the edited parameter is not listed as a further change";
}

TEST(Edit, ARefusalOfThePlainPreparationIsSolvedToo)
{
    fake::Sequence seq;
    // The fixture declares no limits for the slices, so the test has to add them before it can
    // edit the parameter.
    seq.limits.setSlices(1, 128, 1, 1);
    // The first pass, which may change the protocol, skips the rule on TR per slice and succeeds.
    // The conflict appears in the second pass, so the solver has to be reached from there as well.
    const EditOutcome outcome = seq.editor.apply("slices", "60"); // 60 x 2 ms > TR 100 ms
    ASSERT_EQ(outcome.result, EditResult::Solved) << outcome.message;
    EXPECT_EQ(seq.prot.tr()[0], 120000);
    ASSERT_NE(changeOf(outcome, "tr.0"), nullptr);
    EXPECT_EQ(changeOf(outcome, "tr.0")->after, "120");
}

// Takes the place of the stock solver and answers 0, unsolved, without calling the handler it
// replaced, so that the first failure is what the editor has to report.
unsigned refuseEverything(MrUILinkLimited<long>*, char**, const void*, const MrProt*, long)
{
    return 0;
}

TEST(Edit, AnUnsolvedConflictRestoresTheProtocol)
{
    fake::Sequence seq;
    _search<MrUILinkLimited<long>>(&seq.limits, "matrix")->registerSolveHandler(refuseEverything);
    const MrProt before = seq.prot;
    // 512 columns need 10.24 ms against the default TE of 10 ms. The fixture tests TE before TR,
    // so the status is the one for TE although the handler sits on the matrix.
    const EditOutcome outcome = seq.editor.apply("matrix", "512");
    EXPECT_EQ(outcome.result, EditResult::Refused);
    EXPECT_EQ(outcome.status, status::negativeTEFill);
    EXPECT_NE(outcome.message.find("0xEE14000B"), std::string::npos) << outcome.message;
    EXPECT_TRUE(seq.prot == before) << "nothing of the refused edit stays";
}

// The flip angle's limits follow the dimension: 10..90 degrees in steps of 1 in 2D, 10..30 in steps of 5 in 3D. Its
// value does not change the preparation, so a switch to 3D with a flip of 60 prepares and only the limits tell the
// conflict.
constexpr double flipLimit3D = 30.0;
// The dimension is read from the protocol at every call, so a flip that was inside can be outside
// right after the switch. Returning true makes this list count in place of the declared 10 to 90
// degrees, which do not depend on the dimension.
bool flipLimits(MrUILinkLimited<double>* link, mrstd::vector<MrLimit<double>>& limits, unsigned long& searchMode, long)
{
    const bool is3D = link->prot().is3D();
    limits.assign(1, MrLimit<double>{});
    limits[0].setEqualSpaced(10.0, is3D ? flipLimit3D : 90.0, is3D ? 5.0 : 1.0);
    searchMode = search_mode::trustLimits;
    return true;
}
// Writes the flip through its own link, found from the link of the dimension, and so through the
// flip's set-value handler. The value chosen, 30, is the upper end of the 3D limits and lies on
// their grid of 5.
unsigned lowerTheFlip(MrUILinkSelection<unsigned>* link, char**, const void*, const MrProt*, long)
{
    _search<MrUILinkLimited<double>>(link, "flip")->value(flipLimit3D, 0);
    return solve_answer::solved;
}
// Claims a solution but changes nothing. With a flip of 60 this shows that the editor checks the
// limits again after a solver and does not take its word.
unsigned answerSolved(MrUILinkSelection<unsigned>*, char**, const void*, const MrProt*, long)
{
    return solve_answer::solved;
}

// One row of the test below: the flip to start from, the solver on the dimension, and what the
// switch to 3D must lead to.
struct PushedOutCase
{
    const char* name;
    bool forceFlip; // the flip is written past its limits before the switch
    const char* flip;
    // Registered on the dimension, since the solver of the edited parameter is the one that is
    // asked, even when the conflict lies in the flip.
    MrUILinkSelection<unsigned>::PFctSolve dimSolver;
    EditResult result;
    double flipAfter;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// the type. Without it a failing case would be shown as raw bytes.
void PrintTo(const PushedOutCase& c, std::ostream* os)
{
    *os << c.name;
}

class PushedOut : public testing::TestWithParam<PushedOutCase>
{
};

TEST_P(PushedOut, AnotherParameterLeavingItsLimitsIsAConflict)
{
    const PushedOutCase& c = GetParam();
    fake::Sequence seq;
    _search<MrUILinkLimited<double>>(&seq.limits, "flip")->registerGetLimitsHandler(flipLimits);
    _search<MrUILinkSelection<unsigned>>(&seq.limits, "dim")->registerSolveHandler(c.dimSolver);
    // 95 lies above the 2D limit of 90, so apply would refuse it and force has to write it. The
    // assertion stops the case if the starting flip was not set.
    ASSERT_TRUE((c.forceFlip ? seq.editor.force("flip", c.flip) : seq.editor.apply("flip", c.flip)).accepted());
    // Taken after the flip was written: a refused switch has to return to the flip of 60, not to
    // the default protocol.
    const MrProt before = seq.prot;

    const EditOutcome outcome = seq.editor.apply("dim", "3D");
    EXPECT_EQ(outcome.result, c.result) << outcome.message;
    EXPECT_DOUBLE_EQ(seq.prot.txSpec().flipAngle, c.flipAfter);
    if (c.result == EditResult::Refused) {
        EXPECT_TRUE(seq.prot == before) << "nothing of the refused edit stays";
        // The text holds the flip of 60, so a further refused case with another starting value
        // would need its own text here.
        EXPECT_NE(outcome.message.find("it puts flip = 60 deg outside its limits, 10 to 30 deg in steps of 5"),
                  std::string::npos)
            << outcome.message;
    }
}

// A flip of 60 leaves 10 to 30 and needs a solver that really lowers it. 22 is inside that range
// but between 20 and 25, and being off the grid counts as no conflict. 95 was already outside 10
// to 90 before the switch, so the switch is not held responsible.
INSTANTIATE_TEST_SUITE_P(
    Cases, PushedOut,
    testing::Values(PushedOutCase{"solved", false, "60", lowerTheFlip, EditResult::Solved, flipLimit3D},
                    PushedOutCase{"stillOutside", false, "60", answerSolved, EditResult::Refused, 60.0},
                    PushedOutCase{"withinAfter", false, "20", answerSolved, EditResult::Applied, 20.0},
                    PushedOutCase{"betweenTheSteps", false, "22", answerSolved, EditResult::Applied, 22.0},
                    PushedOutCase{"outsideBefore", true, "95", answerSolved, EditResult::Applied, 95.0}));

TEST(Edit, ConcatenationsThatFollowTheSlicesPastTheirLimitAreNoConflict)
{
    fake::Sequence seq;
    seq.limits.setSlices(1, 128, 1, 1);
    // The concatenations are declared as 1 to 1, so any rise puts them outside. 20 slices need
    // just 40 ms of the 100 ms TR, which keeps the preparation from failing for another reason.
    seq.limits.setConcatenations(1, 1, 1, 1);
    seq.prot.kSpace().multiSliceMode = SEQ::MSM_SEQUENTIAL;
    const EditOutcome outcome = seq.editor.apply("slices", "20");
    ASSERT_EQ(outcome.result, EditResult::Applied) << outcome.message;
    EXPECT_EQ(seq.prot.sliceSeries().concatenations, 20) << "in sequential mode one slice a concatenation";
}

TEST(Edit, AValueOutsideTheLimitsIsRefusedWithWhatIsAllowed)
{
    fake::Sequence seq;
    const MrProt before = seq.prot;
    const EditOutcome outcome = seq.editor.apply("te.0", "1.2");
    EXPECT_EQ(outcome.result, EditResult::Refused);
    EXPECT_TRUE(seq.prot == before);
    // 1.2 ms lies within the declared 0.5..60 ms, but the shortest TE that prepares is 2.56 ms.
    EXPECT_NE(outcome.message.find("Allowed now: 2.56 to 60 ms in steps of 0.01"), std::string::npos)
        << outcome.message;

    // 100 lies between 64 and 512 but is no multiple of 64. It can be read as an integer, so the
    // answer is a refusal and not an unknown value.
    const EditOutcome offGrid = seq.editor.apply("matrix", "100");
    EXPECT_EQ(offGrid.result, EditResult::Refused);
    EXPECT_NE(offGrid.message.find("outside its limits"), std::string::npos) << offGrid.message;
}

TEST(Edit, SelectionsTakeTheirNameOrTheProtocolsNumber)
{
    fake::Sequence seq;
    ASSERT_TRUE(seq.editor.apply("dim", "3D").accepted());
    EXPECT_EQ(seq.prot.kSpace().dimension, SEQ::DIM_3);
    // A number means the protocol's own value here, not the option id that the link uses. Reading
    // gives the name back, whichever form was written.
    ASSERT_TRUE(seq.editor.apply("dim", "2").accepted());
    EXPECT_EQ(seq.prot.kSpace().dimension, SEQ::DIM_2);
    std::string text;
    ASSERT_TRUE(seq.editor.read("dim", text));
    EXPECT_EQ(text, "2D");
    ASSERT_TRUE(seq.editor.apply("rf_spoiling", "off").accepted());
    EXPECT_FALSE(seq.prot.fastImaging().rfSpoiling);
}

// One input that must not be taken, with the kind of answer and a piece of text that its message
// has to contain.
struct BadInput
{
    const char* tag;
    const char* value;
    EditResult result;
    const char* mentioned;
};

// Names the case in test listings and failure messages.
void PrintTo(const BadInput& c, std::ostream* os)
{
    *os << c.tag << " = " << c.value;
}

class EditRefusal : public testing::TestWithParam<BadInput>
{
};

TEST_P(EditRefusal, NamesTheNearTagsOrTheAllowedValues)
{
    fake::Sequence seq;
    const MrProt before = seq.prot;
    const EditOutcome outcome = seq.editor.apply(GetParam().tag, GetParam().value);
    EXPECT_EQ(outcome.result, GetParam().result);
    EXPECT_NE(outcome.message.find(GetParam().mentioned), std::string::npos) << outcome.message;
    // Holds for every kind of answer, so an input that fails while it is being read must not leave
    // a partial write either.
    EXPECT_TRUE(seq.prot == before);
}

// An unknown value is text that cannot be a value of the parameter, such as 4D; 1D is a known
// option that was not declared and is refused. The matrix is declared up to 512, but at TE 10 ms
// 512 columns would need 10.24 ms, so 448 with 8.96 ms is the largest one named.
INSTANTIATE_TEST_SUITE_P(Cases, EditRefusal,
                         testing::Values(BadInput{"matirx", "256", EditResult::UnknownTag, "matrix"},
                                         BadInput{"te.99", "5", EditResult::UnknownTag, "te.0"},
                                         BadInput{"dim", "4D", EditResult::UnknownValue, "2D, 3D"},
                                         BadInput{"dim", "1D", EditResult::Refused, "2D, 3D"},
                                         BadInput{"te", "nan", EditResult::UnknownValue, "Allowed"},
                                         BadInput{"matrix", "12.5", EditResult::UnknownValue,
                                                  "64 to 448 in steps of 64"},
                                         BadInput{"rf_spoiling", "maybe", EditResult::UnknownValue, "on, off"},
                                         BadInput{"averages", "2", EditResult::Refused, "cannot be changed"},
                                         BadInput{"normal", "0,0,0", EditResult::UnknownValue, "not all 0"}));

TEST(Edit, ForceWritesPastHandlersAndCorrectsNothing)
{
    fake::Sequence seq;
    fake::contextsSeen().clear();
    // 1 ms is below the 2.56 ms that 128 columns need, and apply would not take it. Force writes
    // it because it does not prepare.
    ASSERT_TRUE(seq.editor.force("te", "1").accepted());
    EXPECT_EQ(seq.prot.te()[0], 1000);
    ASSERT_TRUE(seq.editor.force("matrix", "256").accepted());
    // The same edit through apply takes the lines to 256, since the stock setter of the matrix
    // makes them follow.
    EXPECT_EQ(seq.prot.kSpace().phaseEncodingLines, 128) << "the lines are not corrected";
    EXPECT_TRUE(fake::contextsSeen().empty()) << "nothing was prepared";
    // Has to come after the check that nothing was prepared, because this call prepares and adds
    // to the list. 256 columns need 5.12 ms and TE is 1 ms.
    EXPECT_TRUE(status::isFailure(seq.editor.prepareAfterEdit())) << "the sequence's own rule refuses it";
}

TEST(Edit, PositionAndNormalTakeThreeNumbers)
{
    fake::Sequence seq;
    ASSERT_TRUE(seq.editor.apply("position", "10,-5.5,20").accepted());
    EXPECT_EQ(seq.prot.sliceGroup().position, (Vector3{10.0, -5.5, 20.0}));
    std::string text;
    seq.editor.read("position", text);
    // The text read has the form that apply accepts, so a value can be read and written back
    // unchanged.
    EXPECT_EQ(text, "10,-5.5,20");
}

TEST(Tags, ListsWhatTheSequenceOffers)
{
    fake::Sequence seq;
    const std::vector<std::string> tags = seq.editor.tags();
    // Array parameters are listed by element, with the index in the tag, and the others by their
    // plain name, so the exact string is searched for.
    auto has = [&tags](const char* tag) { return std::find(tags.begin(), tags.end(), tag) != tags.end(); };
    EXPECT_TRUE(has("te.0"));
    EXPECT_FALSE(has("te.1")) << "one contrast";
    EXPECT_TRUE(has("matrix"));
    EXPECT_TRUE(has("dim"));
    EXPECT_FALSE(has("averages")) << "not declared";
    EXPECT_TRUE(has("position"));
}

// Ten values from 1 to 10 ms, with the request to try each of them instead of bisecting.
bool everyTR(MrUILinkLimited<double>*, mrstd::vector<MrLimit<double>>& limits, unsigned long& searchMode, long)
{
    limits.assign(1, MrLimit<double>{});
    limits[0].setEqualSpaced(1.0, 10.0, 1.0);
    searchMode = search_mode::tryEvery;
    return true;
}

bool trustedTR(MrUILinkLimited<double>*, mrstd::vector<MrLimit<double>>& limits, unsigned long& searchMode, long)
{
    // The link is not used by everyTR, so null will do. The mode has to be set after this call,
    // which writes its own.
    everyTR(nullptr, limits, searchMode, 0);
    searchMode = search_mode::trustLimits;
    return true;
}

TEST(LimitSearch, EachModeOffersWhatItPromises)
{
    fake::Sequence seq; // TE 10 ms: TR from 12 ms prepares
    OfferedValues bisected;
    // No handler of the test is installed yet, so the declared 1 to 200 ms in steps of 0.1 are
    // searched. The lower end moves up to TE + 2 ms and the upper end stays.
    ASSERT_TRUE(seq.editor.offered("tr.0", bisected));
    ASSERT_EQ(bisected.intervals.size(), 1u);
    EXPECT_DOUBLE_EQ(bisected.intervals[0].first, 12.0);
    EXPECT_DOUBLE_EQ(bisected.intervals[0].last, 200.0);

    // Lowering TE puts the shortest TR, 5 + 2 = 7 ms, inside the handler's 1 to 10 ms. At TE 10 ms
    // it would be 12 ms and none of those values would prepare.
    ASSERT_EQ(seq.editor.apply("te", "5").result, EditResult::Applied); // TR from 7 ms
    auto* tr = _search<MrUILinkLimited<double>>(&seq.limits, "tr.0");
    tr->registerGetLimitsHandler(everyTR);
    OfferedValues tried;
    ASSERT_TRUE(seq.editor.offered("tr.0", tried));
    ASSERT_EQ(tried.intervals.size(), 1u);
    EXPECT_DOUBLE_EQ(tried.intervals[0].first, 7.0);
    EXPECT_DOUBLE_EQ(tried.intervals[0].last, 10.0);

    tr->registerGetLimitsHandler(trustedTR);
    OfferedValues trusted;
    // Asks the link directly, without the editor, so the interval comes back as the handler gave
    // it and its text has no unit.
    ASSERT_TRUE(searchOfferedValues(*tr, 0, trusted));
    EXPECT_EQ(trusted.text(), "1 to 10 in steps of 1") << "trusted limits are not searched";
    // What the editor offers, it accepts: TR below 7 ms is refused, however the link's limits were found.
    ASSERT_TRUE(seq.editor.offered("tr.0", trusted));
    EXPECT_EQ(trusted.text(), "7 to 10 ms in steps of 1");
    // 6 ms is inside the limits that the handler claims, so it is the check of what prepares that
    // turns it down.
    EXPECT_EQ(seq.editor.apply("tr", "6").result, EditResult::Refused);
    EXPECT_EQ(seq.editor.apply("tr", "7").result, EditResult::Applied);
}

// An interval whose end the editor refuses is narrowed to the run of its grid that it accepts, found from an accepted
// end, the present value or the middle; an interval with none of these accepted is not offered.
TEST(LimitSearch, NarrowsAnIntervalToTheRunThatIsAccepted)
{
    // Each row gives the interval, the present value, the range that the predicate accepts, and
    // the text expected after narrowing.
    const struct
    {
        double first, last, step, present;
        double acceptedFrom, acceptedTo;
        const char* offered;
    } cases[] = {
        {1, 10, 1, 10, 7, 10, "7 to 10 in steps of 1"},          // the lower end refused
        {1, 10, 1, 1, 1, 4, "1 to 4 in steps of 1"},             // the upper end refused
        {1, 10, 1, 1, 3, 6, "3 to 6 in steps of 1"},             // both ends refused, the middle accepted
        {1, 10, 1, 9, 9, 9, "9"},                                // only the present value
        {1, 10, 1, 1, 20, 30, "nothing"},                        // nothing accepted
        {0.25, 1, 0.01, 1, 0.5, 1, "0.5 to 1 in steps of 0.01"}, // a resolution that keeps 64 of 128 lines
    };
    // In the third row both ends and the present value are refused. The middle of 1 to 10 is 5.5,
    // and whether it goes to 5 or to 6 on the grid, it lies within 3 to 6.
    for (const auto& c : cases) {
        OfferedValues offered;
        offered.intervals.push_back({c.first, c.last, c.step});
        const Accepts accepts = [&](double value) {
            // Grid values are computed in floating point, and 0.25 + 25 x 0.01 may come out just
            // below 0.5. Half a step of tolerance still accepts it, while the next grid value, a
            // whole step away, stays refused.
            constexpr double halfStep = 0.5;
            return value >= c.acceptedFrom - halfStep * c.step && value <= c.acceptedTo + halfStep * c.step;
        };
        narrowToAccepted(offered, c.present, {accepts, accepts});
        EXPECT_EQ(offered.text(), c.offered)
            << c.first << " to " << c.last << ", accepted " << c.acceptedFrom << " to " << c.acceptedTo;
    }
}

// The heart phases that fit an RR interval of 1000 ms are re-derived from TR, trunc(1000 / TR - 3/4) with 7 segments,
// and all of them must fit the acquisition window of 638 ms: TR 267 to 363 ms gives two phases, which fit up to 319 ms;
// 364 ms gives one. What is accepted is two runs, the ends of the interval among them, and only they are offered.
TEST(LimitSearch, SplitsAnIntervalAtTheValuesThatAreRefused)
{
    constexpr double rr_ms = 1000.0;
    constexpr double window_ms = 638.0;
    constexpr double segmentShare = 0.75;
    const Accepts phasesFit = [&](double tr) {
        // The truncation makes the jump: 1000 / 363 - 0.75 is 2.005 and gives two phases, 726 ms
        // in all, which is refused. 1000 / 364 - 0.75 is 1.997 and gives one phase of 364 ms,
        // which fits.
        const double phases = std::trunc(rr_ms / tr - segmentShare);
        return phases * tr <= window_ms;
    };
    // The two rows differ in the present value, which lies once in each accepted run. The offer
    // must not depend on the run the search starts from.
    const struct
    {
        double first, last, step, present;
        const char* offered;
    } cases[] = {
        {267, 364, 1, 364, "267 to 319 in steps of 1, 364"},
        {267, 364, 1, 300, "267 to 319 in steps of 1, 364"},
    };
    for (const auto& c : cases) {
        OfferedValues offered;
        offered.intervals.push_back({c.first, c.last, c.step});
        narrowToAccepted(offered, c.present, {phasesFit, phasesFit});
        EXPECT_EQ(offered.text(), c.offered) << c.first << " to " << c.last;
    }
}

TEST(LimitSearch, LeavesTheProtocolAsItWas)
{
    fake::Sequence seq;
    const MrProt before = seq.prot;
    OfferedValues values;
    // The answers are not looked at, only what the searches leave behind. A numeric parameter and
    // a selection are both asked, since they are searched through different kinds of link.
    seq.editor.offered("te.0", values);
    seq.editor.offered("dim", values);
    EXPECT_TRUE(seq.prot == before);
    EXPECT_EQ(seq.limits.getSeqBuffContext().word(), 0);
}

TEST(NewProtocol, RaisesTheTimesUntilItPrepares)
{
    fake::Sequence seq;
    // Written straight into the protocol, so no handler runs and TE stays at 10 ms, below the
    // 10.24 ms now needed.
    seq.prot.kSpace().baseResolution = 512; // TE 10 ms is too short now
    EXPECT_EQ(seq.editor.prepareNew(), status::ok);
    EXPECT_EQ(seq.prot.te()[0], fake::teMin(seq.prot));
    // The shortest TR follows the raised TE and is 12.24 ms. The default of 100 ms is already
    // longer, so a lower bound is checked and not an exact value.
    EXPECT_GE(seq.prot.tr()[0], fake::trMin(seq.prot));
}

} // namespace
