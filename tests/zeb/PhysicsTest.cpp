// The played events of the zeb family, integrated: the echo at TE on the centre column, every line where its header
// says and measured once, the encodings rewound, every slice RF spoiled, the closing flags on the last readout, and the
// exported time and energy equal to what was played.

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

// A table of protocols is played, and each test judges one physical property of the resulting
// events, so every protocol meets every property. The fixture plays a protocol through a cache
// shared by all tests, and each test first asks whether the protocol was prepared and run,
// returning if not. Some tests look only at the filtered imaging readouts, others at the whole
// playback. Sequence zeb_vask is cut off after a set time, so checks that need a finished
// measurement leave it out.
constexpr double kTolerance = 1e-3;       // encoding steps
constexpr double echoTolerance_us = 1.0;  // the ADC raster
constexpr double momentTolerance = 1e-3;  // mT/m us
constexpr double timeTolerance = 1e-6;    // relative
constexpr double energyTolerance = 1e-6;  // relative
constexpr double rfSpoilIncrement = 50.0; // degrees
constexpr double rfSpoilTolerance_deg = 1e-6;

// The name is both the cache key and, with dots replaced, the test name, so it must be unique:
// GoogleTest rejects duplicate names, and the cache tells protocols apart by nothing else.
struct Case
{
    const char* name;
    std::string sequence;
    std::vector<scansim::Edit> edits;
    std::string scanner = "3t";
    // Initialisers are positional, so a case that picks the controller build has to spell out the
    // scanner before it, even for the default "3t".
    physics::Build build = physics::Build::Host;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

// The table is built on the first call and lives until the program ends. A case with empty edits
// plays the protocol as the sequence offers it.
const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"zeb_2D", "zeb", {}},
        {"zeb_3D", "zeb", {set("sl_thick", "64"), set("dim", "3D")}},
        {"zeb_slices", "zeb", {set("slices", "3")}},
        {"zeb_concatenations", "zeb", {set("slices", "4"), set("concatenations", "2")}},
        {"zeb_oblique", "zeb", {set("normal", "0.3,0.5,0.81"), set("position", "10,-20,15")}},
        {"zeb_two_contrasts", "zeb", {set("contrasts", "2")}},
        {"zeb_partial_fourier", "zeb", {set("ppff", "6/8")}},
        {"zeb_segments_inversion",
         "zeb",
         {set("tr", "2000"), set("slices", "2"), set("msm", "sequential"), set("segments", "3"),
          set("inv", "inversion-nonselective")}},
        {"zeb_fat_saturation", "zeb", {set("fat_sat", "saturation")}},
        {"zeb_quick_fat_saturation", "zeb", {set("tr", "300"), set("slices", "6"), set("fat_sat", "quick")}},
        {"zeb_ecg_trigger", "zeb", {set("sig_mode1", "ecg-trigger")}},
        {"zeb_respiratory_trigger", "zeb", {set("sig_mode1", "respiration-trigger")}},
        {"zeb_respiratory_segments", "zeb", {set("sig_mode1", "respiration-trigger"), set("segments", "3")}},
        {"zeb_parallel_acquisition", "zeb", {set("pat", "lines"), set("pat_lines_pe", "24")}},
        {"zeb_3D_elliptical", "zeb", {set("sl_thick", "64"), set("dim", "3D"), set("es", "on")}},
        {"zeb_asymmetric_echo", "zeb", {set("aecho", "on"), set("te", "3")}},
        {"zeb_asymmetric_two_contrasts_1.5t_slow",
         "zeb",
         {set("contrasts", "2"), set("aecho", "on"), set("te", "4.5")},
         "1.5t-slow"},
        {"zeb_regional_saturation", "zeb", {set("rsats", "2")}},
        {"zeb_quick_regional_saturation", "zeb", {set("slices", "4"), set("rsats", "1"), set("rsat_mode", "quick")}},
        {"zeb_travelling_saturation", "zeb", {set("msm", "sequential"), set("tsats", "1")}},
        {"zeb_water_saturation", "zeb", {set("h2o_sat", "saturation")}},
        {"zeb_quick_water_saturation", "zeb", {set("slices", "4"), set("h2o_sat", "quick")}},
        {"zeb_dark_blood_segments", "zeb", {set("msm", "sequential"), set("segments", "5"), set("db", "on")}},
        {"zeb_grid_tagging", "zeb", {set("msm", "sequential"), set("tagging", "grid")}},
        {"zeb_3D_parallel_acquisition",
         "zeb",
         {set("sl_thick", "64"), set("dim", "3D"), set("pat", "lines"), set("pat_lines_pe", "24")}},
        {"zeb_parvo_3D_elliptical", "zeb_parvo", {set("sl_thick", "64"), set("dim", "3D"), set("es", "on")}},
        {"zeb_magnetisation_transfer", "zeb", {set("mtc", "on")}},
        {"zeb_phase_stabilisation", "zeb", {set("phase_stab", "on")}},
        {"zeb_phase_stabilisation_concatenations",
         "zeb",
         {set("phase_stab", "on"), set("slices", "4"), set("concatenations", "2"), set("repetitions", "1")}},
        {"zeb_line_tagging", "zeb", {set("msm", "sequential"), set("tagging", "line")}},
        {"zeb_water_excitation", "zeb", {set("sl_thick", "10"), set("fat_sat", "water-excitation")}},
        {"zeb_1.5t", "zeb", {}, "1.5t"},
        {"zeb_1.5t_slow", "zeb", {}, "1.5t-slow"},
        {"zeb_0.35t", "zeb", {}, "0.35t"},
        {"zeb_vask", "zeb_vask", {}},
        {"zeb_parvo", "zeb_parvo", {}, "3t"},
        {"zeb_controller_build", "zeb", {set("slices", "3"), set("contrasts", "2")}, "3t", physics::Build::Controller},
        {"zeb_parvo_controller_build", "zeb_parvo", {}, "3t", physics::Build::Controller},
    };
    return all;
}

class Played : public ::testing::TestWithParam<Case>
{
protected:
    // GoogleTest creates a new fixture object for every test, so the cache is static: as a member
    // it would be lost between the tests of one protocol. It also owns the playbacks, which keeps
    // the returned reference valid after the call.
    const Playback& playback()
    {
        static physics::PlaybackCache cache;
        const Case& c = GetParam();
        return cache.get(c.name, [&c] {
            physics::PlayOptions options;
            options.scanner = c.scanner;
            options.edits = c.edits;
            options.build = c.build;
            // This sequence measures without end, so the cap of 2 s is what ends the playback. The
            // tests of closing flags and exported totals make exceptions for the same name.
            if (c.sequence == "zeb_vask")
                options.stopAfter = 2.0;
            return physics::play(c.sequence, options);
        });
    }
    // The result has to be tested by the caller, because a fatal GoogleTest failure inside a
    // called function does not leave the test body.
    bool preparedAndRun() { return physics::preparedAndRun(playback(), GetParam().name); }
    // Leaves out readouts without excitation and those flagged as phase correction or phase
    // stabilisation, so the echo and line tests judge image data only. The pointers refer to
    // readouts inside the cached playback and copy nothing.
    std::vector<const Readout*> imaging()
    {
        std::vector<const Readout*> readouts;
        for (const Readout& r : playback().readouts())
            if (r.excited && !r.has(MDH_PHASCOR) && !r.has(MDH_PHASESTABSCAN) && !r.has(MDH_REFPHASESTABSCAN))
                readouts.push_back(&r);
        return readouts;
    }
};

TEST_P(Played, EchoFallsOnTheCentreColumnAtTE)
{
    if (!preparedAndRun())
        return;
    const MrProt& prot = playback().protocol();
    for (const Readout* r : imaging()) {
        // The header's echo counter selects the TE to compare with: in a protocol of two
        // contrasts, echo 1 is held against te()[1].
        const long echo = r->header().echo;
        EXPECT_NEAR(r->k(Axis::Read), 0.0, kTolerance) << *r;
        EXPECT_NEAR(r->echoTime, static_cast<double>(prot.te()[static_cast<std::size_t>(echo)]), echoTolerance_us)
            << *r;
    }
}

TEST_P(Played, EachLineIsWhereItsHeaderSaysAndMeasuredOnce)
{
    if (!preparedAndRun())
        return;
    // The key holds all six counters, so a line may return in another average, repetition, slice
    // or contrast, but not twice under the same counters.
    std::set<std::tuple<long, long, long, long, long, long>> seen;
    for (const Readout* r : imaging()) {
        const auto& h = r->header();
        EXPECT_NEAR(r->k(Axis::Phase), static_cast<double>(h.line - h.centreLine), kTolerance) << *r;
        // Only a 3D protocol encodes partitions along the slice axis, so a 2D one has no partition
        // position to compare.
        if (playback().protocol().is3D()) {
            EXPECT_NEAR(r->k(Axis::Slice), static_cast<double>(h.partition - h.centrePartition), kTolerance) << *r;
        }
        EXPECT_TRUE(seen.emplace(h.line, h.partition, h.slice, h.echo, h.average, h.repetition).second)
            << "measured twice: " << *r;
    }
}

// Every kernel block ends with its phase and partition encodings undone.
TEST_P(Played, EncodingsAreRewoundWithinTheKernel)
{
    if (!preparedAndRun())
        return;
    physics::expectPhaseEncodingRewound(playback(), momentTolerance);
}

// The advance grows by the same 50 degrees each time, so the phase itself grows quadratically:
// relative to its start it stands at 50, 150, 300 and then 500 degrees, which is 140 after a full
// turn. A protocol with RF spoiling switched off has no such series and is passed over.
TEST_P(Played, EverySliceIsRFSpoiledQuadratically)
{
    if (!preparedAndRun())
        return;
    if (!playback().protocol().fastImaging().rfSpoiling)
        return;
    // The excitations of one slice (one frequency), dummies included, advance their phase by 50, 100, 150, ...
    // degrees.
    physics::expectQuadraticRFSpoiling(physics::excitationPhases(playback()), rfSpoilIncrement, rfSpoilTolerance_deg,
                                       "slice");
}

TEST_P(Played, OnlyTheLastReadoutClosesTheMeasurement)
{
    if (!preparedAndRun())
        return;
    const auto& readouts = playback().readouts();
    // The endless real-time measurement is stopped before its end and closes nothing.
    physics::expectOnlyTheLastReadoutCloses(readouts, GetParam().sequence != "zeb_vask");
    // One readout closes each concatenation in each repetition. The protocol's repetitions count
    // those after the first measurement, hence the + 1: two concatenations with repetitions at 1
    // give 2 * (1 + 1) = 4 flags.
    long closingConcatenations = 0;
    for (const Readout& r : readouts)
        closingConcatenations += r.has(MDH_LASTSCANINCONCAT) ? 1 : 0;
    if (GetParam().sequence != "zeb_vask") {
        EXPECT_EQ(closingConcatenations,
                  playback().protocol().concatenations() * (playback().protocol().repetitions + 1));
    }
}

// Saturation, inversion and tagging pulses play exactly when the protocol asks for them.
TEST_P(Played, PlaysThePreparationsTheProtocolAsksFor)
{
    if (!preparedAndRun())
        return;
    const MrPreparations& prep = playback().protocol().preparations();
    auto oneOf = [](long value, long a, long b) { return value == a || value == b; };
    // Fat, water, regional and travelling saturation and magnetisation transfer all play under the
    // one role "saturation", so any of them is enough to expect it. Water excitation is not among
    // them, as it is no saturation pulse.
    const bool saturation = oneOf(prep.fatSuppression, SEQ::FAT_SATURATION, SEQ::FAT_SATURATION_QUICK) ||
                            oneOf(prep.waterSuppression, SEQ::WATER_SATURATION, SEQ::WATER_SATURATION_QUICK) ||
                            prep.rsats > 0 || prep.hasTSat() || prep.mtc;
    // Dark blood prepares with inversion pulses, so it calls for that role even when the
    // protocol's inversion is off.
    const bool inversion = prep.inversion != SEQ::INVERSION_OFF || prep.darkBlood;
    const bool tagging = prep.tagging != SEQ::TAGGING_NONE;
    // A set keeps each role once however often its pulse plays, so count() is 0 or 1. Comparing it
    // with the request for equality finds a missing pulse as well as one nobody asked for.
    std::set<std::string> roles;
    for (const physics::PlayedBlock& block : playback().blocks())
        for (const physics::PlayedRF& rf : block.rfPulses)
            roles.insert(rf.role);
    EXPECT_EQ(roles.count("saturation") == 1, saturation);
    EXPECT_EQ(roles.count("inversion") == 1, inversion);
    EXPECT_EQ(roles.count("tagging") == 1, tagging);
    EXPECT_EQ(roles.count("excitation"), 1u);
}

// The endless real-time measurement is stopped by the operator. Under respiratory triggering the dummy kernels that
// keep the magnetisation steady until the breath comes fill the wait for the trigger: the exports hold one round of
// them per trigger, the round that plays before the first look for the trigger.
TEST_P(Played, ExportedTimeAndEnergyAreWhatIsPlayed)
{
    // The guard stands first, so zeb_vask is still checked for preparation and run before its
    // totals are passed over.
    if (!preparedAndRun() || GetParam().sequence == "zeb_vask")
        return;
    const Playback& p = playback();
    // Tolerances are relative: 1e-6 of a measurement of 10 s allows a difference of 10 us.
    physics::expectExportedTimeIsPlayed(p, timeTolerance);
    physics::expectExportedEnergyIsPlayed(p, energyTolerance);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so "zeb_1.5t_slow"
// becomes "zeb_1_5t_slow". Only dots are replaced; a new case name with a hyphen or a space would
// be rejected at start-up.
INSTANTIATE_TEST_SUITE_P(Zeb, Played, ::testing::ValuesIn(cases()), [](const ::testing::TestParamInfo<Case>& param) {
    std::string name = param.param.name;
    for (char& ch : name)
        if (ch == '.')
            ch = '_';
    return name;
});

} // namespace
