// The check before the measurement: what it plays, taken from the events it hands the sink, against the order in
// which the measurement plays k-space.

#include "tests/fixture/Playback.h"

#include "scansim/EditorRoad.h"
#include "scansim/HostSequence.h"
#include "scansim/ScannerChoice.h"

#include "platform/events/EventSink.h"
#include "platform/protocol/MrProt.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using physics::set;
using Position = std::pair<long, long>; // line, partition

// Keeps the line and partition of every readout played while it is registered.
class PositionRecorder : public events::EventSink
{
public:
    PositionRecorder() : m_previous(events::setEventSink(this)) {}
    ~PositionRecorder() override { events::setEventSink(m_previous); }
    PositionRecorder(const PositionRecorder&) = delete;
    PositionRecorder& operator=(const PositionRecorder&) = delete;

    Status blockPlayed(const events::BlockView& view) override
    {
        const physics::PlayedBlock block = physics::copyBlock(view);
        for (const physics::PlayedReadout& adc : block.readouts)
            m_positions.emplace_back(adc.header.line, adc.header.partition);
        return status::ok;
    }

    const std::vector<Position>& positions() const { return m_positions; }

private:
    events::EventSink* m_previous;
    std::vector<Position> m_positions;
};

struct CheckCase
{
    const char* name;
    std::vector<scansim::Edit> edits;
    long lines;   // measured, the longer of the two ranges
    long checked; // readouts of the check: twice the longer range, divided by the step to stay within 768
    long step;    // every step-th of the measurement's order, counted back from its last
};

std::ostream& operator<<(std::ostream& out, const CheckCase& c)
{
    return out << c.name;
}

class UnsegmentedCheck : public ::testing::TestWithParam<CheckCase>
{
};

// The check plays the measurement's order backwards from its last readout, every step-th one, and goes round to the
// end again when it runs past the first.
TEST_P(UnsegmentedCheck, PlaysTheMeasurementsOrderBackwardsFromItsLastReadout)
{
    const scansim::BuildPaths paths{KAD_URM_BUILD_DIR};
    scansim::HostSequence host("kad_urm", scansim::chooseScanner("3t", paths.buildDir).config, paths);
    scansim::Report report;
    ASSERT_TRUE(scansim::prepareProtocol(host, {}, GetParam().edits, report)) << std::hex << report.status;
    MrProt& prot = host.prot();
    SEQCheckMode mode = SEQCheckMode::Normal;

    PositionRecorder check;
    ASSERT_EQ(host.entryPoints().check(&prot, &host.limits(), &host.expo(), &mode), status::ok);
    const std::vector<Position> checked = check.positions();
    PositionRecorder run;
    ASSERT_EQ(host.entryPoints().run(&prot, &host.limits(), &host.expo()), status::ok);
    const std::vector<Position>& order = run.positions();
    ASSERT_FALSE(order.empty());
    std::set<long> lines;
    for (const Position& p : order)
        lines.insert(p.first);
    EXPECT_EQ(static_cast<long>(lines.size()), GetParam().lines);

    ASSERT_EQ(static_cast<long>(checked.size()), GetParam().checked);
    const long n = static_cast<long>(order.size());
    for (long i = 0; i < GetParam().checked; ++i) {
        const long back = (i * GetParam().step) % n;
        EXPECT_EQ(checked[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(n - 1 - back)]) << i;
    }
}

// Partial Fourier (factor 0.8) measures 103 of 128 lines and 410 of 512; with 32 partitions these are the longer
// range. 2 x 103 = 206 readouts are checked with step 1; 2 x 410 = 820 exceeds 768, so 410 are checked with step 2.
// The 2D protocol's 103 lines are checked twice each.
INSTANTIATE_TEST_SUITE_P(
    KadUrm, UnsegmentedCheck,
    ::testing::Values(CheckCase{"lines_128_partitions_32", {}, 103, 206, 1},
                      CheckCase{"lines_512", {set("matrix", "512"), set("lines", "512")}, 410, 410, 2},
                      CheckCase{"quick_fat_saturation", {set("fat_sat", "saturation")}, 103, 206, 1},
                      CheckCase{"two_dimensions", {set("dim", "2D")}, 103, 206, 1}),
    [](const ::testing::TestParamInfo<CheckCase>& param) { return std::string(param.param.name); });

} // namespace
