// The played events of the time-of-flight sequence, integrated: the echo TE after the excitation on the centre column,
// every line and partition where its header says and measured once, the encodings rewound, the first moments nulled
// where the protocol asks, quadratic RF spoiling, one excitation a TR, and the exported time and energy equal to what
// was played.

#include "tests/fixture/KernelChecks.h"
#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using physics::Axis;
using physics::force;
using physics::Readout;
using physics::set;

constexpr double kTolerance = 1e-3;      // encoding steps
constexpr double echoTolerance_us = 1.0; // the centre column's time is kept in whole microseconds
constexpr double momentTolerance = 1e-3; // mT/m us
// First moments of the uncompensated lobes are of the order of 1e7 mT/m us^2; compensated ones cancel to rounding.
constexpr double firstMomentTolerance = 1.0; // mT/m us^2
constexpr double timeTolerance = 1e-6;       // relative
constexpr double energyTolerance = 1e-6;     // relative
constexpr double rfSpoilIncrement = 50.0;    // degrees
constexpr double rfSpoilTolerance_deg = 1e-6;

enum Compensated : unsigned
{
    none = 0,
    read = 1,
    slice = 2,
};

struct Case
{
    const char* name;
    std::vector<scansim::Edit> edits;
    unsigned compensated = read | slice; // the default: read and slice
    std::string scanner = "3t";
    physics::Build build = physics::Build::Host;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"new_protocol", {}},
        {"single_slice_2d", {set("dim", "2D")}},
        {"slices_2d", {set("dim", "2D"), set("slices", "3")}},
        {"overlapping_slabs", {set("slices", "3")}},
        {"ramp_27", {force("flow_sensitivity", "1")}},
        {"ramp_36", {force("flow_sensitivity", "2")}},
        {"flat_profile", {force("flow_sensitivity", "4")}},
        {"compensation_off", {set("flow_comp", "none")}, none},
        {"read_compensated", {set("flow_comp", "read")}, read},
        {"slice_compensated", {set("flow_comp", "slice")}, slice},
        {"water_excitation", {set("fat_sat", "water-excitation")}},
        {"travelling_saturation", {set("tsats", "1")}},
        {"regional_bands_and_transfer", {set("rsats", "2"), set("mtc", "on")}},
        {"partial_fourier_off", {set("ppff", "off"), set("spff", "off")}},
        {"elliptical_scanning", {set("es", "on")}},
        // A GSWD mode whose protocol holds no rise time ramps with that of mode 1, as the blocks do.
        {"gswd_mode_without_a_rise_time", {set("grad_mode", "normal-gswd")}},
        {"parallel_acquisition", {set("pat", "lines")}},
        // The loop's check names lines, not reorder indices: 256 lines with acceleration 2 give 140 indices only.
        {"parallel_acquisition_2d_full", {set("dim", "2D"), set("ppff", "off"), set("pat", "lines")}},
        {"averages_2d", {set("dim", "2D"), set("averages", "2")}},
        {"1_5t", {}, read | slice, "1.5t"},
        {"1_5t_water_excitation", {set("fat_sat", "water-excitation")}, read | slice, "1.5t"},
        // In 2D the sub-pulses are sincs; at 3 T their centres would lie closer than a pulse is long.
        {"1_5t_water_excitation_2d",
         {set("dim", "2D"), set("tr", "40"), set("fat_sat", "water-excitation")},
         read | slice,
         "1.5t"},
        {"0_35t", {}, read | slice, "0.35t"},
        // The sequence corrects no TR: the operator sets the longer TR that 2D needs at low field first.
        {"0_35t_2d", {set("tr", "30"), set("dim", "2D")}, read | slice, "0.35t"},
        {"1_5t_slow", {}, read | slice, "1.5t-slow"},
        {"controller_build", {set("slices", "2")}, read | slice, "3t", physics::Build::Controller},
    };
    return all;
}

constexpr char sequence[] = "kad_orm";
class Played : public physics::PlayedCases<Case, sequence>
{
};

TEST_P(Played, EchoFallsOnTheCentreColumnAtTE)
{
    if (!preparedAndRun())
        return;
    const double te = static_cast<double>(playback().protocol().te()[0]);
    for (const Readout& r : playback().readouts()) {
        EXPECT_NEAR(r.k(Axis::Read), 0.0, kTolerance) << r;
        const double echo = r.excitation + r.echoTime - physics::teOrigin(playback().blocks()[r.block]);
        EXPECT_NEAR(echo, te, echoTolerance_us) << r;
    }
}

TEST_P(Played, EachLineAndPartitionIsWhereItsHeaderSaysAndMeasuredOnce)
{
    if (!preparedAndRun())
        return;
    const long recorded = static_cast<long>(physics::expectEncodedWhereHeadersSayOnce(playback(), kTolerance));
    const MrProt& prot = playback().protocol();
    const long perSlice = recorded / (prot.slices() * prot.averages);
    EXPECT_EQ(perSlice * prot.slices() * prot.averages, recorded);
}

// Phase and partition encodings are undone before the next excitation.
TEST_P(Played, EncodingsAreRewound)
{
    if (!preparedAndRun())
        return;
    for (const physics::PlayedBlock& block : playback().blocks()) {
        if (block.readouts.empty())
            continue;
        double phase = 0.0;
        double partition = 0.0;
        for (const physics::PlayedGradient& g : block.gradients) {
            const double area = physics::area(g);
            if (g.axis == Axis::Phase)
                phase += area;
            if (g.id == "TabKz" || g.id == "sTAB04")
                partition += area;
        }
        EXPECT_NEAR(phase, 0.0, momentTolerance) << "block at " << block.start;
        EXPECT_NEAR(partition, 0.0, momentTolerance) << "block at " << block.start;
    }
}

// The first moment (mT/m us^2) about t0 of the block's lobes on one axis from t0 to t1 (us since the start of the run):
// each lobe is linear between its corners, and Simpson's rule is exact for the linear-times-linear integrand.
double firstMomentAbout(const physics::PlayedBlock& block, Axis axis, double t0, double t1)
{
    double sum = 0.0;
    for (const physics::PlayedGradient& g : block.gradients) {
        if (g.axis != axis)
            continue;
        const double start = static_cast<double>(block.start + g.start);
        const double corners[4][2] = {{start, 0.0},
                                      {start + static_cast<double>(g.rampUp), g.amplitude},
                                      {start + static_cast<double>(g.duration), g.amplitude},
                                      {start + static_cast<double>(g.duration + g.rampDown), 0.0}};
        for (int i = 0; i < 3; ++i) {
            const double a = std::max(corners[i][0], t0);
            const double b = std::min(corners[i + 1][0], t1);
            const double span = corners[i + 1][0] - corners[i][0];
            if (b <= a || span <= 0.0)
                continue;
            const auto level = [&](double t) {
                return corners[i][1] + (corners[i + 1][1] - corners[i][1]) * (t - corners[i][0]) / span;
            };
            const auto f = [&](double t) { return level(t) * (t - t0); };
            sum += (b - a) / 6.0 * (f(a) + 4.0 * f(0.5 * (a + b)) + f(b));
        }
    }
    return sum;
}

// Flowing spins are refocused at the echo: on the read axis for every readout, on the slice axis where the partition
// table does not encode (2D, and the centre partition of a slab). The moments count from the excitation that TE
// counts from (of the water excitation's two sub-pulses the second).
TEST_P(Played, FirstMomentsAreNulledWhereAsked)
{
    if (!preparedAndRun())
        return;
    const unsigned compensated = GetParam().compensated;
    std::size_t checked = 0;
    for (const Readout& r : playback().readouts()) {
        if ((compensated & read) != 0) {
            EXPECT_NEAR(r.firstMoment(Axis::Read), 0.0, firstMomentTolerance) << r;
        }
        const bool unencoded = r.header().partition == r.header().centrePartition;
        if ((compensated & slice) != 0 && unencoded) {
            const physics::PlayedBlock& block = playback().blocks()[r.block];
            EXPECT_NEAR(firstMomentAbout(block, Axis::Slice, teOrigin(block), r.centreTime), 0.0, firstMomentTolerance)
                << r;
            ++checked;
        }
    }
    if ((compensated & slice) != 0) {
        EXPECT_GT(checked, 0U);
    }
}

TEST_P(Played, UncompensatedAxesKeepTheirFirstMoment)
{
    if (!preparedAndRun() || GetParam().compensated == (read | slice))
        return;
    const Readout& r = playback().readouts().front();
    if ((GetParam().compensated & read) == 0) {
        EXPECT_GT(std::fabs(r.firstMoment(Axis::Read)), 1e3 * firstMomentTolerance) << r;
    }
    if ((GetParam().compensated & slice) == 0) {
        const physics::PlayedBlock& block = playback().blocks()[r.block];
        EXPECT_GT(std::fabs(firstMomentAbout(block, Axis::Slice, teOrigin(block), r.centreTime)),
                  1e3 * firstMomentTolerance)
            << r;
    }
}

// The phase of the excitation advances quadratically: its second difference is the 50-degree increment, in every slab
// (the slabs are told apart by their frequency) and through the preparing scans and the gate's repetitions.
TEST_P(Played, ExcitationsAreRFSpoiledQuadratically)
{
    if (!preparedAndRun())
        return;
    const auto phases = physics::excitationPhases(playback());
    ASSERT_FALSE(phases.empty());
    physics::expectQuadraticRFSpoiling(phases, rfSpoilIncrement, rfSpoilTolerance_deg, "slab");
}

// One excitation a TR: the kernel, its saturations and its fill.
TEST_P(Played, ExcitationsAreTRApart)
{
    if (!preparedAndRun())
        return;
    const double tr = static_cast<double>(playback().protocol().tr()[0]);
    std::vector<double> excitations;
    for (const physics::PlayedBlock& block : playback().blocks())
        for (const physics::PlayedRF& rf : block.rfPulses)
            if (rf.role == "excitation") {
                excitations.push_back(static_cast<double>(block.start + rf.start));
                break;
            }
    for (std::size_t i = 1; i < excitations.size(); ++i)
        EXPECT_DOUBLE_EQ(excitations[i] - excitations[i - 1], tr) << "excitation " << i;
}

TEST_P(Played, ExportedTimeAndEnergyAreWhatIsPlayed)
{
    if (!preparedAndRun())
        return;
    physics::expectExportedTimeIsPlayed(playback(), timeTolerance);
    physics::expectExportedEnergyIsPlayed(playback(), energyTolerance);
}

INSTANTIATE_TEST_SUITE_P(KadOrm, Played, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

} // namespace
