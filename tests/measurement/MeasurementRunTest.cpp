// Every sequence's measurement as scansim plays it on the host build: once it plays, it allocates nothing however
// long it runs, and the operator's stop ends it quietly, with no failure trace.

#include "scansim/EditorRoad.h"
#include "scansim/HostSequence.h"
#include "scansim/Paths.h"
#include "scansim/ScannerChoice.h"
#include "scansim/SequenceCatalog.h"
#include "scansim/io/Measurement.h"
#include "tests/measurement/CountedAllocation.h"

#include "platform/events/EventSink.h"
#include "platform/events/EventStatus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const scansim::BuildPaths paths{MEASUREMENT_BUILD_DIR};

// Enough blocks for every kind of loop pass to have played a few times.
constexpr long minimumBlocks = 100;

// The allocations between the first played block and the last.
class AllocationWindow : public events::EventSink
{
public:
    Status blockPlayed(const events::BlockView&) override
    {
        if (m_blocks++ == 0)
            m_atFirst = counted_allocation::allocationsSoFar();
        m_atLast = counted_allocation::allocationsSoFar();
        return status::ok;
    }
    long blocks() const { return m_blocks; }
    long allocations() const { return m_atLast - m_atFirst; }

private:
    long m_blocks = 0;
    long m_atFirst = 0;
    long m_atLast = 0;
};

std::vector<std::string> builtSequences()
{
    std::vector<std::string> names;
    for (const scansim::SequenceEntry& entry : scansim::sequenceCatalog())
        if (scansim::fileExists(paths.plugin(entry.name)))
            names.push_back(entry.name);
    return names;
}

// The sequence with its example protocol (a new one when it has none yet), prepared.
std::unique_ptr<scansim::HostSequence> exampleOf(const std::string& sequence, scansim::Report& report)
{
    auto host =
        std::make_unique<scansim::HostSequence>(sequence, scansim::chooseScanner("3t", paths.buildDir).config, paths);
    const std::string file = std::string(MEASUREMENT_SOURCE_DIR) + "/protocols/" + sequence + ".json";
    const scansim::ProtocolStart start{scansim::fileExists(file) ? file : std::string()};
    if (!scansim::prepareProtocol(*host, start, {}, report))
        return nullptr;
    return host;
}

class EverySequence : public testing::TestWithParam<std::string>
{
};

TEST_P(EverySequence, AllocatesNothingWhilePlayingItsExample)
{
    if (!counted_allocation::counting())
        GTEST_SKIP() << "allocations are not counted under the address sanitizer";
    scansim::Report report;
    auto host = exampleOf(GetParam(), report);
    ASSERT_NE(host, nullptr) << GetParam() << " does not prepare";
    AllocationWindow window;
    scansim::MeasurementPlan plan;
    plan.sequence = GetParam();
    plan.observer = &window;
    scansim::checkAndRun(host->entryPoints(), host->prot(), host->limits(), host->expo(), plan, report);
    ASSERT_GT(window.blocks(), minimumBlocks) << std::hex << report.status;
    EXPECT_EQ(window.allocations(), 0) << "allocations while playing " << window.blocks() << " blocks";
}

TEST_P(EverySequence, StopsAtTheOperatorsWordWithoutAFailureTrace)
{
    constexpr double stopAfter_s = 0.2; // of measurement time, within every example
    scansim::Report report;
    auto host = exampleOf(GetParam(), report);
    ASSERT_NE(host, nullptr) << GetParam() << " does not prepare";
    scansim::MeasurementPlan plan;
    plan.sequence = GetParam();
    plan.stopAfter = stopAfter_s;
    testing::internal::CaptureStdout();
    scansim::checkAndRun(host->entryPoints(), host->prot(), host->limits(), host->expo(), plan, report);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.status, status::operatorStop);
    EXPECT_EQ(printed.find("0xee26000c"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Error from"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("failed"), std::string::npos) << printed;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EverySequence, testing::ValuesIn(builtSequences()),
                         [](const testing::TestParamInfo<std::string>& param) { return param.param; });

} // namespace
