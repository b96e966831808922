/*
 * Verifies the solver that puts two gradient lobes before a readout so that the zeroth moment
 * vanishes at the echo and the first moment matches the requested venc. Each answer is laid out as
 * a waveform on a time axis whose zero is the start of the readout's ramp, then integrated
 * numerically up to the echo, independently of the solver's arithmetic. expectCompensated does
 * this for the form that fills pulse objects; the fixed-ramp form returns bare flats and
 * amplitudes, which its test first turns into pulses.
 */
#include "tests/platform_events/Waveform.h"

#include "platform/events/EventStatus.h"
#include "platform/events/GradientPulse.h"
#include "platform/events/GradientSolvers.h"
#include "platform/system/MeasNucleus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace {

// Limits of the test lobes, in mT/m and us per mT/m: a ramp to 22 takes at least 220 us.
constexpr double maxAmplitude = 22.0;
constexpr double minRiseTime = 10.0;
constexpr double gamma1H_Hz = 42.5774785e6;
constexpr double zerothMomentTolerance = 0.2;   // mT/m us
constexpr double firstMomentTolerance = 2000.0; // mT/m us^2, numerical integration over ms

// The first moment that winds spins moving at venc by pi, from gamma alone: 1 / (2 gamma venc), in mT/m us^2.
double m1OfVenc(double venc_mm_s)
{
    // A venc of zero stands for full compensation, a first moment of zero, and must not reach the
    // division.
    if (venc_mm_s == 0.0)
        return 0.0;
    const double si = 1.0 / (2.0 * gamma1H_Hz * venc_mm_s * 1e-3); // T s^2 / m
    // One mT/m us^2 is 1e-3 T/m times 1e-12 s^2, hence 1e-15; the sign of the venc carries
    // through.
    return si / 1e-15;
}

sGRAD_PULSE_TRAP lobe()
{
    sGRAD_PULSE_TRAP g;
    g.setMaxMagnitude(maxAmplitude);
    g.setMinRiseTime(minRiseTime);
    return g;
}

struct FlowCase
{
    double venc; // mm/s
    // Share of the 2560 us readout flat top played before the echo: 0.5 puts the echo at 200 +
    // 1280 = 1480 us, 1.0 at 2760 us.
    double r;
    // Tightens both limits: 1.3 leaves 22 / 1.3 = 16.9 mT/m and makes each ramp 1.3 times as long
    // for its amplitude.
    double factor;
    double roAmplitude = 7.8;      // mT/m
    double riseTime = minRiseTime; // of the lobes, us per mT/m
};

// Names the case in test listings and failure messages.
void PrintTo(const FlowCase& c, std::ostream* os)
{
    *os << "venc " << c.venc << ", r " << c.r << ", factor " << c.factor << ", readout " << c.roAmplitude
        << " mT/m, rise time " << c.riseTime;
}

// A failed ASSERT returns from this helper only, so a caller that loops over cases goes on with
// the next one.
void expectCompensated(const FlowCase& c)
{
    sGRAD_PULSE_RO ro("sGR_RO");
    ASSERT_TRUE(ro.prepAmplitude(200, 200 + 2560, 200, c.roAmplitude));
    sGRAD_PULSE_TRAP first = lobe();
    sGRAD_PULSE_TRAP second = lobe();
    first.setMinRiseTime(c.riseTime);
    second.setMinRiseTime(c.riseTime);
    ASSERT_EQ(fSUCalcShortestFlowComp(MeasNucleus("1H"), c.venc, &ro, c.r, c.factor, &first, &second), status::ok);

    // The lobes abut and end where the readout's ramp begins (time 0).
    const double secondStart = -static_cast<double>(second.getTotalTime());
    const double firstStart = secondStart - static_cast<double>(first.getTotalTime());
    const double echo = 200.0 + c.r * 2560.0;
    const waveform::Moments atEcho =
        waveform::integrate({{&first, firstStart}, {&second, secondStart}, {&ro, 0.0}}, firstStart, echo, echo);
    // A leftover of 0.2 here shifts the first moment by at most 0.2 x 2760 = 552 when its
    // reference time moves by a whole echo time, well inside firstMomentTolerance.
    EXPECT_NEAR(atEcho.m0, 0.0, zerothMomentTolerance);
    EXPECT_NEAR(atEcho.m1, m1OfVenc(c.venc), firstMomentTolerance);

    for (const sGRAD_PULSE_TRAP* g : {&first, &second}) {
        EXPECT_TRUE(waveform::timingOnRaster(*g));
        EXPECT_LE(std::fabs(g->getAmplitude()) * c.factor, maxAmplitude * 1.000001);
        EXPECT_LE(std::fabs(g->getAmplitude()) * c.factor * c.riseTime, static_cast<double>(g->getRampUpTime()));
    }
}

// The plain TESTs below share this name but not the fixture; the parameterised cases are listed
// under Cases/ShortestFlowComp.
class ShortestFlowComp : public ::testing::TestWithParam<FlowCase>
{
};

TEST_P(ShortestFlowComp, NullsTheZerothMomentAndGivesTheVencsFirstMomentAtTheEcho)
{
    expectCompensated(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortestFlowComp,
                         ::testing::Values(FlowCase{0.0, 1.0, 1.0}, FlowCase{0.0, 0.5, 1.0}, FlowCase{500.0, 0.5, 1.0},
                                           FlowCase{-300.0, 1.0, 1.3}, FlowCase{0.0, 1.0, 1.6}));

// The solver remembers its recent answers. Questions that differ in one input each, asked in turn and more of them
// than it remembers, must each get the pair of their own moments and limits, never a neighbour's.
TEST(ShortestFlowComp, EachQuestionAskedInTurnGetsItsOwnPair)
{
    constexpr int readoutsBeyondMemory = 40;
    // The five entries after the first each change one input of it: venc sign, r, factor, readout
    // amplitude, rise time.
    std::vector<FlowCase> cases = {{500.0, 0.5, 1.0}, {-500.0, 0.5, 1.0},     {500.0, 1.0, 1.0},
                                   {500.0, 0.5, 1.3}, {500.0, 0.5, 1.0, 9.0}, {500.0, 0.5, 1.0, 7.8, 20.0}};
    for (int i = 0; i < readoutsBeyondMemory; ++i)
        cases.push_back({0.0, 1.0, 1.0, 5.0 + 0.1 * i});
    // The second round repeats all 46 questions after the others have passed through the solver's
    // memory.
    for (int round = 0; round < 2; ++round)
        for (const FlowCase& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c));
            expectCompensated(c);
        }
}

TEST(ShortestFlowComp, FixedRampFormPlacesFlatsOnTheRaster)
{
    const long roRamp = 200;
    const long flatToEcho = 1280;
    const double roAmplitude = 9.5;
    // 220 us is enough for the full 22 mT/m, so any amplitude within the limit also keeps the rise
    // time.
    const long lobeRamp = 220;
    // Starting at -1, which is no multiple of 10 us, shows up a flat that was never written.
    long flat1 = -1;
    long flat2 = -1;
    double amplitude1 = 0.0;
    double amplitude2 = 0.0;
    ASSERT_EQ(fSUCalcShortestFlowComp(MeasNucleus("1H"), roRamp, flatToEcho, roAmplitude, lobeRamp, 0.0, maxAmplitude,
                                      &flat1, &amplitude1, &flat2, &amplitude2),
              1);
    EXPECT_TRUE(waveform::onRaster(flat1) && waveform::onRaster(flat2));
    sGRAD_PULSE_TRAP first = lobe();
    sGRAD_PULSE_TRAP second = lobe();
    sGRAD_PULSE_TRAP ro = lobe();
    ASSERT_TRUE(first.prepAmplitude(lobeRamp, lobeRamp + flat1, lobeRamp, amplitude1));
    ASSERT_TRUE(second.prepAmplitude(lobeRamp, lobeRamp + flat2, lobeRamp, amplitude2));
    // The flat top is twice flatToEcho, which puts the echo at its centre, 200 + 1280 = 1480 us.
    ASSERT_TRUE(ro.prepAmplitude(roRamp, roRamp + 2 * flatToEcho, roRamp, roAmplitude));
    EXPECT_LE(std::fabs(amplitude1), maxAmplitude);
    EXPECT_LE(std::fabs(amplitude2), maxAmplitude);
    const double secondStart = -static_cast<double>(second.getTotalTime());
    const double firstStart = secondStart - static_cast<double>(first.getTotalTime());
    const double echo = static_cast<double>(roRamp + flatToEcho);
    const waveform::Moments atEcho =
        waveform::integrate({{&first, firstStart}, {&second, secondStart}, {&ro, 0.0}}, firstStart, echo, echo);
    EXPECT_NEAR(atEcho.m0, 0.0, zerothMomentTolerance);
    EXPECT_NEAR(atEcho.m1, 0.0, firstMomentTolerance);
}

TEST(ShortestFlowComp, ReportsWhenNoPairFits)
{
    sGRAD_PULSE_RO ro;
    ASSERT_TRUE(ro.prepAmplitude(200, 2200, 200, 10.0));
    sGRAD_PULSE_TRAP first = lobe();
    sGRAD_PULSE_TRAP second = lobe();
    // With no amplitude for the first lobe, the second alone could null the zeroth moment but
    // would leave a first moment.
    first.setMaxMagnitude(0.0);
    EXPECT_TRUE(status::isFailure(fSUCalcShortestFlowComp(MeasNucleus("1H"), 0.0, &ro, 1.0, 1.0, &first, &second)));
    long flat1 = 0;
    long flat2 = 0;
    double a1 = 0.0;
    double a2 = 0.0;
    // This form reports through its return value, 1 for a pair found and 0 for none, not through a
    // status code.
    EXPECT_EQ(fSUCalcShortestFlowComp(MeasNucleus("1H"), 200, 1000, 10.0, 200, 0.0, 0.0, &flat1, &a1, &flat2, &a2), 0);
}

TEST(VencToM1, WindsHalfACycleAtTheVenc)
{
    // 1 m/s: 1 / (2 x 42.5774785 MHz/T x 1 m/s) = 11.7433e-9 T s^2/m = 11,743,298 mT/m us^2.
    EXPECT_NEAR(fSUVencToM1(MeasNucleus("1H"), 1000.0), 11743298.0, 1.0);
    EXPECT_NEAR(fSUVencToM1(MeasNucleus("1H"), 100.0), m1OfVenc(100.0), 1e-6 * m1OfVenc(100.0));
    EXPECT_LT(fSUVencToM1(MeasNucleus("1H"), -20.0), 0.0);
    EXPECT_EQ(fSUVencToM1(MeasNucleus("1H"), 0.0), 0.0);
}

} // namespace
