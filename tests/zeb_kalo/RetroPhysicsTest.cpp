// Retrospectively gated cine, played on the controller build against a simulated heart: every line through a whole
// beat, RF that never waits for a trigger, the gating results in the headers, irregular beats measured again, a
// flat line that ends in a failure, and the kernel physics of the gradient echo.

#include "src/sequences/zeb_kalo/GatingCard.h"
#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using physics::Axis;
using physics::Playback;
using physics::PlayOptions;
using physics::Readout;
using physics::set;

constexpr double kTolerance = 1e-3;      // encoding steps
constexpr double echoTolerance_us = 1.0; // the ADC raster
constexpr long ticksPerBeat = 400;       // 1000 ms in PMU ticks
constexpr Status loopFailed = 0xE8240015u;
constexpr long hostTriggerChecks = 5;

// A retro protocol of 3 segments: TR 50 ms holds 3 kernels of the default TE.
std::vector<scansim::Edit> retroEdits(std::vector<scansim::Edit> more = {})
{
    std::vector<scansim::Edit> edits = {set("sig_mode1", "ecg-retro"), set("segments", "3")};
    edits.insert(edits.end(), more.begin(), more.end());
    return edits;
}

Playback playRetro(const std::string& rhythm, std::vector<scansim::Edit> more = {})
{
    PlayOptions options;
    options.edits = retroEdits(std::move(more));
    options.build = physics::Build::Controller;
    options.rhythm = rhythm;
    options.stopAfter = 600.0; // s: a guard, never reached by a run that ends by itself
    return physics::play("zeb_kalo", options);
}

bool isImaging(const Readout& r)
{
    return !r.has(MDH_ENDOFMEAS);
}

// The recorded readouts grouped by the segment they belong to (the header's segment counter is the loop's line).
std::map<long, std::vector<const Readout*>> bySegment(const Playback& p)
{
    std::map<long, std::vector<const Readout*>> segments;
    for (const Readout& r : p.readouts())
        if (isImaging(r))
            segments[r.header().segment].push_back(&r);
    return segments;
}

TEST(RetroGating, RegularRhythmMeasuresEveryLineThroughWholeBeats)
{
    const Playback p = playRetro("1000");
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    const long lines = 126; // 128 lines rounded down to a multiple of 3 segments
    const long centre = p.readouts().front().header().centreLine;
    std::set<long> measured;
    for (const auto& [seg, readouts] : bySegment(p)) {
        // One beat of 1000 ms at 50 ms per phase: phases 0 .. 19, each with the 3 lines of the segment.
        long phases = 0;
        for (const Readout* r : readouts)
            phases = std::max(phases, r->header().phase + 1);
        EXPECT_GE(phases, 19) << "segment " << seg;
        EXPECT_LE(phases, 21) << "segment " << seg;
        for (const Readout* r : readouts) {
            measured.insert(r->header().line);
            EXPECT_EQ(r->header().line / 3, seg);
            EXPECT_NEAR(r->k(Axis::Phase), static_cast<double>(r->header().line - centre), kTolerance) << *r;
            EXPECT_FALSE(r->has(MDH_REPEATTHISHEARTBEAT) || r->has(MDH_REPEATPREVHEARTBEAT)) << *r;
        }
    }
    EXPECT_EQ(static_cast<long>(measured.size()), lines);
    EXPECT_EQ(*measured.rbegin(), lines - 1);
    // The last call plays one kernel that closes the measurement.
    const Readout& last = p.readouts().back();
    EXPECT_TRUE(last.has(MDH_ENDOFMEAS) && last.has(MDH_DUMMYSCAN));
    EXPECT_EQ(
        std::count_if(p.readouts().begin(), p.readouts().end(), [](const Readout& r) { return r.has(MDH_ENDOFMEAS); }),
        1);
    // 42 segments take 42 beats, the preparing beat and the closing beat two more: the exported time.
    EXPECT_NEAR(p.exports().measureTime, 44.0e6, 1.0);
    EXPECT_NEAR(p.playedDuration(), 44.0e6, 0.1e6);
    // The energy is that of the beats' time at the kernels' rate: never below what was played, and close to it (the
    // lead-in before the first excitation plays no RF).
    EXPECT_GE(p.exports().rfEnergy, p.playedEnergy());
    EXPECT_NEAR(p.exports().rfEnergy, p.playedEnergy(), 0.05 * p.playedEnergy());
}

// The exported energy is the rate at which the kernels deposit RF while the heart beats, over the exported time. What
// the run plays less is its lead-in without RF (the intro's knocks and the pre-scan delay, before the first
// excitation); a beat skips at most one kernel, at the trigger.
TEST(RetroGating, ExportedEnergyIsTheBeatingRateOverTheExportedTime)
{
    PlayOptions options;
    options.protocolFile = std::string(TEST_SOURCE_DIR) + "/../../protocols/zeb_kalo.json";
    options.build = physics::Build::Controller;
    options.rhythm = "1000";
    options.stopAfter = 600.0;
    const Playback p = physics::play("zeb_kalo", options);
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    constexpr double beat_us = 1.0e6;
    const double beats = p.exports().measureTime / beat_us;
    // Whole beats after the preparing one, and before the closing one.
    const double from = 2.0 * beat_us;
    const double to = (beats - 2.0) * beat_us;
    double energy = 0.0;
    double pulse = 0.0;
    double firstExcitation = -1.0;
    for (const physics::PlayedBlock& block : p.blocks())
        for (const physics::PlayedRF& rf : block.rfPulses) {
            if (firstExcitation < 0.0 && rf.role == "excitation")
                firstExcitation = static_cast<double>(block.start + rf.start);
            pulse = std::max(pulse, rf.energy);
            const auto t = static_cast<double>(block.start);
            if (t >= from && t < to)
                energy += rf.energy;
        }
    const double playedRate = energy / (to - from);
    const double exportedRate = p.exports().rfEnergy / p.exports().measureTime;
    EXPECT_NEAR(playedRate, exportedRate, pulse / beat_us);
    EXPECT_NEAR(p.exports().rfEnergy - p.playedEnergy(), exportedRate * firstExcitation, pulse * beats);
}

TEST(RetroGating, RadioFrequencyNeverPausesForATrigger)
{
    const Playback p = playRetro("1000");
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    EXPECT_NEAR(p.playedWithWaits(), p.playedDuration(), 1.0);
    // From the first excitation to the last, RF never stops for longer than one TR (50 ms of 3 kernels): the wait
    // for the trigger plays dummy kernels, and a beat only cuts a cardiac phase short.
    constexpr double tr_us = 50000.0;
    std::vector<double> excitations;
    for (const Readout& r : p.readouts())
        if (r.excited)
            excitations.push_back(r.excitation);
    ASSERT_GT(excitations.size(), 2u);
    double longest = 0.0;
    for (std::size_t i = 1; i < excitations.size(); ++i)
        longest = std::max(longest, excitations[i] - excitations[i - 1]);
    EXPECT_LT(longest, tr_us);
}

TEST(RetroGating, HeadersCarryTimeStampRRAndSegment)
{
    const Playback p = playRetro("1000", {set("arrhythmia", "time-based")});
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    for (const auto& [seg, readouts] : bySegment(p)) {
        long previousStamp = -1;
        for (const Readout* r : readouts) {
            const auto& free = r->header().free;
            EXPECT_LT(free[0], ticksPerBeat + 10) << *r;    // ticks since the accepted beat
            EXPECT_GE(free[0], previousStamp) << *r;        // rising through the beat
            EXPECT_EQ(free[3], r->header().line % 3) << *r; // the segment counter of the call
            EXPECT_FALSE(r->has(MDH_ARRDETDISABLED)) << *r;
            previousStamp = free[0];
        }
        // The first kernel after an accepted beat carries the RR of the beat that closed the previous segment.
        if (seg > 0) {
            EXPECT_NEAR(static_cast<double>(readouts.front()->header().free[1]), ticksPerBeat, 2.0);
        }
        EXPECT_EQ(readouts.back()->header().free[1], 0);
    }
}

// Detection on: the beat of 600 ms is early, the one of 1500 ms late, against the fixed window of the protocol's RR
// and against the monitoring unit's classification (dynamic window); each segment measured during one is measured
// again, and the next kernel carries the repeat flag.
TEST(RetroGating, IrregularBeatsAreRejectedAndMeasuredAgain)
{
    const std::string site = std::string(TEST_SOURCE_DIR) + "/site-with-gating-card.json";
    for (const char* window : {"on", "off"})
        for (const char* rhythm : {"1000,1000,1000,1000,1000,600,1000", "1000,1000,1000,1000,1000,1500,1000"}) {
            PlayOptions options;
            options.edits = retroEdits({set("arrhythmia", "time-based"), set("seq_wip10", window)});
            options.build = physics::Build::Controller;
            options.rhythm = rhythm;
            options.scanner = site;
            options.stopAfter = 600.0;
            const Playback p = physics::play("zeb_kalo", options);
            ASSERT_TRUE(p.ok()) << rhythm << std::hex << " " << p.status();
            EXPECT_EQ(p.protocol().specialCard().longs[14], std::string(window) == "on" ? 1 : 2);
            std::set<long> measured;
            long repeats = 0;
            std::map<long, long> beatsPerSegment;
            long lastPhase = -1;
            long lastSegment = -1;
            for (const Readout& r : p.readouts()) {
                if (!isImaging(r))
                    continue;
                measured.insert(r.header().line);
                repeats += r.has(MDH_REPEATPREVHEARTBEAT) ? 1 : 0;
                if (r.header().segment != lastSegment || r.header().phase < lastPhase)
                    ++beatsPerSegment[r.header().segment];
                lastPhase = r.header().phase;
                lastSegment = r.header().segment;
            }
            EXPECT_EQ(measured.size(), 126u) << rhythm << " " << window;
            EXPECT_GT(repeats, 0) << rhythm << " " << window;
            long measuredAgain = 0;
            for (const auto& [seg, beats] : beatsPerSegment)
                measuredAgain += beats > 1 ? 1 : 0;
            EXPECT_GE(measuredAgain, 1) << rhythm << " " << window;
            // A rejected beat costs two more beats.
            EXPECT_NEAR(p.playedDuration(), 44.0e6 + 2.0e6, 1.5e6) << rhythm << " " << window;
        }
}

// A steady wrong rate ends: after 20 irregular beats in a row detection switches off and every beat counts.
TEST(RetroGating, LastingArrhythmiaSwitchesDetectionOff)
{
    const Playback p = playRetro("700", {set("arrhythmia", "time-based")});
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    EXPECT_TRUE(p.readouts().back().has(MDH_ARRDETDISABLED));
    EXPECT_FALSE(p.readouts().front().has(MDH_ARRDETDISABLED));
}

TEST(RetroGating, FlatLineEndsInAFailure)
{
    const Playback p = playRetro("flat");
    EXPECT_FALSE(p.ok());
    EXPECT_EQ(p.status(), loopFailed);
}

// The kernel's physics is the gradient echo's: the echo at TE on the centre column, the encodings where the header
// says, on every played kernel of a segmented retro run, also with two contrasts.
// The host has no monitoring unit: its callback never sees a heartbeat, so the phase level of the preparing scan
// never ends. The phases run up to P - 3, freeze for 2 P + 1 steps, and the step after the next one at P - 2 aborts
// the scan; the controller plays the same protocol through every line.
TEST(RetroGating, HostRunOfTheExampleProtocolEndsInTheAbortTheControllerCompletes)
{
    PlayOptions options;
    options.protocolFile = std::string(PROTOCOL_DIR) + "/zeb_kalo.json";
    options.stopAfter = 600.0;
    options.build = physics::Build::Host;
    const Playback host = physics::play("zeb_kalo", options);
    EXPECT_FALSE(host.ok());
    EXPECT_EQ(host.stage(), physics::Stage::Run);
    EXPECT_EQ(host.status(), loopFailed) << std::hex << host.status();
    EXPECT_TRUE(host.readouts().empty());
    const long phases = host.protocol().phases();
    const long segments = host.protocol().segments();
    long excitations = 0;
    for (const physics::PlayedBlock& block : host.blocks())
        excitations +=
            static_cast<long>(std::count_if(block.rfPulses.begin(), block.rfPulses.end(),
                                            [](const physics::PlayedRF& rf) { return rf.role == "excitation"; }));
    EXPECT_GE(excitations, (3 * phases - 1) * segments); // the whole phase level up to the abort
    // The host's trigger comes on the fifth check, each after the poll interval's rounds of one dummy kernel.
    const long triggerDummies = hostTriggerChecks * host.protocol().specialCard().longs[card::pollInterval];
    EXPECT_LT(excitations, (3 * phases + 2) * segments + triggerDummies);

    options.build = physics::Build::Controller;
    const Playback controller = physics::play("zeb_kalo", options);
    ASSERT_TRUE(controller.ok()) << std::hex << controller.status();
    std::set<long> lines;
    for (const Readout& r : controller.readouts())
        if (isImaging(r))
            lines.insert(r.header().line);
    EXPECT_EQ(static_cast<long>(lines.size()), controller.protocol().kSpace().phaseEncodingLines);
}

// The operator's stop in a retro run ends it as a stop on both builds, not as a failure of the loop: in the middle of
// the run, and at 1 s, during the dummy rounds of the steady-state trigger before the first segment.
TEST(RetroGating, OperatorsStopIsNoFailure)
{
    constexpr Status operatorStop = 0xEE26000Cu;
    for (const double stopAfter_s : {2.0, 1.0}) {
        for (const physics::Build build : {physics::Build::Host, physics::Build::Controller}) {
            PlayOptions options;
            options.protocolFile = std::string(PROTOCOL_DIR) + "/zeb_kalo.json";
            options.build = build;
            options.stopAfter = stopAfter_s;
            const Playback p = physics::play("zeb_kalo", options);
            EXPECT_TRUE(p.report().stopped) << static_cast<int>(build) << " at " << stopAfter_s;
            EXPECT_EQ(p.status(), operatorStop) << std::hex << p.status() << std::dec << " at " << stopAfter_s;
            // Within a few TRs of the stop.
            EXPECT_NEAR(p.playedDuration(), stopAfter_s * 1.0e6, 50000.0) << static_cast<int>(build);
        }
    }
}

TEST(RetroGating, KernelPhysicsOfTheGradientEcho)
{
    struct Case
    {
        std::vector<scansim::Edit> edits;
        long contrasts;
    };
    // The second contrast starts at the shortest echo the kernel plays after the first one.
    const std::vector<Case> cases = {
        {{}, 1},
        {{set("te", "4"), set("tr", "30"), set("normal", "0.3,0.5,0.81")}, 1},
        {{set("tr", "100"), set("contrasts", "2")}, 2},
    };
    for (const Case& c : cases) {
        const Playback p = playRetro("1000", c.edits);
        ASSERT_TRUE(p.ok()) << std::hex << p.status();
        ASSERT_EQ(p.protocol().contrasts, c.contrasts);
        for (const Readout& r : p.readouts()) {
            if (!isImaging(r))
                continue;
            const long contrast = r.header().echo;
            ASSERT_LT(contrast, c.contrasts);
            EXPECT_NEAR(r.echoTime, static_cast<double>(p.protocol().te()[static_cast<std::size_t>(contrast)]),
                        echoTolerance_us)
                << r;
            EXPECT_NEAR(r.k(Axis::Read), 0.0, kTolerance) << r;
            EXPECT_NEAR(r.k(Axis::Phase), static_cast<double>(r.header().line - r.header().centreLine), kTolerance)
                << r;
            EXPECT_NEAR(r.k(Axis::Slice), 0.0, kTolerance) << r;
        }
    }
}

TEST(RetroGating, HostPreparationFillsTheCardAndRefusesALongTR)
{
    PlayOptions options;
    options.edits = retroEdits();
    options.run = false;
    const Playback p = physics::play("zeb_kalo", options);
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    const auto& card = p.protocol().specialCard().longs;
    EXPECT_EQ(card[1], 999);
    EXPECT_EQ(card[8], 900);
    EXPECT_EQ(card[9], 1100);
    EXPECT_EQ(card[15], 1000000);
    EXPECT_EQ(card[20], 4);
    EXPECT_EQ(p.protocol().phases(), 342);
    // A second protocol of the same loaded sequence learns the measured RR too.
    options.edits = retroEdits({set("te", "8")});
    const Playback second = physics::play("zeb_kalo", options);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.protocol().specialCard().longs[15], 1000000);

    options.edits = retroEdits({set("tr", "170")});
    const Playback longTR = physics::play("zeb_kalo", options);
    EXPECT_FALSE(longTR.ok());
}

// A site that switches the gating card on edits its entries through the sequence parameters; its poll interval
// reaches the card on every preparation.
TEST(RetroGating, GatingCardParametersEditTheSpecialCard)
{
    PlayOptions options;
    options.run = false;
    options.scanner = std::string(TEST_SOURCE_DIR) + "/site-with-gating-card.json";
    const unsigned ignore = 2u << 16 | 2u; // option ids carry the card value in bits 16 to 23
    options.edits =
        retroEdits({set("seq_wip1", std::to_string(ignore)), set("seq_wip10", "off"), set("seq_wip3", "150")});
    const Playback p = physics::play("zeb_kalo", options);
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    const auto& card = p.protocol().specialCard().longs;
    // The handling follows the signal's detection whenever the dialog asks: without detection it is "none".
    EXPECT_EQ(card[2], 1);
    EXPECT_EQ(card[14], 2);
    EXPECT_EQ(card[7], 150);
    EXPECT_EQ(card[20], 2);
}

// The steady state of the trigger wait cannot hold a magnetisation preparation.
TEST(RetroGating, PreparationPulsesAreRefusedWithRetroGating)
{
    PlayOptions options;
    options.run = false;
    for (const char* tag : {"inv", "db"}) {
        options.edits = retroEdits({set(tag, std::string(tag) == "inv" ? "inversion-nonselective" : "on")});
        const Playback p = physics::play("zeb_kalo", options);
        EXPECT_FALSE(p.ok()) << tag;
        EXPECT_EQ(p.status(), loopFailed) << tag;
    }
}

TEST(RetroGating, WithoutRetroGatingThePhasesAreOne)
{
    const Playback p = physics::play("zeb_kalo", {set("segments", "3")});
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    EXPECT_EQ(p.protocol().phases(), 1);
    EXPECT_NEAR(p.exports().totalTime, p.playedDuration(), 1.0);
}

// Segments play a preparing scan, and its preparation pulses deposit energy like those of the lines. An inversion
// with a non-selective saturation recovery asked for as well plays one selective pulse per segment, and the exported
// time and energy count that pulse alone.
TEST(RetroGating, WithoutRetroGatingTheExportsCountThePreparationPulsesThatPlay)
{
    struct Case
    {
        const char* name;
        const char* scanner;
        std::vector<scansim::Edit> edits;
    };
    const std::vector<Case> cases = {
        {"saturation recovery", "1.5t-slow", {set("segments", "3"), set("inv", "satrec-nonselective")}},
        {"inversion and saturation recovery",
         "0.35t",
         {set("segments", "2"), set("inv", "inversion-selective"), set("sat_mode", "nonselective")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Playback p = physics::play("zeb_kalo", c.edits, c.scanner);
        ASSERT_TRUE(p.ok()) << std::hex << p.status();
        EXPECT_NEAR(p.exports().rfEnergy, p.playedEnergy(), 1e-6 * p.playedEnergy());
        EXPECT_NEAR(p.exports().totalTime, p.playedDuration(), 1.0);
    }
}

// A fat excitation after a trial with the fast water excitation: the preparation must time the 1-2-1 train again, as
// a freshly loaded build does, and not keep the 1-1 train the trial left.
TEST(WaterExcitation, FatExcitationAfterAFastWaterExcitationPlaysAsOnAFreshLoad)
{
    const Playback fresh = physics::play("zeb_kalo", {set("h2o_sat", "fat-excitation")}, "1.5t");
    const Playback after = physics::play(
        "zeb_kalo", {set("fat_sat", "water-excitation-fast"), set("fat_sat", "none"), set("h2o_sat", "fat-excitation")},
        "1.5t");
    ASSERT_TRUE(fresh.report().ok);
    ASSERT_TRUE(after.report().ok);
    EXPECT_DOUBLE_EQ(after.exports().rfEnergy, fresh.exports().rfEnergy);
    EXPECT_DOUBLE_EQ(after.playedEnergy(), fresh.playedEnergy());
}

} // namespace
