// The gating settings of the special card: the RR acceptance window, the phases a heartbeat holds, the arrhythmia
// handling, and the rules of the preparation.

#include "src/sequences/zeb_kalo/GatingCard.h"
#include "src/sequences/zeb_kalo/Preparation.h"
#include "src/sequences/zeb_kalo/RetroUI.h"

#include "platform/dialog/Sequence.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/Status.h"

#include <gtest/gtest.h>

#include <string>

// The sequence's one instance, which the dialog's hooks read; the deliverable defines it with its other globals.
checkRetroUI m_checkRetroUI;

namespace {

// Builds a protocol whose first signal is the ECG under retro gating. The window and the nominal
// beat go to the ECG's own settings, so a test that switches signal1 has to fill the other signal
// itself.
MrProt retroProtocol(long window, long rr_ms)
{
    MrProt prot;
    MrPhysiology& physio = prot.physiology();
    physio.signal1 = SEQ::SIGNAL_EKG;
    physio.method1 = SEQ::METHOD_RETROGATING;
    physio.signal(SEQ::SIGNAL_EKG).triggerWindow = window;
    physio.signal(SEQ::SIGNAL_EKG).rrInterval_ms = rr_ms;
    return prot;
}

// Returns a reference into the card, so the tests use it both to plant a value before a call and
// to read what the call left there. The index is cast unchecked and must be one of the card's
// non-negative entry numbers.
long& entry(MrProt& prot, int index)
{
    return prot.specialCard().longs[static_cast<std::size_t>(index)];
}

// In fixed mode the window is a full width in milliseconds around the nominal beat: 1000 - 200/2 =
// 900 and 1000 + 200/2 = 1100. setRRWindow comes before the getters, which report the limits it
// worked out.
TEST(GatingCard, FixedWindowIsProtocolRRPlusMinusHalfTheWindow)
{
    const checkRetroUI ui;
    MrProt prot = retroProtocol(200, 1000);
    entry(prot, card::fixedWindow) = card::windowFixed;
    ui.setRRWindow(&prot);
    EXPECT_EQ(ui.getMinRR_ms(&prot), 900);
    EXPECT_EQ(ui.getMaxRR_ms(&prot), 1100);
    // A tick is 2.5 ms, so 900 ms is 360 ticks and 1100 ms is 440.
    EXPECT_EQ(msToTicks(ui.getMinRR_ms(&prot)), 360);
    EXPECT_EQ(msToTicks(ui.getMaxRR_ms(&prot)), 440);
}

TEST(GatingCard, DynamicWindowUsesMeasuredMeanAndDeviationWithinBounds)
{
    struct Case
    {
        // In dynamic mode the window counts deviations instead of milliseconds; the measured
        // values are in microseconds and the expected limits in milliseconds.
        long window, mean_us, sd_us, min_ms, max_ms;
    };
    // Each limit is the mean plus or minus window/2 deviations. The first row gives 800 ± 1 × 50,
    // so 750 to 850. In the third, 100 × 20 ms = 2000 ms reaches below zero from 1000 and is cut
    // to 0. In the last, 9000 + 2000 = 11000 is cut to 10000, while the lower end stays at 7000.
    const Case cases[] = {
        {2, 800000, 50000, 750, 850},   // two deviations wide
        {2, 800000, 5000, 790, 810},    // the deviation is at least 10 ms
        {200, 1000000, 20000, 0, 3000}, // the lower end stops at 0
        {200, 9000000, 20000, 7000, 10000},
    };
    const checkRetroUI ui;
    for (const Case& c : cases) {
        MrProt prot = retroProtocol(c.window, 1000);
        entry(prot, card::fixedWindow) = card::windowDynamic;
        // The measured rhythm has to be in the protocol before the window is set from it. The
        // nominal beat of 1000 ms plays no part in the expected limits, which follow the measured
        // mean.
        ui.saveRRInProt_us(&prot, c.mean_us, c.sd_us);
        ui.setRRWindow(&prot);
        EXPECT_EQ(ui.getMinRR_ms(&prot), c.min_ms) << c.window << " " << c.mean_us;
        EXPECT_EQ(ui.getMaxRR_ms(&prot), c.max_ms) << c.window << " " << c.mean_us;
    }
}

// With nothing saved, the mean is the nominal 1000 ms expressed in microseconds and the deviation
// is 20000 us. Once a measurement is saved, both getters return it unchanged.
TEST(GatingCard, MeasuredRRFallsBackToTheNominalBeat)
{
    const checkRetroUI ui;
    MrProt prot = retroProtocol(200, 1000);
    EXPECT_EQ(ui.getRRMean_us(&prot), 1000000);
    EXPECT_EQ(ui.getRRSDev_us(&prot), 20000);
    ui.saveRRInProt_us(&prot, 800000, 30000);
    EXPECT_EQ(ui.getRRMean_us(&prot), 800000);
    EXPECT_EQ(ui.getRRSDev_us(&prot), 30000);
}

TEST(GatingCard, PhaseLimitAndPhasesPerHeartbeat)
{
    // The limit falls as the argument grows but stays between 3 and 512 for these values: 3 allows
    // 342 phases, while 512 and 1024 both end at the minimum of 3.
    EXPECT_EQ(retroPhaseLimit(1), 512);
    EXPECT_EQ(retroPhaseLimit(3), 342);
    EXPECT_EQ(retroPhaseLimit(512), 3);
    EXPECT_EQ(retroPhaseLimit(1024), 3);

    const checkRetroUI ui; // without automatic TR limits: 3 phases in 500 ms, at most 512 in 1500 ms
    MrProt prot = retroProtocol(200, 1000);
    // TR is in microseconds. Three phases of 166.6 ms take 499.8 ms and fit into 500 ms; at 166.7
    // ms they take 500.1 ms and do not.
    prot.tr()[0] = 166600;
    EXPECT_TRUE(ui.checkNPhsPerHB(&prot));
    prot.tr()[0] = 166700;
    EXPECT_FALSE(ui.checkNPhsPerHB(&prot));
    // This is the other end of the range: 1500 ms / 2.9 ms is about 517 phases, more than the 512
    // allowed.
    prot.tr()[0] = 2900;
    EXPECT_FALSE(ui.checkNPhsPerHB(&prot));
}

TEST(GatingCard, ArrhythmiaHandlingFollowsTheSignalsDetection)
{
    const checkRetroUI ui;
    MrProt prot = retroProtocol(200, 1000);
    // The three stages share one protocol, so their order matters. Without detection, the chosen
    // "ignore" is not just reported as "none" but overwritten on the card, and the next stage
    // starts from that "none".
    entry(prot, card::arrhythmiaMode) = card::arrhythmiaIgnore;
    prot.physiology().signal(SEQ::SIGNAL_EKG).arrhythmiaDetection = SEQ::AD_NONE;
    EXPECT_EQ(ui.getArrhythmiaMode(&prot), card::arrhythmiaNone);
    EXPECT_FALSE(ui.isArrhythmiaModeActive(&prot));
    EXPECT_EQ(entry(prot, card::arrhythmiaMode), card::arrhythmiaNone);

    prot.physiology().signal(SEQ::SIGNAL_EKG).arrhythmiaDetection = SEQ::AD_TIMEBASED;
    // With detection switched on, the "none" left on the card does not stand: the mode becomes
    // "repeat" and counts as active.
    EXPECT_TRUE(ui.isArrhythmiaModeActive(&prot));
    EXPECT_EQ(ui.getArrhythmiaMode(&prot), card::arrhythmiaRepeat);

    prot.physiology().method1 = SEQ::METHOD_NONE; // not retro: the card stays as it is
    // Detection is still on here, so only the missing retro method makes the mode inactive, and
    // the planted "ignore" must survive the call.
    entry(prot, card::arrhythmiaMode) = card::arrhythmiaIgnore;
    EXPECT_FALSE(ui.isArrhythmiaModeActive(&prot));
    EXPECT_EQ(entry(prot, card::arrhythmiaMode), card::arrhythmiaIgnore);
}

// A new protocol takes the card's defaults, and its first signal a beat of 1000 ms and a window of 200, only from a
// preparation that may change it; a card already filled keeps the operator's values.
TEST(GatingCard, DefaultsAreWrittenOnlyWhenThePreparationMayChangeTheProtocol)
{
    struct Case
    {
        const char* what;
        unsigned long context;
        long signal;
        bool filledBefore;
        bool defaultsWritten;
        long rr_ms, window;
    };
    const Case cases[] = {
        {"ECG, may change", prep_context::mayChangeProt, SEQ::SIGNAL_EKG, false, true, 1000, 200},
        {"pulse, may change", prep_context::mayChangeProt, SEQ::SIGNAL_PULSE, false, true, 1000, 200},
        {"respiration: no window", prep_context::mayChangeProt, SEQ::SIGNAL_RESPIRATION, false, true, 1000, 5},
        {"no signal", prep_context::mayChangeProt, SEQ::SIGNAL_NONE, false, true, 800, 5},
        {"plain preparation", prep_context::normal, SEQ::SIGNAL_EKG, false, false, 800, 5},
        {"binary search", prep_context::binarySearch, SEQ::SIGNAL_EKG, false, false, 800, 5},
        {"card already filled", prep_context::mayChangeProt, SEQ::SIGNAL_EKG, true, false, 800, 5},
    };
    const RetroUI ui;
    for (const Case& c : cases) {
        MrProt prot;
        // The beat of 800 ms and the window of 5 differ from the defaults of 1000 and 200, so the
        // checks below can tell a written default from an untouched value.
        for (long signal : {SEQ::SIGNAL_EKG, SEQ::SIGNAL_PULSE, SEQ::SIGNAL_RESPIRATION}) {
            prot.physiology().signal(signal).rrInterval_ms = 800;
            prot.physiology().signal(signal).triggerWindow = 5;
        }
        prot.physiology().signal1 = c.signal;
        if (c.filledBefore) {
            // The mark alone makes the card count as filled. The arrhythmia mode planted with it
            // shows whether the preparation overwrote an operator's value.
            entry(prot, card::initialised) = card::initialisedMark;
            entry(prot, card::arrhythmiaMode) = card::arrhythmiaRepeat + 1;
        }
        SeqLim lim;
        lim.setContext(static_cast<long>(c.context));
        SeqExpo expo;
        const Status s = ui.prep(&prot, &lim, &expo);

        // The preparation succeeds when the card is filled, whether just now or earlier. An empty
        // card that may not be changed gives the general failure and keeps its zero mark.
        const bool filled = c.defaultsWritten || c.filledBefore;
        EXPECT_EQ(s, filled ? status::okPrepared : status::general) << c.what;
        EXPECT_EQ(entry(prot, card::initialised), filled ? card::initialisedMark : 0) << c.what;
        if (c.defaultsWritten) {
            // The loops walk consecutive entries from a named one, so these tables depend on the
            // numbering of the card: moving or inserting an entry shifts what each number is
            // compared with.
            const long longs2to9[] = {3, 1, 1, 2, 0, 100, 400, 2000};
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(entry(prot, card::arrhythmiaMode + i), longs2to9[i]) << c.what << " entry " << i + 2;
            const long longs11to14[] = {1, 2, 2, 1};
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(entry(prot, card::firstImageAtZero + i), longs11to14[i]) << c.what << " entry " << i + 11;
            EXPECT_EQ(entry(prot, card::constantEntry), 90) << c.what;
            EXPECT_DOUBLE_EQ(prot.specialCard().doubles[card::phaseIncrement], 180.0) << c.what;
        } else {
            EXPECT_EQ(entry(prot, card::arrhythmiaMode), c.filledBefore ? card::arrhythmiaRepeat + 1 : 0) << c.what;
        }
        // Without a signal there are no settings to look up, so the beat and window in that row
        // are not compared.
        if (c.signal != SEQ::SIGNAL_NONE) {
            EXPECT_EQ(prot.physiology().signal(c.signal).rrInterval_ms, c.rr_ms) << c.what;
            EXPECT_EQ(prot.physiology().signal(c.signal).triggerWindow, c.window) << c.what;
        }
        // The control-unit generation and the poll interval follow every preparation.
        EXPECT_GT(entry(prot, card::pollInterval), 0) << c.what;
    }
}

// Saturation recovery is off at "none" (1) and dark blood follows its switch: the default protocol passes.
TEST(PreparationRules, PreparationPulsesWithoutSegmentation)
{
    MrProt prot;
    prot.kSpace().multiSliceMode = SEQ::MSM_SEQUENTIAL;
    EXPECT_EQ(violatedRetroRule(prot, 1), nullptr);
    prot.preparations().saturationRecovery = SEQ::SATREC_SLICE_SELECTIVE;
    // A null result means that no rule is violated, so the assertion has to stop the test before
    // the text is read through the pointer.
    ASSERT_NE(violatedRetroRule(prot, 1), nullptr);
    EXPECT_EQ(std::string(violatedRetroRule(prot, 1)->text), "No inversion or darkblood without segmentation.");
    prot.preparations().saturationRecovery = SEQ::SATREC_NONE;
    prot.preparations().darkBlood = true;
    ASSERT_NE(violatedRetroRule(prot, 1), nullptr);
    // Three segments lift the segmentation rule, and dark blood alone then passes. Adding
    // saturation recovery below therefore reaches the rule against combining the two.
    prot.fastImaging().segments = 3;
    EXPECT_EQ(violatedRetroRule(prot, 1), nullptr);
    prot.preparations().saturationRecovery = SEQ::SATREC_VOLUME_SELECTIVE;
    ASSERT_NE(violatedRetroRule(prot, 1), nullptr);
    EXPECT_EQ(std::string(violatedRetroRule(prot, 1)->text),
              "No saturation recovery pulse in combination with dark blood.");
}

// Respiratory triggering takes interleaved slices, 2D and one phase (as the protocol brought them), in that order and
// before the tagging rules.
TEST(PreparationRules, RespiratoryTriggering)
{
    struct Case
    {
        long multiSliceMode;
        long dimension;
        // The phase count is passed beside the protocol rather than set in it.
        long phasesFound;
        bool gridTag;
        const char* text;
    };
    // Some rows break two rules to pin which is reported first. The second is 3D and has two
    // phases, and 2D wins; the third has two phases and a grid tag, and the phase rule wins. The
    // last keeps only the grid tag with interleaved slices, so the tagging rule is finally
    // reached.
    const Case cases[] = {
        {SEQ::MSM_SEQUENTIAL, SEQ::DIM_2, 1, false, "Segmentation is only allowed with interleaved multi slice."},
        {SEQ::MSM_INTERLEAVED, SEQ::DIM_3, 2, false, "Respiratory triggering is only allowed for 2D."},
        {SEQ::MSM_INTERLEAVED, SEQ::DIM_2, 2, true, "Respiratory triggering is only allowed with a single phase."},
        {SEQ::MSM_INTERLEAVED, SEQ::DIM_2, 1, true, "No GridTag without sequential multislice."},
    };
    for (const Case& c : cases) {
        MrProt prot;
        prot.physiology().signal1 = SEQ::SIGNAL_RESPIRATION;
        prot.physiology().method1 = SEQ::METHOD_TRIGGERING;
        prot.kSpace().multiSliceMode = c.multiSliceMode;
        prot.kSpace().dimension = c.dimension;
        prot.preparations().tagging = c.gridTag ? SEQ::TAGGING_GRID : SEQ::TAGGING_NONE;
        const RetroRule* rule = violatedRetroRule(prot, c.phasesFound);
        ASSERT_NE(rule, nullptr) << c.text;
        EXPECT_EQ(std::string(rule->text), c.text);
    }
}

} // namespace
