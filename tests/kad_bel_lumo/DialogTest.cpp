// The flow cine's dialog, driven on its loaded host plug-in: the TR and acquisition-window limits of a heart phase
// of S / N TRs (with the flow cine's own ceilings), the heart phases fitted to the RR interval after an edit of the
// flow encoding, and the selection solver that under triggering moves TR to its longest first.

#include "src/dialog/FlowSolvers.h"

#include "scansim/HostSequence.h"
#include "scansim/ScannerChoice.h"

#include "platform/dialog/SolveRecord.h"
#include "platform/dialog/UILink.h"
#include "platform/protocol/SeqLimTags.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using DoubleLink = MrUILinkLimited<double>;
using LongLink = MrUILinkLimited<long>;
using SelectionLink = MrUILinkSelection<unsigned>;

constexpr long ecg = SEQ::SIGNAL_EKG;

class FlowDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        const scansim::BuildPaths paths{FLOW_BUILD_DIR};
        host = std::make_unique<scansim::HostSequence>("kad_bel_lumo",
                                                       scansim::chooseScanner("3t", paths.buildDir).config, paths);
        ASSERT_EQ(host->init(), status::ok);
        ASSERT_FALSE(status::isFailure(host->newProtocol()));
    }

    // The protocol being edited, as every link sees it.
    MrProt& prot() { return link<DoubleLink>("tr.0")->prot(); }
    MrPhysioSignal& ecgSignal() { return prot().physiology().signal(ecg); }
    template <class Link> Link* link(const char* tag) { return _search<Link>(&host->limits(), tag); }

    // The timing of the texts' examples: 7 segments (4 measured per heart phase), TR 50 ms, delay 100 ms.
    void exampleTiming(long rr_ms)
    {
        prot().fastImaging().segments = 7;
        prot().tr()[0] = 50000;
        ecgSignal().rrInterval_ms = rr_ms;
        ecgSignal().triggerDelay_us = 100000;
    }

    std::unique_ptr<scansim::HostSequence> host;
};

// The dialog hides the ten parameters that the flow cine leaves at one value or does not offer, and shows the flow
// encoding itself.
TEST_F(FlowDialog, HidesWhatItDoesNotOffer)
{
    for (const char* tag :
         {tags::multipleSeries, tags::reconMode, tags::inversion, tags::darkBlood, tags::tsats, tags::noOfVelocities,
          tags::fatSuppression, tags::waterSuppression, tags::mtc, tags::tagging}) {
        MrUILinkBase* hidden = fUILinkFind(&host->limits(), tag);
        ASSERT_NE(hidden, nullptr) << tag;
        EXPECT_FALSE(hidden->isAvailable(0)) << tag;
    }
    for (const char* tag : {"pcangio_vel", "pcangio_dir", tags::rsats}) {
        MrUILinkBase* shown = fUILinkFind(&host->limits(), tag);
        ASSERT_NE(shown, nullptr) << tag;
        EXPECT_TRUE(shown->isAvailable(0)) << tag;
    }
}

struct Interval
{
    double first, increment;
    unsigned long count;
};

void expectIntervals(const mrstd::vector<MrLimit<double>>& limits, const std::vector<Interval>& expected)
{
    ASSERT_EQ(limits.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(limits[i].lower(), expected[i].first, 1e-9) << i;
        EXPECT_NEAR(limits[i].increment(), expected[i].increment, 1e-9) << i;
        EXPECT_EQ(limits[i].count(), expected[i].count) << i;
    }
}

// TR from its declared minimum (0.1 ms) to what lets S / N TRs fill the time after the delay, at most 2500 ms.
TEST_F(FlowDialog, TRLimitsLetTheTRsOfAHeartPhaseFillTheRRInterval)
{
    exampleTiming(1000);
    DoubleLink* tr = link<DoubleLink>("tr.0");
    ASSERT_NE(tr, nullptr);
    mrstd::vector<MrLimit<double>> limits;
    unsigned long mode = 0;
    ASSERT_TRUE(tr->getLimits(limits, mode, 0));
    EXPECT_EQ(mode, 1u);
    // 900 ms x 4 / 7 = 514.3 ms.
    expectIntervals(limits, {{0.1, 0.1, 100}, {11.0, 1.0, 504}});

    prot().physiology().method1 = SEQ::METHOD_NONE;
    ASSERT_TRUE(tr->getLimits(limits, mode, 0));
    // 5000 ms x 4 / 7 lies above the ceiling of 2500 ms.
    expectIntervals(limits, {{0.1, 0.1, 100}, {11.0, 1.0, 990}, {1010.0, 10.0, 150}});
}

TEST_F(FlowDialog, AcquisitionWindowHoldsTheDelayAndTheTRsOfAHeartPhase)
{
    exampleTiming(1000);
    for (const char* tag : {"acq_win1", "acq_win1_for_Capture_RR"}) {
        LongLink* window = link<LongLink>(tag);
        ASSERT_NE(window, nullptr) << tag;
        mrstd::vector<MrLimit<long>> limits;
        unsigned long mode = 0;
        ASSERT_TRUE(window->getLimits(limits, mode, 0)) << tag;
        EXPECT_EQ(mode, 4u);
        ASSERT_EQ(limits.size(), 1u);
        EXPECT_EQ(limits[0].lower(), 188) << tag; // 7 / 4 x 50 ms + 100 ms + 1 ms
        EXPECT_EQ(limits[0].last(), 5000) << tag;
    }
    ecgSignal().triggerDelay_us = 4950000;
    mrstd::vector<MrLimit<long>> limits;
    unsigned long mode = 0;
    EXPECT_FALSE(link<LongLink>("acq_win1")->getLimits(limits, mode, 0));
}

// An edit of the flow encoding fits the heart phases: the RR interval after the delay holds
// trunc(900 / 50 - 3 / 4) = 17; an RR interval too short for one phase is raised to hold the delay, S / N TRs and
// 10 ms, and the phases come from the former interval (0, brought into the limits).
TEST_F(FlowDialog, FlowEncodingEditsFitTheHeartPhasesToTheRRInterval)
{
    const struct
    {
        const char* name;
        long rr, rrAfter, phases;
    } cases[] = {{"long RR", 1000, 1000, 17}, {"short RR", 150, 197, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exampleTiming(c.rr);
        prot().physiology().phases = 5;
        LongLink* velocity = link<LongLink>("pcangio_vel");
        ASSERT_NE(velocity, nullptr);
        EXPECT_EQ(velocity->value(50, 0), 50);
        EXPECT_EQ(ecgSignal().rrInterval_ms, c.rrAfter);
        EXPECT_EQ(prot().physiology().phases, c.phases);

        exampleTiming(c.rr);
        prot().physiology().phases = 5;
        SelectionLink* direction = link<SelectionLink>("pcangio_dir");
        ASSERT_NE(direction, nullptr);
        direction->value(direction->value(0), 0);
        EXPECT_EQ(ecgSignal().rrInterval_ms, c.rrAfter);
        EXPECT_EQ(prot().physiology().phases, c.phases);
    }
}

TEST_F(FlowDialog, CaptureCycleStartsTheFitFromOnePhase)
{
    exampleTiming(1000);
    prot().physiology().phases = 30;
    MrUILinkSelection<bool>* capture = link<MrUILinkSelection<bool>>("capture_rr");
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(capture->isEditable(0));
    capture->value(true, 0);
    EXPECT_TRUE(prot().physiology().captureCycle);
    EXPECT_EQ(prot().physiology().phases, 17);
}

// Under triggering the selection solver moves TR to the longest that the TR limits offer (RR 1000 ms after the delay
// of 100 ms: 514 ms) and writes the option before and now into the record's first entry.
TEST_F(FlowDialog, SelectionConflictUnderTriggeringMovesTRToItsLongest)
{
    exampleTiming(1000);
    SelectionLink* mode = link<SelectionLink>("grad_mode");
    ASSERT_NE(mode, nullptr);
    const MrProt orig = prot();
    void* memory = mode->storeInMemory(nullptr, 0);
    const unsigned before = mode->value(0);
    mrstd::vector<unsigned> options;
    unsigned long searchMode = 0;
    ASSERT_TRUE(mode->getOptions(options, searchMode, 0));
    const unsigned other = options.back() != before ? options.back() : options.front();
    ASSERT_NE(other, before);
    mode->value(other, 0);

    std::vector<char*> record(solve_record::size, nullptr);
    EXPECT_EQ(mode->solve(record.data(), memory, &orig, 0), solve_answer::solved);
    mode->clearMemory(memory);
    EXPECT_EQ(prot().tr()[0], 514000);
    EXPECT_EQ(solveNumber(record.data(), 0, solve_record::newKind), static_cast<long>(other));
    EXPECT_EQ(solveNumber(record.data(), 0, solve_record::oldKind), static_cast<long>(before));
    EXPECT_EQ(mode->value(0), other);
}

// The echo may grow by no more than the TR gain shared among the encoded echoes: a symmetric echo needs 5.6 ms
// where the asymmetric one had 4.5 ms; from a TR of 150 ms the gain lets it, from a TR already at its longest not.
TEST_F(FlowDialog, SelectionSolverRaisesTheEchoNoFurtherThanTheTRGainAllows)
{
    const struct
    {
        long tr_us;
        unsigned answer;
    } cases[] = {{150000, solve_answer::solved}, {514000, solve_answer::notSolved}};
    for (const auto& c : cases) {
        exampleTiming(1000);
        prot().kSpace().asymmetricEcho = true;
        prot().te()[0] = 4500;
        prot().tr()[0] = c.tr_us;
        SelectionLink* echo = link<SelectionLink>("aecho");
        ASSERT_NE(echo, nullptr);
        const MrProt orig = prot();
        void* memory = echo->storeInMemory(nullptr, 0);
        mrstd::vector<unsigned> options;
        unsigned long searchMode = 0;
        ASSERT_TRUE(echo->getOptions(options, searchMode, 0));
        const unsigned asymmetric = echo->value(0);
        for (unsigned option : options)
            if (option != asymmetric)
                echo->value(option, 0);
        ASSERT_FALSE(prot().kSpace().asymmetricEcho);
        EXPECT_EQ(echo->solve(nullptr, memory, &orig, 0), c.answer) << c.tr_us;
        echo->clearMemory(memory);
        if (c.answer == solve_answer::solved) {
            EXPECT_GT(prot().te()[0], 4500);
            EXPECT_LE(prot().te()[0], flowSelectionTEMost(prot(), orig));
        }
    }
}

// The echo may grow by the TR gain shared among the encoded echoes of every segment and heart phase; a protocol that
// holds no segment, phase or encoding counts one of each.
TEST(FlowSelectionSolver, LetsTheEchoGrowByTheTRGainPerEncodedEcho)
{
    MrProt orig;
    orig.tr()[0] = 150000;
    orig.te()[0] = 10000;
    orig.flow().count = 1;
    orig.fastImaging().segments = 7;
    orig.physiology().phases = 5;
    MrProt edited = orig;
    edited.tr()[0] = 500000;
    EXPECT_EQ(flowSelectionTEMost(edited, orig), 10000 + 350000 / (2 * 7 * 5));
    orig.fastImaging().segments = 0;
    orig.physiology().phases = 0;
    EXPECT_EQ(flowSelectionTEMost(edited, orig), 10000 + 350000 / 2);
    orig.flow().count = -1;
    EXPECT_EQ(flowSelectionTEMost(edited, orig), 10000 + 350000);
}

} // namespace
