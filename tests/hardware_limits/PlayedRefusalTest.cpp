// The gradient system's check refuses a played protocol that breaks its absolute limits on a magnet axis. The
// sequences prepare within their gradient modes, so a scanner whose absolute limits lie below those of its modes
// lets a protocol be prepared that the hardware must then refuse: a lobe too strong, a ramp too steep, a ramp that
// spills into the next block and steepens that block's, and lobes that only an oblique rotation adds on one axis. Each
// refusal has a neighbour that keeps the same limits and plays, so that the refusal is the limit's doing.

#include "tests/fixture/OwnFiles.h"
#include "tests/fixture/Playback.h"

#include "platform/events/EventBlock.h"
#include "platform/events/EventStatus.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using physics::Playback;
using physics::set;

// A site scanner with other absolute limits; its gradient modes stay as they are.
std::string scannerWithLimits(const std::string& site, double maxAmplitude, double minRiseTime)
{
    std::ifstream in(fs::path(SCANNER_DIR) / (site + ".json"));
    nlohmann::json scanner = nlohmann::json::parse(in);
    scanner["gradients"]["max_amplitude"] = maxAmplitude;
    scanner["gradients"]["min_rise_time"] = minRiseTime;
    const fs::path file =
        physics::ownFiles() / (site + "-" + std::to_string(maxAmplitude) + "-" + std::to_string(minRiseTime) + ".json");
    std::ofstream(file) << scanner.dump(2);
    return file.string();
}

const std::string oblique = "0.577350269190,0.577350269190,0.577350269190";

struct Case
{
    const char* name;
    const char* sequence;
    std::vector<scansim::Edit> edits;
    const char* site;
    double maxAmplitude; // mT/m
    double minRiseTime;  // us per mT/m
    Status expected;
    const char* refusal; // a part of the refusal's text
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

// On 3 T the modes allow 22 mT/m and 10 us per mT/m; 3D encoding plays 21.6 mT/m on the slice axis, and tilted to
// the oblique normal the readout's and the encodings' lobes add to 26.9 mT/m on magnet axis x. On the slow 1.5 T
// gradients (modes 80 us per mT/m) kad_urm's oblique slab at a TR of 5.21 ms leaves its rewinders ramping past the
// block; with the next block's lobes magnet axis z ramps at 46.9 us per mT/m where it starts, and no ramp alone is
// steeper than 74 us per mT/m.
const Case cases[] = {
    {"amplitude", "zeb", {set("dim", "3D")}, "3t", 20.0, 5.0, status::blockAmplitude, "limit 20.000 mT/m"},
    {"amplitude_kept_transverse", "zeb", {set("dim", "3D")}, "3t", 24.0, 5.0, status::ok, ""},
    {"slew_rate", "zeb", {}, "3t", 40.0, 12.0, status::blockSlewRate, "limit 12.000 us per mT/m"},
    {"slew_rate_kept", "zeb", {}, "3t", 40.0, 9.0, status::ok, ""},
    {"ramp_spilling_into_the_next_block",
     "kad_urm",
     {set("tr.0", "5.21"), set("normal", "0,0.8,0.6")},
     "1.5t-slow",
     20.0,
     48.0,
     status::blockSlewRate,
     "(read, from -1190 us): magnet axis z ramps at 46.880 us per mT/m at 0 us"},
    {"ramp_spilling_kept",
     "kad_urm",
     {set("tr.0", "5.21"), set("normal", "0,0.8,0.6")},
     "1.5t-slow",
     20.0,
     44.0,
     status::ok,
     ""},
    {"oblique_rotation",
     "zeb",
     {set("dim", "3D"), set("normal", oblique)},
     "3t",
     24.0,
     5.0,
     status::blockAmplitude,
     "magnet axis x reaches 26.863 mT/m"},
};

class PlayedProtocol : public ::testing::TestWithParam<Case>
{
};

TEST_P(PlayedProtocol, IsRefusedWhereItBreaksTheAbsoluteLimits)
{
    const Case& c = GetParam();
    const Playback played =
        physics::play(c.sequence, c.edits, scannerWithLimits(c.site, c.maxAmplitude, c.minRiseTime));
    if (c.expected == status::ok) {
        EXPECT_TRUE(played.ok()) << "status 0x" << std::hex << played.status() << ": " << events::lastRefusal();
        return;
    }
    EXPECT_EQ(played.status(), c.expected) << events::lastRefusal();
    EXPECT_NE(std::string(events::lastRefusal()).find(c.refusal), std::string::npos) << events::lastRefusal();
}

INSTANTIATE_TEST_SUITE_P(Limits, PlayedProtocol, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

} // namespace
