// The plain slice-selective excitation: where its pulse sits on the slice lobe, and the moments the kernel must
// refocus and compensate, integrated from what the block plays.

#include "BlockTestSetup.h"

#include "platform/blocks/SeqBuildBlockExcitation.h"

#include <cmath>
#include <ostream>

namespace {

using events::LogicalAxis;

constexpr double momentTolerance = 1e-6; // mT/m us, relative to values of 1e3..1e6

// One pulse shape for the excitation test. The polarity is the sign the slice lobe must take, and
// an asymmetry of 0.5 puts the RF centre in the middle of the pulse.
struct ExcitationCase
{
    const char* name;
    long duration;
    double polarity;
    double asymmetry;
};

// Names the case in test listings and failure messages.
void PrintTo(const ExcitationCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlainExcitation : public BlockTest, public ::testing::WithParamInterface<ExcitationCase>
{
protected:
    // Plays the block in its own event block and returns the RF centre in recorder time.
    double playOwnBlock(SeqBuildBlockExcitationRFPulse& block)
    {
        // The fatal ASSERT macros only work in functions that return void, so this helper uses
        // EXPECT and carries on after a failure.
        EXPECT_TRUE(block.run(&prot, &lim, &expo, &slice()));
        EXPECT_EQ(recorder.rfPulses.size(), 1u);
        // The fallback keeps a block that played no pulse from indexing an empty list.
        return recorder.rfPulses.empty() ? 0.0 : recorder.rfPulses[0].centre;
    }

    // The block is handed the address of this pulse and prepares this very object. As a fixture
    // member it outlives the block, which is local to the test body.
    sRF_PULSE_SINC pulse;
};

// Each case is checked twice over: the geometry of pulse and lobe as the recorder saw them, then
// the block's reported times and moments against an integration of the recorded gradient.
TEST_P(PlainExcitation, PlacesThePulseAtTheEndOfTheFlatTopAndReportsTheMomentsItPlays)
{
    const ExcitationCase& c = GetParam();
    pulse.setDuration(c.duration);
    // One sample for every 5 us: 2000 gives 400 samples, 2005 gives 401 and 2560 gives 512.
    pulse.setSamples(c.duration / 5);
    pulse.setFlipAngle(15.0);
    pulse.setThickness(5.0);
    pulse.setBandwidthTimeProduct(2.7);
    pulse.setAsymmetry(c.asymmetry);
    pulse.setRequiredGSPolarity(c.polarity);
    SeqBuildBlockExcitationRFPulse block;
    // The pulse is attached before prep, which fails without one.
    ASSERT_TRUE(block.setExcitationRFPulse(&pulse, &prot, &expo));
    ASSERT_TRUE(block.prep(&prot, &lim, &expo)) << std::hex << block.getNLSStatus();
    EXPECT_TRUE(pulse.isPrepared()) << "the block prepares an unprepared pulse";

    const double centre = playOwnBlock(block);
    ASSERT_EQ(recorder.gradients.size(), 1u);
    const PlayedGradient& lobe = recorder.gradients[0];
    const PlayedRF& rf = recorder.rfPulses[0];
    EXPECT_EQ(lobe.axis, LogicalAxis::Slice);
    EXPECT_EQ(lobe.start, 0.0) << "the lobe starts the block";
    // The recorded duration covers the ramp up and the flat top but not the ramp down. Any flat
    // top longer than the pulse therefore lies before it: a pulse of 2005 us on a flat top of 2010
    // us would start 5 us after the ramp.
    EXPECT_EQ(rf.start + static_cast<double>(rf.duration), lobe.start + lobe.duration) << "the pulse ends the flat top";
    EXPECT_GE(rf.start, lobe.start + lobe.rampUp) << "the pulse lies on the flat top";
    EXPECT_GT(lobe.amplitude * c.polarity, 0.0) << "the lobe has the pulse's polarity";
    EXPECT_LE(block.getRequiredLeadTime(), SeqBuildBlockExcitation::maxLeadTime_us);
    // The lead time stays a multiple of 10 us, also for the pulse of 2005 us.
    EXPECT_EQ(block.getRequiredLeadTime() % 10, 0);

    // The block's own times count from its start, the lead time after the lobe's start.
    const double blockStart = static_cast<double>(block.getRequiredLeadTime());
    // The recorder counts from the start of the lobe and the block from its own start, so the lead
    // time is added before the two RF centres are compared.
    EXPECT_DOUBLE_EQ(centre, blockStart + static_cast<double>(block.getlRFCenterTime()));
    const GradAxisDataForSBBExcitation data = block.getGSData();
    const double busy = blockStart + static_cast<double>(data.getlBusyTime());
    EXPECT_DOUBLE_EQ(busy, lobe.start + lobe.duration + lobe.rampDown);
    // Spins gather slice moment only from the RF centre on. What the kernel must play to refocus
    // them is therefore the negative of the area from that centre to the end of the ramp down.
    EXPECT_NEAR(data.getdRequiredRefocusingMoment(), -recorder.moment(LogicalAxis::Slice, centre, busy),
                momentTolerance * std::fabs(data.getdRequiredRefocusingMoment()));
    // The first moment takes the RF centre as its time origin. The fixed 1e-3 keeps the tolerance
    // usable when the expected value is close to zero.
    EXPECT_NEAR(data.getdFirstMoment(), -recorder.moment(LogicalAxis::Slice, centre, busy, 1, centre),
                1e-3 + momentTolerance * std::fabs(data.getdFirstMoment()));
    EXPECT_EQ(block.getDurationPerRequest(), data.getlBusyTime());
    EXPECT_EQ(block.getTEContribution(), block.getDurationPerRequest() - block.getlRFCenterTime());
    EXPECT_DOUBLE_EQ(block.getEnergyPerRequest(), recorder.energy());
}

// Each further case departs from the first one: by the sign of the lobe, by a duration that is no
// multiple of 10 us, or by an RF centre away from the middle of a longer pulse.
INSTANTIATE_TEST_SUITE_P(Pulses, PlainExcitation,
                         ::testing::Values(ExcitationCase{"Symmetric2000", 2000, 1.0, 0.5},
                                           ExcitationCase{"Negative", 2000, -1.0, 0.5},
                                           ExcitationCase{"OffRaster2005", 2005, 1.0, 0.5},
                                           ExcitationCase{"Asymmetric", 2560, 1.0, 0.3}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(BlockTest, ARampLeftOutsideShortensTheBlockByTheLastRampDown)
{
    sRF_PULSE_SINC pulse;
    pulse.setDuration(2000);
    pulse.setSamples(400);
    pulse.setFlipAngle(15.0);
    pulse.setThickness(5.0);
    pulse.setBandwidthTimeProduct(2.7);
    SeqBuildBlockExcitationRFPulse block;
    block.setExcitationRFPulse(&pulse, &prot, &expo);
    // Set before prep, since prep works out the duration. With a ramp down of 60 us the block
    // would report 60 us less than the busy time of its gradient, which still includes the ramp.
    block.setLastRampDownOutsideSBB(true);
    ASSERT_TRUE(block.prep(&prot, &lim, &expo));
    const GradAxisDataForSBBExcitation data = block.getGSData();
    EXPECT_GT(block.getRampTimeOutsideSBB(), 0);
    EXPECT_EQ(block.getRampTimeOutsideSBB(), data.getLastRampDownTime());
    EXPECT_EQ(block.getDurationPerRequest(), data.getlBusyTime() - data.getLastRampDownTime());
}

TEST_F(BlockTest, AnExcitationWithoutPulseIsRefused)
{
    SeqBuildBlockExcitationRFPulse block;
    // The setter refuses the null pulse at once. The later prep must fail as well, even though the
    // setter's result was already available, and leave a duration of zero.
    EXPECT_FALSE(block.setExcitationRFPulse(nullptr, &prot, &expo));
    EXPECT_FALSE(block.prep(&prot, &lim, &expo));
    EXPECT_TRUE(status::isFailure(block.getNLSStatus()));
    EXPECT_EQ(block.getDurationPerRequest(), 0);
}

// The pair that follows the excitation nulls the slice moment and sets the first moment about the RF centre.
class FlowCompensation : public BlockTest, public ::testing::WithParamInterface<double>
{
protected:
    void expectCompensated(double wanted);
};

// Solves for the two lobes, plays them behind the excitation in one event block and integrates the
// slice axis from the RF centre to the end of the second lobe.
void FlowCompensation::expectCompensated(double wanted)
{
    // The helper can run several times in one test, so the recorder is emptied and its clock set
    // to zero for each run.
    recorder.restart(sRT.getTime_us());
    sRF_PULSE_SINC pulse;
    pulse.setDuration(2000);
    pulse.setSamples(400);
    pulse.setFlipAngle(15.0);
    pulse.setThickness(5.0);
    pulse.setBandwidthTimeProduct(2.7);
    SeqBuildBlockExcitationRFPulse block;
    block.setExcitationRFPulse(&pulse, &prot, &expo);
    ASSERT_TRUE(block.prep(&prot, &lim, &expo));
    sGRAD_PULSE_TRAP first;
    sGRAD_PULSE_TRAP second;
    ASSERT_TRUE(block.calculateShortestFlowCompGradients(&prot, &lim, &first, &second, wanted, SEQ::AXIS_SLICE, 1.0))
        << std::hex << block.getNLSStatus();
    EXPECT_TRUE(first.check());
    EXPECT_TRUE(second.check());
    EXPECT_EQ(second.getStartTime(), first.getStartTime() + first.getTotalTime()) << "the lobes abut";

    // Start times of the lobes count from the block's start, while the slice lobe begins earlier
    // by the lead time. Adding the lead to all three puts the beginning of the slice lobe at time
    // zero of the event block.
    const long lead = block.getRequiredLeadTime();
    ASSERT_EQ(playBlock([&] {
                  // playBlock has already opened an event block, so the excitation must insert its
                  // events there and not open its own.
                  block.setUseOwnEventBlock(false);
                  block.setStartTimeInEventBlock(lead);
                  block.run(&prot, &lim, &expo, &slice());
                  insertGradient(lead + first.getStartTime(), first);
                  insertGradient(lead + second.getStartTime(), second);
              }),
              status::ok);
    const double centre = static_cast<double>(lead + block.getlRFCenterTime());
    const double end = static_cast<double>(lead + second.getStartTime() + second.getTotalTime());
    // The zeroth moment is checked first. Once it is null, the first moment no longer depends on
    // the time origin.
    EXPECT_NEAR(recorder.moment(LogicalAxis::Slice, centre, end), 0.0, 1e-6);
    EXPECT_NEAR(recorder.moment(LogicalAxis::Slice, centre, end, 1, centre), wanted, 1e-3);
}

TEST_P(FlowCompensation, NullsTheMomentAndGivesTheFirstMomentAboutTheRFCentre)
{
    expectCompensated(GetParam());
}

// The solver remembers its recent answers: a first moment asked again, after others, still gets its own pair.
TEST_F(FlowCompensation, EachFirstMomentAskedInTurnGetsItsOwnPair)
{
    // In the second round each value comes back after two others were asked, so an answer kept for
    // a different first moment would show up here.
    for (int round = 0; round < 2; ++round)
        for (double wanted : {0.0, 2e5, -2e5}) {
            SCOPED_TRACE(wanted);
            expectCompensated(wanted);
        }
}

// These values reach only the TEST_P above. The TEST_F on the same fixture has no parameter and
// must not call GetParam.
INSTANTIATE_TEST_SUITE_P(FirstMoments, FlowCompensation, ::testing::Values(0.0, 2e5, -2e5));

} // namespace
