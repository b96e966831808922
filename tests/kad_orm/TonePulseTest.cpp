// The built-in tone pulses: by the small-tip approximation the slab profile is the Fourier transform of the pulse's
// complex envelope. A ramped pulse tilts the flip angle linearly across the slab, from 2 to 7 (or 3 to 6) parts edge to
// edge, its mirror image the other way; the flat pulse has a flat, symmetric profile of the same width.

#include "platform/events/RFPulse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <ostream>
#include <string>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int profileSamples = 4096;
constexpr double rampTolerance = 2e-3; // of the centre's flip

// The slab profile at frequency f in units of 1 / duration: |sum of envelope x exp(-2 pi i f x)|.
double profileAt(const sRF_PULSE& pulse, double f)
{
    std::complex<double> sum = 0.0;
    for (int i = 0; i < profileSamples; ++i) {
        const double x = (i + 0.5) / profileSamples;
        sum += pulse.envelopeAt(x) * std::polar(1.0, -2.0 * pi * f * (x - 0.5));
    }
    return std::abs(sum) / profileSamples;
}

sRF_PULSE_EXT prepared(const char* name)
{
    sRF_PULSE_EXT pulse("tone");
    pulse.setDuration(1536);
    pulse.setThickness(60.0);
    pulse.setFlipAngle(20.0);
    pulse.setExternalName(name);
    EXPECT_TRUE(pulse.prepExternal(nullptr, nullptr)) << name;
    return pulse;
}

struct Ramp
{
    const char* name;
    const char* mirror;
    double low;  // relative flip at the slab's low-frequency edge
    double high; // and at its high-frequency edge
};

void PrintTo(const Ramp& ramp, std::ostream* out)
{
    *out << ramp.name;
}

class RampedProfile : public ::testing::TestWithParam<Ramp>
{
};

// Divided by the flat pulse's profile, the ramped one is the straight line from low to high across the bandwidth.
TEST_P(RampedProfile, RisesLinearlyAcrossTheSlab)
{
    const Ramp& ramp = GetParam();
    const sRF_PULSE_EXT tilted = prepared(ramp.name);
    const sRF_PULSE_EXT flat = prepared("F3DA.ALPHA_44A2_1");
    const double bandwidth = tilted.getBandwidthTimeProduct();
    const double mean = 0.5 * (ramp.low + ramp.high);
    constexpr double firstPosition = -0.45;
    constexpr double positionStep = 0.05;
    constexpr int positions = 19; // -0.45 to 0.45 of the bandwidth
    for (int k = 0; k < positions; ++k) {
        const double position = firstPosition + positionStep * k;
        const double f = position * bandwidth;
        const double expected = (ramp.low + (ramp.high - ramp.low) * (position + 0.5)) / mean;
        EXPECT_NEAR(profileAt(tilted, f) / profileAt(flat, f), expected, rampTolerance) << "at " << position;
    }
}

TEST_P(RampedProfile, ItsMirrorTiltsTheOtherWay)
{
    const sRF_PULSE_EXT tilted = prepared(GetParam().name);
    const sRF_PULSE_EXT mirrored = prepared(GetParam().mirror);
    constexpr double frequencyStep = 0.5;
    for (int k = -4; k <= 4; ++k) {
        const double f = frequencyStep * k;
        EXPECT_NEAR(profileAt(mirrored, f), profileAt(tilted, -f), 1e-9) << "at " << f;
    }
}

// The quadrature part that tilts the profile adds energy, but no flip: the flip angle is that of the flat pulse.
TEST_P(RampedProfile, KeepsTheFlipAngleAndCostsEnergy)
{
    const sRF_PULSE_EXT tilted = prepared(GetParam().name);
    const sRF_PULSE_EXT flat = prepared("F3DA.ALPHA_44A2_1");
    EXPECT_NEAR(profileAt(tilted, 0.0), profileAt(flat, 0.0), 1e-9);
    EXPECT_GT(tilted.getEnergy(), flat.getEnergy());
    EXPECT_DOUBLE_EQ(tilted.getGSAmplitude(), flat.getGSAmplitude());
}

INSTANTIATE_TEST_SUITE_P(TonePulses, RampedProfile,
                         ::testing::Values(Ramp{"F27J6.EF90", "F72J6.EF90", 2.0, 7.0},
                                           Ramp{"F36K6.EF90", "F63K6.EF90", 3.0, 6.0},
                                           Ramp{"F72J6.EF90", "F27J6.EF90", 7.0, 2.0}),
                         [](const ::testing::TestParamInfo<Ramp>& param) {
                             std::string name = param.param.name;
                             return name.substr(0, name.find('.'));
                         });

TEST(FlatProfile, IsSymmetricAndFallsOffOutsideTheSlab)
{
    for (const char* name : {"F3DA.ALPHA_44A2_1", "F3DA.ALPHA_30A2_1"}) {
        const sRF_PULSE_EXT flat = prepared(name);
        const double bandwidth = flat.getBandwidthTimeProduct();
        const double centre = profileAt(flat, 0.0);
        EXPECT_NEAR(profileAt(flat, 0.3 * bandwidth), profileAt(flat, -0.3 * bandwidth), 1e-12) << name;
        EXPECT_GT(profileAt(flat, 0.3 * bandwidth), 0.9 * centre) << name;
        EXPECT_LT(profileAt(flat, 0.8 * bandwidth), 0.05 * centre) << name;
    }
}

// Bandwidth-time products of 4 to 8 keep the slab edges sharp at a pulse length the kernels can afford.
TEST(PulseLibrary, HoldsEveryNamedShapeWithASharpProfile)
{
    for (const char* name : {"angio3d-40deg.angio3d-40deg", "F3DA.ALPHA_30A2_1", "F3DA.ALPHA_44A2_1", "F27J6.EF90",
                             "F72J6.EF90", "F36K6.EF90", "F63K6.EF90"}) {
        const ExternalPulseShape* shape = findExternalPulseShape(name);
        ASSERT_NE(shape, nullptr) << name;
        EXPECT_GE(shape->bandwidthTimeProduct, 4.0) << name;
        EXPECT_LE(shape->bandwidthTimeProduct, 8.0) << name;
    }
    EXPECT_DOUBLE_EQ(findExternalPulseShape("angio3d-40deg.angio3d-40deg")->asymmetry, 0.8);
    EXPECT_EQ(findExternalPulseShape("no such pulse"), nullptr);
}

// A library pulse without samples of its own takes the library's.
TEST(PulseLibrary, GivesSamplesToAPulseThatHasNone)
{
    const sRF_PULSE_EXT pulse = prepared("F27J6.EF90");
    EXPECT_GT(pulse.getSamples(), 0);
    EXPECT_TRUE(pulse.isPrepared());
}

} // namespace
