// The retro loop's traces under its own names: each level's entry and exit, and the nest drawn once, with the
// levels of the retro loop inside the framework's own.

#include "tests/kernel/TraceCapture.h"

#include "scansim/EditorRoad.h"
#include "scansim/HostSequence.h"
#include "scansim/ScannerChoice.h"
#include "scansim/io/Measurement.h"

#include "platform/system/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr unsigned long everyLoopTrace = 0x100037;

// Prepares, checks and runs on the host with every loop trace on.
std::vector<std::string> tracedRun(const std::vector<scansim::Edit>& edits)
{
    const scansim::BuildPaths paths{KALO_BUILD_DIR};
    scansim::HostSequence host("zeb_kalo", scansim::chooseScanner("3t", paths.buildDir).config, paths);
    scansim::Report report;
    EXPECT_TRUE(scansim::prepareProtocol(host, {}, edits, report));
    host.limits().setDebugMaskRegistry(everyLoopTrace);
    const TraceCapture traces;
    EXPECT_FALSE(status::isFailure(host.entryPoints().prep(&host.prot(), &host.limits(), &host.expo())));
    scansim::MeasurementPlan plan;
    plan.sequence = "zeb_kalo";
    scansim::checkAndRun(host.entryPoints(), host.prot(), host.limits(), host.expo(), plan, report);
    host.limits().setDebugMaskRegistry(0);
    registry::resetRegistry();
    return traces.lines();
}

long count(const std::vector<std::string>& lines, const std::string& text)
{
    return std::count_if(lines.begin(), lines.end(),
                         [&text](const std::string& line) { return line.find(text) != std::string::npos; });
}

// A drawn line of a level: its opening "+-- name (length)" or its closing bar ending in the closing name.
struct Drawn
{
    const char* function;
    std::string opening;
    std::string closing;
};

long drawnTimes(const std::vector<std::string>& lines, const Drawn& d, bool opening)
{
    const std::string prefix = std::string(d.function) + ": ";
    const std::string ending = " " + d.closing + " \n";
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            return false;
        if (opening)
            return line.find("+-- " + d.opening) != std::string::npos;
        return line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0;
    });
}

// Without retro gating the framework's Hadamard and phase levels run inside the retro loop's acquisition and slice
// levels; with it the retro loop's own (the host's run ends in the preparing scan, where no beat ever comes).
TEST(RetroLoopTraces, LevelsTraceAndDrawUnderTheRetroLoopsNames)
{
    struct Case
    {
        const char* name;
        std::vector<scansim::Edit> edits;
        std::vector<Drawn> drawnOnce;
    };
    const std::vector<Case> cases = {
        {"plain",
         {},
         {{"SeqLoopRetro::runInnerAcquisitionLoop", "inner acquisitions (1)", "inner acquisitions"},
          {"SeqLoopRetro::runOuterSliceLoop", "outer slices (1)", "loop outer"}}},
        {"retro",
         {{"sig_mode1", "ecg-retro", false}, {"segments", "3", false}},
         {{"SeqLoopRetro::runOuterSliceLoop", "outer slices (1)", "loop outer"},
          {"SeqLoopRetro::runHadarmardLoop", "Hadamard (1)", "Hadamard"},
          {"SeqLoopRetro::runPhaseLoop", "phases (342)", "phases"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = tracedRun(c.edits);
        for (const char* level :
             {"SeqLoopRetro::runOuterSliceLoop", "SeqLoopRetro::runHadarmardLoop", "SeqLoopRetro::runPhaseLoop"}) {
            EXPECT_GT(count(lines, std::string(level) + ": running "), 0) << level;
            EXPECT_GT(count(lines, std::string(level) + ": finished"), 0) << level;
        }
        for (const Drawn& d : c.drawnOnce) {
            EXPECT_EQ(drawnTimes(lines, d, true), 1) << d.function << " " << d.opening;
            EXPECT_EQ(drawnTimes(lines, d, false), 1) << d.function << " " << d.closing;
        }
    }
    EXPECT_GT(count(tracedRun({}), "SeqLoopRetro::runInnerAcquisitionLoop:m_AcquisitionsInner     = 1"), 0);
}

} // namespace
