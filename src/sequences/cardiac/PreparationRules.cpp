/*
 * Tests a protocol against fixed combinations of values and answers with the text of the first one
 * it breaks, without changing the protocol. Most rules sit in constant tables of a predicate and a
 * text; firstRefusal walks a table in order and refuse wraps its text for the caller. Rules that
 * need the loop, a computed count or silence in a binary search are written out in the check
 * functions. The traits of the built variant decide at compile time whether some of the tables are
 * consulted. A result with a null text means that the protocol passed.
 */
#include "src/sequences/cardiac/PreparationRules.h"

#include "src/sequences/cardiac/Variant.h"

#include "platform/loops/SeqLoopBH.h"
#include "platform/protocol/MrProt.h"

namespace {

// applies returns true when the protocol must be refused, not when it is acceptable. The lambdas
// capture nothing, which lets them convert to plain function pointers. Texts should be string
// literals, since RuleResult passes on the bare pointer.
struct Rule
{
    bool (*applies)(const MrProt&);
    const char* text;
};

bool hasInversion(const MrProt& p)
{
    return p.preparations().inversion != SEQ::INVERSION_OFF;
}
bool simultaneous(const MrProt& p)
{
    return p.simultaneousExcitation != SEQ::SIMULTANEOUS_EXCITATION_OFF;
}
// Respiratory compensation that is switched off counts here as well as the breath-hold mode; any
// other mode returns false.
bool breathHoldScout(const MrProt& p)
{
    const long mode = p.physiology().rspCompMode;
    return mode == SEQ::RESP_COMP_OFF || mode == SEQ::RESP_COMP_BREATH_HOLD;
}
bool retro(const MrProt& p)
{
    return p.physiology().method1 == SEQ::METHOD_RETROGATING;
}
// Guards the lookup in the last retrospective rule: the trigger delay is read for these four
// signals and for no other.
bool triggerableSignal(long signal)
{
    return signal == SEQ::SIGNAL_EKG || signal == SEQ::SIGNAL_PULSE || signal == SEQ::SIGNAL_EXT ||
           signal == SEQ::SIGNAL_RESPIRATION;
}

// Interleaved slices refuse the preparations that need one slice per heartbeat.
constexpr Rule interleavedRules[] = {
    {[](const MrProt& p) { return p.preparations().hasGridTag(); }, "No GridTag without sequential multislice."},
    {[](const MrProt& p) { return p.preparations().hasLineTag(); }, "No LineTag without sequential multislice."},
    {[](const MrProt& p) { return p.preparations().darkBlood; }, "No DarkBlood without sequential multislice."},
    {[](const MrProt& p) { return p.preparations().inversion == SEQ::VOLUME_SELECTIVE; },
     "No non selective inversion without sequential multislice."},
    {[](const MrProt& p) { return p.preparations().saturationRecovery == SEQ::SATREC_VOLUME_SELECTIVE; },
     "No non selective saturation recovery without sequential multislice."},
};

// Consulted for real part images only. The order picks the message: a protocol without inversion
// and with half Fourier gets the inversion text.
constexpr Rule realPartRules[] = {
    {[](const MrProt& p) { return !hasInversion(p); }, "Real part reconstruction only allowed with IR pulses."},
    {[](const MrProt& p) {
         // Half and 5/8 are refused; the other settings pass this rule.
         const long pf = p.kSpace().phasePartialFourier;
         return pf == SEQ::PF_HALF || pf == SEQ::PF_5_8;
     },
     "Real part reconstruction not allowed with Margosian."},
};

// Read only where fullSimultaneousRules is set. The other builds stop at the series-interleaving
// test in checkCombinationRules.
constexpr Rule simultaneousRules[] = {
    {[](const MrProt& p) { return p.preparations().darkBlood; }, "No DarkBlood with Simul Ex."},
    {[](const MrProt& p) { return p.phaseStabilisation; }, "No Phase Stab with Simul Ex."},
    {[](const MrProt& p) { return !p.fastImaging().rfSpoiling; }, "No MORL with Simul Ex."},
    {[](const MrProt& p) { return !breathHoldScout(p); }, "No BH_Scout with Simul Ex."},
    {[](const MrProt& p) { return p.preparations().fatSuppression == SEQ::FAT_SATURATION; },
     "No FatSat with Simul Ex."},
    {[](const MrProt& p) { return p.preparations().waterSuppression == SEQ::WATER_SATURATION; },
     "No WaterSat with Simul Ex."},
    {[](const MrProt& p) { return !p.isInterleaved(); }, "Only MSM interleaved with Simul Ex."},
    {hasInversion, "No inversion with Simul Ex."},
};

constexpr Rule retroRules[] = {
    {[](const MrProt& p) { return p.is3D(); }, "No Retro with 3D."},
    {[](const MrProt& p) { return p.phaseStabilisation; }, "No Retro with PhaseStabilize."},
    {hasInversion, "No Retro with inversion."},
    {[](const MrProt& p) { return p.preparations().darkBlood; }, "No Retro with DarkBlood."},
    {[](const MrProt& p) { return p.recon().hasRealPart(); }, "No Retro with realpart image."},
    {[](const MrProt& p) { return p.averages > 1; }, "No averaging with retro."},
    {[](const MrProt& p) {
         // A delay of 0 passes, one of 1 us or more is refused. The signal test must stay first,
         // as it keeps the lookup from being made with another signal.
         const long signal = p.physiology().signal1;
         return triggerableSignal(signal) && p.physiology().signal(signal).triggerDelay_us >= 1;
     },
     "No trigger delay with retro."},
};

// The shared-phases build: its cycle holds an odd number of segments (for an even one the first heart phase would play
// one line more than its time and energy count), and its kernel plays the loop's whole TR fill, which leaves no room
// for a preparation pulse and its TI (the heart phases would come closer than TR).
constexpr Rule sharedPhasesRules[] = {
    {[](const MrProt& p) { return p.segments() % 2 == 0; }, "Shared phases need an odd number of segments."},
    {[](const MrProt& p) { return hasInversion(p) || p.preparations().saturationRecovery != SEQ::SATREC_NONE; },
     "No inversion or saturation recovery with shared phases."},
};

// The table order is the priority of the messages, so a protocol that breaks several rules reports
// the earliest entry. Null means that no rule applied.
template <std::size_t N> const char* firstRefusal(const Rule (&rules)[N], const MrProt& prot)
{
    for (const Rule& rule : rules)
        if (rule.applies(prot))
            return rule.text;
    return nullptr;
}

// A null text yields a passing result, which lets a caller hand over the outcome of firstRefusal
// untested.
RuleResult refuse(const char* text, bool silent = false)
{
    return {text, silent};
}

} // namespace

// Both refusals are silent in a binary search, where report would otherwise print for each value
// tried. Only the first flow compensation entry is examined, whatever the number of contrasts.
RuleResult checkContrastAndSegmentRules(const MrProt& prot)
{
    if (prot.contrasts > 1 && prot.flowCompensation()[0] == SEQ::FLOW_COMPENSATION_NO)
        return refuse("Two contrasts without flow conpensation is not supported.", true);
    if (prot.isInterleaved() && (prot.preparations().hasTSat() || prot.segments() > 1))
        return refuse("TSat or segmentation only allowed with sequential multi slice.", true);
    return {};
}

RuleResult checkCombinationRules(const MrProt& prot, const SeqLoopBH& loop)
{
    if (prot.segments() <= 1 && hasInversion(prot))
        return refuse("No inversion without segmentation.", true);
    if (!prot.isSequential()) {
        if (const char* text = firstRefusal(interleavedRules, prot))
            return refuse(text);
        // Neither sequential nor interleaved (single shot): the loop plays the slices one after another, where the time
        // counts one.
        if (!prot.isInterleaved())
            return refuse("Only sequential or interleaved multi slice.");
    } else {
        // Sequential slices need one concatenation each, or one per pair with simultaneous
        // excitation: 8 slices require exactly 8 or 4.
        const long wanted = simultaneous(prot) ? prot.slices() / 2 : prot.slices();
        if (prot.concatenations() != wanted)
            return refuse("Sequential Slice requires a certain number of concats.");
    }
    if (prot.recon().hasRealPart())
        if (const char* text = firstRefusal(realPartRules, prot))
            return refuse(text);
    if (simultaneous(prot)) {
        // Tested in every build and before the table, so this text wins when a table rule is
        // broken too.
        if (loop.seriesInterlInBH(&prot))
            return refuse("SeriesInterleavedInBH not possible with Hadamard");
        if constexpr (cardiacTraits.fullSimultaneousRules)
            if (const char* text = firstRefusal(simultaneousRules, prot))
                return refuse(text);
    }
    return {};
}

// Does not look at the build's trait, so the caller must restrict it to the shared-phases build;
// elsewhere it would also refuse an even count. 9 segments pass, 8 are refused.
RuleResult checkSharedPhasesRules(const MrProt& prot)
{
    return refuse(firstRefusal(sharedPhasesRules, prot));
}

// The gating rules come first and their text wins when both parts refuse. The shared-phases build
// has neither trait, so there the result is a pass.
RuleResult checkPhysiologyRules(const MrProt& prot)
{
    if constexpr (cardiacTraits.retrospectiveGating)
        if (retro(prot))
            if (const char* text = firstRefusal(retroRules, prot))
                return refuse(text);
    // Either a gating or triggering method or tagging alone is enough to refuse.
    if constexpr (cardiacTraits.cardiacSimultaneousRule)
        if (simultaneous(prot) &&
            (prot.physiology().method1 != SEQ::METHOD_NONE || prot.preparations().tagging != SEQ::TAGGING_NONE))
            return refuse("No cardiac stuff with simul ex");
    return {};
}
