// The site's limits that the flow cine's host preparation checks, at their boundaries: a number of reconstruction
// blocks equal to the site's limit passes, one more fails; a data amount equal to the site's maximum fails.

#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Json = nlohmann::json;

constexpr const char* blockLimitKey = "SOFTWARE\\Valdrin\\Castrel4\\Config\\Site\\Acquisition\\MaxRavaBlocChest";

// 32 measurements of the new protocol: 1 phase x 252 lines x 32 x (reference + 1 encoding) x 8 channels x 1 slice x
// 256 columns x 8 bytes, twice for the readout oversampling: 504 MB in 32 reconstruction blocks.
constexpr long measurements = 32;
constexpr long dataAmount_MB = 504;

// The default scanner with the site's maximum data amount (MB) and reconstruction-block limit.
std::string siteWith(long maxData_MB, long maxBlocks)
{
    std::ifstream in(std::string(SCANNERS_DIR) + "/3t.json");
    Json scanner = Json::parse(in);
    scanner["max_meas_data"] = maxData_MB;
    for (Json& entry : scanner["registry"])
        if (entry["key"] == blockLimitKey)
            entry["number"] = maxBlocks;
    // One file a process: ctest runs the cases of this program side by side, and each removes its own at its end.
    std::string path = ::testing::TempDir() + "flow_site_" + std::to_string(maxData_MB) + "_" +
                       std::to_string(maxBlocks) + "_" + std::to_string(::getpid()) + ".json";
    std::ofstream(path) << scanner.dump(2);
    return physics::removedAtExit(path);
}

bool traced(const physics::Playback& playback, const std::string& text)
{
    for (const std::string& line : playback.traces())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(SiteLimits, RefuseAsTheSiteSays)
{
    const struct
    {
        const char* name;
        long maxData_MB;
        long maxBlocks;
        const char* refusal; // null: it prepares
    } cases[] = {
        {"blocks equal to the limit, data below the maximum", dataAmount_MB + 1, measurements, nullptr},
        {"data amount equal to the maximum", dataAmount_MB, measurements, "Data amount too large"},
        {"blocks one above the limit", dataAmount_MB + 1, measurements - 1, "Maximum number of RAVA blocks exceeded."},
    };
    for (const auto& c : cases) {
        physics::PlayOptions options;
        options.scanner = siteWith(c.maxData_MB, c.maxBlocks);
        options.edits = {physics::force("repetitions", std::to_string(measurements - 1))};
        options.run = false;
        const physics::Playback playback = physics::play("kad_bel_lumo", options);
        EXPECT_EQ(playback.ok(), c.refusal == nullptr) << c.name;
        if (c.refusal == nullptr)
            continue;
        EXPECT_EQ(playback.status(), status::general) << c.name << std::hex << " 0x" << playback.status();
        EXPECT_TRUE(traced(playback, c.refusal)) << c.name;
    }
}

} // namespace
