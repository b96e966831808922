// The slice spoiler between the lines of a call spoils with the same moment on every scanner: 10 mT/m for 950 us where
// the flow-compensation limits allow it, the limit itself for longer where they do not.

#include "tests/fixture/Playback.h"

#include "platform/system/ScannerConfig.h"

#include <gtest/gtest.h>

namespace {

constexpr double spoilerMoment = 10.0 * 950.0; // mT/m us
constexpr double raster_us = 10.0;
constexpr double amplitudeTolerance = 1e-9;

TEST(FCKernelSpoiler, SpoilsWithTheSameMomentWithinEachScannersLimit)
{
    // The kernels tested in this program after it play on the scanner they were started with.
    struct KeepScanner
    {
        ScannerConfig startedWith = currentScanner();
        ~KeepScanner() { setCurrentScanner(startedWith); }
    } keep;
    const struct
    {
        const char* scanner;
        double limit; // mT/m: the fast gradient mode's amplitude, scaled for the compensation lobes
    } cases[] = {{"3t", 22.0 * 0.87}, {"1.5t-slow", 11.5 * 0.87}, {"0.35t", 8.5 * 0.87}};
    for (const auto& c : cases) {
        const physics::Playback playback = physics::play("zeb_lumo", {}, c.scanner);
        ASSERT_TRUE(playback.ok()) << c.scanner << std::hex << " 0x" << playback.status();
        long spoilers = 0;
        for (const physics::PlayedBlock& block : playback.blocks())
            for (const physics::PlayedGradient& g : block.gradients) {
                if (g.id != "SSpoil")
                    continue;
                ++spoilers;
                ASSERT_EQ(g.axis, physics::Axis::Slice) << c.scanner;
                ASSERT_EQ(g.rampUp, g.rampDown) << c.scanner;
                EXPECT_LE(g.amplitude, c.limit + amplitudeTolerance) << c.scanner;
                // A symmetric trapezoid's moment is its amplitude times ramp-up plus flat top.
                const double moment = g.amplitude * static_cast<double>(g.duration);
                EXPECT_GE(moment, spoilerMoment - amplitudeTolerance) << c.scanner;
                EXPECT_LT(moment, spoilerMoment + g.amplitude * raster_us) << c.scanner;
            }
        EXPECT_GT(spoilers, 0) << c.scanner;
    }
}

} // namespace
