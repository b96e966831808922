// Switching simultaneous excitation on, as the protocol editor asks the sequence's solver on the loaded plug-in: the
// slices are rounded up to a multiple of 4, and the concatenations change only when they exceed half the former
// slices.

#include "scansim/HostSequence.h"
#include "scansim/ScannerChoice.h"

#include "platform/dialog/SolveRecord.h"
#include "platform/dialog/UILink.h"
#include "platform/protocol/MrProt.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(SimultaneousExcitationSolver, RoundsTheSlicesAndKeepsConcatenationsWithinHalfOfThem)
{
    const struct
    {
        long concatenations;
        long expected;
    } cases[] = {{4, 4}, {6, 6}};
    const scansim::BuildPaths paths{CARDIAC_BUILD_DIR};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.concatenations);
        scansim::HostSequence host("zeb_ost", scansim::chooseScanner("1.5t", paths.buildDir).config, paths);
        ASSERT_EQ(host.init(), status::ok);
        ASSERT_FALSE(status::isFailure(host.newProtocol()));
        auto* link = _search<MrUILinkSelection<unsigned>>(&host.limits(), "simult_excit");
        ASSERT_NE(link, nullptr);
        MrProt& prot = link->prot();
        prot.sliceSeries().seriesMode = SEQ::ASCENDING;
        prot.resizeSliceGroup(10);
        prot.sliceSeries().concatenations = c.concatenations;
        const MrProt before = prot;
        prot.simultaneousExcitation = SEQ::SIMULTANEOUS_EXCITATION_HADAMARD;
        std::array<char*, solve_record::size> record{};
        EXPECT_NE(link->solve(record.data(), &before, &before, 0), solve_answer::notSolved);
        EXPECT_EQ(prot.slices(), 12);
        EXPECT_EQ(prot.concatenations(), c.expected);
    }
}

} // namespace
