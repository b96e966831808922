// The debug mask DEBUG_SEQ_CARDIAC: read from the registry by the host build, from the environment by the controller;
// its bits switch the preparation's timing summary and step lines on.

#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* timingLine = "Calculated TrMin:";
constexpr const char* stepLine = "lRequestsSBBs:";

// The 3t scanner with the mask in its registry.
std::string scannerWithMask(long mask)
{
    std::ifstream in(std::string(SCANNERS_DIR) + "/3t.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string anchor = "\"registry\": [";
    const std::string entry = "\n    {\"key\": \"SOFTWARE\\\\Valdrin\\\\Castrel4\\\\Config\\\\Modality\\\\Sequence\\\\"
                              "DEBUG_SEQ_CARDIAC\", \"name\": \"V1\", \"number\": " +
                              std::to_string(mask) + "},";
    text.insert(text.find(anchor) + anchor.size(), entry);
    // One file a process and mask: ctest runs the cases of this program side by side.
    std::string path = ::testing::TempDir() + "cardiac_mask_scanner_" + std::to_string(mask) + "_" +
                       std::to_string(::getpid()) + ".json";
    std::ofstream(path) << text;
    return physics::removedAtExit(path);
}

std::string preparedOutput(const std::string& scanner, physics::Build build = physics::Build::Host)
{
    physics::PlayOptions options;
    options.scanner = scanner;
    options.build = build;
    options.run = build != physics::Build::Host;
    ::testing::internal::CaptureStdout();
    const physics::Playback p = physics::play("zeb_ost", options);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(p.ok()) << std::hex << p.status();
    return out;
}

TEST(DebugMask, HostReadsTheRegistry)
{
    const std::string timingOnly = preparedOutput(scannerWithMask(0x02));
    EXPECT_NE(timingOnly.find(timingLine), std::string::npos) << timingOnly;
    EXPECT_EQ(timingOnly.find(stepLine), std::string::npos) << timingOnly;
    const std::string none = preparedOutput("3t");
    EXPECT_EQ(none.find(timingLine), std::string::npos) << none;
}

// The controller prepares again before it runs, with the mask of its environment.
TEST(DebugMask, ControllerReadsTheEnvironment)
{
    ::setenv("DEBUG_SEQ_CARDIAC", "80", 1);
    const std::string steps = preparedOutput("3t", physics::Build::Controller);
    ::unsetenv("DEBUG_SEQ_CARDIAC");
    EXPECT_NE(steps.find(stepLine), std::string::npos) << steps;
    EXPECT_EQ(steps.find(timingLine), std::string::npos) << steps;
}

} // namespace
