// The kernel's timing, played: the block lasts the minimum TR with its fills, the next excitation waits for the
// receiver after the last sample, and a derived kernel's own events delay every event of the kernel.

#include "tests/kernel/KernelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using kernel_test::KernelSetup;

TEST(KernelTiming, PlaysOneBlockOfTheMinimumTRAndTheFills)
{
    KernelSetup setup;
    setup.kernel.setlTRFill(1230);
    setup.kernel.setlTRFillEnd(500);
    ASSERT_TRUE(setup.prepare());
    ASSERT_TRUE(setup.play({10, 20}));
    ASSERT_EQ(setup.blocks().size(), 2u);
    for (const physics::PlayedBlock& block : setup.blocks())
        EXPECT_EQ(block.duration, setup.kernel.getlTRMin() + 1230 + 500);
    EXPECT_EQ(setup.kernel.getDurationPerRequest(), setup.kernel.getlTRMin() + 1230 + 500);
}

} // namespace

namespace {

// The receiver needs this long after its last sample before the next RF pulse: six dwell times and 20 us, at least
// 50 us, the dwell time being the protocol's per oversampled sample.
double readoutToRFGap_us(long dwell_ns)
{
    return std::max(50.0, 6.0 * dwell_ns * 1e-3 + 20.0);
}

TEST(KernelTiming, TheNextExcitationWaitsForTheReceiverAfterTheLastSample)
{
    for (auto type :
         {SeqBuildBlockZEBKernel::Spoiler, SeqBuildBlockZEBKernel::Rewinder, SeqBuildBlockZEBKernel::Constant}) {
        KernelSetup setup;
        setup.prot.te()[0] = 3600;
        setup.kernel.seteReadOutGradType(type);
        setup.kernel.setbPerformNegativeTEFillCheck(false);
        ASSERT_TRUE(setup.prepare()) << type;
        ASSERT_TRUE(setup.play({0, 127, 64})) << type << " " << events::lastRefusal();
        const auto& blocks = setup.blocks();
        for (std::size_t b = 0; b + 1 < blocks.size(); ++b) {
            const physics::PlayedReadout& adc = blocks[b].readouts.back();
            const double lastSample =
                static_cast<double>(blocks[b].start + adc.start) + adc.columns * adc.dwell_ns * 1e-3;
            const double nextRF = static_cast<double>(blocks[b + 1].start + blocks[b + 1].rfPulses.front().start);
            EXPECT_GE(nextRF - lastSample, readoutToRFGap_us(kernel_test::dwell_ns)) << type << " block " << b;
        }
    }
}

} // namespace

namespace {

// A derived kernel that plays events of its own before the kernel's.
class DelayingKernel : public SeqBuildBlockZEBKernel
{
public:
    DelayingKernel() : SeqBuildBlockZEBKernel(nullptr) {}
    static constexpr long delay_us = 200;

protected:
    bool runAdditionalTiming(MrProt*, SeqLim*, SeqExpo*, sSLICE_POS*, long* plDuration) override
    {
        *plDuration = delay_us;
        return true;
    }
};

TEST(KernelTiming, AdditionalTimingOfADerivedKernelDelaysEveryEvent)
{
    KernelSetup plain;
    ASSERT_TRUE(plain.prepare());
    ASSERT_TRUE(plain.play({10}));

    // The same set-up with the derived kernel in place of the plain one.
    KernelSetup delayed;
    DelayingKernel kernel;
    ASSERT_TRUE(delayed.prepare(kernel));
    ASSERT_TRUE(delayed.play(kernel, {10}));

    const physics::PlayedBlock& a = plain.blocks()[0];
    const physics::PlayedBlock& b = delayed.blocks()[0];
    EXPECT_EQ(b.duration, a.duration + DelayingKernel::delay_us);
    ASSERT_EQ(a.gradients.size(), b.gradients.size());
    for (std::size_t i = 0; i < a.gradients.size(); ++i)
        EXPECT_EQ(b.gradients[i].start, a.gradients[i].start + DelayingKernel::delay_us) << a.gradients[i].id;
    EXPECT_EQ(b.rfPulses[0].start, a.rfPulses[0].start + DelayingKernel::delay_us);
    EXPECT_EQ(b.readouts[0].start, a.readouts[0].start + DelayingKernel::delay_us);
}

} // namespace
