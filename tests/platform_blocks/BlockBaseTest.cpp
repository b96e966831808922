// What every block shares: the list that prepares them and sums their energy, the gradient-performance table and the
// calculation limits.

#include "BlockTestSetup.h"

#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/blocks/SBBList.h"
#include "platform/blocks/SeqBuildBlockCSat.h"
#include "platform/blocks/SeqBuildBlockMSat.h"
#include "platform/blocks/SeqBuildBlockTagging.h"
#include "platform/system/HardwareProxies.h"

#include <memory>

namespace {

// Three requests of one block and five of another, over three measurements, must add up to the
// energy that the list reports. The tagging block is switched off in the protocol, so its seven
// requests must add nothing.
TEST_F(BlockTest, PrepSBBAllSumsEnergyTimesRequestsOverAllMeasurements)
{
    prot.preparations().fatSuppression = SEQ::FAT_SATURATION;
    prot.preparations().mtc = true;
    prot.repetitions = 2;
    SBBList list;
    SeqBuildBlockCSat fat(&list);
    SeqBuildBlockMSat mtc(&list);
    SeqBuildBlockLineTag inactive(&list);
    fat.setRequestsPerMeasurement(3);
    mtc.setRequestsPerMeasurement(5);
    inactive.setRequestsPerMeasurement(7);
    // Starts at a value no sum of energies can have, so a list that left the argument untouched
    // would fail the comparison.
    double energy = -1.0;
    ASSERT_TRUE(list.prepSBBAll(&prot, &lim, &expo, &energy));
    // The closing factor 3 is the number of measurements: repetitions counts the repeats after the
    // first one, so 2 means 3 in all.
    const double expected = (fat.getEnergyPerRequest() * 3 + mtc.getEnergyPerRequest() * 5) * 3;
    // With zero energies the sum would agree trivially and the relative tolerance below would
    // shrink to nothing.
    EXPECT_GT(fat.getEnergyPerRequest(), 0.0);
    EXPECT_NEAR(energy, expected, 1e-12 * expected);
}

TEST_F(BlockTest, PrepSBBAllNamesTheFailingBlock)
{
    prot.preparations().tagging = SEQ::TAGGING_LINE;
    prot.preparations().lineTagDistance = -1.0;
    SBBList list;
    SeqBuildBlockCSat fat(&list);
    SeqBuildBlockLineTag tag(&list);
    // Joins behind the failing block. Had the list gone on after the failure, its last prepared
    // block would be this one and not the tag.
    SeqBuildBlockMSat after(&list);
    double energy = 0.0;
    EXPECT_FALSE(list.prepSBBAll(&prot, &lim, &expo, &energy));
    EXPECT_EQ(list.getpSBBLastPrep(), &tag);
    EXPECT_EQ(list.getNLSStatus(), tag.getNLSStatus());
    EXPECT_TRUE(status::isFailure(list.getNLSStatus()));
}

TEST(SBBListMembership, BlocksLeaveWhenDestroyedAndOutliveTheirList)
{
    SBBList list;
    {
        SeqBuildBlockCSat temporary(&list);
        EXPECT_EQ(list.size(), 1u);
    }
    EXPECT_EQ(list.size(), 0u);
    // Held by pointer so that the list can be destroyed while the block on the stack is still
    // alive.
    auto other = std::make_unique<SBBList>();
    SeqBuildBlockMSat block(other.get());
    other.reset();
    // The dying list has to clear the back pointer of its members, or the block would keep the
    // address of a destroyed list.
    EXPECT_EQ(block.getSBBList(), nullptr);
    EXPECT_FALSE(block.addToSBBList(nullptr));
}

TEST(GradientPerformance, EveryModeAndRoleIsThereFromConstruction)
{
    // The scanner is chosen before the block is built because the table is compared without any
    // call to prep.
    setCurrentScanner(*findScannerPreset("3t"));
    SeqBuildBlockCSat block;
    const GPAProxy gpa;
    for (SEQ::Gradients mode : gradientModes)
        for (long role = 0; role < gradientRoles; ++role) {
            EXPECT_DOUBLE_EQ(block.getMaxMagnitude(mode, role), gpa.getGradMaxAmpl(mode, role)) << mode << role;
            EXPECT_DOUBLE_EQ(block.getMinRiseTime(mode, role), gpa.getGradMinRiseTime(mode, role)) << mode << role;
        }
}

TEST(GradientPerformance, SettersAddressModesAndRolesAndTheDefaultsComeBack)
{
    setCurrentScanner(*findScannerPreset("3t"));
    SeqBuildBlockCSat block;
    // Role 3 is the witness: the setter below addresses role 2 and must leave this value alone.
    const double original = block.getMinRiseTime(SEQ::GRAD_FAST, 3);
    // The values go in the order fast, normal, whisper, and the last argument picks the role.
    block.setMinRiseTimes(11.0, 12.0, 13.0, 2);
    EXPECT_EQ(block.getMinRiseTime(SEQ::GRAD_FAST, 2), 11.0);
    EXPECT_EQ(block.getMinRiseTime(SEQ::GRAD_NORMAL, 2), 12.0);
    EXPECT_EQ(block.getMinRiseTime(SEQ::GRAD_WHISPER, 2), 13.0);
    EXPECT_EQ(block.getMinRiseTime(SEQ::GRAD_FAST, 3), original) << "other roles keep theirs";
    block.setMaxMagnitudes(7.0, 7.0, 7.0, allGradientRoles);
    for (long role = 0; role < gradientRoles; ++role)
        EXPECT_EQ(block.getMaxMagnitude(SEQ::GRAD_NORMAL, role), 7.0);

    MrProt prot;
    prot.gradSpec().gswdMinRiseTime = 25.0;
    block.setGSWDGradientPerformance(&prot, nullptr);
    EXPECT_EQ(block.getMinRiseTime(SEQ::GRAD_FAST_GSWD_RISETIME, 4), 25.0);
    EXPECT_EQ(block.getMaxMagnitude(SEQ::GRAD_NORMAL_GSWD_RISETIME, 4), 7.0) << "the amplitude of its base mode";
    EXPECT_EQ(block.getMinRiseTime(SEQ::GRAD_FAST, 2), 11.0) << "the plain modes stay";
    // Zero is not taken as a rise time. The whisper variant then gets 11.0, the fast value set for
    // role 2, and not the 13.0 of its own base mode.
    prot.gradSpec().gswdMinRiseTime = 0.0;
    block.setGSWDGradientPerformance(&prot, nullptr);
    EXPECT_EQ(block.getMinRiseTime(SEQ::GRAD_WHISPER_GSWD_RISETIME, 2), 11.0) << "mode 1's rise time by default";

    block.setDefaultGradientPerformance();
    EXPECT_EQ(block.getMinRiseTime(SEQ::GRAD_FAST, 3), original);
    EXPECT_EQ(block.getMinRiseTime(SEQ::GRAD_FAST, 2), original);
}

TEST(KernelCalculationLimits, FactorsReachToTheNextStep)
{
    using L = KernelCalculationLimits;
    // The zeros at the end are unused places and not steps, so no value is ever divided by them.
    const L::Steps steps{60, 120, 180, 280, 350, 0, 0, 0, 0, 0};
    struct Case
    {
        double value;
        double lower;
        double upper;
    };
    // 100 lies between 60 and 120 and gives 1.667 and 0.833. On a step both factors are 1. Above
    // the last step only the lower factor differs from 1, below the first only the upper one, and
    // a value of zero gives 1 for both.
    for (const Case& c : {Case{100.0, 100.0 / 60.0, 100.0 / 120.0}, Case{120.0, 1.0, 1.0},
                          Case{400.0, 400.0 / 350.0, 1.0}, Case{50.0, 1.0, 50.0 / 60.0}, Case{0.0, 1.0, 1.0}}) {
        EXPECT_DOUBLE_EQ(L::lowerFactor(c.value, steps), c.lower) << c.value;
        EXPECT_DOUBLE_EQ(L::upperFactor(c.value, steps), c.upper) << c.value;
    }
    EXPECT_EQ(L::lowerFactor(100.0, L::Steps{}), 1.0);

    MrProt prot;
    prot.sliceGroup().readoutFOV = 250.0;
    KernelCalculationLimits limits;
    EXPECT_EQ(limits.getFactorForPixelSizeRO(&prot), 1.0) << "no steps, no factor";
    limits.setLimitsForReadFOV(60, 120, 180, 280, 350, 0, 0, 0, 0, 0);
    // A field of view of 250 lies between the steps 180 and 280, so the factors are about 1.389
    // and 0.893.
    EXPECT_DOUBLE_EQ(limits.getFactorForPixelSizeRO(&prot), 250.0 / 180.0);
    EXPECT_DOUBLE_EQ(limits.getFactorForUpperPixelSizeRO(&prot), 250.0 / 280.0);
    limits.setGSGradPerfLimitFactor(0.3, &prot);
    EXPECT_DOUBLE_EQ(limits.getFactorForSliceThickness(&prot), 1.0) << "the reserve of a slice lobe changes no factor";
    limits.setDefaultLimits();
    EXPECT_EQ(limits.getFactorForPixelSizeRO(&prot), 1.0);
}

} // namespace
