// The played events of the susceptibility-weighted sequence, integrated: every echo at its TE and at the k-space
// position of its header, the reflect flag of every negative readout, no phase or slice gradient while an ADC samples,
// the first moments nulled at the first echo with flow compensation, the stabilisation echo centred, and the exported
// time and energy equal to what was played.

#include "tests/fixture/KernelChecks.h"
#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using physics::Axis;
using physics::force;
using physics::Readout;
using physics::set;

constexpr double kTolerance = 1e-3;           // encoding steps
constexpr double echoTolerance_us = 1.0;      // the ADC raster
constexpr double firstMomentTolerance = 50.0; // mT/m us^2
constexpr double gradientEpsilon = 1e-9;      // mT/m
constexpr double timeTolerance = 1e-6;        // relative
constexpr double energyTolerance = 1e-6;      // relative

// The readout-polarity options of the dialog: (value << 16) | 2.
const std::string bipolar = "65538";
const std::string monopolar = "131074";

struct Case
{
    const char* name;
    std::vector<scansim::Edit> edits;
    bool bipolarReadout = true;
    std::string scanner = "3t";
    physics::Build build = physics::Build::Host;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

// A small 3D slab with full flow compensation, as susceptibility weighting uses it.
std::vector<scansim::Edit> slab(std::vector<scansim::Edit> more)
{
    std::vector<scansim::Edit> edits = {set("dim", "3D"), set("lines", "64"), set("partitions", "16"),
                                        set("flow_comp", "read-slice")};
    edits.insert(edits.end(), more.begin(), more.end());
    return edits;
}

// Sixteen echoes from 6 ms on, at the widest bandwidth the editor offers for them; monopolar echoes need room for
// the rewinding lobe in front of each readout.
std::vector<scansim::Edit> sixteenEchoes(const std::string& polarity, double spacing_ms)
{
    std::vector<scansim::Edit> edits =
        slab({set("tr", "300"), set("bw", "780"), set("te", "6"), set("seq_wip1", polarity), force("contrasts", "16")});
    for (int i = 1; i < 16; ++i)
        edits.push_back(force("te." + std::to_string(i), std::to_string(6.0 + spacing_ms * i)));
    return edits;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"plain_2D", {}},
        {"slab_one_echo", slab({})},
        {"slab_minimum_te", slab({set("te", "5.31")})},
        // The partition table reaches further on its negative side: it is sized for that end.
        {"slab_32_partitions_of_2mm", slab({set("sl_thick", "64"), set("partitions", "32"), set("te", "5.9")})},
        {"sixteen_echoes_bipolar", sixteenEchoes(bipolar, 4.5)},
        {"sixteen_echoes_monopolar", sixteenEchoes(monopolar, 4.9), false},
        {"slab_four_echoes_bipolar", slab({set("contrasts", "4")})},
        {"slab_four_echoes_monopolar", slab({set("seq_wip1", monopolar), set("contrasts", "4")}), false},
        {"slab_eight_echoes_monopolar", slab({set("seq_wip1", monopolar), set("tr", "200"), set("contrasts", "8")}),
         false},
        {"slab_phase_stabilisation", slab({set("contrasts", "2"), set("phase_stab", "on")})},
        {"slab_susceptibility_weighting",
         slab({set("shim_mode", "standard"), set("seq_wip8", "327682"), set("contrasts", "2")})},
        // At the minimum TE the stretched encoding lobes end right before the first readout.
        {"slab_without_flow_compensation_minimum_te",
         {set("dim", "3D"), set("lines", "64"), set("partitions", "16"), set("te", "3.42")}},
        {"water_excitation_2D", {set("sl_thick", "10"), set("fat_sat", "water-excitation")}},
        {"slab_1.5t", slab({set("contrasts", "3")}), true, "1.5t"},
        {"slab_controller_build", slab({set("contrasts", "3")}), true, "3t", physics::Build::Controller},
    };
    return all;
}

constexpr char sequence[] = "ustrel";

class Played : public physics::PlayedCases<Case, sequence>
{
protected:
    std::vector<const Readout*> imaging()
    {
        std::vector<const Readout*> readouts;
        for (const Readout& r : playback().readouts())
            if (r.excited && !r.has(MDH_PHASESTABSCAN) && !r.has(MDH_REFPHASESTABSCAN))
                readouts.push_back(&r);
        return readouts;
    }
    bool flowCompensated() { return playback().protocol().flowCompensation()[0] == SEQ::FLOW_COMPENSATION_READ_SLICE; }
};

TEST_P(Played, EveryEchoFallsOnItsCentreColumnAtItsTE)
{
    if (!preparedAndRun())
        return;
    const MrProt& prot = playback().protocol();
    std::vector<long> echoes(static_cast<std::size_t>(prot.contrasts), 0);
    for (const Readout* r : imaging()) {
        const long echo = r->header().echo;
        ASSERT_LT(echo, prot.contrasts) << *r;
        ++echoes[static_cast<std::size_t>(echo)];
        EXPECT_NEAR(r->k(Axis::Read), 0.0, kTolerance) << *r;
        EXPECT_NEAR(r->echoTime, static_cast<double>(prot.te()[static_cast<std::size_t>(echo)]), echoTolerance_us)
            << *r;
    }
    for (long count : echoes)
        EXPECT_EQ(count, echoes.front()) << "every echo of every line";
}

TEST_P(Played, EveryEchoIsWhereItsHeaderSays)
{
    if (!preparedAndRun())
        return;
    for (const Readout* r : imaging()) {
        const auto& h = r->header();
        EXPECT_NEAR(r->k(Axis::Phase), static_cast<double>(h.line - h.centreLine), kTolerance) << *r;
        if (playback().protocol().is3D()) {
            EXPECT_NEAR(r->k(Axis::Slice), static_cast<double>(h.partition - h.centrePartition), kTolerance) << *r;
        }
    }
}

// Bipolar readouts alternate from a positive first echo, monopolar ones are all positive; the reconstruction
// reverses the negative ones by their flag.
TEST_P(Played, NegativeReadoutsAreFlaggedReflected)
{
    if (!preparedAndRun())
        return;
    for (const Readout* r : imaging()) {
        const bool negative = GetParam().bipolarReadout && r->header().echo % 2 == 1;
        EXPECT_EQ(r->has(MDH_REFLECT), negative) << *r;
    }
}

TEST_P(Played, NoPhaseOrSliceGradientWhileAnADCSamples)
{
    if (!preparedAndRun())
        return;
    for (const physics::PlayedBlock& block : playback().blocks())
        for (const physics::PlayedReadout& adc : block.readouts) {
            const double from = static_cast<double>(adc.start);
            const double to = from + static_cast<double>(adc.columns * adc.dwell_ns) * 1e-3;
            for (const physics::PlayedGradient& g : block.gradients) {
                if (g.axis == Axis::Read || std::fabs(g.amplitude) < gradientEpsilon)
                    continue;
                const double start = static_cast<double>(g.start);
                const double end = start + static_cast<double>(g.duration + g.rampDown);
                EXPECT_FALSE(start < to && end > from)
                    << g.id << " on " << physics::axisName(g.axis) << " from " << start << " to " << end
                    << " overlaps the ADC " << adc.id << " from " << from << " to " << to << " (block at "
                    << block.start << ")";
            }
        }
}

// The velocity phase of the first echo vanishes on all three axes: the first moment about the echo is zero for the
// outermost lines and partitions as for the centre.
TEST_P(Played, FirstEchoIsFlowCompensatedOnAllAxes)
{
    if (!preparedAndRun() || !flowCompensated())
        return;
    long checked = 0;
    for (const Readout* r : imaging()) {
        if (r->header().echo != 0)
            continue;
        for (Axis axis : {Axis::Read, Axis::Phase, Axis::Slice}) {
            const double aboutEcho = r->firstMoment(axis) - r->timeFromExcitation() * r->zerothMoment(axis);
            EXPECT_NEAR(aboutEcho, 0.0, firstMomentTolerance) << physics::axisName(axis) << " " << *r;
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST_P(Played, StabilisationEchoIsCentred)
{
    if (!preparedAndRun() || !playback().protocol().phaseStabilisation)
        return;
    // One stabilisation echo follows the echoes of every repetition.
    for (const physics::PlayedBlock& block : playback().blocks()) {
        long stabilisation = 0;
        for (const physics::PlayedReadout& adc : block.readouts)
            stabilisation += adc.header.has(MDH_PHASESTABSCAN) ? 1 : 0;
        EXPECT_EQ(stabilisation, block.readouts.empty() ? 0 : 1) << "block at " << block.start;
    }
    long centred = 0;
    for (const Readout& r : playback().readouts())
        if (r.has(MDH_PHASESTABSCAN)) {
            EXPECT_NEAR(r.k(Axis::Read), 0.0, kTolerance) << r;
            ++centred;
        }
    EXPECT_GT(centred, 0);
}

TEST_P(Played, ExportedTimeAndEnergyAreWhatIsPlayed)
{
    if (!preparedAndRun())
        return;
    physics::expectExportedTimeIsPlayed(playback(), timeTolerance);
    physics::expectExportedEnergyIsPlayed(playback(), energyTolerance);
}

INSTANTIATE_TEST_SUITE_P(Ustrel, Played, ::testing::ValuesIn(cases()), [](const ::testing::TestParamInfo<Case>& param) {
    std::string name = param.param.name;
    for (char& ch : name)
        if (ch == '.')
            ch = '_';
    return name;
});

} // namespace
