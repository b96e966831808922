/*
 * Tests single gradient pulses and the moments that spatial encoding asks of them. Pulses are
 * prepared from a moment, a total time or an explicit timing, then compared with numerical
 * integration of their waveform and with brute-force searches over all ramps on the 10 us raster,
 * which show that no shorter or stronger lobe was possible. Later tests take a small protocol
 * through the encoding step functions into phase, partition and readout pulses. Throughout, a
 * pulse's duration counts ramp-up plus flat top, and its total time adds the ramp-down.
 */
#include "tests/platform_events/Waveform.h"

#include "platform/events/EventStatus.h"
#include "platform/events/GradientPulse.h"
#include "platform/events/GradientSolvers.h"
#include "platform/protocol/MrProt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

namespace {

constexpr double maxAmplitude = 22.0;    // mT/m
constexpr double minRiseTime = 10.0;     // us per mT/m
constexpr double momentTolerance = 0.05; // mT/m us, numerical integration
// In MHz/T. With a field of view in mm, 1e6 / (gamma x FOV) comes out in mT/m us: 300 mm gives
// 78.29.
constexpr double gamma1H = 42.5774785;

// Sets limits but no timing or amplitude; each test prepares those itself.
sGRAD_PULSE_TRAP limitedTrap(const char* id = "lobe")
{
    sGRAD_PULSE_TRAP g(id);
    g.setMaxMagnitude(maxAmplitude);
    g.setMinRiseTime(minRiseTime);
    return g;
}

// The largest moment any symmetric lobe of `total` us carries within the limits, by brute force.
double strongestMomentOf(long total)
{
    double best = 0.0;
    // With equal ramps the moment is amplitude times (total - ramp), and the ramp caps the
    // amplitude at ramp / 10. For 480 us the best ramp is 220: 22 x 260 = 5720, against 21 x 270 =
    // 5670 for 210. The loop includes the pure triangle, and a total below 20 us yields 0.
    for (long ramp = 10; 2 * ramp <= total; ramp += 10)
        best = std::fmax(best, std::fmin(maxAmplitude, static_cast<double>(ramp) / minRiseTime) *
                                   static_cast<double>(total - ramp));
    return best;
}

class ShortestLobe : public ::testing::TestWithParam<double>
{
};

// For 480 the answer is a 140 us triangle: 70 us ramps allow 7 x 70 = 490, while 130 us reaches
// only 6 x 70 = 420. The last expectation proves minimality this way, by asking what one raster
// step less could carry.
TEST_P(ShortestLobe, CarriesTheMomentOnTheRasterWithinLimitsAndNoShorterLobeCould)
{
    const double moment = GetParam();
    sGRAD_PULSE_TRAP g = limitedTrap();
    ASSERT_TRUE(g.prepSymmetricTOTShortestTime(moment));
    EXPECT_NEAR(waveform::totalMoment(g), moment, momentTolerance);
    EXPECT_TRUE(waveform::timingOnRaster(g));
    EXPECT_EQ(g.getRampUpTime(), g.getRampDownTime());
    EXPECT_TRUE(waveform::withinLimits(g));
    EXPECT_TRUE(g.check());
    EXPECT_LT(strongestMomentOf(g.getTotalTime() - 10), std::fabs(moment));
}

// 4840 = 22 x 220 is exactly the triangle that just reaches full amplitude; 5000 lies beyond it
// and needs a flat top. 7.5 fits the smallest lobe on the raster, two 10 us ramps.
INSTANTIATE_TEST_SUITE_P(Moments, ShortestLobe, ::testing::Values(-12345.0, 7.5, 480.0, 4840.0, 5000.0, 60000.0));

TEST(GradientEvent, ZeroMomentGivesAnEmptyLobe)
{
    sGRAD_PULSE_TRAP g = limitedTrap();
    ASSERT_TRUE(g.prepSymmetricTOTShortestTime(0.0));
    EXPECT_EQ(g.getTotalTime(), 0);
    EXPECT_EQ(g.getAmplitude(), 0.0);
    ASSERT_TRUE(g.prepAmplitude(100, 300, 100, 5.0));
    // Unlike the shortest-time form, which collapses to no duration, this one keeps the given
    // timing and only zeroes the amplitude.
    ASSERT_TRUE(g.prepMomentumTOT(0.0));
    EXPECT_EQ(g.getAmplitude(), 0.0);
    EXPECT_EQ(g.getDuration(), 300);
}

TEST(GradientEvent, MomentumOnGivenTimingKeepsTheTiming)
{
    sGRAD_PULSE_TRAP g = limitedTrap();
    // Unequal ramps make the effective width 60 + 1000 + 40 = 1100 us, so -9000 needs about -8.18
    // mT/m; dividing by the duration of 1120 would be wrong.
    ASSERT_TRUE(g.prepAmplitude(120, 1120, 80, 1.0));
    ASSERT_TRUE(g.prepMomentumTOT(-9000.0));
    EXPECT_EQ(g.getRampUpTime(), 120);
    EXPECT_EQ(g.getDuration(), 1120);
    EXPECT_EQ(g.getRampDownTime(), 80);
    EXPECT_NEAR(waveform::totalMoment(g), -9000.0, momentTolerance);
}

TEST(GradientEvent, MaxMomentumUsesExactlyTheTotalTimeAndBeatsEveryOtherShape)
{
    // 20 us allows only two 10 us ramps, and half of 230 is off the raster, so its best lobe has
    // 110 us ramps around a 10 us flat top: 11 x 120 = 1320.
    for (long total : {20L, 230L, 480L, 2000L}) {
        sGRAD_PULSE_TRAP g = limitedTrap();
        ASSERT_TRUE(g.prepSymmetricTOTMaxMomentum(total, 1.0)) << total;
        EXPECT_EQ(g.getTotalTime(), total);
        EXPECT_GT(g.getAmplitude(), 0.0);
        EXPECT_TRUE(waveform::withinLimits(g));
        EXPECT_NEAR(waveform::totalMoment(g), strongestMomentOf(total), momentTolerance) << total;
    }
    sGRAD_PULSE_TRAP g = limitedTrap();
    EXPECT_FALSE(g.prepSymmetricTOTMaxMomentum(0, 1.0));
    EXPECT_EQ(g.getNLSStatus(), status::gradientTotalTime);
}

// The flat top holds a pulse: the moment is what the flat top alone carries.
double flatTopMoment(const sGRAD_PULSE_BASE& g)
{
    // The duration ends where the ramp-down begins, so this window leaves out both ramps.
    return waveform::integrate(g, static_cast<double>(g.getRampUpTime()), static_cast<double>(g.getDuration())).m0;
}

// The largest flat-top moment any symmetric lobe of `total` us carries within the limits, by brute force.
double strongestFlatTopOf(long total)
{
    double best = 0.0;
    // The strict comparison keeps a flat top of some length. For 1000 us the best ramp is 220,
    // giving 22 x 560 = 12320.
    for (long ramp = 10; 2 * ramp < total; ramp += 10)
        best = std::fmax(best, std::fmin(maxAmplitude, ramp / minRiseTime) * (total - 2 * ramp));
    return best;
}

TEST(GradientEvent, ExactMomentumPutsItOnTheLongestFlatTopOfTheTotal)
{
    sGRAD_PULSE_TRAP g = limitedTrap();
    // The ramps come out at 60 us: the 1110 us flat top needs 5.41 mT/m, a 54.1 us rise.
    ASSERT_TRUE(g.prepSymmetricFLTExactMomentum(-6000.0, 1230));
    EXPECT_EQ(g.getTotalTime(), 1230);
    EXPECT_NEAR(flatTopMoment(g), -6000.0, momentTolerance);
    EXPECT_TRUE(waveform::withinLimits(g));
    EXPECT_TRUE(g.check());
    // A ramp one raster step shorter would need a slope beyond the rise time.
    const long shorter = g.getRampUpTime() - 10;
    // At 50 us the flat top would be 1130 us and the amplitude 5.31 mT/m, whose 53.1 us rise no
    // longer fits the ramp.
    EXPECT_GT(6000.0 / (1230 - 2 * shorter) * minRiseTime, shorter);
}

TEST(GradientEvent, ExactMomentumOutOfReachLeavesTheStrongestFlatTop)
{
    sGRAD_PULSE_TRAP g = limitedTrap();
    // A false return still leaves a prepared lobe here, with the sign of the request and the most
    // the limits allow, -12320 instead of -50000.
    EXPECT_FALSE(g.prepSymmetricFLTExactMomentum(-50000.0, 1000));
    EXPECT_EQ(g.getNLSStatus(), status::gradientExactMomentum);
    EXPECT_EQ(g.getTotalTime(), 1000);
    EXPECT_NEAR(flatTopMoment(g), -strongestFlatTopOf(1000), momentTolerance);
    EXPECT_TRUE(waveform::withinLimits(g));

    EXPECT_FALSE(g.prepSymmetricFLTExactMomentum(100.0, 0));
    // A total of zero gives a different status, so a caller can tell it from a moment that was
    // merely out of reach.
    EXPECT_NE(g.getNLSStatus(), status::gradientExactMomentum);
    EXPECT_TRUE(status::isFailure(g.getNLSStatus()));
}

TEST(GradientEvent, RoundingNoiseAsksForNoLobe)
{
    sGRAD_PULSE_TRAP g = limitedTrap();
    // Without a threshold, such a remainder of a subtraction would cost at least a 20 us lobe.
    ASSERT_TRUE(g.prepSymmetricTOTShortestTime(1e-13));
    EXPECT_EQ(g.getTotalTime(), 0);
    EXPECT_EQ(g.getAmplitude(), 0.0);
}

TEST(GradientEvent, PartialAndFirstMomentsMatchIntegration)
{
    sGRAD_PULSE_TRAP g = limitedTrap();
    // Ramp-up 100, flat top 500, ramp-down 200: 800 us in all. The part from 50 to 650 cuts both
    // ramps and carries 300 + 4000 + 350 = 4650 mT/m us.
    ASSERT_TRUE(g.prepAmplitude(100, 600, 200, 8.0));
    const waveform::Moments part = waveform::integrate(g, 50.0, 650.0);
    EXPECT_NEAR(g.getMomentum(50, 650), part.m0, momentTolerance);
    EXPECT_NEAR(g.getMomentumTOT(), waveform::totalMoment(g), momentTolerance);

    // Lobe starting at -400 on the time axis: first moment about 0 of the part from 300 to 800 after its start.
    const waveform::Moments shifted = waveform::integrate({{&g, -400.0}}, -100.0, 400.0);
    // The first argument places the lobe on the time axis, while 300 and 800 count from the lobe's
    // own start; the integration window above holds the same span as -100 to 400. The tolerance is
    // wider than for plain moments because time multiplies each error.
    EXPECT_NEAR(g.getFirstMomentum(-400, 300, 800), shifted.m1, 5.0);
    const waveform::Moments whole = waveform::integrate({{&g, 250.0}}, 250.0, 1050.0);
    EXPECT_NEAR(g.getFirstMomentum(250), whole.m1, 5.0);
}

struct CheckCase
{
    const char* what;
    long rampUp;
    long duration;
    long rampDown;
    double amplitude;
    // Gradient levels before and after the pulse, in mT/m; the ramps need only cover the
    // difference to them.
    double from;
    double to;
    bool passes;
    // Read only when passes is false; passing cases fill it with 0.
    Status failure;
};

// Names the case in test listings and failure messages.
void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.what;
}

class GradientCheck : public ::testing::TestWithParam<CheckCase>
{
};

// Preparing by amplitude accepts values beyond the limits, as the ASSERT shows; it is check() that
// tests amplitude and slew rate.
TEST_P(GradientCheck, TestsTheLimitsWithTheTolerancesCallersNeed)
{
    const CheckCase& c = GetParam();
    sGRAD_PULSE_TRAP g = limitedTrap();
    ASSERT_TRUE(g.prepAmplitude(c.rampUp, c.duration, c.rampDown, c.amplitude));
    EXPECT_EQ(g.check(c.from, c.to), c.passes) << c.what;
    if (!c.passes) {
        EXPECT_EQ(g.getNLSStatus(), c.failure) << c.what;
    }
}

// At 10 us per mT/m, 10.1 needs 101 us and passes on a 100 us ramp, while 10.2 needs 102 and
// fails. The over-amplitude cases get ramps of 230 and 250 us so that slew rate cannot be what
// decides them. From a level of 5, rising to 10 needs only 50 us.
INSTANTIATE_TEST_SUITE_P(
    Cases, GradientCheck,
    ::testing::Values(CheckCase{"full ramps", 220, 1220, 220, 22.0, 0.0, 0.0, true, 0},
                      CheckCase{"ramp 1 us short", 100, 1100, 100, 10.1, 0.0, 0.0, true, 0},
                      CheckCase{"ramp 2 us short", 100, 1100, 100, 10.2, 0.0, 0.0, false, status::gradientSlewRate},
                      CheckCase{"0.5 % over", 230, 1230, 230, 22.0 * 1.005, 0.0, 0.0, true, 0},
                      CheckCase{"0.6 % over", 250, 1250, 250, 22.0 * 1.006, 0.0, 0.0, false, status::gradientAmplitude},
                      CheckCase{"no ramp between equal levels", 0, 500, 0, 10.0, 10.0, 10.0, true, 0},
                      CheckCase{"no ramp from zero", 0, 500, 100, 10.0, 0.0, 0.0, false, status::gradientSlewRate},
                      CheckCase{"ramp from a level", 50, 500, 100, 10.0, 5.0, 0.0, true, 0}));

TEST(GradientEvent, TimingOffTheRasterIsRefusedAndSettersClearPrepared)
{
    sGRAD_PULSE_TRAP g = limitedTrap();
    EXPECT_FALSE(g.prepAmplitude(105, 500, 100, 1.0));
    EXPECT_EQ(g.getNLSStatus(), status::gradientRaster);
    // A duration of 200 us would end before the 300 us ramp-up does; that is a timing error,
    // distinct from being off the raster.
    EXPECT_FALSE(g.prepAmplitude(300, 200, 100, 1.0));
    EXPECT_EQ(g.getNLSStatus(), status::gradientTiming);
    ASSERT_TRUE(g.prepAmplitude(100, 500, 100, 1.0));
    EXPECT_TRUE(g.isPrepared());
    g.setAmplitude(2.0);
    EXPECT_FALSE(g.isPrepared());
    EXPECT_FALSE(g.prepAmplitude(std::nan("")));
    EXPECT_EQ(g.getNLSStatus(), status::gradientTiming);

    // A lobe prepared once, its amplitude prepared again and again, still has each new ramp or duration tested.
    const std::function<void(sGRAD_PULSE_TRAP&)> offTheRaster[] = {
        [](sGRAD_PULSE_TRAP& lobe) { lobe.setRampUpTime(95); },
        [](sGRAD_PULSE_TRAP& lobe) { lobe.setDuration(505); },
        [](sGRAD_PULSE_TRAP& lobe) { lobe.setRampDownTime(105); },
    };
    for (const auto& move : offTheRaster) {
        // Each pass restores a valid timing first, so only the one value moved next can cause the
        // refusal.
        ASSERT_TRUE(g.prepAmplitude(100, 500, 100, 1.0));
        // Preparing the amplitude alone has no new timing to test; the setter that follows must
        // bring that test back.
        ASSERT_TRUE(g.prepAmplitude(-1.5));
        move(g);
        EXPECT_FALSE(g.prepAmplitude(2.0));
        EXPECT_EQ(g.getNLSStatus(), status::gradientRaster);
    }
}

// The oversampling widens the encoded field to 240 x 1.25 = 300 mm in phase and 80 x 1.5 = 120 mm
// in slice direction.
MrProt encodingProtocol()
{
    MrProt prot;
    prot.kSpace().baseResolution = 128;
    prot.sliceGroup().readoutFOV = 300.0;
    prot.sliceGroup().phaseFOV = 240.0;
    prot.kSpace().phaseOversampling = 0.25;
    prot.sliceGroup().thickness = 80.0;
    prot.kSpace().sliceOversampling = 0.5;
    return prot;
}

TEST(EncodingSteps, FollowTheEncodedFieldOfView)
{
    MrProt prot = encodingProtocol();
    // 128 columns of one step each across 300 mm: 128 x 78.29 = 10021 mT/m us.
    EXPECT_NEAR(fGSLGetROMoment(&prot), 10021.0, 0.5);
    EXPECT_NEAR(fGSLGetPEDeltaMoment(&prot), 1e6 / (gamma1H * 240.0 * 1.25), 1e-9);
    EXPECT_NEAR(fGSLGet3DDeltaMoment(&prot), 1e6 / (gamma1H * 80.0 * 1.5), 1e-9);
    prot.kSpace().sliceOversampling = 0.0;
    prot.sliceGroup().thickness = 5.0;
    EXPECT_TRUE(std::isfinite(fGSLGet3DDeltaMoment(&prot)));
}

// The step of k-space is one cycle across the encoded FOV, so its moment falls with the gyromagnetic ratio of the
// protocol's nucleus (its magnitude, for the nuclei whose ratio is negative); an unknown nucleus takes the scanner's.
TEST(EncodingSteps, FollowTheNucleusOfTheProtocol)
{
    MrProt prot = encodingProtocol();
    const struct
    {
        const char* nucleus;
        double gamma;
    } cases[] = {{"1H", gamma1H}, {"13C", 10.7077}, {"3He", 32.4341}, {"1Hx", gamma1H}, {"", gamma1H}};
    for (const auto& c : cases) {
        // Only the nucleus changes between passes, so the step must follow it on each call: about
        // 78.3 for 1H and 311.3 for 13C.
        prot.txSpec().nucleus = c.nucleus;
        EXPECT_NEAR(fGSLGetPEDeltaMoment(&prot), 1e6 / (c.gamma * 240.0 * 1.25), 1e-9) << '"' << c.nucleus << '"';
    }
}

TEST(EncodingTables, MomentIsOffsetPlusOrMinusIndexSteps)
{
    MrProt prot = encodingProtocol();
    const double step = fGSLGetPEDeltaMoment(&prot);
    sGRAD_PULSE_PE pe("TabKy");
    pe.setMaxMagnitude(maxAmplitude);
    pe.setMinRiseTime(minRiseTime);
    // A step is 78.29 here, so index -64 gives 300 - 5010.4 = -4710.4 mT/m us. The offset does not
    // change sign with the index.
    ASSERT_TRUE(pe.prepPE(200, 800, 200, &prot, SEQ::DIR_ASCENDING, 300.0, -64));
    EXPECT_NEAR(waveform::totalMoment(pe), 300.0 - 64 * step, momentTolerance);
    ASSERT_TRUE(pe.prepPE(&prot, 17)); // reuses timing, direction and offset
    EXPECT_EQ(pe.getDuration(), 800);
    EXPECT_NEAR(waveform::totalMoment(pe), 300.0 + 17 * step, momentTolerance);
    EXPECT_EQ(pe.getAxis(), SEQ::AXIS_PHASE);

    const double partitionStep = fGSLGet3DDeltaMoment(&prot);
    sGRAD_PULSE_3D rewinder("TabKzR");
    // Descending subtracts the index steps: -150 - 5 x 195.72 = -1128.6, and index -3 below
    // therefore adds three steps.
    ASSERT_TRUE(rewinder.prep3D(100, 400, 100, &prot, SEQ::DIR_DESCENDING, -150.0, 5));
    EXPECT_NEAR(waveform::totalMoment(rewinder), -150.0 - 5 * partitionStep, momentTolerance);
    ASSERT_TRUE(rewinder.prep3D(&prot, -3));
    EXPECT_NEAR(waveform::totalMoment(rewinder), -150.0 + 3 * partitionStep, momentTolerance);
    EXPECT_EQ(rewinder.getAxis(), SEQ::AXIS_SLICE);
}

TEST(EncodingTables, ShortestTableTimingFitsTheLargerEndAndNothingShorterDoes)
{
    MrProt prot = encodingProtocol();
    const double step = fGSLGetPEDeltaMoment(&prot);
    long ramp = 0;
    long duration = 0;
    ASSERT_EQ(fGSLGetShortestTabTiming(step, SEQ::DIR_ASCENDING, 1000.0, -64, 63, maxAmplitude, minRiseTime, &ramp,
                                       &duration),
              status::ok);
    // The offset makes the ends unequal: 4010.4 at index -64 against 5932.2 at 63, so the timing
    // must be sized for the second.
    const double largest = std::fmax(std::fabs(1000.0 - 64 * step), std::fabs(1000.0 + 63 * step));
    const long total = duration + ramp;
    EXPECT_TRUE(waveform::onRaster(ramp) && waveform::onRaster(duration));
    // With equal ramps, moment divided by duration is the amplitude. The shortest fit is a 220 us
    // ramp and 270 us duration, at 21.97 mT/m; 480 us in total would carry only 5720.
    EXPECT_LE(largest / static_cast<double>(duration), maxAmplitude);
    // The small addition absorbs floating-point rounding where the ramp exactly meets the rise
    // time.
    EXPECT_LE(largest / static_cast<double>(duration) * minRiseTime, static_cast<double>(ramp) + 1e-9);
    EXPECT_LT(strongestMomentOf(total - 10), largest);

    sGRAD_PULSE_PE table;
    // The shortest timing is derived from these limits, so they must be set before the table is
    // prepared.
    table.setMaxMagnitude(maxAmplitude);
    table.setMinRiseTime(minRiseTime);
    ASSERT_TRUE(table.prepPEShortestTime(&prot, SEQ::DIR_DESCENDING, 0.0, 64));
    EXPECT_NEAR(waveform::totalMoment(table), -64 * step, momentTolerance);
    EXPECT_TRUE(table.check());
}

TEST(ReadoutGradient, CoversOneReadFOVPerColumn)
{
    MrProt prot = encodingProtocol();
    sGRAD_PULSE_RO ro("sGR_RO");
    const double column_ns = 10000.0;
    ASSERT_TRUE(ro.prepRO(&prot, column_ns));
    // One column must wind one cycle across the 300 mm field: 78.29 mT/m us over 10 us is 7.83
    // mT/m. The factor is 1e9 instead of 1e6 because the column time is in ns.
    EXPECT_NEAR(ro.getAmplitude(), 1e9 / (gamma1H * 300.0 * column_ns), 1e-12);
    // 128 columns of that gradient carry the readout moment.
    EXPECT_NEAR(ro.getAmplitude() * 128 * column_ns * 1e-3, fGSLGetROMoment(&prot), 1e-6);
}

} // namespace
