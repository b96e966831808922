/*
 * Keeps a table of protocol combinations that the sequence refuses and returns the first one that
 * applies. The preparation's checkRules calls violatedRetroRule with the phases counted so far,
 * then either shows the row's text or traces it, and goes on only when the result is null. The
 * conditions take the protocol as const and keep no state, so a check has no side effect and can
 * be repeated.
 */
#include "src/sequences/zeb_kalo/Preparation.h"

#include "platform/protocol/MrProt.h"

namespace {

const MrPreparations& preps(const MrProt& p)
{
    return p.preparations();
}

// Looks at the first signal and method pair only; a respiratory signal in the second pair does not
// count.
bool respiratoryTriggering(const MrProt& p)
{
    return p.physiology().signal1 == SEQ::SIGNAL_RESPIRATION && p.physiology().method1 == SEQ::METHOD_TRIGGERING;
}

bool interleaved(const MrProt& p)
{
    return p.kSpace().multiSliceMode == SEQ::MSM_INTERLEAVED;
}

// Tested on its own rather than as the opposite of interleaved(). With respiratory triggering,
// sequential slices are refused; without it, interleaved slices pass with 1 segment and are
// refused from 2 on.
bool sequential(const MrProt& p)
{
    return p.kSpace().multiSliceMode == SEQ::MSM_SEQUENTIAL;
}

// Saturation recovery is off at its value "none" (1); dark blood follows its switch.
bool satRecoveryOn(const MrProt& p)
{
    return preps(p).saturationRecovery != SEQ::SATREC_NONE;
}

// The order decides which message the operator sees: a respiratory-triggered 3D protocol with
// sequential slices breaks two rules and gets the one on interleaved slices, which stands first.
// The lambdas capture nothing, as they must to convert to the plain function pointer in RetroRule.
constexpr RetroRule rules[] = {
    {[](const MrProt& p, long) {
         // All three conditions must hold: 3 slices with 2 averages in the outer loop are refused,
         // while the same slices with 1 average pass.
         return p.slices() > 1 && p.averages > 1 && p.kSpace().averagingMode == SEQ::OUTER_LOOP;
     },
     "Multislice and Long-Term averaging are not allowed at the same time", true},
    {[](const MrProt& p, long) { return p.pat().mode == SEQ::PAT_MODE_VELDA && p.contrasts > 1; },
     "No PATMode 'Velda' with more than one contrast allowed."},
    {[](const MrProt& p, long) {
         // One segment or fewer rules out saturation recovery too, besides the inversion and dark
         // blood that the text names.
         return p.segments() <= 1 &&
                (preps(p).inversion != SEQ::INVERSION_OFF || preps(p).darkBlood || satRecoveryOn(p));
     },
     "No inversion or darkblood without segmentation."},
    {[](const MrProt& p, long) { return preps(p).darkBlood && satRecoveryOn(p); },
     "No saturation recovery pulse in combination with dark blood."},
    {[](const MrProt& p, long) { return p.recon().hasRealPart() && preps(p).inversion == SEQ::INVERSION_OFF; },
     "No real part reconstruction without inversion pulse."},
    {[](const MrProt& p, long) { return interleaved(p) && preps(p).hasTSat(); },
     "TSat is only allowed with sequential multi slice."},
    {[](const MrProt& p, long) { return respiratoryTriggering(p) && sequential(p); },
     "Segmentation is only allowed with interleaved multi slice."},
    {[](const MrProt& p, long) { return !respiratoryTriggering(p) && interleaved(p) && p.segments() > 1; },
     "Segmentation is only allowed with sequential multi slice."},
    {[](const MrProt& p, long) { return respiratoryTriggering(p) && p.is3D(); },
     "Respiratory triggering is only allowed for 2D."},
    // A slab is no cine, yet the loop would gate it by its heart phases, of which it has none: its first kernel would
    // ask for the abort.
    {[](const MrProt& p, long) { return p.physiology().method1 == SEQ::METHOD_RETROGATING && p.is3D(); },
     "No Retro with 3D."},
    {[](const MrProt& p, long phases) { return respiratoryTriggering(p) && phases > 1; },
     "Respiratory triggering is only allowed with a single phase."},
    {[](const MrProt& p, long) { return interleaved(p) && preps(p).hasGridTag(); },
     "No GridTag without sequential multislice."},
    {[](const MrProt& p, long) { return interleaved(p) && preps(p).hasLineTag(); },
     "No LineTag without sequential multislice."},
    {[](const MrProt& p, long) { return interleaved(p) && preps(p).inversion == SEQ::VOLUME_SELECTIVE; },
     "No non-selective inversion without sequential multislice."},
    {[](const MrProt& p, long) {
         // Every 2D protocol with this excitation stops here silently, so the message of the next
         // rule can only reach protocols that are not 2D.
         return p.kSpace().dimension == SEQ::DIM_2 && p.txSpec().excitation == SEQ::EXCITATION_VOLUME_SELECTIVE;
     },
     ""},
    {[](const MrProt& p, long) { return p.slices() != 1 && p.txSpec().excitation == SEQ::EXCITATION_VOLUME_SELECTIVE; },
     "No non-selective excitation with multiple slices/slabs."},
};

} // namespace

// The phases come as an argument because checkRules replaces its own count only after the rules
// have passed.
const RetroRule* violatedRetroRule(const MrProt& prot, long phasesFound)
{
    // Iterating by reference matters: the returned pointer must lead into the static table, not to
    // a copy that ends with the loop.
    for (const RetroRule& rule : rules)
        if (rule.applies(prot, phasesFound))
            return &rule;
    return nullptr;
}
