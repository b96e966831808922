/*
 * Checks the arithmetic that turns protocol settings into counts and times: lines and partitions
 * to measure, the mutual dependence of line count, phase resolution and oversampling, and the
 * conversion between bandwidth and dwell time. The line counts run as one parameterized test over
 * a table of cases, the others as single tests with numbers worked out by hand. Each test builds
 * its own protocol, so their order does not matter.
 */
#include "platform/protocol/KSpaceRules.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// The expected count is compared even when the status is a failure, so a row also fixes what the
// result holds after an error.
struct LinesCase
{
    long lines;
    long partialFourier;
    long segments;
    long expected;
    Status status;
};

// Names the case in test listings and failure messages.
void PrintTo(const LinesCase& c, std::ostream* os)
{
    *os << c.lines << " lines, partial Fourier " << c.partialFourier << ", " << c.segments << " segments";
}

class LinesToMeasure : public ::testing::TestWithParam<LinesCase>
{
};

} // namespace

TEST_P(LinesToMeasure, KeepThePartialFourierShareRoundedToTheSegments)
{
    const LinesCase c = GetParam();
    MrProt prot;
    prot.kSpace().phaseEncodingLines = c.lines;
    prot.kSpace().phasePartialFourier = c.partialFourier;
    prot.fastImaging().segments = c.segments;
    // No row expects -1, so a call that leaves the result untouched fails the comparison.
    long result = -1;
    EXPECT_EQ(linesToMeasure(prot, result), c.status);
    EXPECT_EQ(result, c.expected);
}

// The last two rows fail differently. No multiple of 127 fits into 64 lines, so the count is 0.
// For 51 segments one multiple fits into 100 lines, but 51 is below the minimum of 56.25, so the
// call fails and still reports 51.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinesToMeasure,
    ::testing::Values(LinesCase{256, SEQ::PF_OFF, 1, 256, status::ok},
                      LinesCase{256, SEQ::PF_OFF, 7, 252, status::ok}, // 259 would pass the lines: round down
                      LinesCase{256, SEQ::PF_7_8, 1, 224, status::ok}, LinesCase{128, SEQ::PF_OFF, 3, 126, status::ok},
                      LinesCase{128, SEQ::PF_6_8, 5, 100, status::ok}, // 96 rounded up to 5 segments
                      LinesCase{128, SEQ::PF_HALF, 1, 72, status::ok}, // raised to 0.5625 x 128
                      LinesCase{100, SEQ::PF_5_8, 1, 63, status::ok},  // 62.5 up; at least 56.25 -> 57
                      LinesCase{64, SEQ::PF_OFF, 127, 0, status::tooFewLines},
                      LinesCase{100, SEQ::PF_OFF, 51, 51, status::tooFewLines}));

TEST(PartitionsToMeasure, FailWithTheirOwnStatus)
{
    long result = -1;
    EXPECT_EQ(countToMeasure(32, SEQ::PF_6_8, 33, status::tooFewPartitions, result), status::tooFewPartitions);
    EXPECT_EQ(result, 0);

    MrProt prot;
    prot.kSpace().partitions = 32;
    prot.kSpace().slicePartialFourier = SEQ::PF_6_8;
    EXPECT_EQ(partitionsToMeasure(prot, result), status::ok);
    EXPECT_EQ(result, 24);
    EXPECT_EQ(prot.kSpace().partitionsToMeasureWithPFF(), 24);
}

TEST(PartialFourier, FractionFormAgreesWithTheCodes)
{
    long fromCode = 0;
    long fromFraction = 0;
    // 200 x 0.875 = 175, which goes up to 176, the next multiple of 4.
    countToMeasure(200, SEQ::PF_7_8, 4, status::tooFewLines, fromCode);
    countToMeasureFraction(200, 0.875, 4, status::tooFewLines, fromFraction);
    EXPECT_EQ(fromCode, 176);
    EXPECT_EQ(fromFraction, fromCode);
    EXPECT_DOUBLE_EQ(partialFourierFraction(99), 1.0) << "an unknown code keeps all of k-space";
}

TEST(PhaseLines, FollowResolutionFieldOfViewAndOversampling)
{
    MrProt prot;
    prot.kSpace().baseResolution = 256;
    prot.sliceGroup().readoutFOV = 300.0;
    prot.sliceGroup().phaseFOV = 225.0;
    prot.kSpace().phaseResolution = 1.0;
    prot.kSpace().phaseOversampling = 0.5;
    // 256 x 225 / 300 = 192 lines for the field of view, times 1.5 for the oversampling = 288.
    EXPECT_EQ(phaseEncodingLinesFor(prot), 288);

    prot.kSpace().phaseEncodingLines = 144;
    EXPECT_DOUBLE_EQ(phaseResolutionFor(prot), 0.5);
    prot.kSpace().phaseResolution = 0.5;
    prot.kSpace().phaseEncodingLines = 120;
    // At half resolution 96 lines cover the field of view, and 120 / 96 = 1.25 leaves 0.25 as
    // oversampling. The 64 lines below would give a negative share.
    EXPECT_DOUBLE_EQ(phaseOversamplingFor(prot), 0.25);
    prot.kSpace().phaseEncodingLines = 64;
    EXPECT_DOUBLE_EQ(phaseOversamplingFor(prot), 0.0) << "never negative";
}

TEST(DwellTime, IsPerOversampledSampleOnAHundredNanosecondRaster)
{
    EXPECT_EQ(dwellTimeFor(260.0, 128, 2.0), 15000); // 15024 ns
    EXPECT_EQ(dwellTimeFor(130.0, 256, 2.0), 15000);
    EXPECT_EQ(dwellTimeFor(1e6, 256, 2.0), minDwellTime_ns);
    EXPECT_EQ(dwellTimeFor(1.0, 64, 2.0), maxDwellTime_ns);
    EXPECT_EQ(dwellTimeFor(0.0, 128, 2.0), maxDwellTime_ns) << "no bandwidth never divides by zero";
    // 1e9 / (15000 x 128 x 2): the raster moved the dwell time, so the 260 Hz from above does not
    // come back exactly.
    EXPECT_NEAR(bandwidthFor(15000, 128, 2.0), 260.4166, 1e-3);
}
