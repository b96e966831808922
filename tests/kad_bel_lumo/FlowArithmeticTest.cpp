// The arithmetic of the flow cine: the TR fill spread over the encoded echoes, the request counts at the edge of the
// limits, the raw-data amount and the display direction handed to the reconstruction.

#include "src/sequences/kad_bel_lumo/FlowArithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(FlowArithmetic, FillPerEchoIsOnTheRasterAndWithinItsRange)
{
    const struct
    {
        long toFill, kernelTimeBasic, rfSpacing, echoes, expected;
    } cases[] = {
        // 4 encodings x 4 measured slots: (3000 + 100) / 16 = 193, on the raster 190.
        {3000, 1100, 1000, 16, 190},
        // Too little to fill the gaps: shared by the gaps between the echoes.
        {1400, 1100, 1000, 16, 90},
        {1240 * 4, 1000, 1000, 4, 1240},
        {1235 * 4, 1000, 1000, 4, 1230},
        {-5000, 1100, 1000, 16, 0},
        // One echo and nothing to fill has no fill (no share between echoes).
        {-10, 1100, 1000, 1, 0},
        {7000, 1100, 1000, 1, 7100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(flow::fillPerEcho(c.toFill, c.kernelTimeBasic, c.rfSpacing, c.echoes), c.expected) << c.toFill;
}

TEST(FlowArithmetic, RequestCountsExceedingThirtyTwoBitsStayPositive)
{
    flow::RequestInputs in;
    in.phases = 128;
    in.slices = 128;
    in.reorderIndices = 1024;
    in.segments = 1;
    in.averages = 32;
    in.repetitions = 512;
    in.linesToMeasure = 1024;
    in.encodings = 4;
    const flow::Requests r = flow::requestsOf(in);
    EXPECT_EQ(r.kernelRequests, std::int64_t{128} * 128 * 1024 * 32);
    EXPECT_EQ(r.kernelCalls, std::int64_t{513} * 128 * 128 * 1024 * 32);
    EXPECT_GT(r.kernelCalls, std::int64_t{1} << 31);

    // Seven segments: four measured slots carry every request, the three later ones the lines and preparing scans.
    flow::RequestInputs seven;
    seven.phases = 2;
    seven.slices = 3;
    seven.reorderIndices = 252;
    seven.segments = 7;
    seven.linesToMeasure = 252;
    seven.encodings = 2;
    seven.preparingScans = 1;
    seven.preparingCalls = 1 * 2 * 3;
    const flow::Requests s = flow::requestsOf(seven);
    EXPECT_EQ(s.kernelRequests, 2 * 3 * 252 / 7 + 6);
    EXPECT_EQ(s.saturationRequests, 2 * (4 * s.kernelRequests + 3 * (3 * 252 / 7 + 3)));
}

TEST(FlowArithmetic, DisplayDirectionsMapToTheirAxisAndSense)
{
    const struct
    {
        long displayed, mapped;
        short sign;
    } cases[] = {{4, 0, 1}, {8, 1, 1}, {16, 2, 1}, {32, 32, 1}, {64, 32, 1}, {0, 0, -1}, {2, 2, -1}, {128, 128, -1}};
    for (const auto& c : cases) {
        const flow::DisplayDirection d = flow::mapDisplayDirection(c.displayed);
        EXPECT_EQ(d.direction, c.mapped) << c.displayed;
        EXPECT_EQ(d.sign, c.sign) << c.displayed;
    }
}

TEST(FlowArithmetic, DataAmountCountsEveryEncodingAndDoublesWithOversampling)
{
    flow::DataInputs in;
    in.phases = 1;
    in.linesToMeasure = 256;
    in.flowEntries = 1;
    in.receiverChannels = 4;
    in.slices = 2;
    in.baseResolution = 256;
    const double plain = flow::dataAmount_MB(in);
    EXPECT_DOUBLE_EQ(plain, 256.0 * 2 * 4 * 2 * 256 * 8 / (1024.0 * 1024.0));
    in.oversampling = true;
    EXPECT_DOUBLE_EQ(flow::dataAmount_MB(in), 2.0 * plain);
}

} // namespace
