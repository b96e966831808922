// The field map's loop traces under its own names: its inner loops, its fill-time and measurement-time calculations
// (the latter keeping its lower-case "m"), and the echo level drawn inside the phases and around the inner slices.

#include "scansim/EditorRoad.h"
#include "scansim/HostSequence.h"
#include "scansim/ScannerChoice.h"
#include "scansim/io/Measurement.h"

#include "platform/system/Registry.h"
#include "tests/kernel/TraceCapture.h"

#include <gtest/gtest.h>

namespace {

constexpr unsigned long everyLoopTrace = 0x100037;

TEST(FieldMapLoopTraces, NameTheFieldMapsLoopAndItsEchoLevel)
{
    const scansim::BuildPaths paths{BUILD_DIR};
    scansim::HostSequence host("zeb_tolvik", scansim::chooseScanner("3t", paths.buildDir).config, paths);
    scansim::Report report;
    ASSERT_TRUE(scansim::prepareProtocol(host, {}, {}, report));
    host.limits().setDebugMaskRegistry(everyLoopTrace);
    const TraceCapture traces;
    ASSERT_FALSE(status::isFailure(host.entryPoints().prep(&host.prot(), &host.limits(), &host.expo())));
    scansim::MeasurementPlan plan;
    plan.sequence = "zeb_tolvik";
    scansim::checkAndRun(host.entryPoints(), host.prot(), host.limits(), host.expo(), plan, report);
    EXPECT_TRUE(status::isSuccess(report.status));
    host.limits().setDebugMaskRegistry(0);
    registry::resetRegistry();

    for (const char* text :
         {"SeqLoopFieldMapping::TrTiFillTimes: running", "SeqLoopFieldmapping::calcMeasurementTimeUsec:",
          "SeqLoopFieldMapping::RunInnerLoops: running", "echoes (2)", "Echoes"})
        EXPECT_TRUE(traces.contains(text)) << text;
    // No name of the base loop's own is left.
    for (const char* text : {"SeqLoop::RunInnerLoops", "SeqLoop::TrTiFillTimes", "SeqLoop::calcMeasurementTimeUsec"})
        EXPECT_FALSE(traces.contains(text)) << text;
}

} // namespace
