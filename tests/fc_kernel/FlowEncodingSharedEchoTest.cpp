// The shared-echo flow-encoding kernel: every slot of the mode once per encoding, in blocks of their own, with the
// call's last-scan marks on its very last block only, and time and energy per request as played.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFQKernel_segm.h"
#include "tests/fc_kernel/FCKernelFixture.h"

#include "platform/events/EventBlock.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fc_test;
using physics::Axis;

namespace {

// With 16 lines for each of the 7 segments the protocol below has 112 lines.
constexpr long segments = 7;
constexpr long encodings = 4;
constexpr double venc = 1500.0; // mm/s
constexpr double metresPerMillimetre = 1e-3;
constexpr double firstMomentTolerance = 100.0; // mT/m us^2, against moments of some 1e6
// 100 mT/m us^2 is 1e-13 T/m s^2; times 42.58 MHz/T and 1.5 m/s this makes about 6.4e-6 of a
// cycle, which the tolerance rounds up.
constexpr double cycleTolerance = 1e-5;        // that first-moment tolerance at the venc
constexpr double relativeTolerance = 1e-9;
constexpr short headerVenc_cm_s = 150;

// Encoding 0 is the reference and gets neither venc nor direction, which is why the loop starts at
// 1; encodings 1 to 3 take phase, read and slice in this order. All of it has to be set before
// prepare().
struct EncodedSharedEcho : KernelSetup<SeqBuildBlockZEBFQKernel_segm>
{
    EncodedSharedEcho()
    {
        prot.fastImaging().segments = segments;
        prot.kSpace().phaseEncodingLines = segments * 16;
        prot.te()[0] = 8000;
        kernel.setReorder(segments, 4);
        kernel.setNoOfVenc(encodings);
        const SEQ::FlowDir directions[encodings] = {SEQ::FLOW_DIR_NONE, SEQ::FLOW_DIR_PHASE, SEQ::FLOW_DIR_READ,
                                                    SEQ::FLOW_DIR_SLICE};
        for (long e = 1; e < encodings; ++e) {
            kernel.setvenc(e, venc);
            kernel.setFlowDir(e, directions[e]);
        }
    }
};

} // namespace

TEST(FCKernelFlowEncodingSharedEcho, EveryLineOncePerEncoding)
{
    EncodedSharedEcho s;
    ASSERT_TRUE(s.prepare()) << std::hex << s.kernel.getNLSStatus();
    // The mark is set once on the kernel's own readout before the run; the loop below checks that
    // it comes out on the last of the 16 readouts and on none before it.
    s.kernel.getReadOutAddress()->getMDH().addToEvalInfoMask(MDH_LASTSCANINCONCAT);
    s.kernel.setPhaseMode(PHASE_FIRST_HALF);
    ASSERT_TRUE(s.kernel.run(&s.prot, &s.lim, &s.expo, &s.slice)) << std::hex << s.kernel.getNLSStatus();
    const std::vector<physics::Readout> played = s.readouts();
    // 4 slots times 4 encodings make 16 blocks, each with a single readout.
    ASSERT_EQ(s.blocks().size(), 16u);
    ASSERT_EQ(played.size(), 16u);
    s.kernel.calcDurationPerRequest(PHASE_FIRST_HALF);
    EXPECT_EQ(s.playedDuration(), s.kernel.getDurationPerRequest());
    // The first 15 blocks each last one RF spacing, and the last one runs for the kernel's basic
    // time.
    EXPECT_EQ(s.kernel.getDurationPerRequest(), s.kernel.getKernelTimeBasic() + 15 * s.kernel.getRFSpacing());
    EXPECT_NEAR(s.kernel.getEnergyPerRequest(PHASE_FIRST_HALF), s.playedEnergy(), relativeTolerance * s.playedEnergy());

    // The first entry only fills the place of the reference; the test on e > 0 keeps it from being
    // used.
    const Axis axes[encodings] = {Axis::Phase, Axis::Phase, Axis::Read, Axis::Slice};
    for (std::size_t i = 0; i < played.size(); ++i) {
        const physics::Readout& r = played[i];
        const long e = static_cast<long>(i) % encodings;
        EXPECT_EQ(r.header().set, e);
        EXPECT_EQ(r.has(MDH_LASTSCANINCONCAT), i + 1 == played.size()) << i;
        // The encodings of a line follow one another with the reference in front. Readout 6, for
        // example, has e = 6 % 4 = 2 and is compared with readout 4.
        const physics::Readout& reference = played[i - static_cast<std::size_t>(e)];
        EXPECT_EQ(r.header().line, reference.header().line);
        for (Axis axis : {Axis::Phase, Axis::Read, Axis::Slice}) {
            EXPECT_NEAR(r.zerothMoment(axis), reference.zerothMoment(axis), 0.5) << r;
            const double difference = r.firstMoment(axis) - reference.firstMoment(axis);
            // On its own axis an encoding must differ from the reference by half a cycle at the
            // venc, with either sign, hence the absolute value. On the other axes the first moment
            // may not change.
            if (e > 0 && axis == axes[e])
                EXPECT_NEAR(std::fabs(physics::velocityPhaseCycles(difference, venc * metresPerMillimetre)),
                            physics::vencCycles, cycleTolerance)
                    << "encoding " << e << r;
            else
                EXPECT_NEAR(difference, 0.0, firstMomentTolerance)
                    << "encoding " << e << " axis " << physics::axisName(axis) << r;
        }
    }
}

TEST(FCKernelFlowEncodingSharedEcho, NoEncodingsPlayNothingAndNoSlotsCountNothing)
{
    EncodedSharedEcho s;
    ASSERT_TRUE(s.prepare());
    // Set after the preparation, so a fully prepared kernel is run with an empty loop over the
    // encodings. The run still succeeds, and the last-scan mark stays in the mask because there is
    // no last block to carry it.
    s.kernel.setNoOfVenc(0);
    s.kernel.getReadOutAddress()->getMDH().addToEvalInfoMask(MDH_LASTSCANINSLICE);
    EXPECT_TRUE(s.kernel.run(&s.prot, &s.lim, &s.expo, &s.slice));
    EXPECT_TRUE(s.blocks().empty());
    EXPECT_TRUE(s.kernel.getReadOutAddress()->getMDH().isInEvalInfoMask(MDH_LASTSCANINSLICE));
    s.kernel.setReorder(segments, 0);
    EXPECT_EQ(s.kernel.getNoOfReorderIndices(), 0);
}

// The line-by-line form of the kernel plays one whole encoded line in the caller's block: the header's encoding, the
// line's events and the time to the next line (the RF spacing), or after the last segment's last encoding the
// oscillator that closes the kernel at its basic time.
TEST(FCKernelFlowEncodingSharedEcho, RunTimingPlaysAWholeEncodedLine)
{
    EncodedSharedEcho s;
    ASSERT_TRUE(s.prepare()) << std::hex << s.kernel.getNLSStatus();
    s.kernel.disableCheckMode();
    // runTiming() adds its events to a block that is already open, so the caller opens it with the
    // slice's rotation and closes it again. Segment and line counters are set before
    // setCurrentIndices(), which works from them. Clearing the caught blocks first makes index 0
    // the line just played.
    const auto playLine = [&s](long segment, long encoding) {
        s.caught.blocks.clear();
        s.kernel.setSegmentCounter(segment);
        s.kernel.setLineCounter(0);
        s.kernel.setCurrentIndices();
        s.kernel.setcurrentvenc(encoding);
        EXPECT_EQ(fRTEBInit(s.slice.getROT_MATRIX(), 0L), status::ok);
        EXPECT_TRUE(s.kernel.runTiming(&s.prot, &s.lim, &s.expo, &s.slice)) << std::hex << s.kernel.getNLSStatus();
        EXPECT_EQ(fRTEBFinish(), status::ok);
        EXPECT_EQ(s.blocks().size(), 1u);
    };

    playLine(0, 1);
    // The expectations inside the lambda do not stop the test, so the size is asserted here before
    // the block is indexed.
    ASSERT_EQ(s.blocks().size(), 1u);
    EXPECT_EQ(s.blocks()[0].duration, s.kernel.getRFSpacing());
    ASSERT_EQ(s.blocks()[0].readouts.size(), 1u);
    const physics::ReadoutHeader& first = s.blocks()[0].readouts[0].header;
    EXPECT_EQ(first.set, 1);
    EXPECT_EQ(static_cast<short>(first.free[0]), headerVenc_cm_s);
    EXPECT_EQ(first.free[2], 1); // positive gradient sign

    // Segment 6 with encoding 3 is the last line of the kernel, the only one that lasts for the
    // basic time and not for one RF spacing.
    playLine(segments - 1, encodings - 1);
    ASSERT_EQ(s.blocks().size(), 1u);
    const physics::PlayedBlock& last = s.blocks()[0];
    EXPECT_EQ(last.duration, s.kernel.getKernelTimeBasic());
    ASSERT_FALSE(last.syncs.empty());
    // The closing oscillator is the last sync of the block and must end exactly with the kernel.
    const physics::PlayedSync& closing = last.syncs.back();
    EXPECT_EQ(closing.start + closing.duration, s.kernel.getKernelTimeBasic());
    EXPECT_EQ(last.readouts.at(0).header.set, encodings - 1);
}
