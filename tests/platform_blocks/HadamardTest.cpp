// Simultaneous excitation: the dual-band pulse counts the energy of both bands and needs two pulses of one duration.

#include "BlockTestSetup.h"

#include "platform/blocks/SeqBuildBlockHadamard.h"

namespace {

class Hadamard : public BlockTest
{
protected:
    // Gives both bands the same thickness and bandwidth-time product, so that the tests vary
    // duration and flip angle alone. The sampling is one point per 5 us.
    static void shape(sRF_PULSE_SINC& pulse, long duration, double flip)
    {
        pulse.setDuration(duration);
        pulse.setSamples(duration / 5);
        pulse.setFlipAngle(flip);
        pulse.setThickness(5.0);
        pulse.setBandwidthTimeProduct(2.7);
    }

    // The pulses are declared before the block that is given their addresses, so they are
    // destroyed after it.
    sRF_PULSE_SINC first;
    sRF_PULSE_SINC second;
    SeqBuildBlockHadamard block;
};

TEST_F(Hadamard, CountsBothBandsOnlyWithSimultaneousExcitation)
{
    shape(first, 2000, 20.0);
    shape(second, 2000, 30.0);
    ASSERT_TRUE(block.setHadamardPulses(&first, &second, &prot, &expo));
    ASSERT_TRUE(block.prep(&prot, &lim, &expo));
    EXPECT_FALSE(block.isSimultaneous());
    // Although two pulses are set, only the first one counts while the protocol leaves
    // simultaneous excitation off.
    EXPECT_DOUBLE_EQ(block.getEnergyPerRequest(), first.getEnergy());

    // The mode takes effect through prep, so each change of the protocol here is followed by a new
    // one.
    prot.simultaneousExcitation = SEQ::SIMULTANEOUS_EXCITATION_HADAMARD;
    ASSERT_TRUE(block.prep(&prot, &lim, &expo));
    EXPECT_TRUE(block.isSimultaneous());
    EXPECT_DOUBLE_EQ(block.getEnergyPerRequest(), first.getEnergy() + second.getEnergy());
    // The loop counter sets the phase of the partner band; a count of 1 turns it by 180 degrees.
    block.setHadamardLoopCounter(1);
    EXPECT_EQ(block.getPartnerPhase(), 180.0);
    ASSERT_TRUE(block.run(&prot, &lim, &expo, &slice()));
    EXPECT_EQ(recorder.rfPulses.size(), 1u) << "one dual-band event";
    EXPECT_NEAR(recorder.energy(), block.getEnergyPerRequest(), 1e-12) << "the event plays both bands";

    prot.simultaneousExcitation = SEQ::SIMULTANEOUS_EXCITATION_OFF;
    ASSERT_TRUE(block.prep(&prot, &lim, &expo));
    // The recorder sums the energy of all pulses it holds, so the dual-band event has to go first.
    recorder.rfPulses.clear();
    ASSERT_TRUE(block.run(&prot, &lim, &expo, &slice()));
    EXPECT_NEAR(recorder.energy(), first.getEnergy(), 1e-12) << "a single band again";
}

TEST_F(Hadamard, RefusesBandsOfDifferentDuration)
{
    prot.simultaneousExcitation = SEQ::SIMULTANEOUS_EXCITATION_HADAMARD;
    shape(first, 2000, 20.0);
    shape(second, 2560, 20.0);
    // Setting the pulses succeeds despite 2000 against 2560 us; the mismatch is refused in prep.
    ASSERT_TRUE(block.setHadamardPulses(&first, &second, &prot, &expo));
    EXPECT_FALSE(block.prep(&prot, &lim, &expo));
    EXPECT_EQ(block.getNLSStatus(), status::general);
}

} // namespace
