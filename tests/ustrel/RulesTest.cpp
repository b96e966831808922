// The combinations that the susceptibility-weighted sequence refuses, first rule first.

#include "src/sequences/ustrel/Globals.h"
#include "src/sequences/ustrel/PreparationRules.h"

#include "platform/protocol/MrProt.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A 3D protocol that susceptibility weighting accepts.
MrProt swiProtocol()
{
    // Fields not set here keep the defaults of MrProt, and the "accepted" case checks that those
    // defaults break no rule either.
    MrProt prot;
    prot.kSpace().dimension = SEQ::DIM_3;
    prot.flowCompensation()[0] = SEQ::FLOW_COMPENSATION_READ_SLICE;
    prot.adjShim = SEQ::ADJSHIM_STANDARD;
    prot.specialCard().longs[wip::swi] = wip::swiOn;
    return prot;
}

struct Case
{
    const char* name;
    // Holds just the departure from swiProtocol(), so a refusal can be traced to the few fields
    // the case changes.
    std::function<void(MrProt&)> edit;
    // Compared in full, so rewording a rule's message means changing it here too.
    const char* text; // null: accepted
};

TEST(Rules, SusceptibilityWeightingNeeds3DFlowCompensationStandardShimAndNoVelda)
{
    const std::vector<Case> cases = {
        {"accepted", [](MrProt&) {}, nullptr},
        {"2D", [](MrProt& p) { p.kSpace().dimension = SEQ::DIM_2; }, "SWI is only supported for 3D imaging."},
        {"read only", [](MrProt& p) { p.flowCompensation()[0] = SEQ::FLOW_COMPENSATION_READ; },
         "SWI is not supported without flow compensation."},
        {"tune-up shim", [](MrProt& p) { p.adjShim = SEQ::ADJSHIM_TUNEUP; },
         "SWI is not supported without standard shim procedure."},
        // With susceptibility weighting Velda is refused by its own rule, never by the contrasts rule.
        {"velda, two contrasts",
         [](MrProt& p) {
             p.pat().mode = SEQ::PAT_MODE_VELDA;
             p.contrasts = 2;
         },
         "SWI is not supported with Velda."},
        {"velda, two contrasts, SWI off",
         [](MrProt& p) {
             // The same Velda and two contrasts as in the case before: with the switch off the SWI
             // rules no longer apply, and the contrasts rule answers instead.
             p.specialCard().longs[wip::swi] = wip::swiOff;
             p.pat().mode = SEQ::PAT_MODE_VELDA;
             p.contrasts = 2;
         },
         "No PATMode 'Velda' with more than one contrast allowed."},
        {"SWI off in 2D",
         [](MrProt& p) {
             // Shows that the 3D requirement hangs on the switch: the same 2D edit is refused
             // above while SWI is on.
             p.specialCard().longs[wip::swi] = wip::swiOff;
             p.kSpace().dimension = SEQ::DIM_2;
         },
         nullptr},
        {"non-selective excitation of two slabs",
         [](MrProt& p) {
             p.txSpec().excitation = SEQ::EXCITATION_VOLUME_SELECTIVE;
             p.sliceSeries().slices = 2;
         },
         "No non-selective excitation with multiple slices/slabs."},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so no edit carries over into the next one.
        MrProt prot = swiProtocol();
        c.edit(prot);
        const char* violated = violatedRule(prot);
        // Null has to be split off first, because a std::string cannot be built from it. The other
        // branch compares contents rather than pointers, and "(none)" makes a rule that did not
        // fire a readable failure.
        if (c.text == nullptr)
            EXPECT_EQ(violated, nullptr) << c.name << ": " << violated;
        else
            EXPECT_EQ(std::string(violated ? violated : "(none)"), c.text) << c.name;
    }
}

} // namespace
