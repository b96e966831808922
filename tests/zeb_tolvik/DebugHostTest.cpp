// The debug host build's reports to the test bench, played natively: the start and the end of the run, each line of
// a kernel (the last segment, the unit-test mode, the centre segment) with its line from the k-space centre and its
// slice, and each fill block with the loop's line and slice. The check's lines report the check mode, the run's the
// run mode. The build is the Windows debug plug-in's sources, compiled for this machine.

#include "scansim/EditorRoad.h"
#include "scansim/HostSequence.h"
#include "scansim/Paths.h"
#include "scansim/ScannerChoice.h"
#include "scansim/io/Measurement.h"

#include "platform/events/EventSink.h"
#include "platform/system/Registry.h"
#include "platform/system/SeqUT.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <vector>

namespace {

using Report = std::array<long, 6>; // code and five values
using Reports = std::vector<Report>;

constexpr long runStart = 8;
constexpr long runEnd = 12;
constexpr long fillBlock = 11;
constexpr long lastSegment = 3;
constexpr long centreSegment = 2;
constexpr long lineKind = 10;
constexpr long centreKind = 50;
constexpr long checkMode = 9; // kernel mode 8, the check's
constexpr long runMode = 11;

// What a played block carried: how many reports were made up to its end, and its readouts' headers.
struct Block
{
    std::size_t reportsSoFar;
    std::vector<MdhProxy> headers;
};

class BlockReports : public events::EventSink
{
public:
    Status blockPlayed(const events::BlockView& view) override
    {
        Block block{cSeqUT::record().testReportLog.size(), {}};
        for (const events::ReadoutEvent& readout : view.readouts)
            block.headers.push_back(readout.header);
        blocks.push_back(block);
        return status::ok;
    }
    std::vector<Block> blocks;
};

// A line's three reports (one segment: it is both the last and the centre one) in the given mode.
Reports lineReports(long mode, long lineFromCentre, long slice)
{
    return {{lastSegment, lineKind, lineFromCentre, slice, 0, 0},
            {mode, lineKind, lineFromCentre, slice, 0, 0},
            {centreSegment, centreKind, lineFromCentre, slice, 0, 0}};
}

class DebugHostReports : public testing::Test
{
protected:
    void SetUp() override
    {
        cSeqUT::clear();
        const scansim::ScannerChoice scanner = scansim::chooseScanner("3t", BUILD_DIR);
        host =
            std::make_unique<scansim::HostSequence>("zeb_tolvikd", scanner.config, scansim::BuildPaths{DEBUG_HOST_DIR});
        ASSERT_TRUE(scansim::prepareProtocol(*host, {}, {}, report)) << report.status;
        scansim::MeasurementPlan plan;
        plan.sequence = "zeb_tolvikd";
        plan.observer = &played;
        scansim::checkAndRun(host->entryPoints(), host->prot(), host->limits(), host->expo(), plan, report);
        ASSERT_EQ(report.stage, scansim::Stage::Run);
        ASSERT_TRUE(status::isSuccess(report.status)) << report.status;
        log = cSeqUT::record().testReportLog;
    }
    void TearDown() override
    {
        host.reset();
        registry::resetRegistry();
        cSeqUT::clear();
    }

    // The reports made while the block was open.
    Reports reportsOf(std::size_t block) const
    {
        const std::size_t first = block == 0 ? runStartIndex() + 1 : played.blocks[block - 1].reportsSoFar;
        return Reports(log.begin() + static_cast<std::ptrdiff_t>(first),
                       log.begin() + static_cast<std::ptrdiff_t>(played.blocks[block].reportsSoFar));
    }
    std::size_t runStartIndex() const
    {
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i][0] == runStart)
                return i;
        return log.size();
    }

    std::unique_ptr<scansim::HostSequence> host;
    scansim::Report report;
    BlockReports played;
    Reports log;
};

TEST_F(DebugHostReports, TheRunIsFramedByItsStartAndEnd)
{
    ASSERT_FALSE(played.blocks.empty());
    ASSERT_LT(runStartIndex(), log.size());
    EXPECT_EQ(log[runStartIndex()], (Report{runStart, 0, 0, 0, 0, 0}));
    // The end follows the last block, and nothing else does.
    ASSERT_EQ(log.size(), played.blocks.back().reportsSoFar + 1);
    EXPECT_EQ(log.back(), (Report{runEnd, 0, 0, 0, 0, 0}));
}

TEST_F(DebugHostReports, EachLineReportsItsEncodingAndEachFillItsCall)
{
    long lines = 0;
    long fills = 0;
    for (std::size_t b = 0; b < played.blocks.size(); ++b) {
        const Reports reports = reportsOf(b);
        // The loop's own blocks (before the first kernel call) report nothing and measure nothing.
        if (reports.empty()) {
            EXPECT_TRUE(played.blocks[b].headers.empty()) << "block " << b;
            continue;
        }
        if (reports.front()[0] == fillBlock && reports.front()[1] == 0) {
            // The fill after the first echo's kernel names the loop's line and slice of that call.
            ASSERT_EQ(reports.size(), 1U) << "block " << b;
            ASSERT_GT(b, 0U);
            for (const MdhProxy& header : played.blocks[b - 1].headers) {
                EXPECT_EQ(header.getCeco(), 0) << "block " << b;
                EXPECT_EQ(reports.front(), (Report{fillBlock, 0, header.getClin(), header.getCslc(), 0, 0}))
                    << "block " << b;
            }
            ++fills;
            continue;
        }
        ASSERT_EQ(reports.size(), 3U) << "block " << b;
        const long lineFromCentre = reports.front()[2];
        const long slice = reports.front()[3];
        EXPECT_EQ(reports, lineReports(runMode, lineFromCentre, slice)) << "block " << b;
        for (const MdhProxy& header : played.blocks[b].headers) {
            EXPECT_EQ(lineFromCentre, header.getClin() - header.getKSpaceCentreLineNo()) << "block " << b;
            EXPECT_EQ(slice, header.getCslc()) << "block " << b;
        }
        ++lines;
    }
    // Two echoes: the first is filled up to the second in every call, the second (the longer) never is.
    EXPECT_EQ(fills * 2, lines);
    // Every readout's line, and the preparing call of each echo, which measures nothing (512 + 2 by default).
    EXPECT_EQ(lines, static_cast<long>(report.played->readouts) + host->prot().contrasts);
}

TEST_F(DebugHostReports, TheCheckReportsItsOwnMode)
{
    const std::size_t start = runStartIndex();
    ASSERT_GT(start, 0U);
    long checkedLines = 0;
    for (std::size_t i = 0; i < start; ++i)
        if (log[i][1] == lineKind && log[i][0] != lastSegment) {
            EXPECT_EQ(log[i][0], checkMode) << "report " << i;
            ++checkedLines;
        }
    EXPECT_GT(checkedLines, 0);
}

} // namespace
