// The flow-compensated kernel judged by integration of what it plays: the zeroth and first moments on read and slice
// vanish at every echo, the echo falls at TE, the lines are those the headers name, and the played time is what the
// kernel reports per request.

#include "tests/fc_kernel/FCKernelFixture.h"

#include "src/kernels/field_mapping/SeqBuildBlockZEBFCKernelFieldMapping.h"

#include "platform/blocks/SeqBuildBlockSpoilGrad.h"
#include "platform/blocks/SeqBuildBlockTSat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <vector>

using namespace fc_test;
using physics::Axis;

namespace {

// The readout starts up to one raster step before its echo position asks, so the echo comes that much early.
constexpr double echoTolerance_us = 10.0;
// Moments are nulled within the rounding of the lobes' amplitudes.
constexpr double momentTolerance = 0.5;     // mT/m us
constexpr double firstMomentTolerance = 50; // mT/m us^2
constexpr double lineTolerance = 1e-3;      // encoding steps

void expectCompensated(const physics::Readout& r, long te)
{
    EXPECT_NEAR(r.timeFromExcitation(), static_cast<double>(te), echoTolerance_us) << r;
    EXPECT_NEAR(r.zerothMoment(Axis::Read), 0.0, momentTolerance) << r;
    EXPECT_NEAR(r.zerothMoment(Axis::Slice), 0.0, momentTolerance) << r;
    EXPECT_NEAR(r.firstMoment(Axis::Read), 0.0, firstMomentTolerance) << r;
    EXPECT_NEAR(r.firstMoment(Axis::Slice), 0.0, firstMomentTolerance) << r;
}

struct Variant
{
    const char* name;
    long contrasts;
    long segments;
    bool phaseStab;
    bool earlyAllowed;
    long te = 5000;
};

void PrintTo(const Variant& variant, std::ostream* out)
{
    *out << variant.name;
}

class FCKernelPhysics : public ::testing::TestWithParam<Variant>
{
};

} // namespace

TEST_P(FCKernelPhysics, EchoesAreCompensatedAndLinesAreWhereTheHeadersSay)
{
    const Variant v = GetParam();
    KernelSetup<SeqBuildBlockZEBFCKernel> s;
    s.prot.contrasts = v.contrasts;
    s.prot.te()[0] = v.te;
    s.prot.fastImaging().segments = v.segments;
    s.kernel.setPhaseStabilization(v.phaseStab);
    s.kernel.setPhaseStabilizationBeforeROAllowed(v.earlyAllowed);
    s.kernel.setPrepScans(1);
    ASSERT_TRUE(s.prepare()) << std::hex << s.kernel.getNLSStatus();
    const long calls = 3;
    ASSERT_TRUE(s.playCalls(calls)) << std::hex << s.kernel.getNLSStatus();

    const std::vector<physics::Readout> all = s.readouts();
    const std::vector<physics::Readout> imaging = imagingReadouts(all);
    ASSERT_EQ(imaging.size(), static_cast<std::size_t>(calls * v.segments * v.contrasts));
    const long centre = s.kernel.getReorderInfo().getKSCenterLin();
    for (const physics::Readout& r : imaging) {
        const long contrast = r.header().echo;
        expectCompensated(r, s.prot.te()[static_cast<std::size_t>(contrast)]);
        EXPECT_NEAR(r.k(Axis::Phase), static_cast<double>(r.header().line - centre), lineTolerance) << r;
    }
    // Every block but the call's last ends at the line spacing; the call's duration is what the kernel reports.
    EXPECT_EQ(s.playedDuration(), calls * s.kernel.getDurationPerRequest());

    if (v.phaseStab) {
        const std::size_t stabilisation = all.size() - imaging.size();
        EXPECT_EQ(stabilisation, static_cast<std::size_t>(calls * v.segments));
        EXPECT_EQ(s.expo.getPhaseStabScanPosition(), v.earlyAllowed ? 2 : 1);
        for (const physics::Readout& r : all)
            if (r.has(MDH_PHASESTABSCAN)) {
                // Taken on the k-space centre line, before or after the imaging readout as placed.
                EXPECT_NEAR(r.k(Axis::Phase), 0.0, lineTolerance) << r;
                if (v.earlyAllowed)
                    EXPECT_LT(r.timeFromExcitation(), static_cast<double>(s.prot.te()[0]));
                else
                    EXPECT_GT(r.timeFromExcitation(), static_cast<double>(s.prot.te()[s.prot.contrasts - 1]));
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, FCKernelPhysics,
                         ::testing::Values(Variant{"single", 1, 1, false, false},
                                           Variant{"segmented", 1, 5, false, false},
                                           Variant{"twoContrasts", 2, 5, false, false},
                                           Variant{"lateStab", 1, 5, true, false},
                                           Variant{"earlyStab", 1, 5, true, true, 20000}),
                         [](const auto& test) { return std::string(test.param.name); });

// Without flow compensation the prephaser alone brings k = 0 to the echo column, also when the sampling time (here
// 256 x 7.8 us = 1996.8 us) is shorter than the flat top rounded up to the raster.
TEST(FCKernelPlainReadout, EchoFallsOnTheCentreColumn)
{
    for (const double asymmetry : {0.5, 0.3}) {
        KernelSetup<SeqBuildBlockZEBFCKernel> s;
        s.prot.te()[0] = 5000;
        s.kernel.setNeedFlowCompCalculation(false);
        ASSERT_TRUE(s.prepare(asymmetry)) << std::hex << s.kernel.getNLSStatus();
        ASSERT_TRUE(s.playCalls(1)) << std::hex << s.kernel.getNLSStatus();
        for (const physics::Readout& r : imagingReadouts(s.readouts())) {
            EXPECT_NEAR(r.k(Axis::Read), 0.0, lineTolerance) << "asymmetry " << asymmetry << ": " << r;
            EXPECT_NEAR(r.timeFromExcitation(), static_cast<double>(s.prot.te()[0]), echoTolerance_us) << r;
        }
    }
}

TEST(FCKernelSaturations, InKernelSaturationsPlayBeforeEveryLineAndAreCounted)
{
    KernelSetup<SeqBuildBlockZEBFCKernel> s;
    s.prot.preparations().tsats = 1;
    SeqBuildBlockTSat tsat;
    SeqBuildBlockSpoilGrad spoiler;
    ASSERT_TRUE(tsat.prep(&s.prot, &s.lim, &s.expo));
    ASSERT_TRUE(spoiler.prep(&s.prot, &s.lim, &s.expo));
    s.kernel.setPointerToTSat(&tsat);
    s.kernel.setPointerToSpoilGrad(&spoiler);
    s.kernel.setPrepScans(1);
    ASSERT_TRUE(s.prepare()) << std::hex << s.kernel.getNLSStatus();
    EXPECT_TRUE(s.kernel.isSatPulseInKernel());
    EXPECT_EQ(s.kernel.getRFSpacing(), s.kernel.getKernelTimeBasic());
    ASSERT_TRUE(s.playCalls(2));
    long saturations = 0;
    for (const physics::PlayedBlock& block : s.blocks())
        for (const physics::PlayedRF& rf : block.rfPulses)
            saturations += rf.role == "saturation" ? 1 : 0;
    const long lines = 2 * (s.prot.segments() + 1);
    EXPECT_EQ(saturations, lines);
    EXPECT_EQ(s.playedDuration(), 2 * s.kernel.getDurationPerRequest());
    for (const physics::Readout& r : imagingReadouts(s.readouts()))
        expectCompensated(r, s.prot.te()[0]);
}

namespace {

// Frequencies of the travelling-saturation pulses in the order played.
std::vector<double> saturationFrequencies(const std::vector<physics::PlayedBlock>& blocks)
{
    std::vector<double> frequencies;
    for (const physics::PlayedBlock& block : blocks)
        for (const physics::PlayedRF& rf : block.rfPulses)
            if (rf.role == "saturation")
                frequencies.push_back(rf.frequency);
    return frequencies;
}

} // namespace

TEST(FCKernelSaturations, FirstTSatGapMovesOnlyThePreparingExcitationsBand)
{
    KernelSetup<SeqBuildBlockZEBFCKernel> s;
    s.prot.preparations().tsats = 1;
    SeqBuildBlockTSat tsat;
    SeqBuildBlockSpoilGrad spoiler;
    ASSERT_TRUE(tsat.prep(&s.prot, &s.lim, &s.expo));
    ASSERT_TRUE(spoiler.prep(&s.prot, &s.lim, &s.expo));
    s.kernel.setPointerToTSat(&tsat);
    s.kernel.setPointerToSpoilGrad(&spoiler);
    s.kernel.setPrepScans(1);
    s.kernel.setFirstTSatOffset(true);
    s.kernel.setFirstTSatGap(s.prot.preparations().tsatGapToSlice + 20.0);
    ASSERT_TRUE(s.prepare()) << std::hex << s.kernel.getNLSStatus();
    ASSERT_TRUE(s.playCalls(2));

    const std::vector<double> f = saturationFrequencies(s.blocks());
    const std::size_t perCall = static_cast<std::size_t>(s.prot.segments() + 1);
    ASSERT_EQ(f.size(), 2 * perCall);
    for (std::size_t call = 0; call < 2; ++call) {
        const std::size_t first = call * perCall;
        EXPECT_NE(f[first], f[first + 1]) << "call " << call;
        for (std::size_t line = first + 2; line < first + perCall; ++line)
            EXPECT_DOUBLE_EQ(f[line], f[first + 1]);
    }

    // Without the offset the preparing excitation saturates where the lines do.
    s.caught.blocks.clear();
    s.kernel.setFirstTSatOffset(false);
    ASSERT_TRUE(s.playCalls(1));
    const std::vector<double> plain = saturationFrequencies(s.blocks());
    ASSERT_EQ(plain.size(), perCall);
    EXPECT_DOUBLE_EQ(plain.front(), f[1]);
}

namespace {

// What the kernel's fill times add to one call: the inner one after each line but the last, the outer one after the
// last line.
template <class Kernel> long addedFill(KernelSetup<Kernel>& s)
{
    constexpr long inner_us = 1234;
    constexpr long outer_us = 555;
    if (!s.prepare())
        return -1;
    s.kernel.setlInnerTRFillTime(inner_us);
    s.kernel.setlOuterTRFillTime(outer_us);
    if (!s.playCalls(1))
        return -1;
    return s.playedDuration() - s.kernel.getDurationPerRequest();
}

} // namespace

TEST(FCKernelFill, InnerFillAfterEachLineOuterFillAfterTheCall)
{
    // The flow-compensated kernel rounds its fills down onto the raster, the field map's kernel up.
    KernelSetup<SeqBuildBlockZEBFCKernel> plain;
    const long lines = plain.prot.segments();
    EXPECT_EQ(addedFill(plain), (lines - 1) * 1230 + 550);
    KernelSetup<SeqBuildBlockZEBFCKernelFieldMapping> fieldMap;
    fieldMap.kernel.setEchoTime(fieldMap.prot.te()[0]);
    EXPECT_EQ(addedFill(fieldMap), (lines - 1) * 1240 + 560);
}

// The kernel's marks on the oscillator: every line's excitation on output 1, the end of the call on output 2.
TEST(FCKernelOscillator, ExcitationsAndTheCallsEndMarkTheirOwnOutputs)
{
    KernelSetup<SeqBuildBlockZEBFCKernel> s;
    ASSERT_TRUE(s.prepare());
    ASSERT_TRUE(s.playCalls(1));
    long excitations = 0;
    long callEnds = 0;
    for (const CaughtBlocks::SyncChannel& sync : s.caught.syncChannels) {
        if (sync.id == "OSC2") {
            EXPECT_EQ(sync.channel, 1);
            ++excitations;
        } else if (sync.id == "OSC1") {
            EXPECT_EQ(sync.channel, 2);
            ++callEnds;
        }
    }
    EXPECT_EQ(excitations, s.prot.segments());
    EXPECT_EQ(callEnds, 1);
}
