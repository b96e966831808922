// The flow-encoding kernel judged on what it plays: reference and encoding reach the echo with the same zeroth moments,
// and their first moments differ on the encoding's axis alone, by the moment that turns the venc into half a cycle.
// Then the concomitant-field coefficients on an unrotated slice.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFQKernel.h"
#include "tests/fc_kernel/FCKernelFixture.h"

#include "platform/system/HardwareProxies.h"
#include "platform/system/MeasNucleus.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace fc_test;
using physics::Axis;

namespace {

constexpr double venc = 900.0;        // mm/s
constexpr short headerVenc_cm_s = 90; // what the header carries
constexpr double metresPerMillimetre = 1e-3;
constexpr double momentTolerance = 0.5;      // mT/m us
constexpr double firstMomentTolerance = 100; // mT/m us^2, against moments of some 1e7
// 1e-13 T/m s^2 times 42.58 MHz/T and 0.9 m/s is about 3.8e-6 of a cycle, below this bound.
constexpr double cycleTolerance = 1e-5;      // that first-moment tolerance at the venc

// The smallest encoded set: index 0 is the reference and index 1 the one encoding, on the axis the
// test asks for. With 2 segments each call plays 2 x 2 = 4 readouts.
struct Encoded : KernelSetup<SeqBuildBlockZEBFQKernel>
{
    explicit Encoded(SEQ::FlowDir direction)
    {
        prot.fastImaging().segments = 2;
        prot.te()[0] = 8000;
        kernel.setNoOfVenc(2);
        kernel.setvenc(1, venc);
        kernel.setFlowDir(1, direction);
    }
};

// Every direction other than phase and read ends up as slice, FLOW_DIR_NONE included, so this is
// meant for the three encoded directions only.
Axis axisOf(SEQ::FlowDir d)
{
    return d == SEQ::FLOW_DIR_PHASE ? Axis::Phase : d == SEQ::FLOW_DIR_READ ? Axis::Read : Axis::Slice;
}

} // namespace

TEST(FCKernelFlowEncoding, EncodingsDifferByTheVencMomentOnTheirAxisAlone)
{
    for (SEQ::FlowDir direction : {SEQ::FLOW_DIR_PHASE, SEQ::FLOW_DIR_READ, SEQ::FLOW_DIR_SLICE}) {
        Encoded s(direction);
        ASSERT_TRUE(s.prepare()) << direction << std::hex << " " << s.kernel.getNLSStatus();
        ASSERT_TRUE(s.playCalls(2)) << direction << std::hex << " " << s.kernel.getNLSStatus();
        const std::vector<physics::Readout> played = s.readouts();
        ASSERT_EQ(played.size(), 8u) << direction; // 2 calls x 2 lines x 2 encodings
        // A request is one kernel call with all its encodings, hence the factor 2 for two calls.
        EXPECT_EQ(s.playedDuration(), 2 * s.kernel.getDurationPerRequest()) << direction;
        // Reference and encoding of the same line are neighbours, so the loop goes in steps of two
        // and compares within a pair.
        for (std::size_t i = 0; i < played.size(); i += 2) {
            const physics::Readout& reference = played[i];
            const physics::Readout& encoded = played[i + 1];
            EXPECT_EQ(reference.header().set, 0);
            EXPECT_EQ(encoded.header().set, 1);
            EXPECT_EQ(static_cast<short>(encoded.header().free[0]), headerVenc_cm_s);
            EXPECT_NEAR(encoded.timeFromExcitation(), static_cast<double>(s.prot.te()[0]), 10.0) << encoded;
            for (Axis axis : {Axis::Phase, Axis::Read, Axis::Slice}) {
                // Equal zeroth moments mean that both readouts sit at the same place in k-space,
                // so their phase difference comes from motion and not from position.
                EXPECT_NEAR(encoded.zerothMoment(axis), reference.zerothMoment(axis), momentTolerance)
                    << direction << encoded;
                const double difference = encoded.firstMoment(axis) - reference.firstMoment(axis);
                if (axis == axisOf(direction))
                    EXPECT_NEAR(std::fabs(physics::velocityPhaseCycles(difference, venc * metresPerMillimetre)),
                                physics::vencCycles, cycleTolerance)
                        << direction << encoded << reference;
                else
                    EXPECT_NEAR(difference, 0.0, firstMomentTolerance)
                        << direction << " axis " << physics::axisName(axis) << encoded << reference;
            }
        }
    }
}

// Indices outside the table fall back to its nearest end: 7 reads what was stored at 3, and -2
// reads index 0. Signs are reduced to +1 or -1, with 0 counted as positive. After -5 has made the
// signs negative, toggling index 9 flips index 3 back to positive.
TEST(FCKernelFlowEncoding, AccessorsClampAndReferenceAddsNoLobes)
{
    SeqBuildBlockZEBFQKernel kernel;
    kernel.setvenc(3, 7.0);
    EXPECT_EQ(kernel.getvenc(7), 7.0);
    EXPECT_EQ(kernel.getvenc(-2), kernel.getvenc(0));
    kernel.setFlowGradientSign(static_cast<short>(0));
    EXPECT_EQ(kernel.getFlowGradientSign(2), 1);
    kernel.setFlowGradientSign(static_cast<short>(-5));
    EXPECT_EQ(kernel.getFlowGradientSign(2), -1);
    kernel.toggleFlowGradientSign(9);
    EXPECT_TRUE(kernel.isPositiveFlowGradientSign(3));

    // With a single encoding, index 0 is the reference, so it does not count as an encoding even
    // when a venc and a direction are stored for it.
    kernel.setNoOfVenc(1);
    kernel.setvenc(0, 0.1);
    kernel.setFlowDir(0, SEQ::FLOW_DIR_PHASE);
    EXPECT_FALSE(kernel.isEncoding(0, SEQ::FLOW_DIR_PHASE));
}

TEST(FCKernelFlowEncoding, MaxwellCoefficientsOnAnUnrotatedSlice)
{
    // Without rotation the two in-plane axes feed only Cx2y2 and the slice axis only Cz2. An
    // encoding therefore changes the square of its own axis, while the other square and the mixed
    // term listed beside it cancel exactly against the reference; this is why they are compared
    // with 0.0 and no tolerance.
    const struct
    {
        SEQ::FlowDir direction;
        double (SeqBuildBlockZEBFQKernel::*zero1)() const;
        double (SeqBuildBlockZEBFQKernel::*zero2)() const;
        double (SeqBuildBlockZEBFQKernel::*nonZero)() const;
    } cases[] = {
        {SEQ::FLOW_DIR_PHASE, &SeqBuildBlockZEBFQKernel::getCz2, &SeqBuildBlockZEBFQKernel::getCyz,
         &SeqBuildBlockZEBFQKernel::getCx2y2},
        {SEQ::FLOW_DIR_READ, &SeqBuildBlockZEBFQKernel::getCz2, &SeqBuildBlockZEBFQKernel::getCxz,
         &SeqBuildBlockZEBFQKernel::getCx2y2},
        {SEQ::FLOW_DIR_SLICE, &SeqBuildBlockZEBFQKernel::getCx2y2, &SeqBuildBlockZEBFQKernel::getCxz,
         &SeqBuildBlockZEBFQKernel::getCz2},
    };
    for (const auto& c : cases) {
        Encoded s(c.direction);
        ASSERT_TRUE(s.prepare()) << c.direction;
        ASSERT_TRUE(s.kernel.calcMaxwellCoeff(s.slice, 1, &s.lim, MeasNucleus("1H").getLarmorConstMHz()))
            << c.direction;
        EXPECT_EQ((s.kernel.*c.zero1)(), 0.0) << c.direction;
        EXPECT_EQ((s.kernel.*c.zero2)(), 0.0) << c.direction;
        EXPECT_NE((s.kernel.*c.nonZero)(), 0.0) << c.direction;
    }

    SeqBuildBlockZEBFQKernel kernel;
    double v[40] = {};
    sGRAD_PULSE_TRAP g;
    // On the 10 us raster the 95 us ramps give 9 values each and the flat top of 295 - 95 = 200 us
    // gives 20. That makes 9 + 20 + 9 = 38 values at indices 0 to 37, so a length of 38 is just
    // enough and 37 is refused.
    g.prepAmplitude(95, 295, 95, 9.0);
    g.setStartTime(100);
    ASSERT_TRUE(kernel.loadGradIntoMaxwellVector(g, v, 100, 38));
    EXPECT_DOUBLE_EQ(v[1], 1.0);  // ramp-up: 0, A/9, ...
    EXPECT_DOUBLE_EQ(v[9], 9.0);  // flat top, 20 samples
    EXPECT_DOUBLE_EQ(v[29], 9.0); // ramp-down: A, 8A/9, ...
    EXPECT_DOUBLE_EQ(v[37], 1.0);
    EXPECT_FALSE(kernel.loadGradIntoMaxwellVector(g, v, 100, 37));
    // The third argument is the time of v[0]; a lobe that starts 5 us before it is refused.
    g.setStartTime(95);
    EXPECT_FALSE(kernel.loadGradIntoMaxwellVector(g, v, 100, 38));
}

TEST(FCKernelFlowEncoding, SlicePairThatCannotBeShapedFailsThePreparation)
{
    // A tiny venc asks for a first moment no pair of lobes can give: the preparation must fail, with a failure status
    // (not the success value the excitation may have left), and play nothing.
    Encoded s(SEQ::FLOW_DIR_SLICE);
    // The first moment needed grows as 1 / venc, so 0.2 mm/s asks for 4500 times the moment of the
    // usual 900 mm/s.
    s.kernel.setvenc(1, 0.2);
    EXPECT_FALSE(s.prepare());
    EXPECT_TRUE(status::isFailure(s.kernel.getNLSStatus())) << std::hex << s.kernel.getNLSStatus();
    // The run of the unprepared kernel still returns true, so only the empty list of blocks shows
    // that nothing was played.
    EXPECT_TRUE(s.playCalls(1));
    EXPECT_TRUE(s.blocks().empty());
}

namespace {

// The gradient of the block on one logical axis at time t, every lobe summed.
double gradientAt(const physics::PlayedBlock& block, physics::Axis axis, double t)
{
    double g = 0.0;
    for (const physics::PlayedGradient& lobe : block.gradients) {
        if (lobe.axis != axis)
            continue;
        const double x = t - static_cast<double>(lobe.start);
        const double up = static_cast<double>(lobe.rampUp);
        // A lobe's duration covers ramp-up and flat top but not the ramp-down. With 95, 295 and 95
        // us and an amplitude of 9, the top lasts from 95 to 295 us and the lobe ends at 390 us;
        // at 342.5 us, halfway down, it gives 4.5.
        const double flatEnd = static_cast<double>(lobe.duration);
        const double end = flatEnd + static_cast<double>(lobe.rampDown);
        if (x <= 0.0 || x >= end)
            continue;
        // Ramps of zero length are never divided by: x is above 0 here, so x < up fails for up =
        // 0, and without a ramp-down the times from the flat end onwards were skipped above.
        if (x < up)
            g += lobe.amplitude * x / up;
        else if (x <= flatEnd)
            g += lobe.amplitude;
        else
            g += lobe.amplitude * (end - x) / static_cast<double>(lobe.rampDown);
    }
    return g;
}

// Sums of the squared and mixed magnet-frame gradients over [0, until] on the 10 us raster.
std::array<double, 4> magnetSums(const physics::PlayedBlock& block, long until)
{
    // The order is x^2 + y^2, z^2, xz, yz; the expected and computed coefficients below are listed
    // the same way and must stay in step with it.
    std::array<double, 4> sums{};
    for (long t = 0; t <= until; t += 10) {
        const double p = gradientAt(block, Axis::Phase, static_cast<double>(t));
        const double r = gradientAt(block, Axis::Read, static_cast<double>(t));
        const double s = gradientAt(block, Axis::Slice, static_cast<double>(t));
        std::array<double, 3> m{};
        for (std::size_t row = 0; row < 3; ++row)
            m[row] = block.rotation[row][0] * p + block.rotation[row][1] * r + block.rotation[row][2] * s;
        sums[0] += m[0] * m[0] + m[1] * m[1];
        sums[1] += m[2] * m[2];
        sums[2] += m[0] * m[2];
        sums[3] += m[1] * m[2];
    }
    return sums;
}

} // namespace

TEST(FCKernelFlowEncoding, MaxwellCoefficientsAgreeWithThePlayedGradientsOnAnObliqueSlice)
{
    const double larmor = MeasNucleus("1H").getLarmorConstMHz();
    for (SEQ::FlowDir direction : {SEQ::FLOW_DIR_PHASE, SEQ::FLOW_DIR_READ, SEQ::FLOW_DIR_SLICE}) {
        Encoded s(direction);
        // The normal has unit length (0.09 + 0.25 + 0.66 = 1). Tilt and in-plane rotation together
        // mix the logical axes, so that all four coefficients differ from zero.
        s.geometry.normal = {0.3, 0.5, 0.812404};
        s.geometry.inPlaneRotation = 20.0;
        ASSERT_TRUE(s.prepare()) << direction;
        ASSERT_TRUE(s.kernel.calcMaxwellCoeff(s.slice, 1, &s.lim, larmor)) << direction;
        // The centre line, so that the phase table (which the coefficients leave out) plays nothing.
        s.kernel.setKernelMode(0x02);
        ASSERT_TRUE(s.playCalls(1));
        const physics::PlayedBlock& reference = s.blocks()[0];
        const physics::PlayedBlock& encoded = s.blocks()[1];
        // The sums stop where the readout's flat top begins. A plateau still at 0 would mean that
        // no lobe named PulRO was found, and the assertion below catches that.
        long plateau = 0;
        for (const physics::PlayedGradient& g : reference.gradients)
            if (g.id == "PulRO")
                plateau = g.start + g.rampUp;
        ASSERT_GT(plateau, 0);
        ASSERT_LT(std::fabs(reference.rotation[2][2]), 0.9) << "the slice is oblique";
        const std::array<double, 4> a = magnetSums(reference, plateau);
        const std::array<double, 4> b = magnetSums(encoded, plateau);
        const double k = larmor / static_cast<double>(MSUProxy().getNominalB0()) * 1e-6;
        // These are the weights of the lowest-order concomitant field: 1/2 for x^2 + y^2, 1/2 x
        // 1/4 = 1/8 for z^2 and -1/2 for the mixed terms. The 10.0 is the raster step in us that
        // turns the sums into integrals, and the difference is taken as reference minus encoding.
        const double expected[4] = {10.0 * k * (a[0] - b[0]) / 2.0, 10.0 * k * (a[1] - b[1]) / 8.0,
                                    -10.0 * k * (a[2] - b[2]) / 2.0, -10.0 * k * (a[3] - b[3]) / 2.0};
        const double computed[4] = {s.kernel.getCx2y2(), s.kernel.getCz2(), s.kernel.getCxz(), s.kernel.getCyz()};
        for (int c = 0; c < 4; ++c) {
            // Makes sure that the comparison is not between two zeros, which would pass without
            // showing anything.
            EXPECT_NE(expected[c], 0.0) << "direction " << direction << " coefficient " << c;
            EXPECT_NEAR(computed[c], expected[c], 1e-9 + 1e-6 * std::fabs(expected[c]))
                << "direction " << direction << " coefficient " << c;
        }
    }
}
