// A respiratory gate that closes plays its lines again, so the breath, which no preparation knows, sets how long a
// gated run plays: the walk judges no exported totals there, as under respiratory triggering, while the same totals
// under no physiological mode stay a fault.

#include "walk/PhysicsChecks.h"

#include "tests/fixture/Playback.h"

#include "platform/protocol/SeqEnums.h"

#include <gtest/gtest.h>

namespace {

using physics::force;
using physics::set;

TEST(BreathTotals, AGatedRunLongerThanItsExportIsNoFaultButTheSameTotalsUngatedAre)
{
    physics::PlayOptions options;
    options.build = physics::Build::Controller;
    options.edits = {set("dim", "2D"), set("lines", "64"), force("sig_mode1", "respiration-gate")};
    const physics::Playback gated = physics::play("kad_orm", options);
    ASSERT_TRUE(gated.ok()) << std::hex << gated.status();
    ASSERT_TRUE(gated.report().played.has_value());
    // The gate closed: lines were played again past the exported time.
    ASSERT_GT(gated.playedDuration(), gated.exports().totalTime);

    const scansim::PlayedCounts& played = *gated.report().played;
    EXPECT_TRUE(walk::checkTotals("kad_orm", gated.protocol(), gated.exports(), played).empty());

    MrProt ungated = gated.protocol();
    ungated.physiology().signal1 = SEQ::SIGNAL_NONE;
    ungated.physiology().method1 = SEQ::METHOD_NONE;
    const std::vector<walk::PhysicsFault> faults = walk::checkTotals("kad_orm", ungated, gated.exports(), played);
    ASSERT_EQ(faults.size(), 2U);
    EXPECT_EQ(faults[0].kind, "played time differs from the export");
    EXPECT_EQ(faults[1].kind, "played energy differs from the export");
}

} // namespace
