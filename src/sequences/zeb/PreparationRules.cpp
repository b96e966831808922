/*
 * Tests a protocol against a fixed table of forbidden parameter combinations and hands back the
 * text of the first match. Each entry pairs a text with a condition that only reads the protocol,
 * so checking changes nothing and can be repeated. The search runs from top to bottom, so the
 * order of the table decides which text appears when several rules are broken.
 */
#include "src/sequences/zeb/PreparationRules.h"

#include "platform/protocol/MrProt.h"

namespace {

// Only the first signal and method are examined; a respiratory trigger in the second pair does not
// count here.
bool respiratoryTriggering(const MrProt& p)
{
    return p.physiology().signal1 == SEQ::SIGNAL_RESPIRATION && p.physiology().method1 == SEQ::METHOD_TRIGGERING;
}

// Inversion, saturation recovery and dark blood all need the segments' preparing time.
bool hasMagnetisationPreparation(const MrProt& p)
{
    const MrPreparations& prep = p.preparations();
    return !(prep.inversion == SEQ::INVERSION_OFF && prep.saturationRecovery == SEQ::SATREC_NONE && !prep.darkBlood);
}

// The test returns true when the protocol is refused. Lambdas without captures convert to this
// plain function pointer, so the table can be constexpr and a rule can depend on nothing but the
// protocol.
struct Rule
{
    const char* text;
    bool (*breaks)(const MrProt&);
};

constexpr Rule rules[] = {
    {"No PATMode 'Velda' with more than one contrast allowed.",
     [](const MrProt& p) { return p.pat().mode == SEQ::PAT_MODE_VELDA && p.contrasts > 1; }},
    {"No inversion or darkblood without segmentation.",
     [](const MrProt& p) { return p.segments() <= 1 && hasMagnetisationPreparation(p); }},
    {"No saturation recovery pulse in combination with dark blood.",
     [](const MrProt& p) {
         // With one segment, saturation recovery plus dark blood already matches the segmentation
         // rule above, and that text is returned; with three segments this one is.
         return p.preparations().saturationRecovery != SEQ::SATREC_NONE && p.preparations().darkBlood;
     }},
    {"No real part reconstruction without inversion pulse.",
     [](const MrProt& p) { return p.recon().hasRealPart() && p.preparations().inversion == SEQ::INVERSION_OFF; }},
    {"TSat is only allowed with sequential multi slice.",
     [](const MrProt& p) { return p.isInterleaved() && p.preparations().hasTSat(); }},
    {"Segmentation is only allowed with interleaved multi slice.",
     [](const MrProt& p) { return respiratoryTriggering(p) && p.isSequential(); }},
    {"Segmentation is only allowed with sequential multi slice.",
     [](const MrProt& p) { return !respiratoryTriggering(p) && p.isInterleaved() && p.segments() > 1; }},
    {"Respiratory triggering is only allowed for 2D.",
     [](const MrProt& p) { return respiratoryTriggering(p) && p.is3D(); }},
    {"Respiratory triggering is only allowed with a single phase.",
     [](const MrProt& p) { return respiratoryTriggering(p) && p.phases() > 1; }},
    {"No GridTag without sequential multislice.",
     [](const MrProt& p) { return !p.isSequential() && p.preparations().hasGridTag(); }},
    {"No LineTag without sequential multislice.",
     [](const MrProt& p) { return !p.isSequential() && p.preparations().hasLineTag(); }},
    {"No non-selective inversion without sequential multislice.",
     [](const MrProt& p) { return !p.isSequential() && p.preparations().inversion == SEQ::VOLUME_SELECTIVE; }},
    // A non-selective pulse cannot select a 2D slice; the editor offers no text for it.
    {"",
     [](const MrProt& p) {
         return p.kSpace().dimension == SEQ::DIM_2 && p.txSpec().excitation == SEQ::EXCITATION_VOLUME_SELECTIVE;
     }},
    {"No non-selective excitation with multiple slices/slabs.",
     [](const MrProt& p) { return p.slices() > 1 && p.txSpec().excitation == SEQ::EXCITATION_VOLUME_SELECTIVE; }},
};

} // namespace

// A silent rule yields an empty text, not null, so a caller has to compare with null to learn
// whether the protocol is refused.
const char* violatedRule(const MrProt& prot)
{
    for (const Rule& rule : rules)
        if (rule.breaks(prot))
            return rule.text;
    return nullptr;
}
