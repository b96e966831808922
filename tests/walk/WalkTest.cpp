// A short walk of every sequence on the default scanner: each edit within the offered limits is refused with the
// protocol unchanged or proved on a freshly started controller program, and each value forced outside them is
// refused or played; nothing crashes or hangs.

#include "walk/Walk.h"

#include "scansim/Paths.h"
#include "scansim/SequenceCatalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::uint64_t seed = 20261229;
constexpr long edits = 12;
constexpr long forced = 6;

std::vector<std::string> catalogue()
{
    std::vector<std::string> names;
    for (const scansim::SequenceEntry& entry : scansim::sequenceCatalog())
        names.push_back(entry.name);
    return names;
}

class ShortWalk : public testing::TestWithParam<std::string>
{
};

TEST_P(ShortWalk, EveryEditIsRefusedUnchangedOrPlayedWithItsPhysics)
{
    walk::WalkPlan plan;
    plan.sequence = GetParam();
    plan.seed = seed;
    plan.edits = edits;
    plan.forced = forced;
    plan.buildDir = WALK_BUILD_DIR;
    const scansim::BuildPaths paths{plan.buildDir};
    if (!scansim::fileExists(paths.plugin(plan.sequence)) ||
        !scansim::fileExists(paths.controller(plan.sequence, scansim::Build::Controller)))
        GTEST_SKIP() << plan.sequence << " is not built";
    const walk::Figures figures = walk::walkSequence(plan);
    ASSERT_TRUE(figures.notAdmitted.empty()) << walk::describe(figures);
    EXPECT_EQ(figures.edits, edits);
    EXPECT_GT(figures.played, 0);
    EXPECT_EQ(figures.refused + figures.accepted, figures.edits);
    EXPECT_EQ(figures.failureCount(), 0) << walk::describe(figures);
}

INSTANTIATE_TEST_SUITE_P(Sequences, ShortWalk, testing::ValuesIn(catalogue()),
                         [](const testing::TestParamInfo<std::string>& param) { return param.param; });

} // namespace
