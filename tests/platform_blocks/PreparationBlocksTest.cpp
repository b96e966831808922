// Saturation, tagging, inversion and spoiler blocks: active only when the protocol asks for them, each then playing one
// event block of exactly its duration with the energy it reports.

#include "BlockTestSetup.h"

#include "platform/blocks/SBBList.h"
#include "platform/blocks/SeqBuildBlockCSat.h"
#include "platform/blocks/SeqBuildBlockInversion.h"
#include "platform/blocks/SeqBuildBlockMSat.h"
#include "platform/blocks/SeqBuildBlockRSat.h"
#include "platform/blocks/SeqBuildBlockSpoilGrad.h"
#include "platform/blocks/SeqBuildBlockTSat.h"
#include "platform/blocks/SeqBuildBlockTagging.h"

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

namespace {

using events::LogicalAxis;

// One row of the block table: how to build the block, how to make the protocol ask for it, and how
// many RF pulses of which role it must then play.
struct BlockCase
{
    const char* name;
    // A factory and not a finished block, so each test builds a fresh one that joins the list of
    // its own fixture.
    std::function<std::unique_ptr<PreparationPulseBlock>(SBBList*)> make;
    std::function<void(MrProt&)> activate;
    int pulses;
    RFRole role;
};

// Names the case in test listings and failure messages.
void PrintTo(const BlockCase& c, std::ostream* os)
{
    *os << c.name;
}

// Works for block types that can be constructed from a list pointer alone.
template <class Block> std::function<std::unique_ptr<PreparationPulseBlock>(SBBList*)> maker()
{
    return [](SBBList* list) { return std::make_unique<Block>(list); };
}

// Water saturation shares its class with fat saturation and differs by a mode set after
// construction, so maker cannot build it.
std::unique_ptr<PreparationPulseBlock> waterSat(SBBList* list)
{
    auto block = std::make_unique<SeqBuildBlockCSat>(list);
    block->setCSatMode(SeqBuildBlockCSat::waterSaturation);
    return block;
}

// Some types appear twice, because the protocol decides what they play: the selective inversion
// block gives an inversion pulse in one row and a saturation pulse in another. The spoiler has no
// switch of its own here and becomes active with magnetisation transfer. It plays no pulse, so its
// role is never compared.
const BlockCase blockCases[] = {
    {"FatSat", maker<SeqBuildBlockCSat>(), [](MrProt& p) { p.preparations().fatSuppression = SEQ::FAT_SATURATION; }, 1,
     RFRole::Saturation},
    {"QuickFatSat", maker<SeqBuildBlockCSat>(),
     [](MrProt& p) { p.preparations().fatSuppression = SEQ::FAT_SATURATION_QUICK; }, 1, RFRole::Saturation},
    {"WaterSat", waterSat, [](MrProt& p) { p.preparations().waterSuppression = SEQ::WATER_SATURATION; }, 1,
     RFRole::Saturation},
    {"MSat", maker<SeqBuildBlockMSat>(), [](MrProt& p) { p.preparations().mtc = true; }, 1, RFRole::Saturation},
    {"RSat", maker<SeqBuildBlockRSat>(), [](MrProt& p) { p.preparations().rsats = 1; }, 1, RFRole::Saturation},
    {"TSat", maker<SeqBuildBlockTSat>(), [](MrProt& p) { p.preparations().tsats = 1; }, 1, RFRole::Saturation},
    {"LineTag", maker<SeqBuildBlockLineTag>(), [](MrProt& p) { p.preparations().tagging = SEQ::TAGGING_LINE; }, 2,
     RFRole::Tagging},
    {"GridTag", maker<SeqBuildBlockGridTag>(), [](MrProt& p) { p.preparations().tagging = SEQ::TAGGING_GRID; }, 4,
     RFRole::Tagging},
    {"Inversion", maker<SeqBuildBlockIRsel>(), [](MrProt& p) { p.preparations().inversion = SEQ::SLICE_SELECTIVE; }, 1,
     RFRole::Inversion},
    {"SelectiveRecovery", maker<SeqBuildBlockIRsel>(),
     [](MrProt& p) { p.preparations().saturationRecovery = SEQ::SATREC_SLICE_SELECTIVE; }, 1, RFRole::Saturation},
    {"NonSelectiveInversion", maker<SeqBuildBlockIRns>(),
     [](MrProt& p) { p.preparations().inversion = SEQ::VOLUME_SELECTIVE; }, 1, RFRole::Inversion},
    {"DarkBlood", maker<SeqBuildBlockDB>(), [](MrProt& p) { p.preparations().darkBlood = true; }, 2, RFRole::Inversion},
    {"Spoiler", maker<SeqBuildBlockSpoilGrad>(), [](MrProt& p) { p.preparations().mtc = true; }, 0, RFRole::Saturation},
};

class PreparationBlock : public BlockTest, public ::testing::WithParamInterface<BlockCase>
{
protected:
    // As a fixture member the list outlives the blocks, which are local to the test bodies.
    SBBList list;
};

// The protocol is left at its defaults, which ask for none of these blocks. Being switched off is
// no error, so both prep and run return true, yet no event block may be opened.
TEST_P(PreparationBlock, InactiveItPreparesTruePlaysNothingAndCountsNothing)
{
    const auto block = GetParam().make(&list);
    ASSERT_TRUE(block->prep(&prot, &lim, &expo));
    EXPECT_FALSE(block->isPrepared());
    EXPECT_EQ(block->getDurationPerRequest(), 0);
    EXPECT_EQ(block->getEnergyPerRequest(), 0.0);
    EXPECT_TRUE(block->run(&prot, &lim, &expo, &slice()));
    EXPECT_TRUE(recorder.blocks.empty());
}

TEST_P(PreparationBlock, ActiveItPlaysOneBlockOfItsDurationAndEnergy)
{
    const BlockCase& c = GetParam();
    // The protocol is changed before prep, since prep decides whether the block is active.
    c.activate(prot);
    const auto block = c.make(&list);
    ASSERT_TRUE(block->prep(&prot, &lim, &expo)) << std::hex << block->getNLSStatus();
    ASSERT_TRUE(block->isPrepared());
    ASSERT_TRUE(block->run(&prot, &lim, &expo, &slice())) << std::hex << block->getNLSStatus();
    ASSERT_EQ(recorder.blocks.size(), 1u);
    EXPECT_EQ(recorder.blocks[0].duration, block->getDurationPerRequest());
    // Durations must be whole multiples of 10 us.
    EXPECT_EQ(block->getDurationPerRequest() % 10, 0);
    ASSERT_EQ(static_cast<int>(recorder.rfPulses.size()), c.pulses);
    // The recorded energy is the sum over all pulses, so a grid tag has to report all four of its
    // pulses and not just one.
    EXPECT_NEAR(recorder.energy(), block->getEnergyPerRequest(), 1e-12);
    for (const PlayedRF& rf : recorder.rfPulses) {
        EXPECT_EQ(rf.role, c.role);
        EXPECT_GT(rf.energy, 0.0);
    }
    // Without pulses the checks above would also pass for an empty event block, so the gradients
    // must show that something was played.
    if (c.pulses == 0) {
        EXPECT_FALSE(recorder.gradients.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, PreparationBlock, ::testing::ValuesIn(blockCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(BlockTest, FatSaturationSitsOnTheFatResonance)
{
    prot.preparations().fatSuppression = SEQ::FAT_SATURATION;
    SeqBuildBlockCSat fat;
    ASSERT_TRUE(fat.prep(&prot, &lim, &expo));
    ASSERT_TRUE(fat.run(&prot, &lim, &expo, &slice()));
    ASSERT_EQ(recorder.rfPulses.size(), 1u);
    // Fat lies 3.3 ppm below water. The factor 1e6 takes gamma from MHz/T to Hz/T; with 42.58
    // MHz/T and 3 T the offset would be about -421.5 Hz.
    const double expected = -3.3e-6 * currentScanner().gamma * 1e6 * currentScanner().nominalB0;
    EXPECT_NEAR(recorder.rfPulses[0].frequency, expected, 1e-6 * std::fabs(expected));
    EXPECT_NEAR(recorder.rfPulses[0].flip, SeqBuildBlockCSat::defaultFlipAngle, 1e-12);
}

TEST_F(BlockTest, InversionTurnsByHalfARoundAndRecoveryByAQuarter)
{
    struct Case
    {
        long inversion;
        long recovery;
        double flip;
    };
    // Each case also switches the other preparation off, because both turns of the loop work on
    // the same protocol.
    for (const Case& c : {Case{SEQ::SLICE_SELECTIVE, SEQ::SATREC_NONE, 180.0},
                          Case{SEQ::INVERSION_OFF, SEQ::SATREC_SLICE_SELECTIVE, 90.0}}) {
        prot.preparations().inversion = c.inversion;
        prot.preparations().saturationRecovery = c.recovery;
        // Without the restart the second turn would find two recorded pulses.
        recorder.restart(sRT.getTime_us());
        SeqBuildBlockIRsel block;
        ASSERT_TRUE(block.prep(&prot, &lim, &expo));
        ASSERT_TRUE(block.run(&prot, &lim, &expo, &slice()));
        ASSERT_EQ(recorder.rfPulses.size(), 1u);
        EXPECT_EQ(recorder.rfPulses[0].flip, c.flip);
    }
}

TEST_F(BlockTest, SpoilerPlaysItsMomentsAndTakesASetDurationForOnePreparation)
{
    // The spoiler becomes active because a regional saturation is requested.
    prot.preparations().rsats = 1;
    SeqBuildBlockSpoilGrad spoiler;
    ASSERT_TRUE(spoiler.prep(&prot, &lim, &expo));
    // With no duration set, prep chooses the length itself; this value is the reference for the
    // checks further down.
    const long shortest = spoiler.getDurationPerRequest();
    ASSERT_TRUE(spoiler.run(&prot, &lim, &expo, &slice()));
    const double end = static_cast<double>(shortest);
    EXPECT_NEAR(recorder.moment(LogicalAxis::Phase, 0.0, end), SeqBuildBlockSpoilGrad::defaultPhaseMoment, 1e-6);
    EXPECT_NEAR(recorder.moment(LogicalAxis::Read, 0.0, end), SeqBuildBlockSpoilGrad::defaultReadMoment, 1e-6);
    EXPECT_NEAR(recorder.moment(LogicalAxis::Slice, 0.0, end), SeqBuildBlockSpoilGrad::defaultSliceMoment, 1e-6);
    EXPECT_EQ(spoiler.getEnergyPerRequest(), 0.0);

    const long longer = shortest + 5000;
    spoiler.setDuration(longer);
    ASSERT_TRUE(spoiler.prep(&prot, &lim, &expo));
    EXPECT_EQ(spoiler.getDurationPerRequest(), longer);
    // Prepared again without a new setDuration, the block must fall back to its own length.
    ASSERT_TRUE(spoiler.prep(&prot, &lim, &expo));
    EXPECT_EQ(spoiler.getDurationPerRequest(), shortest) << "the set duration holds for one preparation";

    // The moments go in the order phase, read, slice. They take effect with the next prep.
    spoiler.setMoments(0.0, -19000.0, 149000.0);
    ASSERT_TRUE(spoiler.prep(&prot, &lim, &expo));
    // Empties the recorder and restarts its clock, so that the integrals below cover the second
    // run alone.
    recorder.restart(sRT.getTime_us());
    ASSERT_TRUE(spoiler.run(&prot, &lim, &expo, &slice()));
    // The end is read again because the new moments can need another duration.
    const double end2 = static_cast<double>(spoiler.getDurationPerRequest());
    EXPECT_NEAR(recorder.moment(LogicalAxis::Read, 0.0, end2), -19000.0, 1e-6);
    EXPECT_NEAR(recorder.moment(LogicalAxis::Slice, 0.0, end2), 149000.0, 1e-6);
}

TEST_F(BlockTest, RegionalSaturationsServeTheBandsInTheOrderOfJoining)
{
    SBBList list;
    // Declared in the reverse of the order in which they join, so the test can tell joining order
    // from construction order.
    SeqBuildBlockRSat second;
    SeqBuildBlockRSat first;
    ASSERT_TRUE(first.addToSBBList(&list));
    ASSERT_TRUE(second.addToSBBList(&list));
    ASSERT_TRUE(first.addToSBBList(&list)) << "joining twice changes nothing";
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(first.getBandIndex(), 0);
    EXPECT_EQ(second.getBandIndex(), 1);
    // With one band requested, only the block with index 0 has a band to serve; index 1 stays
    // inactive.
    prot.preparations().rsats = 1;
    EXPECT_TRUE(first.isActive(prot));
    EXPECT_FALSE(second.isActive(prot));

    // The band's position along its normal sets the pulse's frequency.
    MrRSat& band = prot.preparations().rsat[0];
    // The band lies 40 mm from the isocentre along its own normal, which here is the slice
    // direction.
    band.position = {0.0, 0.0, 40.0};
    band.normal = {0.0, 0.0, 1.0};
    ASSERT_TRUE(first.prep(&prot, &lim, &expo));
    ASSERT_TRUE(first.run(&prot, &lim, &expo, &slice()));
    ASSERT_EQ(recorder.rfPulses.size(), 1u);
    // The amplitude is read at the pulse centre. The offset is gamma times gradient times
    // distance, with mT/m and mm each scaled by 1e-3: at 10 mT/m and 42.58 MHz/T, 40 mm would give
    // 17032 Hz. Only the size is compared, not the sign.
    const double gradient = recorder.amplitude(LogicalAxis::Slice, recorder.rfPulses[0].centre);
    EXPECT_NEAR(std::fabs(recorder.rfPulses[0].frequency),
                std::fabs(currentScanner().gamma * 1e6 * gradient * 1e-3 * 40.0 * 1e-3), 1e-6);

    // The bands follow every change of membership.
    {
        SBBList other;
        // Joining another list takes the block out of its former one, so the remaining block moves
        // up from index 1 to 0.
        ASSERT_TRUE(first.addToSBBList(&other));
        EXPECT_EQ(second.getBandIndex(), 0);
        // Takes index 1 behind the remaining block and gives it up again at the closing brace.
        SeqBuildBlockRSat third(&list);
        EXPECT_EQ(third.getBandIndex(), 1);
    }
    // The block outlived the list it had moved to; -1 stands for belonging to no list.
    EXPECT_EQ(first.getBandIndex(), -1) << "its list is gone";
    SeqBuildBlockRSat fourth(&list);
    EXPECT_EQ(fourth.getBandIndex(), 1) << "the third has left";
}

TEST_F(BlockTest, AfterAFailedPreparationTheRunFails)
{
    prot.preparations().tagging = SEQ::TAGGING_LINE;
    // A line distance of zero makes prep fail although tagging is switched on.
    prot.preparations().lineTagDistance = 0.0;
    SeqBuildBlockLineTag tag;
    EXPECT_FALSE(tag.prep(&prot, &lim, &expo));
    // Differs from a block that is merely inactive, whose run returns true: after a failed prep
    // the run must fail too, and still open no event block.
    EXPECT_FALSE(tag.run(&prot, &lim, &expo, &slice()));
    EXPECT_TRUE(status::isFailure(tag.getNLSStatus()));
    EXPECT_TRUE(recorder.blocks.empty());
}

} // namespace

namespace {

TEST_F(BlockTest, TravellingSaturationSitsItsGapBeyondTheSlice)
{
    prot.preparations().tsats = 1;
    // With a slice of 5 mm the centre of the band lies 2.5 + 10 + 20 = 32.5 mm from the centre of
    // the slice.
    prot.preparations().tsatGapToSlice = 10.0;
    prot.preparations().tsatThickness = 40.0;
    SeqBuildBlockTSat tsat;
    ASSERT_TRUE(tsat.prep(&prot, &lim, &expo));
    ASSERT_TRUE(tsat.run(&prot, &lim, &expo, &slice()));
    ASSERT_EQ(recorder.rfPulses.size(), 1u);
    // Centre of the band: half the slice, the gap and half the band from the slice's centre.
    const double distance_mm = 0.5 * prot.sliceGroup().thickness + 10.0 + 20.0;
    // The gradient under the pulse turns that distance into a frequency: 10 mT/m and 42.58 MHz/T
    // would give about 13839 Hz. The absolute values leave open on which side of the slice the
    // band lies.
    const double gradient = recorder.amplitude(LogicalAxis::Slice, recorder.rfPulses[0].centre);
    EXPECT_NEAR(std::fabs(recorder.rfPulses[0].frequency),
                std::fabs(currentScanner().gamma * 1e6 * gradient * 1e-3 * distance_mm * 1e-3), 1e-6);
}

} // namespace
