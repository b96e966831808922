// The played events of the cardiac cine sequences, integrated: the echo at TE with the read and slice moments nulled,
// every line where its header says, every heart phase complete and TR after the one before, a trigger awaited before
// every heartbeat, and the exported time and energy equal to what was played.

#include "tests/fixture/KernelChecks.h"
#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using physics::Axis;
using physics::Playback;
using physics::Readout;
using physics::set;

constexpr double kTolerance = 1e-3;      // encoding steps
constexpr double echoTolerance_us = 1.0; // the ADC raster
// The kernel starts its readout on the 10-us gradient raster, up to one raster step before the echo time.
constexpr double readoutRaster_us = 10.0;
constexpr double firstMomentTolerance = 1.0; // mT/m us^2, against lobes of some 1e5
constexpr double timeTolerance = 1e-6;       // relative
constexpr double energyTolerance = 1e-6;     // relative
constexpr const char* heartbeat = "1000";

struct Case
{
    const char* name;
    std::string sequence;
    std::vector<scansim::Edit> edits;
    std::string scanner = "3t";
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

// A segmented, ECG-triggered cine of 7 lines per heartbeat; the dialog fits the heart phases of TR into the RR
// interval (10 of 100 ms in a beat of 1000 ms).
std::vector<scansim::Edit> cine(std::vector<scansim::Edit> more = {}, const char* tr = "100")
{
    std::vector<scansim::Edit> edits = {set("msm", "sequential"), set("sig_mode1", "ecg-trigger"), set("segments", "7"),
                                        set("tr", tr)};
    edits.insert(edits.end(), more.begin(), more.end());
    return edits;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"ost_single_segment", "zeb_ost", {}},
        {"ost_cine", "zeb_ost", cine()},
        {"ost_cine_two_slices", "zeb_ost", cine({set("slices", "2"), set("concatenations", "2")})},
        {"ost_3D", "zeb_ost", {set("dim", "3D")}},
        {"ost_two_contrasts", "zeb_ost", {set("contrasts", "2")}},
        {"ost_asymmetric_echo", "zeb_ost", {set("aecho", "on"), set("te", "4")}},
        // Seven interleaved slices fit TR only once the search has moved the echo towards the centre.
        {"ost_asymmetric_echo_slices", "zeb_ost", {set("sg.size", "7"), set("aecho", "on")}},
        {"ost_phase_stabilisation", "zeb_ost", {set("phase_stab", "on")}},
        {"ost_grid_tagging", "zeb_ost", cine({set("tagging", "grid")})},
        {"ost_line_tagging", "zeb_ost", cine({set("tagging", "line")})},
        {"ost_fat_saturation", "zeb_ost", cine({set("fat_sat", "saturation")}, "200")},
        {"ost_travelling_saturation", "zeb_ost", cine({set("tsats", "1")}, "200")},
        {"ost_regional_saturation", "zeb_ost", cine({set("rsats", "2")}, "200")},
        {"ost_inversion", "zeb_ost", cine({set("inv", "inversion-selective")}, "200")},
        {"ost_interleaved_one_concatenation_delay", "zeb_ost", {set("slices", "5"), set("td", "1000")}},
        {"ost_interleaved_delay", "zeb_ost", {set("slices", "4"), set("concatenations", "2"), set("td", "1000")}},
        {"ost_retrospective_gating",
         "zeb_ost",
         {set("msm", "sequential"), set("sig_mode1", "ecg-retro"), set("segments", "7"), set("tr", "100")}},
        {"ost_1.5t", "zeb_ost", cine(), "1.5t"},
        {"ost_simultaneous_excitation",
         "zeb_ost",
         {set("series", "ascending"), set("slices", "8"), set("simult_excit", "hadamard")},
         "1.5t"},
        {"ost_0.35t", "zeb_ost", {}, "0.35t"},
        {"nira_cine", "zeb_nira", cine()},
        {"lumo_untriggered", "zeb_lumo", {}},
        {"lumo_cine", "zeb_lumo", {set("sig_mode1", "ecg-trigger")}},
        {"lumo_cine_fat_saturation",
         "zeb_lumo",
         {set("sig_mode1", "ecg-trigger"), set("tr", "200"), set("fat_sat", "saturation")}},
        {"lumo_cine_travelling_saturation",
         "zeb_lumo",
         {set("sig_mode1", "ecg-trigger"), set("tr", "200"), set("tsats", "1")}},
        {"lumo_cine_slices", "zeb_lumo", {set("sig_mode1", "ecg-trigger"), set("slices", "2")}},
        {"lumo_0.35t", "zeb_lumo", {}, "0.35t"},
        {"lumo_cine_0.35t", "zeb_lumo", {set("sig_mode1", "ecg-trigger")}, "0.35t"},
    };
    return all;
}

class Played : public ::testing::TestWithParam<Case>
{
protected:
    const Playback& playback()
    {
        static physics::PlaybackCache cache;
        const Case& c = GetParam();
        return cache.get(c.name, [&c] {
            physics::PlayOptions options;
            options.scanner = c.scanner;
            options.edits = c.edits;
            options.rhythm = heartbeat;
            return physics::play(c.sequence, options);
        });
    }
    bool preparedAndRun() { return physics::preparedAndRun(playback(), GetParam().name); }
    std::vector<const Readout*> imaging()
    {
        std::vector<const Readout*> readouts;
        for (const Readout& r : playback().readouts())
            if (r.excited && !r.has(MDH_PHASCOR) && !r.has(MDH_PHASESTABSCAN) && !r.has(MDH_REFPHASESTABSCAN))
                readouts.push_back(&r);
        return readouts;
    }
};

TEST_P(Played, EchoAtTEWithReadAndSliceMomentsNulled)
{
    if (!preparedAndRun())
        return;
    const MrProt& prot = playback().protocol();
    const bool compensated = prot.flowCompensation()[0] != SEQ::FLOW_COMPENSATION_NO;
    for (const Readout* r : imaging()) {
        const long echo = r->header().echo;
        EXPECT_NEAR(r->k(Axis::Read), 0.0, kTolerance) << *r;
        const double te = static_cast<double>(prot.te()[static_cast<std::size_t>(echo)]);
        EXPECT_GE(r->echoTime, te - readoutRaster_us - echoTolerance_us) << *r;
        EXPECT_LE(r->echoTime, te + echoTolerance_us) << *r;
        if (!prot.is3D()) {
            EXPECT_NEAR(r->k(Axis::Slice), 0.0, kTolerance) << *r;
        }
        if (compensated && echo == 0) {
            EXPECT_NEAR(r->firstMoment(Axis::Read), 0.0, firstMomentTolerance) << *r;
            if (!prot.is3D()) {
                EXPECT_NEAR(r->firstMoment(Axis::Slice), 0.0, firstMomentTolerance) << *r;
            }
        }
    }
}

TEST_P(Played, EachLineIsWhereItsHeaderSays)
{
    if (!preparedAndRun())
        return;
    const MrProt& prot = playback().protocol();
    for (const Readout* r : imaging()) {
        const auto& h = r->header();
        EXPECT_NEAR(r->k(Axis::Phase), static_cast<double>(h.line - h.centreLine), kTolerance) << *r;
        if (prot.is3D()) {
            EXPECT_NEAR(r->k(Axis::Slice), static_cast<double>(h.partition - h.centrePartition), kTolerance) << *r;
        }
    }
}

// A reconstruction closes a slice's image at the readout marked last in slice: no line of that image may follow it.
// A call of several segments measures several lines, of which only the last may carry the loop's mark.
TEST_P(Played, NoLineOfTheImageFollowsTheLastScanInSlice)
{
    if (!preparedAndRun())
        return;
    using Image = std::tuple<long, long, long, long, long>; // slice, phase, echo, average, repetition
    std::map<Image, const Readout*> closed;
    long marked = 0;
    for (const Readout* r : imaging()) {
        const auto& h = r->header();
        const Image image{h.slice, h.phase, h.echo, h.average, h.repetition};
        const auto found = closed.find(image);
        if (found != closed.end())
            ADD_FAILURE() << "after the last scan in slice " << *found->second << " came " << *r;
        if (r->has(MDH_LASTSCANINSLICE)) {
            closed[image] = r;
            ++marked;
        }
    }
    EXPECT_GT(marked, 0);
}

bool sharesPhases(const std::string& sequence)
{
    return sequence == "zeb_lumo";
}

// Every heart phase measures the same lines, each once, for every slice and echo. With shared phases the first heart
// phase measures every line and each later one half of them: with its neighbour it is complete.
TEST_P(Played, EveryHeartPhaseIsComplete)
{
    if (!preparedAndRun())
        return;
    using Line = std::tuple<long, long, long, long, long>;   // line, partition, echo, average, repetition
    std::map<std::pair<long, long>, std::set<Line>> byPhase; // (slice, phase)
    for (const Readout* r : imaging()) {
        const auto& h = r->header();
        const bool first =
            byPhase[{h.slice, h.phase}].emplace(h.line, h.partition, h.echo, h.average, h.repetition).second;
        EXPECT_TRUE(first) << "measured twice: " << *r;
    }
    const bool shared = sharesPhases(GetParam().sequence);
    const long phases = std::max(1L, playback().protocol().phases());
    std::map<long, long> phasesPerSlice;
    for (const auto& [key, lines] : byPhase) {
        const auto [slice, phase] = key;
        ++phasesPerSlice[slice];
        const std::set<Line>& full = byPhase.at({slice, 0});
        if (!shared || phase == 0) {
            EXPECT_EQ(lines, full) << "slice " << slice << " phase " << phase;
            continue;
        }
        const long neighbour = phase + 1 < phases ? phase + 1 : phase - 1;
        std::set<Line> joined = lines;
        if (neighbour > 0)
            joined.insert(byPhase[{slice, neighbour}].begin(), byPhase[{slice, neighbour}].end());
        EXPECT_EQ(joined, full) << "slice " << slice << " phases " << phase << " and " << neighbour;
        EXPECT_LT(lines.size(), full.size()) << "slice " << slice << " phase " << phase;
    }
    if (playback().protocol().physiology().method1 == SEQ::METHOD_TRIGGERING) {
        for (const auto& [slice, count] : phasesPerSlice)
            EXPECT_EQ(count, phases) << "slice " << slice;
    }
}

// Within a heartbeat each heart phase starts TR after the one before; with shared phases the first one, which
// measures every line, lasts longer.
TEST_P(Played, HeartPhasesAreTRApart)
{
    if (!preparedAndRun())
        return;
    const MrProt& prot = playback().protocol();
    if (prot.physiology().method1 != SEQ::METHOD_TRIGGERING || prot.phases() < 2)
        return;
    const double tr = static_cast<double>(prot.tr()[0]);
    const long firstTimed = sharesPhases(GetParam().sequence) ? 1 : 0;
    long phase = -1;
    double start = 0.0;
    long checked = 0;
    for (const Readout* r : imaging()) {
        if (r->header().echo != 0 || r->header().phase == phase)
            continue;
        const long next = r->header().phase;
        if (next == phase + 1 && phase >= firstTimed) {
            EXPECT_NEAR(r->excitation - start, tr, echoTolerance_us) << *r;
            ++checked;
        }
        phase = next;
        start = r->excitation;
    }
    EXPECT_GT(checked, 0);
}

// A triggered cine waits for the heartbeat before every segment of lines: the lines per slice over the segments.
TEST_P(Played, TriggersAreAwaited)
{
    if (!preparedAndRun())
        return;
    const MrProt& prot = playback().protocol();
    if (prot.physiology().method1 != SEQ::METHOD_TRIGGERING)
        return;
    long waits = 0;
    for (const physics::PlayedBlock& block : playback().blocks())
        waits += block.triggerWait > 0 ? 1 : 0;
    std::set<std::tuple<long, long>> lines; // (slice, line) of phase 0, first echo
    for (const Readout* r : imaging())
        if (r->header().phase == 0 && r->header().echo == 0)
            lines.emplace(r->header().slice, r->header().line);
    const long heartbeats = static_cast<long>(lines.size()) / std::max(1L, prot.segments());
    EXPECT_GE(waits, heartbeats);
    EXPECT_GT(playback().playedWithWaits(), playback().playedDuration());
}

TEST_P(Played, ExportedTimeAndEnergyAreWhatIsPlayed)
{
    if (!preparedAndRun())
        return;
    physics::expectExportedTimeIsPlayed(playback(), timeTolerance);
    physics::expectExportedEnergyIsPlayed(playback(), energyTolerance);
}

// The slice spoiler after each line of a call keeps its moment of 10 mT/m over 950 us on a gradient system that cannot
// reach 10 mT/m: at 0.35 T (8.5 mT/m, of which the spoiler may use 0.87) it plays longer at that limit.
TEST(SliceSpoiler, KeepsItsMomentWithinTheScannersAmplitude)
{
    constexpr double spoilerMoment = 10.0 * 950.0; // mT/m us
    constexpr double momentTolerance = 1e-6;
    const struct
    {
        const char* scanner;
        double limit_mTm;
    } cases[] = {{"3t", 10.0}, {"0.35t", 8.5 * 0.87}};
    for (const auto& c : cases) {
        physics::PlayOptions options;
        options.scanner = c.scanner;
        const Playback p = physics::play("zeb_lumo", options);
        ASSERT_TRUE(p.ok()) << c.scanner << ": status " << std::hex << p.status();
        long spoilers = 0;
        for (const physics::PlayedBlock& block : p.blocks())
            for (const physics::PlayedGradient& g : block.gradients)
                if (g.id == "SSpoil") {
                    EXPECT_GE(physics::area(g), spoilerMoment - momentTolerance) << c.scanner;
                    EXPECT_LE(std::fabs(g.amplitude), c.limit_mTm + momentTolerance) << c.scanner;
                    ++spoilers;
                }
        EXPECT_GT(spoilers, 0) << c.scanner;
    }
}

// Where the echo falls within the readout, from the played gradients: 0.5 is a symmetric echo.
double playedEchoFraction(const Readout& r)
{
    const double duration_us = static_cast<double>(r.adc.columns * r.adc.dwell_ns) / 1000.0;
    return (r.excitation + r.echoTime - static_cast<double>(r.start)) / duration_us;
}

// The asymmetric echo moves towards the centre as far as the timing allows, each trial that fits half a step further
// than the one before, on the column grid of 256 from 76 columns (0.3): with a long TE every trial fits and the echo
// ends at 126; with TE 4 ms only the two smallest steps fit, 76 + 3 + 1 columns.
TEST(AsymmetricEcho, SearchMovesTheEchoAsFarAsTheTimingAllows)
{
    constexpr double halfColumn = 0.5 / 256.0;
    const struct
    {
        const char* te;
        double fraction;
    } cases[] = {{"10", 126.0 / 256.0}, {"4", 80.0 / 256.0}};
    for (const auto& c : cases) {
        physics::PlayOptions options;
        options.edits = {set("aecho", "on"), set("te", c.te)};
        const Playback p = physics::play("zeb_ost", options);
        ASSERT_TRUE(p.ok()) << "TE " << c.te << ": status " << std::hex << p.status();
        ASSERT_FALSE(p.readouts().empty());
        for (const Readout& r : p.readouts())
            if (r.excited && !r.has(MDH_PHASESTABSCAN) && !r.has(MDH_REFPHASESTABSCAN)) {
                EXPECT_NEAR(playedEchoFraction(r), c.fraction, halfColumn) << "TE " << c.te << ": " << r;
                break;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Cardiac, Played, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             std::string name = param.param.name;
                             for (char& ch : name)
                                 if (ch == '.')
                                     ch = '_';
                             return name;
                         });

} // namespace
