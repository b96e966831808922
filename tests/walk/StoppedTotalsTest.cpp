// A run that the cap stopped has not played all it exported, but it can never have played more: a stopped run that
// played past its exported time or energy is a fault, one that played less is none.

#include "walk/PhysicsChecks.h"

#include "platform/protocol/MrProt.h"

#include <gtest/gtest.h>

namespace {

// A flow cine of three slices in one concatenation exported 18.04 s and 470 Ws where it played 29.14 s.
constexpr double exportedTime_us = 18037870.0;
constexpr double exportedEnergy_Ws = 469.92;

scansim::PlayedCounts playedSoFar(long long duration_us, double energy_Ws)
{
    scansim::PlayedCounts played;
    played.duration = duration_us;
    played.elapsed = 2 * duration_us; // half of it waiting for the heart
    played.rfEnergy = energy_Ws;
    return played;
}

TEST(StoppedTotals, AStoppedRunIsAFaultOnlyWherePlayedPastItsExport)
{
    scansim::ExportValues exports;
    exports.totalTime = exportedTime_us;
    exports.rfEnergy = exportedEnergy_Ws;
    const MrProt prot;
    const bool complete = false; // stopped at the cap

    EXPECT_TRUE(walk::checkTotals("kad_bel_lumo", prot, exports, playedSoFar(10000000, 200.0), complete).empty());

    const std::vector<walk::PhysicsFault> pastTime =
        walk::checkTotals("kad_bel_lumo", prot, exports, playedSoFar(20000000, 300.0), complete);
    ASSERT_EQ(pastTime.size(), 1U);
    EXPECT_EQ(pastTime[0].kind, "played time differs from the export");

    const std::vector<walk::PhysicsFault> pastEnergy =
        walk::checkTotals("kad_bel_lumo", prot, exports, playedSoFar(10000000, 500.0), complete);
    ASSERT_EQ(pastEnergy.size(), 1U);
    EXPECT_EQ(pastEnergy[0].kind, "played energy differs from the export");
}

} // namespace
