// The retro traces that report the gating set-up of a run, the fallback RR, the abort and the failing levels (under
// their own names) are errors; the pre-scan delay's are information, the preparing scan's failure a debug line.

#include "scansim/EditorRoad.h"
#include "scansim/HostSequence.h"
#include "scansim/ScannerChoice.h"
#include "scansim/io/Measurement.h"

#include "platform/system/Registry.h"
#include "platform/system/TraceSink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct TracedLine
{
    std::uint16_t severity;
    std::string text;
};

void keep(const MrTrace::Entry& entry, void* context)
{
    static_cast<std::vector<TracedLine>*>(context)->push_back({entry.severity, entry.text});
}

// Prepares, checks and runs a retro protocol on the host (whose run ends in the abort) and keeps every trace line.
std::vector<TracedLine> tracedRetroRun()
{
    std::vector<TracedLine> lines;
    const MrTrace::Sink previous = MrTrace::setSink(&keep, &lines);
    {
        const scansim::BuildPaths paths{KALO_BUILD_DIR};
        scansim::HostSequence host("zeb_kalo", scansim::chooseScanner("3t", paths.buildDir).config, paths);
        scansim::Report report;
        EXPECT_TRUE(
            scansim::prepareProtocol(host, {}, {{"sig_mode1", "ecg-retro", false}, {"segments", "3", false}}, report));
        scansim::MeasurementPlan plan;
        plan.sequence = "zeb_kalo";
        scansim::checkAndRun(host.entryPoints(), host.prot(), host.limits(), host.expo(), plan, report);
    }
    MrTrace::setSink(previous);
    registry::resetRegistry();
    return lines;
}

TEST(RetroTraces, SetUpFallbackAndAbortAreErrors)
{
    struct Case
    {
        const char* text;
        std::uint16_t severity;
    };
    const Case cases[] = {
        {"PMU server is not present, using RR 1000 +/- 20 ms", traceError},
        {"Triggered retrogating is active", traceError},
        {"Arrhythmia detection", traceError},
        {"No. of Heartbeats", traceError},
        {"ORBU3 is NOT installed", traceError},
        {"RelevantReadoutsForMeasTime = ", traceError},
        {"Aborting scan at [", traceError},
        {"SeqLoopRetro::runHadarmardLoop: Error encountered in runPhaseLoop(...).", traceError},
        {"SeqLoopRetro::runOuterSliceLoop: Error encountered in runHadamardLoop(...).", traceError},
        {"SeqLoopRetro::runPreparingScans: SeqLoopBH::runPreparingScans failed!", traceDebug},
        {"Start of ZEBKernel.runPreScanDelayTime", traceInfo},
    };
    const std::vector<TracedLine> lines = tracedRetroRun();
    for (const Case& c : cases) {
        long found = 0;
        for (const TracedLine& line : lines) {
            if (line.text.find(c.text) == std::string::npos)
                continue;
            ++found;
            EXPECT_EQ(line.severity, c.severity) << line.text;
        }
        EXPECT_GT(found, 0) << c.text;
    }
}

} // namespace
