// The dialog of the contrast-enhanced angiography sequence on its loaded plug-in: the solver of elliptical scanning,
// which does not go with fat saturation, tells the operator what was asked and proposes the saturation off.

#include "platform/dialog/SolveRecord.h"
#include "platform/dialog/UILink.h"
#include "scansim/HostSequence.h"
#include "scansim/ScannerChoice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The numbers of an entry of the solve record: label, old value, new value, unit and marker.
std::vector<long> numbersOf(char** record, long entry)
{
    using namespace solve_record;
    return {solveNumber(record, entry, label), solveNumber(record, entry, oldKind), solveNumber(record, entry, newKind),
            solveNumber(record, entry, unit), solveNumber(record, entry, marker)};
}

TEST(EllipticalScanningSolver, ProposesFatSaturationOffAsADoneChange)
{
    const scansim::BuildPaths paths{KAD_URM_BUILD_DIR};
    scansim::HostSequence host("kad_urm", scansim::chooseScanner("3t", paths.buildDir).config, paths);
    ASSERT_FALSE(status::isFailure(host.init()));
    ASSERT_FALSE(status::isFailure(host.newProtocol()));
    host.prot().preparations().fatSuppression = SEQ::FAT_SATURATION;
    const MrProt orig = host.prot();
    host.prot().kSpace().ellipticalScanning = true;
    auto* es = _search<MrUILinkSelection<bool>>(&host.limits(), "es");
    ASSERT_NE(es, nullptr);
    std::vector<char*> record(solve_record::size, nullptr);
    EXPECT_EQ(es->solve(record.data(), nullptr, &orig, 0), solve_answer::solved);
    constexpr long ellipticalScanning = 63;
    constexpr long off = 391;
    constexpr long on = 392;
    constexpr long fatSuppression = 32;
    constexpr long fatSaturation = 33;
    constexpr long none = 35;
    constexpr long oneUnit = 1;
    EXPECT_EQ(numbersOf(record.data(), 0), (std::vector<long>{ellipticalScanning, off, on, oneUnit, 0}));
    EXPECT_EQ(numbersOf(record.data(), 1),
              (std::vector<long>{fatSuppression, fatSaturation, none, oneUnit, solve_record::closedProposal}));
    EXPECT_EQ(host.prot().preparations().fatSuppression, SEQ::FAT_SUPPRESSION_OFF);
}

} // namespace
