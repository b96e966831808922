// What the kernel refuses, with its text and status, and what forgets a calculated timing.

#include "tests/kernel/KernelFixture.h"
#include "tests/kernel/TraceCapture.h"

#include "src/acquisition/ZEBTiming.h"

#include <functional>
#include <ostream>

#include <gtest/gtest.h>

namespace {

using kernel_test::KernelSetup;

// Each row becomes one test: name is its suffix, which GoogleTest needs to be unique and made of
// letters, digits and underscores; change is applied to a fresh KernelSetup; text must then appear
// in the trace.
struct RefusedSetting
{
    const char* name;
    const char* text;
    std::function<void(KernelSetup&)> change;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter in
// its messages; without it the struct would appear as raw bytes.
void PrintTo(const RefusedSetting& setting, std::ostream* out)
{
    *out << setting.name;
}

class KernelRefuses : public ::testing::TestWithParam<RefusedSetting>
{
};

TEST_P(KernelRefuses, TheSettingWithItsText)
{
    KernelSetup setup;
    GetParam().change(setup);
    // The capture is created after the change and just before prepare(), so the text is looked for
    // in what the preparation traces.
    TraceCapture traces;
    EXPECT_FALSE(setup.prepare());
    // Every row expects the same general status, so only the text shows which rule refused the
    // setting.
    EXPECT_EQ(setup.kernel.getNLSStatus(), status::general);
    EXPECT_TRUE(traces.contains(GetParam().text)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, KernelRefuses,
    ::testing::Values(
        RefusedSetting{"three_contrasts", "Number of contrasts to large", [](KernelSetup& s) { s.prot.contrasts = 3; }},
        // No contrast at all would address the readouts below their first.
        RefusedSetting{"no_contrast", "Number of contrasts to large", [](KernelSetup& s) { s.prot.contrasts = 0; }},
        RefusedSetting{"slice_flow_compensation_in_3d",
                       "Flow compensation in slice direction supported for 3D imaging.",
                       [](KernelSetup& s) {
                           s.prot.kSpace().dimension = SEQ::DIM_3;
                           s.prot.kSpace().partitions = 32;
                           s.prot.flowCompensation()[0] = SEQ::FLOW_COMPENSATION_READ_SLICE;
                       }},
        RefusedSetting{"prescan_without_pulse", "No valid pre rf-pulse defined for Belvane.",
                       [](KernelSetup& s) { s.kernel.setbPrepareBelvanePreScan(true); }},
        RefusedSetting{"balanced_slice_spoiler", "No spoiler possible in case of a balanced gradient scheme",
                       [](KernelSetup& s) {
                           // The message names a combination, so the row sets both halves: the
                           // balanced slice gradient and a nonzero relative dephasing moment.
                           s.kernel.setbBalancedGradMomentSliceSelect(true);
                           s.kernel.setdRelSSDephasingMoment(1.0);
                       }},
        RefusedSetting{"spoiler_without_rewinder", "No spoiler possible if gradient pulse has been switched off",
                       [](KernelSetup& s) {
                           s.kernel.setbUseRewinder(false);
                           s.kernel.setdRelSSDephasingMoment(1.0);
                       }},
        RefusedSetting{"phase_stabilisation_negative_readout",
                       "Phase stabilization does not support negative readout polarity",
                       [](KernelSetup& s) {
                           s.prot.phaseStabilisation = true;
                           s.kernel.seteReadOutPolarity(SeqBuildBlockZEBKernel::Negative);
                       }},
        RefusedSetting{"unknown_water_excitation", "Unknown water excitation mode.",
                       [](KernelSetup& s) { s.kernel.seteWEMode(static_cast<SeqBuildBlockZEBKernel::WEMode>(7)); }},
        // Flow-compensation lobes that do not fit fail, also when the solver reports a failure status.
        RefusedSetting{"readout_flow_compensation_too_weak", "Error in calculation of flow compensation (read out).",
                       [](KernelSetup& s) {
                           // Flow compensation is requested for the first contrast only, and
                           // limits of 0.01 leave the gradients too weak for its lobes.
                           s.prot.flowCompensation()[0] = SEQ::FLOW_COMPENSATION_READ;
                           s.kernel.setMaxMagnitudes(0.01, 0.01, 0.01, 4);
                       }}),
    [](const ::testing::TestParamInfo<RefusedSetting>& param) { return std::string(param.param.name); });

// The first prepare() has to succeed, or the later refusal would not show that the setter dropped
// a timing that had been valid.
TEST(KernelState, AWindowChangeForgetsTheCalculatedTiming)
{
    KernelSetup setup;
    ASSERT_TRUE(setup.prepare());
    setup.kernel.setadRelWinAsymCol(0, 0.5);
    TraceCapture traces;
    // prep() is called directly, so nothing calculates the timing anew between the setter and this
    // refusal.
    EXPECT_FALSE(setup.kernel.prep(&setup.prot, &setup.lim, &setup.expo));
    EXPECT_EQ(setup.kernel.getNLSStatus(), status::general);
    EXPECT_TRUE(traces.contains("Kernel timing has not been calculated, yet."));
}

// The setter reports the null pulse itself, by returning false and setting the status. The failing
// prep() then shows that the rejected call also dropped the earlier timing, so a caller cannot
// ignore the return value and carry on with the previous pulse's timing.
TEST(KernelState, ANullPulseIsRefusedAndForgetsTheTiming)
{
    KernelSetup setup;
    ASSERT_TRUE(setup.prepare());
    EXPECT_FALSE(setup.kernel.setRFPulseForExcitation(nullptr));
    EXPECT_EQ(setup.kernel.getNLSStatus(), status::general);
    EXPECT_FALSE(setup.kernel.prep(&setup.prot, &setup.lim, &setup.expo));
}

// The probe supplies the shortest echo time of a symmetric readout, and both runs then ask for 200
// less. Without asymmetric echo the calculation reports a negative fill; with it the readout
// window moves and the calculation succeeds.
TEST(AsymmetricEchoTiming, MovesTheEchoForwardOnlyWhenOnlyTEIsOutOfReach)
{
    KernelSetup probe;
    // With the check off, an echo time shorter than the minimum does not fail the probe, which is
    // only needed for the minimum it calculates.
    probe.kernel.setbPerformNegativeTEFillCheck(false);
    ASSERT_TRUE(probe.prepare());
    const long symmetricMinimum = probe.kernel.getalTEMin()[0];

    for (bool asymmetricEcho : {false, true}) {
        KernelSetup setup;
        // The setup is prepared while the protocol still has its initial echo time. Only the
        // timing calculation below sees the shortened one, so its status is the result under test.
        ASSERT_TRUE(setup.prepare());
        setup.prot.te()[0] = symmetricMinimum - 200;
        setup.prot.kSpace().asymmetricEcho = asymmetricEcho;
        const Status result = fCalculateZEBTiming(setup.kernel, &setup.prot, &setup.lim, &setup.expo);
        if (!asymmetricEcho) {
            EXPECT_EQ(result, status::negativeTEFill);
            // The refused run has no valid timing to prepare or play, so it ends here.
            continue;
        }
        ASSERT_EQ(result, status::ok);
        EXPECT_DOUBLE_EQ(setup.kernel.getadRelWinAsymCol(0), 0.414);
        ASSERT_TRUE(setup.kernel.prep(&setup.prot, &setup.lim, &setup.expo));
        ASSERT_TRUE(setup.play({kernel_test::centreLine}));
        const auto readouts = setup.readouts();
        // Moving the window must not move the echo off the centre of k-space: for the centre line,
        // the played readout still has a read coordinate of zero within 1e-3.
        EXPECT_NEAR(readouts[0].k(physics::Axis::Read), 0.0, 1e-3) << readouts[0];
    }
}

} // namespace

namespace {

TEST(KernelDumps, FollowTheirDebugBitsAndStaySilentInALimitSearch)
{
    // Bit 0x80000 enables the dumps and a low bit selects one: 0x4 the imports, 0x8 the results,
    // 0x1 the running message. Neither 0x80000 nor 0x4 prints anything alone. The last row sets
    // all these bits, yet a limit search stays silent.
    const struct
    {
        unsigned long mask;
        long context;
        bool imports;
        bool results;
        bool running;
    } cases[] = {
        {0x80004, SEQ::PREP_CONTEXT_NORMAL, true, false, false},
        {0x80008, SEQ::PREP_CONTEXT_NORMAL, false, true, false},
        {0x80001, SEQ::PREP_CONTEXT_NORMAL, false, false, true},
        {0x80000, SEQ::PREP_CONTEXT_NORMAL, false, false, false},
        {0x4, SEQ::PREP_CONTEXT_NORMAL, false, false, false},
        {0x8000F, SEQ::PREP_CONTEXT_BINARY_SEARCH, false, false, false},
    };
    for (const auto& c : cases) {
        KernelSetup setup;
        // A second contrast is needed because the results are recognised by m_alTEFill[1], the
        // entry of the second echo.
        setup.prot.contrasts = 2;
        setup.prot.te()[0] = 5000;
        setup.prot.te()[1] = 12000;
        // Mask and context have to be in place before prepare(), since the dumps are written while
        // it runs.
        setup.lim.setDebugMaskRegistry(c.mask);
        setup.lim.setContext(c.context);
        TraceCapture traces;
        ASSERT_TRUE(setup.prepare());
        // Comparing with the expected flag checks absence as well as presence, so a dump that
        // appears under another dump's bit fails too.
        EXPECT_EQ(traces.contains("Imported Parameter"), c.imports) << std::hex << c.mask;
        EXPECT_EQ(traces.contains("Kernel was calculated."), c.imports) << std::hex << c.mask;
        EXPECT_EQ(traces.contains("Exported Parameter"), c.results) << std::hex << c.mask;
        EXPECT_EQ(traces.contains("m_alTEFill[1]"), c.results) << std::hex << c.mask;
        EXPECT_EQ(traces.contains("SeqBuildBlockZEBKernel::prep running"), c.running) << std::hex << c.mask;
    }
}

} // namespace
