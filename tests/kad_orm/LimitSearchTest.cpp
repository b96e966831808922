// In a limit search the kernel is timed for the next smaller field of view and thickness of a fixed table, so that a
// limit found holds down to them: the shortest TE that a search admits is that of a plain preparation of the smaller
// geometry, and a plain preparation times the protocol's own.

#include "tests/fixture/Playback.h"

#include "scansim/EditorRoad.h"
#include "scansim/HostSequence.h"
#include "scansim/ScannerChoice.h"

#include "platform/dialog/Sequence.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using physics::set;

constexpr long teFrom_us = 1000; // the declared shortest TE
constexpr long teTo_us = 20000;  // the declared longest TE
constexpr long teStep_us = 10;   // the declared increment

// The shortest TE on its raster at which the protocol that the edits make prepares in the given context.
long shortestTE(const std::vector<scansim::Edit>& edits, unsigned long context)
{
    const scansim::BuildPaths paths{KAD_ORM_BUILD_DIR};
    scansim::HostSequence host("kad_orm", scansim::chooseScanner("3t", paths.buildDir).config, paths);
    scansim::Report report;
    if (!scansim::prepareProtocol(host, {}, edits, report))
        return -1;
    MrProt trial = host.prot();
    for (long te = teFrom_us; te <= teTo_us; te += teStep_us) {
        trial.te()[0] = te;
        if (status::isSuccess(host.editor().sequence().prepare(&trial, context)))
            return te;
    }
    return -1;
}

struct Geometry
{
    const char* name;
    std::vector<scansim::Edit> protocol; // the geometry of the protocol
    std::vector<scansim::Edit> smaller;  // the next smaller one of the table
};

void PrintTo(const Geometry& geometry, std::ostream* out)
{
    *out << geometry.name;
}

class LimitSearch : public ::testing::TestWithParam<Geometry>
{
};

TEST_P(LimitSearch, TimesTheNextSmallerGeometry)
{
    const long plain = shortestTE(GetParam().protocol, prep_context::normal);
    const long plainSmaller = shortestTE(GetParam().smaller, prep_context::normal);
    ASSERT_GT(plain, 0);
    ASSERT_GT(plainSmaller, plain) << "the smaller geometry must need a longer TE for the test to tell them apart";
    EXPECT_EQ(shortestTE(GetParam().protocol, prep_context::binarySearch), plainSmaller);
    EXPECT_EQ(shortestTE(GetParam().protocol, prep_context::timeEstimate), plainSmaller);
}

INSTANTIATE_TEST_SUITE_P(
    KadOrm, LimitSearch,
    ::testing::Values(
        // 250 mm is timed as 180 mm; the partitions of 2 mm are on the table.
        Geometry{"field_of_view_3d",
                 {set("readout_fov", "250"), set("phase_fov", "250")},
                 {set("readout_fov", "180"), set("phase_fov", "180")}},
        // A slice of 4 mm is timed as 3 mm; 180 mm is on the table.
        Geometry{"slice_thickness_2d",
                 {set("dim", "2D"), set("readout_fov", "180"), set("phase_fov", "180"), set("sl_thick", "4")},
                 {set("dim", "2D"), set("readout_fov", "180"), set("phase_fov", "180"), set("sl_thick", "3")}}),
    [](const ::testing::TestParamInfo<Geometry>& param) { return std::string(param.param.name); });

} // namespace
