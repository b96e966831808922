// Respiratory gating of the k-space centre on the controller: while the breath lies outside its gate, a gated line is
// played with the readout switched off and repeated; it is recorded once, when the gate is open. The preparing scans
// are never recorded. The scanner's debug key offers gating to the host's editor.

#include "tests/fixture/OwnFiles.h"
#include "tests/fixture/Playback.h"

#include "scansim/io/ProtocolFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;
using physics::Playback;
using physics::set;

// The simulated breath: a cycle of 4 s, inside the gate from 2.0 to 3.6 s.
constexpr std::int64_t breathPeriod_us = 4000000;
constexpr std::int64_t gateOpen_us = 2000000;
constexpr std::int64_t gateClose_us = 3600000;
constexpr long gatingMask = 16;
constexpr int gatedPercentageEntry = 1;

// The 3 T scanner whose debug key offers respiratory gating.
std::string gatingScanner()
{
    static const std::string path = [] {
        std::ifstream in(fs::path(SCANNER_DIR) / "3t.json");
        nlohmann::json scanner = nlohmann::json::parse(in);
        scanner["registry"].push_back(
            {{"key", "SOFTWARE\\Valdrin\\Castrel4\\Config\\Modality\\Sequence\\DEBUG_SEQ_CARDIAC"},
             {"name", "V1"},
             {"number", gatingMask}});
        const fs::path file = physics::ownFiles() / "3t-gating.json";
        std::ofstream(file) << scanner.dump(2);
        return file.string();
    }();
    return path;
}

bool insideGate(std::int64_t t_us)
{
    const std::int64_t phase = t_us % breathPeriod_us;
    return phase >= gateOpen_us && phase < gateClose_us;
}

std::vector<scansim::Edit> gated2D()
{
    return {set("dim", "2D"), set("sig_mode1", "respiration-gate")};
}

const Playback& played(const std::string& name, const physics::PlayOptions& options)
{
    static std::map<std::string, Playback> cache;
    auto found = cache.find(name);
    if (found == cache.end())
        found = cache.emplace(name, physics::play("kad_orm", options)).first;
    return found->second;
}

const Playback& gatedOnController()
{
    physics::PlayOptions options;
    options.scanner = gatingScanner();
    options.edits = gated2D();
    options.build = physics::Build::Controller;
    return played("controller", options);
}

// The same protocol with the gated part of k-space limited to the central ellipse of the given percentage.
const Playback& gatedCentreOnController(long percentage)
{
    physics::PlayOptions prepare;
    prepare.scanner = gatingScanner();
    prepare.edits = gated2D();
    prepare.run = false;
    MrProt prot = physics::play("kad_orm", prepare).protocol();
    prot.specialCard().longs[gatedPercentageEntry] = percentage;
    const fs::path file = physics::ownFiles() / ("gated-" + std::to_string(percentage) + ".json");
    scansim::saveProtocolFile(file.string(), prot, "kad_orm");
    physics::PlayOptions options;
    options.scanner = gatingScanner();
    options.protocolFile = file.string();
    options.build = physics::Build::Controller;
    return played("centre-" + std::to_string(percentage), options);
}

long excitations(const Playback& p)
{
    long n = 0;
    for (const physics::PlayedBlock& block : p.blocks())
        for (const physics::PlayedRF& rf : block.rfPulses)
            if (rf.role == "excitation") {
                ++n;
                break;
            }
    return n;
}

TEST(RespiratoryGating, IsOfferedOnlyWhenTheDebugKeySaysSo)
{
    physics::PlayOptions plain;
    plain.edits = gated2D();
    plain.run = false;
    EXPECT_FALSE(physics::play("kad_orm", plain).ok());
    plain.scanner = gatingScanner();
    EXPECT_TRUE(physics::play("kad_orm", plain).ok());
}

const Playback& ungatedOnHost()
{
    physics::PlayOptions options;
    options.scanner = gatingScanner();
    options.edits = gated2D();
    return played("host", options);
}

// The lines of the protocol: the host plays each once.
long measuredLines()
{
    return static_cast<long>(ungatedOnHost().readouts().size());
}

TEST(RespiratoryGating, ClosedGateRepeatsLinesAndEachIsRecordedOnceInsideTheGate)
{
    const Playback& p = gatedOnController();
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    const long lines = measuredLines();
    std::set<long> seen;
    for (const physics::Readout& r : p.readouts()) {
        EXPECT_TRUE(seen.insert(r.header().line).second) << "recorded twice: " << r;
        EXPECT_TRUE(insideGate(p.blocks()[r.block].start)) << r;
    }
    // Every line once, the preparing scans not at all.
    EXPECT_EQ(static_cast<long>(seen.size()), lines);
    EXPECT_EQ(static_cast<long>(p.readouts().size()), lines);
    // The gate was closed part of the time: lines were played again.
    EXPECT_GT(excitations(p), excitations(ungatedOnHost()));
}

TEST(RespiratoryGating, TheHostPlaysEveryLineOnceWithoutGating)
{
    const Playback& p = ungatedOnHost();
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    std::set<long> seen;
    for (const physics::Readout& r : p.readouts())
        EXPECT_TRUE(seen.insert(r.header().line).second) << r;
    long closedGate = 0;
    for (const physics::Readout& r : p.readouts())
        closedGate += insideGate(p.blocks()[r.block].start) ? 0 : 1;
    EXPECT_GT(closedGate, 0);
}

// The first 21 reorder indices play without waiting for the real-time system; later gated blocks carry the wake-up.
TEST(RespiratoryGating, LaterIndicesWaitForTheWakeUp)
{
    const Playback& p = gatedOnController();
    ASSERT_TRUE(p.ok());
    long wakeUps = 0;
    for (const physics::PlayedBlock& block : p.blocks())
        for (const physics::PlayedSync& sync : block.syncs)
            wakeUps += sync.id == "WakeUp" ? 1 : 0;
    EXPECT_GT(wakeUps, 0);
    EXPECT_LT(wakeUps, excitations(p));
}

// Outside the ellipse u^2 + v^2 <= 2 (1 - p/100) lines are recorded whatever the breath; inside only in the gate.
TEST(RespiratoryGating, OnlyTheCentralEllipseIsGated)
{
    constexpr long percentage = 90;
    const double radiusSquared = 2.0 * (1.0 - static_cast<double>(percentage) / 100.0);
    const Playback& p = gatedCentreOnController(percentage);
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    const long lines = measuredLines();
    EXPECT_EQ(static_cast<long>(p.readouts().size()), lines);
    // One past the highest line: partial Fourier leaves out the low side.
    double linesToMeasure = 0.0;
    for (const physics::Readout& r : p.readouts())
        linesToMeasure = std::max(linesToMeasure, static_cast<double>(r.header().line + 1));
    long outsideAndClosed = 0;
    for (const physics::Readout& r : p.readouts()) {
        const double centre = static_cast<double>(r.header().centreLine);
        const double v = (static_cast<double>(r.header().line) - centre) / std::max(linesToMeasure - centre, centre);
        const bool gated = v * v <= radiusSquared;
        const bool open = insideGate(p.blocks()[r.block].start);
        if (gated) {
            EXPECT_TRUE(open) << r;
        } else {
            outsideAndClosed += open ? 0 : 1;
        }
    }
    EXPECT_GT(outsideAndClosed, 0);
}

} // namespace
