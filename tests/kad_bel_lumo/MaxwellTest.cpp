// The concomitant-field coefficients that the flow cine hands its reconstruction, against an integration of the
// played gradients: for the centre line, the squared magnet-frame gradients of the reference and of the encoded echo
// from the end of the excitation to the start of the readout plateau, their difference scaled by gamma / B0.

#include "tests/fixture/Playback.h"
#include "tests/kad_bel_lumo/ThreeEncodings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using physics::Axis;
using physics::Matrix;
using physics::Playback;
using physics::PlayedBlock;
using physics::PlayedGradient;
using physics::Readout;
using physics::Vector;

constexpr double gamma_MHzPerT = 42.5774785;
constexpr double nominalB0_T = 2.9; // the default scanner
constexpr double integrationStep_us = 0.1;
constexpr double exportScale = 1000.0;
constexpr long firstMaxwellParameter = 6;
constexpr std::size_t maxwellTerms = 4; // x2 + y2, z2, xz, yz

// The logical gradients of a block at time t (us from its start), mT/m.
Vector logicalGradient(const PlayedBlock& block, double t)
{
    Vector g{};
    for (const PlayedGradient& lobe : block.gradients) {
        const double t0 = static_cast<double>(lobe.start);
        const double t1 = t0 + static_cast<double>(lobe.rampUp);
        const double t2 = t0 + static_cast<double>(lobe.duration);
        const double t3 = t2 + static_cast<double>(lobe.rampDown);
        double value = 0.0;
        if (t >= t0 && t < t1)
            value = lobe.amplitude * (t - t0) / (t1 - t0);
        else if (t >= t1 && t < t2)
            value = lobe.amplitude;
        else if (t >= t2 && t < t3)
            value = lobe.amplitude * (t3 - t) / (t3 - t2);
        g[static_cast<std::size_t>(lobe.axis)] += value;
    }
    return g;
}

Vector toMagnet(const Matrix& rotation, const Vector& logical)
{
    Vector magnet{};
    for (std::size_t r = 0; r < physics::axisCount; ++r)
        for (std::size_t c = 0; c < physics::axisCount; ++c)
            magnet[r] += rotation[r][c] * logical[c];
    return magnet;
}

// The integrals of x2 + y2, z2, xz and yz of a block's magnet-frame gradients over [from, to), (mT/m)^2 us.
std::vector<double> squaredIntegrals(const PlayedBlock& block, double from, double to)
{
    std::vector<double> sums(maxwellTerms, 0.0);
    for (long k = 0; from + (static_cast<double>(k) + 0.5) * integrationStep_us < to; ++k) {
        const double t = from + (static_cast<double>(k) + 0.5) * integrationStep_us;
        const Vector g = toMagnet(block.rotation, logicalGradient(block, t));
        sums[0] += (g[0] * g[0] + g[1] * g[1]) * integrationStep_us;
        sums[1] += g[2] * g[2] * integrationStep_us;
        sums[2] += g[0] * g[2] * integrationStep_us;
        sums[3] += g[1] * g[2] * integrationStep_us;
    }
    return sums;
}

// From the end of the excitation pulse to the start of the readout plateau of the block's readout.
struct Window
{
    double from = 0.0;
    double to = 0.0;
};

Window windowOf(const PlayedBlock& block)
{
    Window w;
    for (const auto& rf : block.rfPulses)
        if (rf.role == "excitation")
            w.from = static_cast<double>(rf.start + rf.duration);
    const long adc = block.readouts.front().start;
    for (const PlayedGradient& lobe : block.gradients)
        if (lobe.axis == Axis::Read && lobe.start <= adc && adc < lobe.start + lobe.duration + lobe.rampDown)
            w.to = static_cast<double>(lobe.start + lobe.rampUp);
    return w;
}

// The coefficients (x1000) that the played reference and encoded echo of one line give.
std::vector<double> integratedCoefficients(const PlayedBlock& reference, const PlayedBlock& encoded)
{
    const Window w = windowOf(reference);
    const std::vector<double> a = squaredIntegrals(reference, w.from, w.to);
    const std::vector<double> b = squaredIntegrals(encoded, w.from, w.to);
    const double k = gamma_MHzPerT / nominalB0_T * 1.0e-6;
    // The names follow the gradient terms: x2 + y2 and z2 carry the halves and eighths of the field's expansion.
    const double scale[maxwellTerms] = {0.5, 0.125, -0.5, -0.5};
    std::vector<double> c(maxwellTerms);
    for (std::size_t i = 0; i < maxwellTerms; ++i)
        c[i] = exportScale * k * scale[i] * (a[i] - b[i]);
    return c;
}

struct Case
{
    const char* name;
    std::vector<scansim::Edit> edits;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

class MaxwellTerms : public testing::TestWithParam<Case>
{
};

// The exported terms of encoding `set` (parameters 6 + 4 (set - 1) on) against the played reference and encoded echo
// of the first heart phase's centre line.
void expectExportedTermsOf(const Playback& playback, long set)
{
    const std::vector<long>& exported = playback.exports().reconstructionParameters;
    const std::size_t first = firstMaxwellParameter + maxwellTerms * static_cast<std::size_t>(set - 1);
    ASSERT_GT(exported.size(), first + maxwellTerms);
    const Readout* reference = nullptr;
    const Readout* encoded = nullptr;
    for (const Readout& r : playback.readouts()) {
        if (r.header().line != r.header().centreLine || r.header().phase != 0 || r.header().slice != 0)
            continue;
        if (r.header().set == 0 && reference == nullptr)
            reference = &r;
        if (r.header().set == set && encoded == nullptr)
            encoded = &r;
    }
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(encoded, nullptr) << "set " << set;
    const std::vector<double> integrated =
        integratedCoefficients(playback.blocks()[reference->block], playback.blocks()[encoded->block]);
    double largest = 0.0;
    for (std::size_t i = 0; i < maxwellTerms; ++i) {
        const double value = static_cast<double>(exported[first + i]);
        largest = std::max(largest, std::fabs(integrated[i]));
        // The export truncates toward zero; the kernel samples the ramps on the 10-us raster.
        EXPECT_NEAR(value, integrated[i], 1.0 + 0.01 * std::fabs(integrated[i])) << "set " << set << " term " << i;
        EXPECT_LE(std::fabs(value), std::fabs(integrated[i]) + 0.01 * std::fabs(integrated[i]))
            << "set " << set << " term " << i;
    }
    // Every case has a term large enough for the comparison to mean something.
    EXPECT_GT(largest, 20.0) << "set " << set;
}

TEST_P(MaxwellTerms, AgreeWithTheIntegralOfThePlayedGradients)
{
    physics::PlayOptions options;
    options.edits = GetParam().edits;
    const Playback playback = physics::play("kad_bel_lumo", options);
    ASSERT_TRUE(playback.ok()) << playback.status();
    expectExportedTermsOf(playback, 1);
}

// Each of three encodings exports its own terms, in the order of the encodings.
TEST(MaxwellTermsOfThreeEncodings, AgreeWithTheIntegralOfThePlayedGradients)
{
    const Playback playback = flow_test::playThreeEncodings();
    ASSERT_TRUE(playback.ok()) << playback.status();
    for (long set = 1; set <= 3; ++set)
        expectExportedTermsOf(playback, set);
}

const std::vector<scansim::Edit> obliqueSlice = {physics::force("normal", "0.3,0.5,0.812404")};

std::vector<scansim::Edit> with(std::vector<scansim::Edit> edits, const std::vector<scansim::Edit>& more)
{
    edits.insert(edits.end(), more.begin(), more.end());
    return edits;
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, MaxwellTerms,
    testing::Values(Case{"slice", {physics::set("pcangio_vel", "20")}},
                    Case{"phase", {physics::set("pcangio_dir", "phase"), physics::set("pcangio_vel", "20")}},
                    Case{"read", {physics::set("pcangio_dir", "read"), physics::set("pcangio_vel", "20")}},
                    Case{"slice_oblique", with({physics::set("pcangio_vel", "20")}, obliqueSlice)},
                    Case{"phase_oblique",
                         with({physics::set("pcangio_dir", "phase"), physics::set("pcangio_vel", "20")}, obliqueSlice)},
                    Case{"read_oblique",
                         with({physics::set("pcangio_dir", "read"), physics::set("pcangio_vel", "20")}, obliqueSlice)}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

} // namespace
