// The field map's loop traces under its own names: its inner loops, its fill-time and measurement-time calculations
// (the latter keeping its lower-case "m"), and the echo level drawn inside the phases and around the inner slices.

#include "scansim/EditorRoad.h"
#include "scansim/HostSequence.h"
#include "scansim/ScannerChoice.h"
#include "scansim/io/Measurement.h"

#include "platform/system/Registry.h"
#include "platform/system/TraceSink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned long everyLoopTrace = 0x100037;

class Capture
{
public:
    Capture() : m_previous(MrTrace::setSink(&collect, this)) {}
    ~Capture() { MrTrace::setSink(m_previous); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    bool has(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;

private:
    static void collect(const MrTrace::Entry& entry, void* context)
    {
        static_cast<Capture*>(context)->lines.emplace_back(entry.text != nullptr ? entry.text : "");
    }
    MrTrace::Sink m_previous;
};

TEST(FieldMapLoopTraces, NameTheFieldMapsLoopAndItsEchoLevel)
{
    const scansim::BuildPaths paths{BUILD_DIR};
    scansim::HostSequence host("zeb_tolvik", scansim::chooseScanner("3t", paths.buildDir).config, paths);
    scansim::Report report;
    ASSERT_TRUE(scansim::prepareProtocol(host, {}, {}, report));
    host.limits().setDebugMaskRegistry(everyLoopTrace);
    Capture traces;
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
        EXPECT_TRUE(traces.has(text)) << text;
    // No name of the base loop's own is left.
    for (const char* text : {"SeqLoop::RunInnerLoops", "SeqLoop::TrTiFillTimes", "SeqLoop::calcMeasurementTimeUsec"})
        EXPECT_FALSE(traces.has(text)) << text;
}

} // namespace
