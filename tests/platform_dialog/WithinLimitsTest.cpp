// Setting a value to the allowed one next to it, as handlers and solvers do.

#include "FakeSequence.h"

#include "platform/dialog/Solvers.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// Both ends belong to the interval when the last value lies on the step grid, as it does for the
// ranges used below.
MrLimit<long> range(long first, long last, long step)
{
    MrLimit<long> limit;
    limit.setEqualSpaced(first, last, step);
    return limit;
}

// One table row: the allowed intervals, the value asked for, the rounding mode and the value that
// must come out.
struct RoundingCase
{
    const char* what;
    mrstd::vector<MrLimit<long>> limits;
    long wanted;
    unsigned long mode;
    long expected;
};

// Names the case in test listings and failure messages.
void PrintTo(const RoundingCase& c, std::ostream* os)
{
    *os << c.what;
}

class Rounding : public testing::TestWithParam<RoundingCase>
{
};

TEST_P(Rounding, GivesTheAllowedValueNextToTheWantedOne)
{
    const RoundingCase& c = GetParam();
    // The function overwrites its argument with the rounded value, so it works on a copy of the
    // constant parameter.
    long value = c.wanted;
    ASSERT_TRUE(fUICRoundWithinLimits(c.limits, value, c.mode));
    EXPECT_EQ(value, c.expected) << c.what;
}

const mrstd::vector<MrLimit<long>> oddSegments = {range(1, 127, 2)};
const mrstd::vector<MrLimit<long>> withGap = {range(1, 10, 1), range(20, 30, 2)};
const mrstd::vector<MrLimit<long>> doubling = {MrLimit<long>(64, 0, 4, 0)}; // 64, 128, 256, 512

// Outside all intervals the closest end wins even against the rounding direction: -4 rounded down
// gives 1. In a gap, nearest compares the distances to both edges, so 14 goes to 10 (4 against 6)
// and 17 goes to 20 (7 against 3). In the doubling series 100 goes to 128, being 28 away from it
// and 36 from 64.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rounding,
    testing::Values(
        // 36 TRs fit the window; the segments come in odd steps from 1.
        RoundingCase{"down within a range", oddSegments, 36, within_limits::roundDown, 35},
        RoundingCase{"up within a range", oddSegments, 36, within_limits::roundUp, 37},
        RoundingCase{"nearest, half way goes up", oddSegments, 36, within_limits::nearest, 37},
        RoundingCase{"an allowed value stays", oddSegments, 35, within_limits::roundUp, 35},
        RoundingCase{"below the first interval", oddSegments, -4, within_limits::roundDown, 1},
        RoundingCase{"beyond the last interval", oddSegments, 500, within_limits::roundUp, 127},
        RoundingCase{"in a gap, up", withGap, 14, within_limits::roundUp, 20},
        RoundingCase{"in a gap, down", withGap, 14, within_limits::roundDown, 10},
        RoundingCase{"in a gap, nearest", withGap, 14, within_limits::nearest, 10},
        RoundingCase{"in a gap, nearest to the next", withGap, 17, within_limits::nearest, 20},
        RoundingCase{"doubling series, nearest", doubling, 100, within_limits::nearest, 128},
        RoundingCase{"doubling series, down", doubling, 300, within_limits::roundDown, 256},
        RoundingCase{"doubling series, up", doubling, 300, within_limits::roundUp, 512},
        // Modes 5 and 6 of the echo-time handlers carry a further bit; only rounding up or down counts.
        RoundingCase{"further mode bits ignored", oddSegments, 36, 5, 37}));

bool refusingLimits(MrUILinkLimited<long>*, mrstd::vector<MrLimit<long>>&, unsigned long&, long)
{
    return false;
}

TEST(SetWithinLimits, SetsTheParameterAndTellsWhetherItReachedTheWantedValue)
{
    fake::Sequence seq;
    // The link only gives access to the sequence's parameters. The tag passed later picks the one
    // to set, so a matrix link can serve to set TE.
    MrUILinkBase* any = _search<MrUILinkLimited<long>>(&seq.limits, "matrix");
    double te = 12.345;
    // TE is given in milliseconds and its 10 µs step is 0.01 ms, so 12.345 rounds up to 12.35 and
    // the protocol receives 12350.
    EXPECT_TRUE(fUICSetWithinLimits(any, te, "te", within_limits::uicRoundUp, 0, nullptr));
    EXPECT_NEAR(te, 12.35, 1e-9);
    EXPECT_EQ(seq.prot.te()[0], 12350);

    double tooLong = 75.0;
    // A false answer does not mean that nothing was set: the nearest reachable value is still
    // written to both the argument and the protocol.
    EXPECT_FALSE(fUICSetWithinLimits(any, tooLong, "te", within_limits::uicRoundUp, 0, nullptr))
        << "rounding up cannot reach a value above the maximum";
    EXPECT_DOUBLE_EQ(tooLong, 60.0);
    EXPECT_EQ(seq.prot.te()[0], 60000);
}

// The counterpart with a setter is the last test of this group. Here the refusing handler must be
// passed over in favour of the declared range, or 9 could not be reached.
TEST(SetWithinLimits, WithoutASetterTheDeclaredLimitsRule)
{
    fake::Sequence seq;
    auto* segments = _search<MrUILinkLimited<long>>(&seq.limits, "segments");
    segments->registerGetLimitsHandler(refusingLimits);
    long wanted = 9;
    EXPECT_TRUE(fSetLongWithinLimits(segments, wanted, "segments", within_limits::roundDown, -1, nullptr));
    EXPECT_EQ(wanted, 9) << "within the declared 1..16, whatever the present handler says";
    EXPECT_EQ(seq.prot.segments(), 9);
}

// Three separate causes must each end in a plain false: an unknown tag, a parameter the sequence
// has not declared, and a null link.
TEST(SetWithinLimits, FailsForWhatCannotBeSet)
{
    fake::Sequence seq;
    MrUILinkBase* any = _search<MrUILinkLimited<long>>(&seq.limits, "matrix");
    long value = 3;
    EXPECT_FALSE(fSetLongWithinLimits(any, value, "no_such_tag", within_limits::nearest, -1, nullptr));
    EXPECT_FALSE(fSetLongWithinLimits(any, value, "averages", within_limits::nearest, -1, nullptr))
        << "not declared, so not available";
    EXPECT_FALSE(fSetLongWithinLimits(nullptr, value, "segments", within_limits::nearest, -1, nullptr));
}

// The setter is passed as a plain function and cannot carry state, so it counts in this variable,
// which the test resets before use.
long settingsSeen = 0;
long countingSetter(MrUILinkLimited<long>* link, long value, long)
{
    ++settingsSeen;
    link->prot().fastImaging().segments = value;
    return link->prot().segments();
}

// With a setter given, the refusing handler does count. Only the present value 1 remains allowed,
// so the wanted 9 is replaced by 1 and the answer is false, yet the setter still runs once.
TEST(SetWithinLimits, WithASetterAndNoLimitsOnlyThePresentValueIsAllowed)
{
    fake::Sequence seq;
    auto* segments = _search<MrUILinkLimited<long>>(&seq.limits, "segments");
    segments->registerGetLimitsHandler(refusingLimits);
    long wanted = 9;
    settingsSeen = 0;
    EXPECT_FALSE(fSetLongWithinLimits(segments, wanted, "segments", within_limits::roundUp, -1, countingSetter));
    EXPECT_EQ(wanted, 1) << "the present value is the only one";
    EXPECT_EQ(settingsSeen, 1) << "the given setter was used";
}

} // namespace

namespace {

TEST(Interval, KeepsALastValueThatLiesOnTheGrid)
{
    // 0.1 to 0.7 in steps of 0.1: the quotient 6 comes out as 5.999... in binary.
    MrLimit<double> limit;
    // Cutting the quotient to a whole number without a tolerance would lose 0.7 and leave six
    // values.
    ASSERT_TRUE(limit.setEqualSpaced(0.1, 0.7, 0.1));
    EXPECT_EQ(limit.size(), 7u);
    EXPECT_EQ(limit.flags(), limit_flags::rangeOfValues);
    ASSERT_TRUE(limit.setEqualSpaced(5.0, 5.05, 0.1));
    EXPECT_TRUE(limit.isSingle()) << "closer than a step: the first value alone";
    EXPECT_FALSE(limit.setEqualSpaced(5.0, 4.0, 0.1));
}

} // namespace
