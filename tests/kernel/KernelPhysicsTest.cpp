// The kernel's event block, integrated: the echo at TE on the centre column, each line where its header says, the
// encodings rewound, and the readout gradients and flags of two echoes.

#include "tests/kernel/KernelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace {

using kernel_test::KernelSetup;
using kernel_test::totalMoment;
using physics::Axis;

constexpr double kTolerance = 1e-3;    // encoding steps
constexpr double echoTolerance = 0.01; // us: the integration finds the zero crossing by interpolation
constexpr long gradientRaster = 10;    // us
constexpr double adcRaster = 1.0;      // us
// mT/m us^2: an echo without compensation carries about 1e7.
constexpr double firstMomentTolerance = 1e3;

// The echo falls where the protocol wants it; the minimum TE is taken up to the raster before the fill, so it may come
// at most one raster step early, never late.
void expectEchoAt(const physics::Readout& readout, long te)
{
    // The readout starts on the 1 us raster, so its centre column lies within a microsecond of the echo.
    EXPECT_NEAR(readout.echoTime, readout.timeFromExcitation(), adcRaster) << readout;
    EXPECT_LE(readout.echoTime, static_cast<double>(te) + echoTolerance) << readout;
    EXPECT_GT(readout.echoTime, static_cast<double>(te - gradientRaster)) << readout;
}

TEST(KernelEcho, FallsOnTheCentreColumnAtTE)
{
    for (long te : {5000L, 6001L, 10000L}) {
        KernelSetup setup;
        setup.prot.te()[0] = te;
        ASSERT_TRUE(setup.prepare()) << std::hex << setup.kernel.getNLSStatus();
        ASSERT_TRUE(setup.play({kernel_test::centreLine})) << std::hex << setup.kernel.getNLSStatus();
        const auto readouts = setup.readouts();
        ASSERT_EQ(readouts.size(), 1u);
        EXPECT_NEAR(readouts[0].k(Axis::Read), 0.0, kTolerance) << readouts[0];
        EXPECT_NEAR(readouts[0].k(Axis::Slice), 0.0, kTolerance) << readouts[0];
        expectEchoAt(readouts[0], te);
        EXPECT_EQ(readouts[0].header().centreColumn, 64);
    }
}

TEST(KernelEcho, MinimumTEIsReachableAndOneMicrosecondLessIsNot)
{
    KernelSetup setup;
    setup.kernel.setbPerformNegativeTEFillCheck(false);
    ASSERT_TRUE(setup.prepare());
    const long teMin = setup.kernel.getalTEMin()[0];

    KernelSetup atMinimum;
    atMinimum.prot.te()[0] = teMin;
    ASSERT_TRUE(atMinimum.prepare());
    EXPECT_EQ(atMinimum.kernel.getalTEFill()[0], 0);
    ASSERT_TRUE(atMinimum.play({0}));
    expectEchoAt(atMinimum.readouts()[0], teMin);

    KernelSetup below;
    below.prot.te()[0] = teMin - 1;
    EXPECT_FALSE(below.prepare());
    EXPECT_EQ(below.kernel.getNLSStatus(), status::negativeTEFill);
}

TEST(KernelEncoding, PutsEachLineWhereItsHeaderSaysAndRewindsIt)
{
    KernelSetup setup;
    ASSERT_TRUE(setup.prepare());
    ASSERT_TRUE(setup.play({0, 1, 63, 64, 65, 127}));
    for (const physics::Readout& readout : setup.readouts()) {
        EXPECT_NEAR(readout.k(Axis::Phase), static_cast<double>(readout.header().line - kernel_test::centreLine),
                    kTolerance)
            << readout;
        EXPECT_EQ(readout.header().centreLine, kernel_test::centreLine);
    }
    for (const physics::PlayedBlock& block : setup.blocks())
        EXPECT_NEAR(totalMoment(block, Axis::Phase), 0.0, 1e-6);
}

TEST(KernelEncoding, EncodesPartitionsIn3D)
{
    KernelSetup setup;
    setup.prot.kSpace().dimension = SEQ::DIM_3;
    setup.prot.kSpace().partitions = 32;
    setup.prot.sliceGroup().thickness = 64.0;
    ASSERT_TRUE(setup.prepare()) << std::hex << setup.kernel.getNLSStatus();
    for (long partition : {0L, 15L, 16L, 31L})
        ASSERT_TRUE(setup.play({kernel_test::centreLine}, partition));
    for (const physics::Readout& readout : setup.readouts())
        EXPECT_NEAR(readout.k(Axis::Slice), static_cast<double>(readout.header().partition - 16), kTolerance)
            << readout;
}

TEST(KernelReadout, RewinderCancelsTheReadMomentAfterTwoEchoesOfDifferentBandwidth)
{
    KernelSetup setup;
    setup.prot.contrasts = 2;
    setup.prot.te()[0] = 5000;
    setup.prot.te()[1] = 12000;
    // The second echo at twice the bandwidth: its readout is the stronger one and ramps down longer than the first.
    setup.prot.rxSpec().dwellTime_ns[1] = kernel_test::dwell_ns / 2;
    setup.kernel.seteReadOutGradType(SeqBuildBlockZEBKernel::Rewinder);
    ASSERT_TRUE(setup.prepare()) << std::hex << setup.kernel.getNLSStatus();
    ASSERT_TRUE(setup.play({kernel_test::centreLine})) << std::hex << setup.kernel.getNLSStatus();

    const auto readouts = setup.readouts();
    ASSERT_EQ(readouts.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
        if (c == 0) { // the first echo lies on whole samples; the second within the readout's 1 us raster
            EXPECT_NEAR(readouts[c].k(Axis::Read), 0.0, kTolerance) << readouts[c];
        }
        expectEchoAt(readouts[c], setup.prot.te()[c]);
        EXPECT_EQ(readouts[c].header().echo, static_cast<long>(c));
    }
    EXPECT_FALSE(readouts[0].has(MDH_REFLECT));
    EXPECT_TRUE(readouts[1].has(MDH_REFLECT));
    EXPECT_NEAR(totalMoment(setup.blocks()[0], Axis::Read), 0.0, 1e-6);

    // The rewinder starts only when the last readout has ramped down.
    const physics::PlayedGradient* lastReadout = nullptr;
    const physics::PlayedGradient* rewinder = nullptr;
    for (const physics::PlayedGradient& g : setup.blocks()[0].gradients) {
        if (g.id == "PulRO" && (lastReadout == nullptr || g.start > lastReadout->start))
            lastReadout = &g;
        if (g.id == "Read out dephasing gradient")
            rewinder = &g;
    }
    ASSERT_TRUE(lastReadout != nullptr && rewinder != nullptr);
    EXPECT_GE(rewinder->start, lastReadout->start + lastReadout->duration + lastReadout->rampDown);
}

// The second readout waits after its flat top's start until the first echo's surplus moment is undone. Where that
// takes whole microseconds (here 5 us columns before 30 us columns), the centre column lies on the echo itself,
// not a microsecond before it.
TEST(KernelReadout, SecondEchoOfWholeMicrosecondsFallsOnItsCentreColumn)
{
    constexpr long fastDwell_ns = 2500; // 5 us columns, 1562.5 Hz per pixel
    KernelSetup setup;
    setup.prot.contrasts = 2;
    setup.prot.te()[1] = 13960;
    setup.prot.rxSpec().dwellTime_ns[0] = fastDwell_ns;
    ASSERT_TRUE(setup.prepare()) << std::hex << setup.kernel.getNLSStatus();
    ASSERT_TRUE(setup.play({kernel_test::centreLine})) << std::hex << setup.kernel.getNLSStatus();
    const auto readouts = setup.readouts();
    ASSERT_EQ(readouts.size(), 2u);
    for (const physics::Readout& r : readouts)
        EXPECT_NEAR(r.k(Axis::Read), 0.0, kTolerance) << r;
}

TEST(KernelReadout, MovesTheClosingFlagsToTheSecondEcho)
{
    KernelSetup setup;
    setup.prot.contrasts = 2;
    setup.prot.te()[0] = 5000;
    setup.prot.te()[1] = 10000;
    ASSERT_TRUE(setup.prepare());
    setup.kernel.ADC()[0].getMDH().addToEvalInfoMask(MDH_LASTSCANINMEAS | MDH_LASTSCANINCONCAT);
    ASSERT_TRUE(setup.play({0}));
    const auto readouts = setup.readouts();
    ASSERT_EQ(readouts.size(), 2u);
    EXPECT_FALSE(readouts[0].has(MDH_LASTSCANINMEAS) || readouts[0].has(MDH_LASTSCANINCONCAT));
    EXPECT_TRUE(readouts[1].has(MDH_LASTSCANINMEAS) && readouts[1].has(MDH_LASTSCANINCONCAT));
}

} // namespace

namespace {

struct KernelVariant
{
    const char* name;
    SeqBuildBlockZEBKernel::ROGradientType readoutType;
    long flowCompensation;
    bool phaseStabilisation;
    long contrasts;
};

std::ostream& operator<<(std::ostream& os, const KernelVariant& v)
{
    return os << v.name;
}

class KernelVariants : public ::testing::TestWithParam<KernelVariant>
{
};

// Every readout type, with and without flow compensation and phase stabilisation, plays a block that the hardware
// accepts, with the echo on the centre column at TE, the line encoded and, where asked, the first moment nulled.
TEST_P(KernelVariants, PlayTheEchoAtTEOnTheCentreColumn)
{
    const KernelVariant& v = GetParam();
    KernelSetup setup;
    setup.prot.contrasts = v.contrasts;
    setup.prot.te()[0] = 8000;
    setup.prot.te()[1] = 16000;
    setup.prot.flowCompensation()[0] = v.flowCompensation;
    setup.prot.phaseStabilisation = v.phaseStabilisation;
    setup.kernel.seteReadOutGradType(v.readoutType);
    ASSERT_TRUE(setup.prepare()) << v << std::hex << " " << setup.kernel.getNLSStatus();
    ASSERT_TRUE(setup.play({0, 40, 127})) << v << std::hex << " " << setup.kernel.getNLSStatus();

    for (const physics::Readout& readout : setup.readouts()) {
        if (readout.header().has(MDH_PHASESTABSCAN))
            continue;
        const long echo = readout.header().echo;
        if (echo == 0) {
            EXPECT_NEAR(readout.k(Axis::Read), 0.0, kTolerance) << v << " " << readout;
        }
        EXPECT_NEAR(readout.k(Axis::Slice), 0.0, kTolerance) << v << " " << readout;
        EXPECT_NEAR(readout.k(Axis::Phase), static_cast<double>(readout.header().line - kernel_test::centreLine),
                    kTolerance)
            << v << " " << readout;
        expectEchoAt(readout, setup.prot.te()[static_cast<std::size_t>(echo)]);
        const bool readCompensated = v.flowCompensation == SEQ::FLOW_COMPENSATION_READ ||
                                     v.flowCompensation == SEQ::FLOW_COMPENSATION_READ_SLICE;
        if (readCompensated && echo == 0) {
            EXPECT_NEAR(readout.firstMoment(Axis::Read), 0.0, firstMomentTolerance) << v << " " << readout;
        }
        if (v.flowCompensation == SEQ::FLOW_COMPENSATION_READ_SLICE) {
            EXPECT_NEAR(readout.firstMoment(Axis::Slice), 0.0, firstMomentTolerance) << v << " " << readout;
        }
    }
    for (const physics::PlayedBlock& block : setup.blocks())
        EXPECT_NEAR(totalMoment(block, Axis::Phase), 0.0, 1e-6) << v;
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, KernelVariants,
    ::testing::Values(
        KernelVariant{"spoiler", SeqBuildBlockZEBKernel::Spoiler, SEQ::FLOW_COMPENSATION_NO, false, 1},
        KernelVariant{"constant", SeqBuildBlockZEBKernel::Constant, SEQ::FLOW_COMPENSATION_NO, false, 1},
        KernelVariant{"rewinder", SeqBuildBlockZEBKernel::Rewinder, SEQ::FLOW_COMPENSATION_NO, false, 1},
        KernelVariant{"symmetric rewinder", SeqBuildBlockZEBKernel::Symmetric_Rewinder, SEQ::FLOW_COMPENSATION_NO,
                      false, 1},
        KernelVariant{"read flow compensation", SeqBuildBlockZEBKernel::Spoiler, SEQ::FLOW_COMPENSATION_READ, false, 1},
        KernelVariant{"read and slice flow compensation", SeqBuildBlockZEBKernel::Spoiler,
                      SEQ::FLOW_COMPENSATION_READ_SLICE, false, 1},
        KernelVariant{"two contrasts", SeqBuildBlockZEBKernel::Spoiler, SEQ::FLOW_COMPENSATION_NO, false, 2},
        KernelVariant{"phase stabilisation", SeqBuildBlockZEBKernel::Spoiler, SEQ::FLOW_COMPENSATION_NO, true, 1},
        KernelVariant{"phase stabilisation, two contrasts", SeqBuildBlockZEBKernel::Spoiler, SEQ::FLOW_COMPENSATION_NO,
                      true, 2}));

} // namespace

namespace {

// The receiver's gap between two readouts: six sample dwell times and 30 us.
double receiverGap_us(long sampleDwell_ns)
{
    constexpr double dwellsPerGap = 6.0;
    constexpr double gapBase_us = 30.0;
    constexpr double nsPerUs = 1000.0;
    return dwellsPerGap * static_cast<double>(sampleDwell_ns) / nsPerUs + gapBase_us;
}

struct EchoPair
{
    long firstDwell_ns;
    long secondDwell_ns;
    long firstTEAboveMinimum; // us
};

// At the second echo's minimum TE the second readout starts at least the receiver's gap after the first one ends,
// whatever fills the first echo, and both echoes fall at their TE. The pair of 16.3 us and 15 us samples puts the
// echo that the gradients form several microseconds before the raster's minimum TE; with 16.05 us and 10.7 us samples
// the readouts are a fraction of a microsecond short of the gap when it is cut to whole microseconds.
TEST(KernelEcho, BothEchoesAtTheirMinimumTEKeepTheReceiverGap)
{
    const EchoPair pairs[] = {
        {kernel_test::dwell_ns, kernel_test::dwell_ns, 0},
        {kernel_test::dwell_ns, kernel_test::dwell_ns / 2, 0},
        {kernel_test::dwell_ns, 2 * kernel_test::dwell_ns, 0},
        {16300, 15000, 0},
        {16300, 15000, 6430},
        {16300, 15000, 6431},
        {16050, 10700, 0},
    };
    for (const EchoPair& pair : pairs) {
        KernelSetup probe;
        probe.prot.contrasts = 2;
        probe.prot.rxSpec().dwellTime_ns[0] = pair.firstDwell_ns;
        probe.prot.rxSpec().dwellTime_ns[1] = pair.secondDwell_ns;
        probe.kernel.setbPerformNegativeTEFillCheck(false);
        ASSERT_TRUE(probe.prepare());
        const long firstTE = probe.kernel.getalTEMin()[0] + pair.firstTEAboveMinimum;

        KernelSetup withFill;
        withFill.prot = probe.prot;
        withFill.prot.te()[0] = firstTE;
        withFill.kernel.setbPerformNegativeTEFillCheck(false);
        ASSERT_TRUE(withFill.prepare());

        KernelSetup setup;
        setup.prot = probe.prot;
        setup.prot.te()[0] = firstTE;
        setup.prot.te()[1] = withFill.kernel.getalTEMin()[1] + 2 * withFill.kernel.getalTEFill()[0];
        const std::string name = std::to_string(pair.firstDwell_ns) + " ns, " + std::to_string(pair.secondDwell_ns) +
                                 " ns, TE " + std::to_string(setup.prot.te()[0]) + " / " +
                                 std::to_string(setup.prot.te()[1]) + " us";
        ASSERT_TRUE(setup.prepare()) << name;
        ASSERT_TRUE(setup.play({0, 64})) << name << ": " << events::lastRefusal();
        const auto readouts = setup.readouts();
        ASSERT_EQ(readouts.size(), 4u) << name;
        for (const physics::Readout& readout : readouts)
            expectEchoAt(readout, setup.prot.te()[static_cast<std::size_t>(readout.header().echo)]);
        const physics::PlayedReadout& first = readouts[0].adc;
        const double firstEnd =
            static_cast<double>(first.start) + static_cast<double>(first.columns * first.dwell_ns) / 1000.0;
        EXPECT_GE(static_cast<double>(readouts[1].adc.start) - firstEnd, receiverGap_us(pair.firstDwell_ns)) << name;
    }
}

} // namespace

namespace {

using kernel_test::ReadoutWindow;

struct ColumnCase
{
    const char* name;
    ReadoutWindow window;
    long columns;
    long dwell_ns; // per oversampled sample; a column lasts twice that
};

std::ostream& operator<<(std::ostream& os, const ColumnCase& c)
{
    return os << c.name;
}

class EchoColumn : public ::testing::TestWithParam<ColumnCase>
{
};

constexpr ReadoutWindow symmetricWindow{1.0, 0.5, 0.5};
constexpr ReadoutWindow asymmetricWindow{0.854, 0.414, 0.5};
constexpr ReadoutWindow narrowWindow{0.762, 0.441, 0.5};
constexpr ReadoutWindow wideCutWindow{0.75, 0.35, 0.5};

// The readout starts on the microsecond raster, so k = 0 falls less than a microsecond from the centre column's
// sample. Columns of a fraction of a microsecond make the time to the echo and the samples cut before the window
// fractions too: each truncated to the microsecond, their losses would add up to almost two.
TEST_P(EchoColumn, ReadMomentCrossesZeroAtTheCentreColumn)
{
    const ColumnCase& c = GetParam();
    KernelSetup setup;
    setup.prot.kSpace().baseResolution = c.columns;
    setup.prot.rxSpec().dwellTime_ns[0] = c.dwell_ns;
    setup.windows[0] = c.window;
    ASSERT_TRUE(setup.prepare()) << c << std::hex << " " << setup.kernel.getNLSStatus();
    ASSERT_TRUE(setup.play({kernel_test::centreLine})) << c << std::hex << " " << setup.kernel.getNLSStatus();
    const auto readouts = setup.readouts();
    ASSERT_EQ(readouts.size(), 1u);
    const physics::Readout& r = readouts[0];
    EXPECT_EQ(r.header().centreColumn, static_cast<long>(c.window.centre * static_cast<double>(c.columns) + 0.5)) << c;
    EXPECT_LT(std::fabs(r.echoTime - r.timeFromExcitation()), adcRaster) << c << " " << r;
    const double column_us = 2.0 * static_cast<double>(c.dwell_ns) / 1000.0;
    EXPECT_LT(std::fabs(r.k(Axis::Read)), adcRaster / column_us) << c << " " << r;
}

INSTANTIATE_TEST_SUITE_P(Windows, EchoColumn,
                         ::testing::Values(ColumnCase{"symmetric_128_columns_of_7_2_us", symmetricWindow, 128, 3600},
                                           ColumnCase{"symmetric_166_columns_of_30_us", symmetricWindow, 166, 15000},
                                           ColumnCase{"asymmetric_128_columns_of_8_2_us", asymmetricWindow, 128, 4100},
                                           ColumnCase{"asymmetric_192_columns_of_4_6_us", asymmetricWindow, 192, 2300},
                                           ColumnCase{"asymmetric_310_columns_of_8_2_us", asymmetricWindow, 310, 4100},
                                           ColumnCase{"narrow_256_columns_of_7_8_us", narrowWindow, 256, 3900},
                                           ColumnCase{"narrow_128_columns_of_4_6_us", narrowWindow, 128, 2300},
                                           ColumnCase{"wide_cut_166_columns_of_8_2_us", wideCutWindow, 166, 4100}),
                         [](const ::testing::TestParamInfo<ColumnCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
