// The plain settings and their clamps.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"

#include <gtest/gtest.h>

TEST(FCKernelSettings, SegmentsAndEncodingsAreClamped)
{
    SeqBuildBlockZEBFCKernel kernel;
    // Segments are held between 1 and 25: 0 and -3 are raised to 1, 26 is cut to 25, and 7 passes
    // unchanged.
    const struct
    {
        long in, segments;
    } segmentCases[] = {{0, 1}, {-3, 1}, {26, 25}, {7, 7}};
    for (const auto& c : segmentCases) {
        kernel.setSegments(c.in);
        EXPECT_EQ(kernel.getSegments(), c.segments) << c.in;
    }
    kernel.setNoOfVenc(7);
    EXPECT_EQ(kernel.getNoOfVenc(), 4);
    // The current index runs from 0 to one below the count, so with a count of 4 a request for 4
    // ends at 3.
    kernel.setcurrentvenc(4);
    EXPECT_EQ(kernel.getcurrentvenc(), 3);
    kernel.setcurrentvenc(-2);
    EXPECT_EQ(kernel.getcurrentvenc(), 0);
    kernel.setNoOfVenc(-1);
    EXPECT_EQ(kernel.getNoOfVenc(), 0);
    // With a count of 0 the upper limit would be -1, yet the index must still come out as 0.
    kernel.setcurrentvenc(2);
    EXPECT_EQ(kernel.getcurrentvenc(), 0);
}

TEST(FCKernelSettings, FreshKernelHasNoEnergyAndUnitTestModeIsExact)
{
    SeqBuildBlockZEBFCKernel kernel;
    EXPECT_EQ(kernel.getEnergyPerRequest(), 0.0);
    kernel.setKernelMode(8);
    kernel.setUnitTestMode();
    EXPECT_EQ(kernel.getUnitTestMode(), 9);
    kernel.setKernelMode(9);
    kernel.setUnitTestMode();
    EXPECT_EQ(kernel.getUnitTestMode(), 11);
}

TEST(FCKernelSettings, NullTravellingSaturationIsNotRequired)
{
    SeqBuildBlockZEBFCKernel kernel;
    // Only whether the pointer is null matters to this check, so no saturation block has to be
    // built.
    kernel.setPointerToTSat(reinterpret_cast<SeqBuildBlockTSat*>(&kernel));
    EXPECT_TRUE(kernel.isTSatRequired());
    // The requirement follows the latest pointer, so passing null withdraws it.
    kernel.setPointerToTSat(nullptr);
    EXPECT_FALSE(kernel.isTSatRequired());
    EXPECT_FALSE(kernel.isSatPulseInKernel());
}
