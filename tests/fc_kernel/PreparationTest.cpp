// Preparation of the flow-compensated kernel: refusals, the pulse table, the flip-angle series, the asymmetric echo
// and 3D, each judged on what the prepared kernel plays.

#include "tests/fc_kernel/FCKernelFixture.h"

#include "platform/events/EventBlock.h"
#include "platform/system/TraceSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace fc_test;
using physics::Axis;

namespace {
constexpr double slabThickness = 40.0; // mm: in 3D the slice is the slab
} // namespace

// Each row starts from a fresh fixture and makes one edit, so a failed prepare() can be put down
// to that edit alone. The status is compared as well, because a refusal on other grounds must not
// pass.
TEST(FCKernelPreparation, RefusalsKeepTheirStatus)
{
    const struct
    {
        const char* name;
        // The edits capture nothing, which is what lets the lambdas convert to a plain function
        // pointer; a row that needs a capture would not compile here.
        void (*edit)(MrProt&);
        Status expected;
    } cases[] = {
        {"TE too short for the compensation lobes", [](MrProt& p) { p.te()[0] = 2000; }, status::flowCompLobe},
        {"three contrasts", [](MrProt& p) { p.contrasts = 3; }, status::general},
        {"unknown pulse type", [](MrProt& p) { p.txSpec().rfPulseType = 3; }, status::general},
        {"second echo overlapping the first",
         [](MrProt& p) {
             p.contrasts = 2;
             // The second echo is asked for 500 us after the first, while one readout samples for
             // about 2 ms, so the two cannot both fit.
             p.te()[1] = p.te()[0] + 500;
         },
         status::flowCompLobe},
    };
    for (const auto& c : cases) {
        KernelSetup<SeqBuildBlockZEBFCKernel> s;
        c.edit(s.prot);
        EXPECT_FALSE(s.prepare()) << c.name;
        EXPECT_EQ(s.kernel.getNLSStatus(), c.expected) << c.name;
        EXPECT_FALSE(s.kernel.isPrepared()) << c.name;
        // A refused preparation must report exactly zero energy, not a sum left from the steps
        // that ran before the refusal.
        EXPECT_EQ(s.kernel.getEnergyPerRequest(), 0.0) << c.name;
        // An unprepared kernel plays nothing.
        EXPECT_TRUE(s.playCalls(1)) << c.name;
        // Running an unprepared kernel counts as success, so the return value alone proves
        // nothing; the empty block list is the real check.
        EXPECT_TRUE(s.caught.blocks.empty()) << c.name;
    }
}

TEST(FCKernelPreparation, PulseTableAndFlipAngleSeries)
{
    const struct
    {
        long dimension, type, duration;
        double bandwidthTime;
    } cases[] = {{SEQ::DIM_2, SEQ::RF_LOW_SAR, 5000, 3.269824374667376},
                 {SEQ::DIM_3, SEQ::RF_LOW_SAR, 4000, 25.4 * 0.8},
                 {SEQ::DIM_2, SEQ::RF_FAST, 1000, 2.0}};
    for (const auto& c : cases) {
        KernelSetup<SeqBuildBlockZEBFCKernel> s;
        s.prot.kSpace().dimension = c.dimension;
        if (c.dimension == SEQ::DIM_3)
            s.prot.sliceGroup().thickness = slabThickness;
        s.prot.txSpec().rfPulseType = c.type;
        // The 3D row needs a single segment, since reorder() refuses 3D with more than one.
        s.prot.fastImaging().segments = 1;
        // One echo time serves all rows, so it has to leave room for the longest pulse, 5000 us,
        // as well as for the lobes between excitation and echo.
        s.prot.te()[0] = 12000;
        ASSERT_TRUE(s.prepare()) << c.type << std::hex << " " << s.kernel.getNLSStatus();
        ASSERT_TRUE(s.playCalls(1));
        // Calling front() on an empty pulse list is undefined, so the test stops here instead of
        // going on to read the duration.
        ASSERT_FALSE(s.blocks().front().rfPulses.empty());
        EXPECT_EQ(s.blocks().front().rfPulses.front().duration, c.duration);
        // The duration is read from the played pulse, but the bandwidth-time product from the
        // pulse object that the kernel holds for its first excitation.
        EXPECT_NEAR(s.kernel.getExcitation(0).getExcitationRFPulse()->getBandwidthTimeProduct(), c.bandwidthTime,
                    1e-12);
    }

    // The flip-angle series follows from these three settings alone, so this kernel needs neither
    // a protocol nor prepare().
    SeqBuildBlockZEBFCKernel kernel;
    kernel.setSegments(5);
    kernel.setVariableFlipAngle(true);
    kernel.setFlipAngle(30.0);
    // The last excitation gets the set angle and the series is worked backwards from it, each
    // angle being atan(sin(next)). From 30 degrees, sin is 0.5 and atan(0.5) is 26.565; the sine
    // of that is 0.4472, which gives 24.095 for the one before.
    EXPECT_DOUBLE_EQ(kernel.getFlipAngle(4), 30.0);
    EXPECT_NEAR(kernel.getFlipAngle(3), 26.565, 1e-3);
    EXPECT_NEAR(kernel.getFlipAngle(2), 24.095, 1e-3);
    // The loop stops at index 3 because each step looks at its successor; it also covers indices 0
    // and 1, which have no number of their own above.
    for (long i = 0; i < 4; ++i)
        EXPECT_NEAR(kernel.getFlipAngle(i),
                    std::atan(std::sin(kernel.getFlipAngle(i + 1) * M_PI / 180.0)) * 180.0 / M_PI, 1e-9);
}

TEST(FCKernelPreparation, AsymmetricEchoAndThreeDimensionsStayCompensated)
{
    const struct
    {
        const char* name;
        long dimension;
        long segments;
        double asymmetry;
        bool phaseStab;
    } cases[] = {
        {"asymmetric echo with late stabilisation", SEQ::DIM_2, 1, 0.3, true},
        {"3D", SEQ::DIM_3, 1, 0.5, false},
    };
    for (const auto& c : cases) {
        KernelSetup<SeqBuildBlockZEBFCKernel> s;
        s.prot.kSpace().dimension = c.dimension;
        if (c.dimension == SEQ::DIM_3)
            s.prot.sliceGroup().thickness = slabThickness;
        s.prot.kSpace().partitions = 8;
        s.prot.fastImaging().segments = c.segments;
        s.prot.te()[0] = 8000;
        s.kernel.setPhaseStabilization(c.phaseStab);
        ASSERT_TRUE(s.prepare(c.asymmetry)) << c.name << std::hex << " " << s.kernel.getNLSStatus();
        // The asymmetry is rounded down to a whole step of 1/128. A request of 0.3 gives
        // floor(38.4) = 38 and so 38/128 = 0.296875, while 0.5 gives 64/128 and stays as it is.
        EXPECT_DOUBLE_EQ(s.kernel.getAsymmetry(), std::floor(128 * c.asymmetry) / 128.0) << c.name;
        const long calls = c.dimension == SEQ::DIM_3 ? 4 : 2;
        for (long call = 0; call < calls; ++call) {
            // The four calls in 3D pair the line and partition counters as (0,0), (1,0), (0,1),
            // (1,1). The two calls in 2D step the line counter only and leave the partition
            // counter at 0.
            s.kernel.setLineCounter(call % 2);
            s.kernel.setPartitionCounter(call / 2);
            ASSERT_TRUE(s.kernel.run(&s.prot, &s.lim, &s.expo, &s.slice)) << c.name;
        }
        const long centrePartition = s.kernel.getReorderInfo().getKSCenterPar();
        const std::vector<physics::Readout> played = imagingReadouts(s.readouts());
        // With one segment and one contrast a call yields one imaging readout; the stabilisation
        // readouts are already filtered out. The assertion also guards the reads of played[0] and
        // played[1] below.
        ASSERT_EQ(played.size(), static_cast<std::size_t>(calls)) << c.name;
        // In 3D the partition table carries a first moment in proportion to its step, as the phase table does: what
        // is left at the echo must vanish on the k-space centre, that is lie on a line through the origin.
        const double perStep = c.dimension == SEQ::DIM_3
                                   ? (played[1].firstMoment(Axis::Slice) - played[0].firstMoment(Axis::Slice)) /
                                         (played[1].k(Axis::Slice) - played[0].k(Axis::Slice))
                                   : 0.0;
        for (const physics::Readout& r : played) {
            EXPECT_NEAR(r.timeFromExcitation(), static_cast<double>(s.prot.te()[0]), 10.0) << c.name << r;
            EXPECT_NEAR(r.zerothMoment(Axis::Read), 0.0, 0.5) << c.name << r;
            EXPECT_NEAR(r.firstMoment(Axis::Read), 0.0, 50.0) << c.name << r;
            // In 2D perStep is 0, so this asks for a first moment of zero. In 3D the share
            // proportional to the partition step is taken off first, and only the remainder has to
            // vanish.
            EXPECT_NEAR(r.firstMoment(Axis::Slice) - perStep * r.k(Axis::Slice), 0.0, 50.0) << c.name << r;
            // A zeroth moment on slice is the partition encoding itself in 3D, so it is held
            // against the partition in the header; in 2D there is nothing to encode and it must be
            // zero.
            if (c.dimension == SEQ::DIM_3)
                EXPECT_NEAR(r.k(Axis::Slice), static_cast<double>(r.header().partition - centrePartition), 1e-3)
                    << c.name << r;
            else
                EXPECT_NEAR(r.zerothMoment(Axis::Slice), 0.0, 0.5) << c.name << r;
        }
        // For the asymmetric case this also shows that the reported duration includes the late
        // stabilisation readout.
        EXPECT_EQ(s.playedDuration(), calls * s.kernel.getDurationPerRequest()) << c.name;
    }
}

// The refusal comes from reorder() itself, before any preparation is tried.
TEST(FCKernelPreparation, ThreeDimensionsRefuseSegments)
{
    KernelSetup<SeqBuildBlockZEBFCKernel> s;
    s.prot.kSpace().dimension = SEQ::DIM_3;
    s.prot.fastImaging().segments = 2;
    EXPECT_FALSE(s.kernel.reorder(&s.prot, &s.lim, &s.expo));
    EXPECT_EQ(s.kernel.getNLSStatus(), status::general);
}

// The sequences try the timing with trial preparations that leave the transmitter unprepared, and prepare a last time
// for it: a kernel left from a trial plays no excitation.
TEST(FCKernelPreparation, PlaysOnlyAfterAPreparationForTheTransmitter)
{
    KernelSetup<SeqBuildBlockZEBFCKernel> s;
    // A full preparation comes first, so the refusal below shows that a later trial takes the
    // right to play away again.
    ASSERT_TRUE(s.prepare()) << std::hex << s.kernel.getNLSStatus();
    s.kernel.setPrepHardware(false);
    ASSERT_TRUE(s.kernel.prep(&s.prot, &s.lim, &s.expo)) << std::hex << s.kernel.getNLSStatus();
    // A trial still succeeds and yields an energy, so neither of these tells a caller that the
    // kernel cannot play yet.
    EXPECT_GT(s.kernel.getEnergyPerRequest(), 0.0);
    EXPECT_FALSE(s.playCalls(1));
    EXPECT_TRUE(status::isFailure(s.kernel.getNLSStatus()));
    // The refusal is matched by part of its text, so a run that fails for some other reason does
    // not pass.
    EXPECT_NE(std::string(events::lastRefusal()).find("ZebFCE' at"), std::string::npos) << events::lastRefusal();
    EXPECT_TRUE(s.blocks().empty());

    events::resetRun();
    s.kernel.setPrepHardware(true);
    // The same kernel object recovers by being prepared again with the hardware flag set; it need
    // not be rebuilt.
    ASSERT_TRUE(s.kernel.prep(&s.prot, &s.lim, &s.expo)) << std::hex << s.kernel.getNLSStatus();
    EXPECT_TRUE(s.playCalls(1)) << std::hex << s.kernel.getNLSStatus();
    EXPECT_FALSE(s.blocks().empty());
}
