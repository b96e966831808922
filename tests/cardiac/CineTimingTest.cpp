// The counts and times of the segmented cine: request counts in 64 bits, the fills of a shared-phases call, the
// delay between concatenations and the raw-data volume.

#include "src/acquisition/CineTiming.h"

#include "platform/protocol/MrProt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using namespace cine;

// The exported energy of such a protocol, against what one call plays, is in CineEnergyTest.cpp.
TEST(CineRequests, LargeProtocolsCountIn64Bits)
{
    // 256 lines, 16 slices, 32 phases, 32 averages and 513 measurements: more kernel calls than 2^31.
    RequestInputs in;
    in.reorderIndices = 256;
    in.segments = 1;
    in.slices = 16;
    in.phases = 32;
    in.averages = 32;
    in.measurements = 513;
    in.linesToMeasure = 256;
    RequestCounts out;
    ASSERT_TRUE(requestCounts(in, LoopCounts{}, out));
    EXPECT_EQ(out.blockRequests, 256 * 16 * 32 * 32);
    EXPECT_EQ(out.kernelCalls, std::int64_t{256} * 16 * 32 * 32 * 513);
    EXPECT_GT(out.kernelCalls, std::numeric_limits<std::int32_t>::max());
}

TEST(CineRequests, RefusesBlockCountsBeyond32BitsAndMissingSegments)
{
    RequestInputs in;
    // 1024 lines, 128 slices, 512 phases and 32 averages: 2^31 block requests.
    in.reorderIndices = 1024;
    in.slices = 128;
    in.phases = 512;
    in.averages = 32;
    RequestCounts out;
    EXPECT_FALSE(requestCounts(in, LoopCounts{}, out));
    in.averages = 16;
    EXPECT_TRUE(requestCounts(in, LoopCounts{}, out));
    in.segments = 0;
    EXPECT_FALSE(requestCounts(in, LoopCounts{}, out));
}

TEST(CineRequests, SharedPhasesCountTheLaterSlotsApart)
{
    // Segments 7: 4 shared phases. Every call plays 4 lines; the calls of the first heart phase (the reference calls,
    // the first phase of each preparing heartbeat and the imaging calls of the first phase) play all 7.
    RequestInputs in;
    in.reorderIndices = 252;
    in.segments = 7;
    in.slices = 2;
    in.phases = 10;
    in.linesToMeasure = 252;
    in.sharedPhases = true;
    LoopCounts loop;
    loop.referenceCalls = 2;
    loop.preparingCalls = 20;
    RequestCounts out;
    ASSERT_TRUE(requestCounts(in, loop, out));
    const std::int64_t base = 252 * 2 * 10 / 7;
    EXPECT_EQ(out.blockRequests, base + 22);
    EXPECT_EQ(out.kernelRequests, 4 * (base + 22) + 3 * (2 + 20 / 10 + 2 * 252 / 7));
    EXPECT_EQ(out.taggingRequests, base / 10 + 20 / 10 + 2);
}

TEST(SharedPhaseFills, SpreadTheFillOverTheLinesWhereItIsLongEnough)
{
    struct Row
    {
        long trFill, inner, outer;
    };
    // Kernel time basic - RF spacing = 1000 us, 7 segments.
    for (const Row row : {Row{20000, 5250, 4250}, Row{2000, 660, 20}, Row{0, 0, 0}}) {
        const TRFills fills = sharedPhaseFills(row.trFill, 3000, 2000, 7, 7, 10);
        EXPECT_EQ(fills.inner, row.inner) << row.trFill;
        EXPECT_EQ(fills.outer, row.outer) << row.trFill;
    }
    // No phases counts as one phase.
    EXPECT_EQ(sharedPhaseFills(20000, 3000, 2000, 7, 7, 0).inner, 5250);
}

TEST(SharedPhaseFills, RoundDownToTheRasterWithinLimits)
{
    struct Row
    {
        double fill;
        long rounded;
    };
    for (const Row row : {Row{666.67, 660}, Row{660.0, 660}, Row{15.0, 10}, Row{9.0, 0}, Row{-5.0, 0}})
        EXPECT_EQ(fillRoundedDown(row.fill), row.rounded) << row.fill;
    // At most 3.6e9 us, and no more than a long holds.
    const double largest = std::min(3600000000.0, static_cast<double>(std::numeric_limits<long>::max()));
    EXPECT_DOUBLE_EQ(static_cast<double>(fillRoundedDown(1e12)), largest);
}

TEST(CineTime, TheDelayCountsBetweenConcatenationsOnly)
{
    TimeInputs in;
    in.tr = 100000;
    in.interleaved = true;
    in.reorderIndices = 256;
    in.slices = 5;
    in.delayBetweenConcats = 1000000;
    LoopCounts one;
    LoopCounts two;
    two.concatenations = 2;
    const double imaging = 256.0 * 100000.0;
    EXPECT_DOUBLE_EQ(measurementTimeOf(in, one), imaging);
    EXPECT_DOUBLE_EQ(measurementTimeOf(in, two), 2.0 * imaging + 1000000.0);
}

TEST(CineTime, OneSegmentOfSharedPhasesHasNoInnerFill)
{
    TimeInputs in;
    in.tr = 5000;
    in.segments = 1;
    in.reorderIndices = 32;
    in.linesToMeasure = 32;
    SharedPhaseTiming kernel;
    kernel.rfSpacing = 4000;
    kernel.kernelTimeBasic = 4500;
    kernel.kernelWithSats = 9000; // TR too short: the fill would be negative
    EXPECT_DOUBLE_EQ(sharedPhasesMeasurementTime(in, LoopCounts{}, kernel), 32.0 * 5000.0);
}

MrProt coilProtocol(long slices, long channels)
{
    MrProt prot;
    prot.repetitions = 0;
    prot.kSpace().phaseEncodingLines = 252;
    prot.kSpace().baseResolution = 256;
    prot.physiology().phases = 20;
    prot.resizeSliceGroup(slices);
    for (long c = 0; c < channels; ++c) {
        MrCoilElement& e = prot.coilSelect().elements[static_cast<std::size_t>(c)];
        e.id = "Holmen:E" + std::to_string(c + 1);
        e.selected = 1;
        e.rxChannel = c;
    }
    return prot;
}

TEST(RawData, VolumeOfTheSelectedChannels)
{
    const double oversampling = 2.0;
    EXPECT_NEAR(rawDataVolume_MB(coilProtocol(10, 8), oversampling), 1575.0, 1e-9);
    EXPECT_NEAR(rawDataVolume_MB(coilProtocol(8, 8), oversampling), 1260.0, 1e-9);
    EXPECT_EQ(selectedReceiverChannels(coilProtocol(8, 0)), 0);
    EXPECT_DOUBLE_EQ(rawDataVolume_MB(coilProtocol(8, 0), oversampling), 0.0);
}

} // namespace
