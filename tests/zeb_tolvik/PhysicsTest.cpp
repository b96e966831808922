// The played field map, integrated: one excitation per echo, each echo at its TE on the centre column, the second echo
// one fat/water in-phase period after the first at the scanner's field, every kernel call of a pass as long as the
// others whatever the order of the echo times, each echo of a slice excited one TR after the previous, the echo and
// slice counters in the order played, RF spoiling per echo's kernel, and the exported time and energy equal to what was
// played.

#include "tests/fixture/Playback.h"

#include "platform/system/MeasNucleus.h"
#include "platform/system/Status.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using physics::Axis;
using physics::Playback;
using physics::Readout;
using physics::set;

constexpr double readoutRaster_us = 10.0; // the readout starts on the gradient raster, up to a step early
constexpr double integrationTolerance_us = 1e-3;
constexpr double kTolerance = 1e-3;          // encoding steps
constexpr double firstMomentTolerance = 1.0; // mT/m us^2, against lobes of some 1e5 .. 1e7
constexpr double relativeTolerance = 1e-6;
constexpr double fatWaterShift_ppm = 3.3;
constexpr double fullCycle_deg = 360.0;
constexpr double phaseTolerance_deg = 1.0;
constexpr double spoilIncrement_deg = 50.0;
constexpr double fieldOf3t_T = 2.9;
constexpr double fieldOf1_5t_T = 1.5;
// The control mask's independent-echo-time mode, 0xF000F000, as the registry's signed 32-bit number holds it.
constexpr long independentMaskNumber = -268374016;

// The scanner file with the control mask in its registry.
std::string scannerWithMask(const std::string& scanner, long number)
{
    std::ifstream in(std::string(SCANNERS_DIR) + "/" + scanner + ".json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string anchor = "\"registry\": [";
    const std::string entry = "\n    {\"key\": \"SOFTWARE\\\\Valdrin\\\\Castrel4\\\\Config\\\\Modality\\\\Sequence\\\\"
                              "CTRL_zeb_tolvik\", \"name\": \"V1\", \"number\": " +
                              std::to_string(number) + "},";
    text.insert(text.find(anchor) + anchor.size(), entry);
    // One file a process: ctest runs the cases of this program side by side.
    std::string path = ::testing::TempDir() + "zeb_tolvik_" + scanner + "_" + std::to_string(number) + "_" +
                       std::to_string(::getpid()) + ".json";
    std::ofstream(path) << text;
    return physics::removedAtExit(path);
}

std::string independentScanner()
{
    return scannerWithMask("3t", independentMaskNumber);
}

double te(const Playback& p, long echo)
{
    return static_cast<double>(p.protocol().te()[static_cast<std::size_t>(echo)]);
}

// Every readout has an excitation of its own, in its own block, and its echo at its TE on the centre column.
void expectOneExcitationPerEcho(const Playback& p)
{
    std::map<std::size_t, int> readoutsPerBlock;
    for (const Readout& r : p.readouts()) {
        ASSERT_TRUE(r.excited) << r;
        ++readoutsPerBlock[r.block];
        const physics::PlayedBlock& block = p.blocks()[r.block];
        long excitations = 0;
        for (const physics::PlayedRF& rf : block.rfPulses)
            excitations += rf.role == "excitation" ? 1 : 0;
        EXPECT_EQ(excitations, 1) << r;
        ASSERT_LT(r.header().echo, p.protocol().contrasts) << r;
        // The readout starts on the raster up to one step early, so the echo falls up to 10 us before its TE.
        EXPECT_LE(r.echoTime, te(p, r.header().echo) + integrationTolerance_us) << r;
        EXPECT_GE(r.echoTime, te(p, r.header().echo) - readoutRaster_us - integrationTolerance_us) << r;
        EXPECT_EQ(r.header().timeSinceRF, p.protocol().te()[static_cast<std::size_t>(r.header().echo)]) << r;
    }
    for (const auto& entry : readoutsPerBlock) {
        EXPECT_EQ(entry.second, 1) << "block " << entry.first;
    }
}

// At each echo the read and slice moments are back at 0 and the phase moment is the header's line; with moment nulling
// the first moments of read and slice are 0 too, at each echo's own time.
void expectEncodedAtEachEcho(const Playback& p)
{
    const bool nulled = p.protocol().flowCompensation()[0] != SEQ::FLOW_COMPENSATION_NO;
    for (const Readout& r : p.readouts()) {
        const physics::ReadoutHeader& h = r.header();
        EXPECT_NEAR(r.k(Axis::Read), 0.0, kTolerance) << r;
        EXPECT_NEAR(r.k(Axis::Slice), 0.0, kTolerance) << r;
        EXPECT_NEAR(r.k(Axis::Phase), static_cast<double>(h.line - h.centreLine), kTolerance) << r;
        if (nulled) {
            EXPECT_NEAR(r.firstMoment(Axis::Read), 0.0, firstMomentTolerance) << r;
            EXPECT_NEAR(r.firstMoment(Axis::Slice), 0.0, firstMomentTolerance) << r;
        }
    }
}

// The excitations of consecutive kernel calls lie equally far apart: every echo's call lasts as long as the longest.
void expectEqualCallSpacing(const Playback& p)
{
    const std::vector<Readout>& r = p.readouts();
    ASSERT_GE(r.size(), 3u);
    const double spacing = r[1].excitation - r[0].excitation;
    for (std::size_t i = 1; i < r.size(); ++i) {
        EXPECT_NEAR(r[i].excitation - r[i - 1].excitation, spacing, readoutRaster_us) << r[i];
    }
}

// The echoes of one slice see the same steady state: each echo's excitation follows the previous echo's of that slice
// by one TR, whatever the echoes' own durations.
void expectEchoesOneTRApart(const Playback& p)
{
    using Key = std::tuple<long, long, long, long, long, long>; // repetition, average, line, phase, slice, echo
    std::map<Key, double> excitations;
    for (const Readout& r : p.readouts()) {
        const physics::ReadoutHeader& h = r.header();
        excitations[Key{h.repetition, h.average, h.line, h.phase, h.slice, h.echo}] = r.excitation;
    }
    const double tr = static_cast<double>(p.protocol().tr()[0]);
    for (const auto& entry : excitations) {
        Key previous = entry.first;
        if (std::get<5>(previous)-- == 0)
            continue;
        const auto before = excitations.find(previous);
        ASSERT_NE(before, excitations.end());
        EXPECT_NEAR(entry.second - before->second, tr, integrationTolerance_us)
            << "line " << std::get<2>(entry.first) << " slice " << std::get<4>(entry.first) << " echo "
            << std::get<5>(entry.first);
    }
}

struct EchoCase
{
    const char* name;
    std::vector<scansim::Edit> edits;
    std::string scanner = "3t";
};

std::ostream& operator<<(std::ostream& out, const EchoCase& c)
{
    return out << c.name;
}

class FieldMapEchoes : public testing::TestWithParam<EchoCase>
{
};

TEST_P(FieldMapEchoes, EachEchoHasItsExcitationAndItsEchoTime)
{
    const Playback p = physics::play("zeb_tolvik", GetParam().edits, GetParam().scanner);
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    expectOneExcitationPerEcho(p);
    expectEqualCallSpacing(p);
    expectEchoesOneTRApart(p);
    expectEncodedAtEachEcho(p);
    EXPECT_EQ(p.readouts().size(),
              static_cast<std::size_t>(p.protocol().contrasts * p.protocol().slices() * p.protocol().averages * 256 *
                                       (p.protocol().repetitions + 1)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldMapEchoes,
    testing::Values(EchoCase{"default", {}}, EchoCase{"three_slices", {set("slices", "3")}},
                    EchoCase{"three_slices_short_tr", {set("slices", "3"), set("tr", "100")}},
                    EchoCase{"asymmetric_echo", {set("aecho", "on"), set("te", "4")}},
                    EchoCase{"no_flow_compensation", {set("flow_comp", "none")}},
                    EchoCase{"three_echoes", {set("contrasts", "3")}, independentScanner()},
                    // The second echo before the first: each call is filled up to the longer first echo's.
                    EchoCase{"falling_echo_times", {set("te.0", "20"), set("te.1", "10")}, independentScanner()},
                    // Equal calls: the first echo's fill is empty, the second has none.
                    EchoCase{"equal_echo_times", {set("te.1", "10")}, independentScanner()},
                    EchoCase{"mid_field", {set("slices", "2")}, "1.5t"}, EchoCase{"low_field", {}, "0.35t"}),
    [](const testing::TestParamInfo<EchoCase>& param) { return std::string(param.param.name); });

// The phase that fat gathers against water between the two echoes, in degrees modulo a cycle (-180 .. 180).
double fatWaterPhase(double deltaTE_us, double field_T)
{
    const double shift_Hz = MeasNucleus("1H").getLarmorConstHz() * field_T * fatWaterShift_ppm * 1e-6;
    const double cycles = shift_Hz * deltaTE_us * 1e-6;
    return (cycles - std::round(cycles)) * fullCycle_deg;
}

TEST(FieldMapEchoTimes, PutFatAndWaterInPhaseAtTheScannersField)
{
    const struct
    {
        std::string scanner;
        double field;
        long secondTE;
    } cases[] = {{"3t", fieldOf3t_T, 12450}, {"1.5t", fieldOf1_5t_T, 14740}};
    for (const auto& c : cases) {
        const Playback p = physics::play("zeb_tolvik", {}, c.scanner);
        ASSERT_TRUE(p.ok()) << c.scanner;
        EXPECT_EQ(p.protocol().te()[0], 10000) << c.scanner;
        EXPECT_EQ(p.protocol().te()[1], c.secondTE) << c.scanner;
        EXPECT_NEAR(fatWaterPhase(te(p, 1) - te(p, 0), c.field), 0.0, phaseTolerance_deg) << c.scanner;
    }
    // The second echo follows an edit of the first.
    const Playback edited = physics::play("zeb_tolvik", {set("te", "7")});
    ASSERT_TRUE(edited.ok());
    EXPECT_EQ(edited.protocol().te()[1], 9450);
    EXPECT_NEAR(fatWaterPhase(te(edited, 1) - te(edited, 0), fieldOf3t_T), 0.0, phaseTolerance_deg);
}

// For one line: phase 0 with all slices for echo 0, then all slices again for echo 1; then phase 1 alike.
TEST(FieldMapCounters, OnePassOfAllSlicesForEachEchoInEachPhase)
{
    const Playback p = physics::play("zeb_tolvik", {set("slices", "3"), set("phys_phas", "2")});
    ASSERT_TRUE(p.ok());
    const std::vector<Readout>& r = p.readouts();
    const long slices = 3;
    const long echoes = 2;
    const long phases = 2;
    const long perLine = slices * echoes * phases;
    ASSERT_EQ(r.size(), static_cast<std::size_t>(perLine * 256));
    for (std::size_t i = 0; i < r.size(); ++i) {
        const long inLine = static_cast<long>(i) % perLine;
        EXPECT_EQ(r[i].header().phase, inLine / (slices * echoes)) << r[i];
        EXPECT_EQ(r[i].header().echo, (inLine / slices) % echoes) << r[i];
        EXPECT_EQ(r[i].header().line, r[i - static_cast<std::size_t>(inLine)].header().line) << r[i];
        // Every slice is measured in each echo pass, in the same order.
        if (inLine >= slices) {
            EXPECT_EQ(r[i].header().slice, r[i - static_cast<std::size_t>(slices)].header().slice) << r[i];
        }
    }
    // Only the very last readout, of the last echo, closes the measurement.
    for (std::size_t i = 0; i + 1 < r.size(); ++i) {
        EXPECT_FALSE(r[i].has(MDH_LASTSCANINMEAS)) << r[i];
    }
    EXPECT_TRUE(r.back().has(MDH_LASTSCANINMEAS));
    EXPECT_EQ(r.back().header().echo, echoes - 1);
}

// The RF phase of the excitations of one slice: each echo's kernel spoils with its own quadratic series, so the two
// echoes of a pass share a phase and the series of each echo grows by a further 50 degrees per call.
TEST(FieldMapSpoiling, EachEchoKernelKeepsItsOwnSeries)
{
    const struct
    {
        const char* name;
        std::vector<scansim::Edit> edits;
    } cases[] = {{"one slice", {}},
                 {"two concatenations", {set("slices", "2"), set("concatenations", "2"), set("msm", "sequential")}}};
    for (const auto& c : cases) {
        const Playback p = physics::play("zeb_tolvik", c.edits);
        ASSERT_TRUE(p.ok()) << c.name << std::hex << p.status();
        std::map<std::pair<long, long>, std::vector<double>> phases; // (slice, echo) -> excitation phases
        for (const Readout& r : p.readouts()) {
            for (const physics::PlayedRF& rf : p.blocks()[r.block].rfPulses) {
                if (rf.role == "excitation")
                    phases[{r.header().slice, r.header().echo}].push_back(rf.phase);
            }
        }
        ASSERT_FALSE(phases.empty()) << c.name;
        for (const auto& entry : phases) {
            const std::vector<double>& series = entry.second;
            ASSERT_GE(series.size(), 4u) << c.name;
            const std::vector<double>& echo0 = phases[{entry.first.first, 0}];
            for (std::size_t i = 2; i < series.size(); ++i) {
                const double second = series[i] - 2.0 * series[i - 1] + series[i - 2];
                EXPECT_NEAR(std::remainder(second - spoilIncrement_deg, fullCycle_deg), 0.0, 1e-6)
                    << c.name << " slice " << entry.first.first << " echo " << entry.first.second << " call " << i;
                EXPECT_NEAR(std::remainder(series[i] - echo0[i], fullCycle_deg), 0.0, 1e-6) << c.name;
            }
        }
    }
}

// The search for the most symmetric echo that fits floors every trial to a whole column, so at a long TE it ends at
// 126 of 256 columns, just short of the symmetric 128; at a short TE the echo moves early into the readout. Both echoes
// keep the first echo's asymmetry.
TEST(FieldMapAsymmetricEcho, TheSearchKeepsTheLastFlooredStepThatFits)
{
    const struct
    {
        const char* te;
        long lowest;
        long highest;
    } cases[] = {{"10", 126, 126}, {"4", 77, 100}};
    for (const auto& c : cases) {
        const Playback p = physics::play("zeb_tolvik", {set("aecho", "on"), set("te", c.te)});
        ASSERT_TRUE(p.ok()) << c.te;
        for (const Readout& r : p.readouts()) {
            EXPECT_GE(r.header().centreColumn, c.lowest) << r;
            EXPECT_LE(r.header().centreColumn, c.highest) << r;
            EXPECT_EQ(r.header().centreColumn, p.readouts().front().header().centreColumn) << r;
        }
    }
}

struct TimingCase
{
    const char* name;
    std::vector<scansim::Edit> edits;
    std::string scanner = "3t";
    physics::Build build = physics::Build::Host;
};

std::ostream& operator<<(std::ostream& out, const TimingCase& c)
{
    return out << c.name;
}

class FieldMapTiming : public testing::TestWithParam<TimingCase>
{
};

TEST_P(FieldMapTiming, ExportedTimeAndEnergyArePlayed)
{
    const TimingCase& c = GetParam();
    physics::PlayOptions options;
    options.edits = c.edits;
    options.scanner = c.scanner;
    options.build = c.build;
    const Playback p = physics::play("zeb_tolvik", options);
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    EXPECT_NEAR(p.exports().totalTime, p.playedDuration(), relativeTolerance * p.playedDuration());
    EXPECT_NEAR(p.exports().rfEnergy, p.playedEnergy(), relativeTolerance * p.playedEnergy());
    EXPECT_EQ(p.exports().sequenceString, "fm");
    EXPECT_EQ(p.exports().reconstructionProgram, "%ValdrinRavaProgs%\\RavaProgramFieldmapping2D");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldMapTiming,
    testing::Values(
        TimingCase{"default", {}}, TimingCase{"controller", {}, "3t", physics::Build::Controller},
        TimingCase{"three_slices_short_tr", {set("slices", "3"), set("tr", "100")}},
        TimingCase{"asymmetric_echo", {set("aecho", "on")}},
        TimingCase{"averages_and_repetitions", {set("averages", "2"), set("repetitions", "1")}},
        TimingCase{"saturations", {set("rsats", "2"), set("fat_sat", "saturation"), set("mtc", "on")}},
        TimingCase{"saturations_repeated",
                   {set("rsats", "1"), set("fat_sat", "saturation"), set("repetitions", "1"), set("averages", "2")}},
        TimingCase{"travelling_saturation", {set("msm", "sequential"), set("tsats", "1")}},
        TimingCase{"concatenations", {set("slices", "4"), set("concatenations", "2")}},
        TimingCase{"one_echo", {physics::force("contrasts", "1")}}, TimingCase{"two_phases", {set("phys_phas", "2")}},
        TimingCase{"three_echoes", {set("contrasts", "3")}, independentScanner()},
        TimingCase{"falling_echo_times", {set("te.0", "20"), set("te.1", "10")}, independentScanner()},
        TimingCase{"mid_field", {}, "1.5t"}, TimingCase{"low_field", {}, "0.35t"}),
    [](const testing::TestParamInfo<TimingCase>& param) { return std::string(param.param.name); });

TEST(FieldMapPreparation, RefusesWhatItCannotMeasure)
{
    const struct
    {
        const char* name;
        std::vector<scansim::Edit> edits;
        Status status;
    } cases[] = {
        // No segment has no lines to measure (and would divide the loop's lines by zero).
        {"no segments", {physics::force("segments", "0")}, status::tooFewLines},
        {"travelling saturation with interleaved slices", {physics::force("tsats", "1")}, status::general},
        {"four echoes", {physics::force("contrasts", "4")}, status::general},
        // The readout's prephaser does not fit between the excitation and an echo at 1 ms.
        {"echo before its prephaser", {physics::force("te", "1")}, status::flowCompLobe},
        // The host prepares only with the TR the loop needs: one kernel call of each echo is longer than 10 ms.
        {"TR shorter than the echoes' calls", {physics::force("tr", "10")}, status::general},
    };
    for (const auto& c : cases) {
        const Playback p = physics::play("zeb_tolvik", c.edits);
        EXPECT_FALSE(p.ok()) << c.name;
        EXPECT_EQ(p.status(), c.status) << c.name << std::hex << " 0x" << p.status();
    }
}

// 1024 lines, 128 slices, 32 averages and 513 measurements make more than 2^31 kernel calls: the energy stays the
// energy of one measurement times the measurements.
TEST(FieldMapPreparation, CountsLargeMeasurementsWithoutOverflow)
{
    const std::vector<scansim::Edit> large = {physics::force("matrix", "1024"), physics::force("lines", "1024"),
                                              physics::force("slices", "128"),  physics::force("concatenations", "4"),
                                              physics::force("averages", "32"), physics::force("tr", "5000"),
                                              physics::force("te.0", "30"),     physics::force("te.1", "32.45")};
    physics::PlayOptions one;
    one.edits = large;
    one.run = false;
    physics::PlayOptions many = one;
    many.edits.push_back(physics::force("repetitions", "512"));
    const Playback single = physics::play("zeb_tolvik", one);
    const Playback repeated = physics::play("zeb_tolvik", many);
    ASSERT_TRUE(single.ok() && repeated.ok()) << std::hex << single.status() << " " << repeated.status();
    ASSERT_GT(single.exports().rfEnergy, 0.0);
    EXPECT_NEAR(repeated.exports().rfEnergy / single.exports().rfEnergy, 513.0, 513.0 * relativeTolerance);
}

TEST(FieldMapControlMask, OnlyTheIndependentValueFreesTheEchoTimes)
{
    // Any other value, here one bit off, keeps the echoes one period apart and two at most.
    const std::string standard = scannerWithMask("3t", independentMaskNumber + 1);
    EXPECT_FALSE(physics::play("zeb_tolvik", {set("te.1", "20")}, standard).ok());
    EXPECT_FALSE(physics::play("zeb_tolvik", {set("contrasts", "3")}, standard).ok());

    const Playback freed = physics::play("zeb_tolvik", {set("te.1", "20")}, independentScanner());
    ASSERT_TRUE(freed.ok());
    EXPECT_EQ(freed.protocol().te()[0], 10000);
    EXPECT_EQ(freed.protocol().te()[1], 20000);
    // A third echo follows the second by one in-phase period.
    const Playback three = physics::play("zeb_tolvik", {set("contrasts", "3")}, independentScanner());
    ASSERT_TRUE(three.ok());
    EXPECT_EQ(three.protocol().te()[2], 14900);
    // Dropping it again gives its echo time back its default.
    const Playback back = physics::play("zeb_tolvik", {set("contrasts", "3"), set("te.2", "30"), set("contrasts", "2")},
                                        independentScanner());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.protocol().te()[2], 14910);
}

// An operator's stop that lands on the fill block after the first echo ends the run as a stop, not as a failure.
TEST(FieldMapStop, AStopOnAFillBlockEndsTheRunAsAStop)
{
    const Playback whole = physics::play("zeb_tolvik");
    ASSERT_TRUE(whole.ok());
    const std::vector<physics::PlayedBlock>& blocks = whole.blocks();
    std::size_t fill = 0;
    for (std::size_t b = 1; b < blocks.size() && fill == 0; ++b) {
        const physics::PlayedBlock& before = blocks[b - 1];
        if (blocks[b].gradients.empty() && blocks[b].rfPulses.empty() && blocks[b].readouts.empty() &&
            before.readouts.size() == 1 && before.readouts.front().header.echo == 0)
            fill = b;
    }
    ASSERT_GT(fill, 0U);
    physics::PlayOptions options;
    options.stopAfter = static_cast<double>(blocks[fill].start + blocks[fill].duration) * 1e-6;
    const Playback stopped = physics::play("zeb_tolvik", options);
    EXPECT_TRUE(stopped.report().stopped) << std::hex << "0x" << stopped.status();
    EXPECT_EQ(stopped.status(), status::operatorStop);
    EXPECT_EQ(stopped.blocks().size(), fill + 1);
}

} // namespace
