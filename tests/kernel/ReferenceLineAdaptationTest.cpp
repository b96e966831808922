// The search for a reference-line count that the reordering accepts, and the handlers that run it after an edit.

#include "src/dialog/QuorraHandlers.h"

#include "platform/dialog/ParameterRegistry.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/reordering/ReorderInfo.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Accepts only the counts it is given and records every count it was asked about.
class SelectiveReordering : public ReorderInfo
{
public:
    // The base class's highest line is filled in here because no reordering is computed; it stays
    // at 127 unless a test passes another.
    explicit SelectiveReordering(std::set<long> accepted, long highestLine = 127) : m_accepted(std::move(accepted))
    {
        m_Lines.highest = highestLine;
    }
    // Records the count before judging it, so refused tries are listed too. 1 tells the search to
    // stop at this count, 0 to go on.
    int reorder(MrProt* prot, SeqLim*) override
    {
        asked.push_back(prot->pat().refLinesPE);
        return m_accepted.count(prot->pat().refLinesPE) != 0 ? 1 : 0;
    }
    std::vector<long> asked;

private:
    std::set<long> m_accepted;
};

class ReferenceLineAdaptation : public ::testing::Test
{
protected:
    ReferenceLineAdaptation()
    {
        // With parallel acquisition on and a factor of 2, the smallest count that the search
        // starts from is 4 * 2 = 8.
        prot.pat().mode = 2;
        prot.pat().accelFactorPE = 2;
    }
    bool adapt(SelectiveReordering& reorder, long refLines, long minimum)
    {
        prot.pat().refLinesPE = refLines;
        return fPATAdaptNoOfReferenceLines(&prot, &lim, &reorder, minimum);
    }
    MrProt prot;
    SeqLim lim;
};

// The null reordering shows that this case is settled before a reordering is needed: the call
// succeeds and sets 24 lines to 0.
TEST_F(ReferenceLineAdaptation, ClearsTheLinesWithParallelAcquisitionOff)
{
    prot.pat().mode = SEQ::PAT_MODE_NONE;
    prot.pat().refLinesPE = 24;
    EXPECT_TRUE(fPATAdaptNoOfReferenceLines(&prot, &lim, nullptr, 24));
    EXPECT_EQ(prot.pat().refLinesPE, 0);
}

// The requested 6 lies below 4 * 2 = 8, so it is raised before the first question and 6 itself is
// not asked first.
TEST_F(ReferenceLineAdaptation, StartsAtFourTimesTheFactor)
{
    SelectiveReordering reorder{{8}};
    EXPECT_TRUE(adapt(reorder, 6, 24));
    EXPECT_EQ(reorder.asked.front(), 8);
    EXPECT_EQ(prot.pat().refLinesPE, 8);
}

TEST_F(ReferenceLineAdaptation, SeeksBelowThenAboveTheRequestedCount)
{
    // The minimum of 24 leaves room for 30, so the downward search ends there.
    SelectiveReordering below{{30}};
    EXPECT_TRUE(adapt(below, 40, 24));
    EXPECT_EQ(prot.pat().refLinesPE, 30);

    // 50 is found only after the downward search has run out at 24, since the upward one comes
    // last.
    SelectiveReordering above{{50}};
    EXPECT_TRUE(adapt(above, 40, 24));
    EXPECT_EQ(prot.pat().refLinesPE, 50);
    // 40, then 40 down to 24, then 40 up to 50.
    EXPECT_EQ(above.asked.size(), 1u + 17u + 11u);
}

// A failed search still changes the protocol: its last downward loop has already stepped past the
// count it tried. With factor 2 it ends at 4 * 2 = 8 and leaves 7, so a caller that wants the old
// count must keep it.
TEST_F(ReferenceLineAdaptation, LeavesTheCountBelowTheLastTriedWhenNothingFits)
{
    SelectiveReordering none{{}};
    EXPECT_FALSE(adapt(none, 24, 24));
    EXPECT_EQ(none.asked.back(), 8);
    EXPECT_EQ(prot.pat().refLinesPE, 7);

    // A minimum below four times the factor is tried alone in the last search.
    prot.pat().accelFactorPE = 4;
    // Factor 4 would put the floor at 16, above the minimum of 10, so the last search asks about
    // 10 and leaves 9.
    SelectiveReordering nothing{{}};
    EXPECT_FALSE(adapt(nothing, 20, 10));
    EXPECT_EQ(nothing.asked.back(), 10);
    EXPECT_EQ(prot.pat().refLinesPE, 9);
}

// With parallel acquisition on, a missing reordering is a failure, and the requested count stays
// as it was.
TEST_F(ReferenceLineAdaptation, FailsWithoutAReordering)
{
    prot.pat().refLinesPE = 24;
    EXPECT_FALSE(fPATAdaptNoOfReferenceLines(&prot, &lim, nullptr, 24));
    EXPECT_EQ(prot.pat().refLinesPE, 24);
}

} // namespace

namespace {

// Accepts every protocol, so that preparation cannot refuse the edits and the reference lines
// alone are tested.
Status preparesAlways(MrProt*, SeqLim*, SeqExpo*)
{
    return status::ok;
}

TEST(ReferenceLineHandlers, AdaptTheLinesAfterTheEditThatTheyFollow)
{
    MrProt prot;
    SeqLim lim;
    SeqExpo expo;
    // The registry comes before the handlers, as these take the place of a matrix handler that
    // must already be there to answer the edit.
    ParameterRegistry registry(lim, expo, &preparesAlways);
    registry.edit(prot);
    SelectiveReordering reorder{{30}};
    ASSERT_TRUE(fPATRegisterUILinkHandlersForSegmentedSequences(&lim, &reorder, patSegmentParameterSegments, -1));

    auto* matrix = _search<MrUILinkLimited<long>>(&lim, "matrix");
    ASSERT_NE(matrix, nullptr);
    prot.pat().mode = 2;
    prot.pat().accelFactorPE = 2;
    prot.pat().refLinesPE = 40;
    EXPECT_EQ(matrix->value(256, 0), 256); // the replaced handler's answer
    EXPECT_EQ(prot.kSpace().baseResolution, 256);
    EXPECT_EQ(prot.pat().refLinesPE, 30);

    // Off, the lines are left to the protocol.
    prot.pat().mode = SEQ::PAT_MODE_NONE;
    prot.pat().refLinesPE = 40;
    // Emptied so that a question recorded by the first edit cannot hide that the second one asks
    // nothing.
    reorder.asked.clear();
    matrix->value(128, 0);
    EXPECT_TRUE(reorder.asked.empty());
    EXPECT_EQ(prot.pat().refLinesPE, 40);
}

TEST(ReferenceLineHandlers, AreNotRegisteredWithoutAReordering)
{
    SeqLim lim;
    EXPECT_FALSE(fPATRegisterUILinkHandlersForSegmentedSequences(&lim, nullptr, patSegmentParameterSegments, 24));
}

} // namespace
