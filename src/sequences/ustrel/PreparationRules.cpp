/*
 * Checks a protocol against an ordered table of refused combinations and gives back the message of
 * the first one that applies. Each table entry pairs a text with a test, and the tests share a few
 * small predicates on the protocol. Nothing is stored or changed, so the answer depends on the
 * protocol alone. The order of the table decides which message the user sees when several
 * combinations apply.
 */
#include "src/sequences/ustrel/PreparationRules.h"

#include "src/sequences/ustrel/Globals.h"

#include "platform/protocol/MrProt.h"

namespace {

bool swi(const MrProt& p)
{
    return p.specialCard().longs[wip::swi] == wip::swiOn;
}

// Both parts must match: a respiratory signal used with another method does not count as
// triggering.
bool respiratoryTriggering(const MrProt& p)
{
    return p.physiology().signal1 == SEQ::SIGNAL_RESPIRATION && p.physiology().method1 == SEQ::METHOD_TRIGGERING;
}

// Covers inversion, dark blood and saturation recovery, the preparations that the table refuses
// without segmentation.
bool hasMagnetisationPreparation(const MrProt& p)
{
    const MrPreparations& prep = p.preparations();
    return prep.inversion != SEQ::INVERSION_OFF || prep.darkBlood || prep.saturationRecovery != SEQ::SATREC_NONE;
}

bool velda(const MrProt& p)
{
    return p.pat().mode == SEQ::PAT_MODE_VELDA;
}

// The tests are lambdas without captures, which convert to plain function pointers. This lets the
// table be constexpr and limits a test to what the protocol itself shows.
struct Rule
{
    const char* text;
    bool (*breaks)(const MrProt&);
};

// In this order; the susceptibility-weighting rules come first, and with them on Velda is refused by its own rule.
constexpr Rule rules[] = {
    {"SWI is only supported for 3D imaging.", [](const MrProt& p) { return swi(p) && !p.is3D(); }},
    {"SWI is not supported without flow compensation.",
     [](const MrProt& p) { return swi(p) && p.flowCompensation()[0] != SEQ::FLOW_COMPENSATION_READ_SLICE; }},
    {"SWI is not supported without standard shim procedure.",
     [](const MrProt& p) { return swi(p) && p.adjShim != SEQ::ADJSHIM_STANDARD; }},
    {"SWI is not supported with Velda.", [](const MrProt& p) { return swi(p) && velda(p); }},
    {"No PATMode 'Velda' with more than one contrast allowed.",
     [](const MrProt& p) { return !swi(p) && velda(p) && p.contrasts > 1; }},
    {"No inversion or darkblood without segmentation.",
     [](const MrProt& p) { return p.segments() <= 1 && hasMagnetisationPreparation(p); }},
    {"No saturation recovery pulse in combination with dark blood.",
     [](const MrProt& p) {
         // Reached only with more than one segment, since the rule above already refuses either
         // preparation without segmentation.
         return p.preparations().darkBlood && p.preparations().saturationRecovery != SEQ::SATREC_NONE;
     }},
    {"No real part reconstruction without inversion pulse.",
     [](const MrProt& p) { return p.recon().hasRealPart() && p.preparations().inversion == SEQ::INVERSION_OFF; }},
    {"TSat is only allowed with sequential multi slice.",
     [](const MrProt& p) { return p.isInterleaved() && p.preparations().hasTSat(); }},
    {"Segmentation is only allowed with sequential multi slice.",
     [](const MrProt& p) { return !respiratoryTriggering(p) && p.isInterleaved() && p.segments() > 1; }},
    {"Segmentation is only allowed with interleaved multi slice.",
     [](const MrProt& p) { return respiratoryTriggering(p) && p.isSequential(); }},
    {"Respiratory triggering is only allowed for 2D.",
     [](const MrProt& p) { return respiratoryTriggering(p) && p.is3D(); }},
    {"Respiratory triggering is only allowed with a single phase.",
     [](const MrProt& p) { return respiratoryTriggering(p) && !p.is3D() && p.phases() >= 2; }},
    {"No GridTag without sequential multislice.",
     [](const MrProt& p) { return !p.isSequential() && p.preparations().hasGridTag(); }},
    {"No LineTag without sequential multislice.",
     [](const MrProt& p) { return !p.isSequential() && p.preparations().hasLineTag(); }},
    {"No non-selective inversion without sequential multislice.",
     [](const MrProt& p) { return !p.isSequential() && p.preparations().inversion == SEQ::VOLUME_SELECTIVE; }},
    // A non-selective pulse cannot select a 2D slice; the editor offers no text for it.
    {"", [](const MrProt& p) { return !p.is3D() && p.txSpec().excitation == SEQ::EXCITATION_VOLUME_SELECTIVE; }},
    {"No non-selective excitation with multiple slices/slabs.",
     [](const MrProt& p) {
         // The 2D case is caught by the rule before, so this one concerns slabs: a non-selective
         // pulse excites the whole volume and cannot tell one slab from another.
         return p.is3D() && p.txSpec().excitation == SEQ::EXCITATION_VOLUME_SELECTIVE && p.slices() != 1;
     }},
};

} // namespace

const char* violatedRule(const MrProt& prot)
{
    // The first match ends the search: a 2D protocol with susceptibility weighting and Velda gets
    // the message about 3D imaging. A caller must compare with null, because a broken rule may
    // have an empty text.
    for (const Rule& rule : rules)
        if (rule.breaks(prot))
            return rule.text;
    return nullptr;
}
