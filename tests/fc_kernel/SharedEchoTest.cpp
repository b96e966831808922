// The shared-echo kernel: which slots a call plays in each phase mode, the post-shared marks, the duration and energy
// per request against what is played, and the fill of the heart phases.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel_segm.h"
#include "tests/fc_kernel/FCKernelFixture.h"

#include <gtest/gtest.h>

using namespace fc_test;
using physics::Axis;

namespace {

constexpr long segments = 7;
constexpr long slotsHalf = 4; // N = 8 slots per cycle
// The line count is a multiple of the segments, 7 x 16 = 112, so the segments divide it evenly.
constexpr long lines = 7 * 16;
constexpr double energyTolerance = 1e-9; // relative

// Fixture whose constructor gives protocol and kernel the same segment count before a test calls
// prepare(); the two settings have to be changed together.
struct SharedEcho : KernelSetup<SeqBuildBlockZEBFCKernel_segm>
{
    SharedEcho()
    {
        prot.fastImaging().segments = segments;
        prot.kSpace().phaseEncodingLines = lines;
        kernel.setReorder(segments, slotsHalf);
    }
    // One call in the mode; the played blocks of that call only.
    std::vector<physics::Readout> playOne(MyPhaseType mode, long call = 0)
    {
        // Blocks of earlier calls are dropped so that the played duration and energy can be
        // compared with a single request.
        caught.blocks.clear();
        kernel.setPhaseMode(mode);
        kernel.setLineCounter(call);
        // An ASSERT returns without a value and so cannot be used in a function that returns one;
        // callers check the number of readouts instead.
        EXPECT_TRUE(kernel.run(&prot, &lim, &expo, &slice)) << std::hex << kernel.getNLSStatus();
        return readouts();
    }
};

} // namespace

TEST(FCKernelSharedEcho, ModesPlayTheirSlotsWithCompensatedEchoes)
{
    SharedEcho s;
    ASSERT_TRUE(s.prepare()) << std::hex << s.kernel.getNLSStatus();
    const struct
    {
        MyPhaseType mode;
        std::size_t lines;
        // The full cycle plays slots 1 to 7 and leaves out slot 0, while the halves play 0 to 3
        // and 4 to 7.
        long firstSlot;
    } cases[] = {{PHASE_FULL_CYCLE, 7, 1}, {PHASE_FIRST_HALF, 4, 0}, {PHASE_SECOND_HALF, 4, 4}};
    const long centre = s.kernel.getSharedEchoReorderInfo().getKSCenterLin();
    for (const auto& c : cases) {
        const std::vector<physics::Readout> played = s.playOne(c.mode, 1);
        ASSERT_EQ(played.size(), c.lines) << c.mode;
        for (std::size_t i = 0; i < played.size(); ++i) {
            const physics::Readout& r = played[i];
            const long slot = c.firstSlot + static_cast<long>(i);
            // The product is evaluated from the left, 2 * 4 / 2 = 4, so slots 0 and 4, the first
            // of each half, carry no mark. A full cycle therefore has one unmarked line, slot 4.
            EXPECT_EQ(r.has(MDH_POSTSHAREDLINE), slot != 0 && slot != 2 * slotsHalf / 2) << "slot " << slot;
            EXPECT_NEAR(r.k(Axis::Phase), static_cast<double>(r.header().line - centre), 1e-3) << r;
            EXPECT_NEAR(r.timeFromExcitation(), static_cast<double>(s.prot.te()[0]), 10.0) << r;
            EXPECT_NEAR(r.firstMoment(Axis::Read), 0.0, 50.0) << r;
            EXPECT_NEAR(r.firstMoment(Axis::Slice), 0.0, 50.0) << r;
        }
        // The getter returns what was last calculated, so the duration has to be worked out for
        // this mode before it is compared.
        s.kernel.calcDurationPerRequest(c.mode);
        EXPECT_EQ(s.playedDuration(), s.kernel.getDurationPerRequest()) << c.mode;
        // The tolerance below scales with the played energy; without this check, zero on both
        // sides would pass.
        EXPECT_GT(s.playedEnergy(), 0.0) << c.mode;
        EXPECT_NEAR(s.kernel.getEnergyPerRequest(c.mode), s.playedEnergy(), energyTolerance * s.playedEnergy())
            << c.mode;
    }
    // The request the loop counts is the half cycle.
    s.kernel.calcDurationPerRequest();
    // Half a cycle has four slots: three take the RF spacing and one the basic kernel time.
    EXPECT_EQ(s.kernel.getDurationPerRequest(), s.kernel.getKernelTimeBasic() + 3 * s.kernel.getRFSpacing());
}

TEST(FCKernelSharedEcho, UnknownModeAndEmptyCycle)
{
    SharedEcho s;
    EXPECT_EQ(s.kernel.getEnergyPerRequest(static_cast<MyPhaseType>(5)), 0.0); // unprepared: no trace, no status
    ASSERT_TRUE(s.prepare());
    // A value outside the enumeration must make run() fail before a block is played, and the
    // energy query must answer 0 and leave a general error status.
    s.kernel.setPhaseMode(static_cast<MyPhaseType>(5));
    EXPECT_FALSE(s.kernel.run(&s.prot, &s.lim, &s.expo, &s.slice));
    EXPECT_TRUE(s.caught.blocks.empty());
    EXPECT_EQ(s.kernel.getEnergyPerRequest(static_cast<MyPhaseType>(5)), 0.0);
    EXPECT_EQ(s.kernel.getNLSStatus(), status::general);

    // No slots: nothing to count and nothing to play (the count would divide by zero).
    s.kernel.setReorder(segments, 0);
    EXPECT_EQ(s.kernel.getNoOfReorderIndices(), 0);
    // The mark is set before the empty calls and must outlast all three: a call that plays nothing
    // may not alter the header's flags.
    s.kernel.getReadOutAddress()->getMDH().addToEvalInfoMask(MDH_LASTSCANINSLICE);
    for (MyPhaseType mode : {PHASE_FULL_CYCLE, PHASE_FIRST_HALF, PHASE_SECOND_HALF})
        EXPECT_TRUE(s.playOne(mode).empty());
    EXPECT_TRUE(s.kernel.getReadOutAddress()->getMDH().isInEvalInfoMask(MDH_LASTSCANINSLICE));
}

TEST(FCKernelSharedEcho, ThreeDimensionsAreRefused)
{
    SharedEcho s;
    s.prot.kSpace().dimension = SEQ::DIM_3;
    // As in the base kernel's test, reorder() is where the refusal happens, here with the segments
    // unchanged.
    EXPECT_FALSE(s.kernel.reorder(&s.prot, &s.lim, &s.expo));
    EXPECT_EQ(s.kernel.getNLSStatus(), status::general);
}

TEST(FCKernelSharedEcho, LastHeartPhaseTakesUpTheRoundedFill)
{
    // Fills are cut down to a multiple of 10 us and negative ones become 0. A value too large for
    // a 32-bit signed integer stops at the largest one, which is not itself on the raster.
    EXPECT_EQ(roundFillDown(1234.0), 1230);
    EXPECT_EQ(roundFillDown(1230.0), 1230);
    EXPECT_EQ(roundFillDown(-40.0), 0);
    EXPECT_EQ(roundFillDown(5e9), 2147483647L);

    SharedEcho s;
    s.prot.physiology().phases = 20;
    ASSERT_TRUE(s.prepare());
    s.kernel.setlOuterTRFillTime(1234);
    MdhProxy& header = s.kernel.getReadOutAddress()->getMDH();
    const long basic = s.kernel.getKernelTimeBasic();
    // Phases count from 0, so index 3 of 20 is an ordinary one and gets the fill rounded down,
    // 1230 instead of 1234.
    header.setCphs(3);
    s.playOne(PHASE_SECOND_HALF);
    EXPECT_EQ(s.caught.blocks.back().duration, basic + 1230);
    header.setCphs(19);
    s.playOne(PHASE_SECOND_HALF);
    // The last phase gets what rounding took from the other 19: 20 x 1234 - 19 x 1230 = 24680 -
    // 23370 = 1310 us. The fills of all 20 phases then add up to exactly what was asked for.
    EXPECT_EQ(s.caught.blocks.back().duration, basic + 20 * 1234 - 19 * 1230);
}
