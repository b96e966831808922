// The conflict solvers: what they change, what they write into the solve record, and the fill-time helpers.

#include "FakeSequence.h"

#include "platform/dialog/SolveRecord.h"
#include "platform/dialog/Solvers.h"

#include <array>

#include <gtest/gtest.h>
#include <ostream>

namespace {

using Record = std::array<char*, solve_record::size>;

// A trial that reports the fixture's minimum TE, counts a too short TE as preparable (as a sequence's trial does,
// so that the solver may raise it), and records the TE array it was handed.
long teSeenByTrial = -1;
bool trialWithMinima(MrProt* prot, SeqLim*, SeqExpo*, Sequence*, long* alTEMin)
{
    // Saved before the next line overwrites the entry, so the test can check what the solver
    // handed in.
    teSeenByTrial = alTEMin[0];
    alTEMin[0] = fake::teMin(*prot) + 30; // not on the 10 µs grid of the TE limits: the solver rounds up
    return true;
}

// The conflict is made by writing 512 straight into the protocol, so no parameter handler has
// adjusted any time yet. TE starts at 10000 µs and must reach 10270: the 10240 that 512 columns
// need plus the 30 the trial adds. TR is settled after TE because its shortest value depends on
// it.
TEST(StandardSolver, RaisesTEToTheTrialsMinimumThenTR)
{
    fake::Sequence seq;
    seq.prot.kSpace().baseResolution = 512;
    seq.prot.tr()[0] = 5000;
    // Copied after the edits, so the original handed to the solver already holds the 512, and the
    // live protocol departs from it only by what the solver changes.
    const MrProt orig = seq.prot;
    Record record{};
    auto* matrix = _search<MrUILinkLimited<long>>(&seq.limits, "matrix");
    const unsigned answer = fUICSolveLongParamConflict(matrix, record.data(), nullptr, &orig, 0, trialWithMinima);
    ASSERT_EQ(answer, solve_answer::solved);
    EXPECT_EQ(teSeenByTrial, 0) << "the trial gets a zeroed TE array";
    EXPECT_EQ(seq.prot.te()[0], fake::teMin(seq.prot) + 30);
    // The next test ends at the same TR with a TE of 10240, since the 30 µs between the two echo
    // times vanish in the 100 µs raster.
    EXPECT_EQ(seq.prot.tr()[0], 12300) << "the shortest TR after the raised TE, on its 100 µs raster";

    EXPECT_NE(solveNumber(record.data(), 0, solve_record::label), 0) << "entry 0 names the changed parameter";
    EXPECT_EQ(solveNumber(record.data(), 0, solve_record::newValue), 512);
    EXPECT_EQ(solveNumber(record.data(), 1, solve_record::oldValue), 10) << "TE from 10 ms ...";
    EXPECT_EQ(solveNumber(record.data(), 1, solve_record::newValue), 10) << "... to 10.27 ms, listed in whole ms";
    // The count includes entry 0, so three entries give 2 as the last index, and that entry must
    // carry the closing marker.
    const long last = fUICCountEntries(record.data()) - 1;
    EXPECT_EQ(last, 2) << "entry 0, TE and TR";
    EXPECT_EQ(solveNumber(record.data(), last, solve_record::marker), solve_record::closedProposal);
}

// With no trial to report a minimum, the solver has to find TE by trying values. It therefore
// lands on 10240 itself and not on the 10270 of the test above. The record pointer is null here,
// so solving must not depend on having a record to write to.
TEST(StandardSolver, WithoutCallbacksSearchesWithTheWholePreparation)
{
    fake::Sequence seq;
    seq.prot.kSpace().baseResolution = 512;
    seq.prot.tr()[0] = 5000;
    const MrProt orig = seq.prot;
    auto* matrix = _search<MrUILinkLimited<long>>(&seq.limits, "matrix");
    ASSERT_EQ(fUICSolveLongParamConflict(matrix, nullptr, nullptr, &orig, 0), solve_answer::solved);
    EXPECT_EQ(seq.prot.te()[0], 10240) << "bisected to the shortest TE on its raster";
    EXPECT_EQ(seq.prot.tr()[0], 12300) << "then the shortest TR from the operator's up";
}

// The second echo needs two readout spans, 2 x 10240 = 20480 µs, and starts too early at 12000.
// While it is too early the protocol is refused even when the first echo already fits, so a search
// that judged the first echo by the whole protocol would drive it far too high.
TEST(StandardSolver, EachEchoRisesOnlyAsFarAsItNeeds)
{
    fake::Sequence seq;
    seq.prot.contrasts = 2;
    seq.prot.te()[1] = 12000;
    seq.prot.kSpace().baseResolution = 512; // 10.24 ms per echo
    const MrProt orig = seq.prot;
    auto* matrix = _search<MrUILinkLimited<long>>(&seq.limits, "matrix");
    ASSERT_EQ(fUICSolveLongParamConflict(matrix, nullptr, nullptr, &orig, 0), solve_answer::solved);
    EXPECT_EQ(seq.prot.te()[0], 10240) << "the first echo is not pushed to its maximum by the second";
    EXPECT_EQ(seq.prot.te()[1], 20480);
}

TEST(StandardSolver, AnswersNotSolvedWhenNoTimingHelps)
{
    fake::Sequence seq;
    seq.prot.kSpace().dimension = SEQ::DIM_3;
    seq.prot.fastImaging().segments = 4; // refused whatever the times
    const MrProt orig = seq.prot;
    auto* segments = _search<MrUILinkLimited<long>>(&seq.limits, "segments");
    EXPECT_EQ(fUICSolveSegmentsConflict(segments, nullptr, nullptr, &orig, 0), solve_answer::notSolved);
}

// The parameter in conflict is TE itself. The same solver raises TE when the matrix is in
// conflict, but here that would overwrite the value just entered, so it has to give up and leave
// 1000 in place.
TEST(StandardSolver, LeavesTheOperatorsOwnValueAlone)
{
    fake::Sequence seq;
    seq.prot.te()[0] = 1000;
    const MrProt orig = seq.prot;
    auto* te = _search<MrUILinkLimited<double>>(&seq.limits, "te.0");
    EXPECT_EQ(fUICSolveDoubleParamConflict(te, nullptr, nullptr, &orig, 0), solve_answer::notSolved);
    EXPECT_EQ(seq.prot.te()[0], 1000);
}

// Changes nothing in the protocol, so any change of TE seen by the test below would come from the
// base resolution solver itself.
unsigned replacedSolves(MrUILinkLimited<long>*, char**, const void*, const MrProt*, long)
{
    return 27;
}

TEST(BaseResolutionSolver, TheReplacedHandlersAnswerStands)
{
    fake::Sequence seq;
    seq.prot.kSpace().baseResolution = 512;
    const MrProt orig = seq.prot;
    auto* matrix = _search<MrUILinkLimited<long>>(&seq.limits, "matrix");
    EXPECT_EQ(fUICSolveBaseResolutionConflict(matrix, nullptr, nullptr, &orig, 0, nullptr, nullptr, nullptr,
                                              replacedSolves, nullptr),
              27u);
    EXPECT_EQ(seq.prot.te()[0], orig.te()[0]) << "nothing else was done";
}

// Each stored state is a handle that the caller must release with clearMemory. Recalling does not
// release it, which is why both handles are cleared only at the end. Recalling first the older and
// then the newer state shows that the exchange works in both directions.
TEST(Memory, RecallsTheStateTheConflictStartedFrom)
{
    fake::Sequence seq;
    auto* matrix = _search<MrUILinkLimited<long>>(&seq.limits, "matrix");
    void* before = matrix->storeInMemory(nullptr, 0);
    matrix->value(256, 0);
    void* now = matrix->storeInMemory(nullptr, 0);
    ASSERT_TRUE(matrix->recallMemory(before, nullptr, 0));
    EXPECT_EQ(matrix->value(0), 128);
    ASSERT_TRUE(matrix->recallMemory(now, nullptr, 0));
    EXPECT_EQ(matrix->value(0), 256);
    matrix->clearMemory(before);
    matrix->clearMemory(now);
}

TEST(StockContrasts, ANewEchoGetsATEItCanReach)
{
    fake::Sequence seq;
    // The default of 11000 µs is deliberately too early for a second echo, so taking it over
    // unchanged would fail the check on the new TE.
    seq.limits.setTE(1, 500, 120000, 10, 11000);
    seq.limits.setContrasts(1, 2, 1, 1);
    auto* contrasts = _search<MrUILinkLimited<long>>(&seq.limits, "contrasts");
    ASSERT_EQ(contrasts->value(2, 0), 2);
    // Each readout lasts 128 columns x 2 samples x the dwell time; the second echo follows both and 2 ms.
    const double readout_us = 128 * 2 * seq.prot.rxSpec().dwellTime_ns[0] / 1000.0;
    EXPECT_EQ(seq.prot.rxSpec().dwellTime_ns[1], seq.prot.rxSpec().dwellTime_ns[0]);
    // The tolerance is one step of the declared 10 µs grid, because the computed time need not lie
    // on that grid.
    EXPECT_NEAR(seq.prot.te()[1], 10000 + 2 * readout_us + 2000, 10) << "later than the declared 11 ms";
    EXPECT_EQ(seq.prot.te()[1] % 10, 0);
    ASSERT_EQ(contrasts->value(1, 0), 1);
    EXPECT_EQ(seq.prot.te()[1], 11000) << "a dropped echo keeps the default TE of its index";
}

// The callback reports what the loop needs through the two pointers and returns whether the
// present times already suffice. Taking the maximum keeps a time that is already long enough: a TI
// of 100000 µs yields 300000, while one of 400000 would stay.
bool ruleOfThumbFillTimes(MrProt* prot, SeqLim*, SeqExpo*, long* tiNeeded, long* trNeeded)
{
    // The loop needs TI of at least 300 ms and TR of at least 1 s.
    *tiNeeded = std::max(prot->ti()[0], 300000L);
    *trNeeded = std::max(prot->tr()[0], 1000000L);
    return prot->ti()[0] >= 300000 && prot->tr()[0] >= 1000000;
}

TEST(FillTimes, TheTIAndTRSolverRaisesBothToWhatTheLoopNeeds)
{
    fake::Sequence seq;
    // Both ranges contain the needed 300000 and 1000000 µs on their steps, so neither limits nor
    // rounding can alter the expected result.
    seq.limits.setTI(0, 1000, 8000000, 1000, 100000);
    seq.limits.setTR(0, 1000, 10000000, 100, 100000);
    seq.prot.ti()[0] = 100000;
    const MrProt orig = seq.prot;
    auto* ti = _search<MrUILinkLimited<double>>(&seq.limits, "ti.0");
    Record record{};
    EXPECT_EQ(fUICSolveTITRConflict(ti, record.data(), nullptr, &orig, 0, ruleOfThumbFillTimes), solve_answer::solved);
    EXPECT_EQ(seq.prot.ti()[0], 300000);
    EXPECT_EQ(seq.prot.tr()[0], 1000000);
}

TEST(FillTimes, TILimitsStartAtWhatTheLoopNeeds)
{
    fake::Sequence seq;
    seq.limits.setTI(0, 1000, 8000000, 1000, 100000);
    auto* ti = _search<MrUILinkLimited<double>>(&seq.limits, "ti.0");
    // Registering a handler returns the one it replaces. That is how the test gets hold of the
    // stock handler, which the function under test takes as an argument.
    auto stock = ti->registerGetLimitsHandler(nullptr);
    mrstd::vector<MrLimit<double>> limits;
    unsigned long searchMode = 0;
    ASSERT_TRUE(fUICGetTILimits(ti, limits, searchMode, 0, stock, ruleOfThumbFillTimes));
    // Limits are in milliseconds while the protocol and the callback use microseconds, so 300000
    // becomes 300.0.
    EXPECT_DOUBLE_EQ(limits.front().lower(), 300.0);
    EXPECT_NEAR(limits.front().last(), 8000.0, 1e-6);
}

struct Evaluation
{
    bool fit;
    // Zero means that the loop names no time of its own, and the protocol's value is handed back
    // for it.
    long loopTI, loopTR;
    bool expected;
    long ti, tr;
};

// Names the case in test listings and failure messages.
void PrintTo(const Evaluation& c, std::ostream* os)
{
    *os << (c.fit ? "fit" : "no fit") << ", loop TI " << c.loopTI << ", loop TR " << c.loopTR;
}

class EvaluateFillTimes : public testing::TestWithParam<Evaluation>
{
};

TEST_P(EvaluateFillTimes, HandsBackWhatTheProtocolNeeds)
{
    MrProt prot;
    prot.ti()[0] = 100000;
    prot.tr()[0] = 500000;
    SeqLim limits;
    // No case expects zero, so an output that the function leaves unwritten is caught.
    long ti = 0;
    long tr = 0;
    const Evaluation& e = GetParam();
    EXPECT_EQ(fUICEvaluateSeqLoopTrTiFillTimes(&prot, &limits, e.fit, e.loopTI, e.loopTR, &ti, &tr), e.expected);
    EXPECT_EQ(ti, e.ti);
    EXPECT_EQ(tr, e.tr);
}

// When the times fit, the protocol's own 100000 and 500000 come back whatever the loop reports.
// When they do not, each nonzero loop time replaces its counterpart. With both at zero there is
// nothing to propose, so the answer is false and the protocol's times are returned.
INSTANTIATE_TEST_SUITE_P(Cases, EvaluateFillTimes,
                         testing::Values(Evaluation{true, 400000, 900000, true, 100000, 500000},
                                         Evaluation{false, 400000, 900000, true, 400000, 900000},
                                         Evaluation{false, 0, 900000, true, 100000, 900000},
                                         Evaluation{false, 0, 0, false, 100000, 500000}));

// Two intervals with a gap from 50 to 60 ms let the test see that a cut inside the second one
// leaves the first in place.
bool tenToTwoHundred(MrUILinkLimited<double>*, mrstd::vector<MrLimit<double>>& limits, unsigned long&, long)
{
    limits.assign(2, MrLimit<double>{});
    limits[0].setEqualSpaced(10.0, 50.0, 1.0);
    limits[1].setEqualSpaced(60.0, 200.0, 10.0);
    return true;
}

TEST(RestrictedTRLimits, TriggeringCutsTRAtTheTimeEachPhaseHas)
{
    fake::Sequence seq;
    auto* tr = _search<MrUILinkLimited<double>>(&seq.limits, "tr.0");
    MrPhysiology& physiology = seq.prot.physiology();
    physiology.signal1 = SEQ::SIGNAL_EKG;
    physiology.method1 = SEQ::METHOD_TRIGGERING;
    physiology.phases = 10;
    // The RR interval is in milliseconds but the trigger delay in microseconds, so 100000 takes
    // off 100 ms. The resulting 70 ms lies on the second interval's 10 ms steps.
    physiology.signal(SEQ::SIGNAL_EKG).rrInterval_ms = 800;
    physiology.signal(SEQ::SIGNAL_EKG).triggerDelay_us = 100000;
    mrstd::vector<MrLimit<double>> limits;
    unsigned long searchMode = 0;
    ASSERT_TRUE(fUICGetRestrictedTRLimits(tenToTwoHundred, tr, limits, searchMode, 0));
    ASSERT_EQ(limits.size(), 2u);
    EXPECT_DOUBLE_EQ(limits[1].last(), 70.0) << "(800 - 100) ms / 10 phases";
    // Signal, phases and delay stay set, which shows that the triggering method alone decides
    // whether TR is cut.
    physiology.method1 = SEQ::METHOD_NONE;
    ASSERT_TRUE(fUICGetRestrictedTRLimits(tenToTwoHundred, tr, limits, searchMode, 0));
    EXPECT_DOUBLE_EQ(limits[1].last(), 200.0);
}

} // namespace
