/*
 * Chooses the dialog handlers from the compile-time variant and registers them on the limits,
 * passing calculateTRTIFillTimes along so that the dialog and the preparation judge TR and TI by
 * the same function.
 */
#include "src/sequences/cardiac/HostDialog.h"

#include "src/dialog/CardiacHandlers.h"
#include "src/sequences/cardiac/HadamardDialog.h"
#include "src/sequences/cardiac/Preparation.h"
#include "src/sequences/cardiac/Variant.h"

#include "platform/system/SeqUT.h"

namespace {

// The host's unit-test rule of a common TR, and where the sequence reports it from.
constexpr long commonTrRule = 79;
constexpr long ruleOrigin = 1;

} // namespace

void registerCardiacDialog(SeqLim& lim, bool simultaneousExcitationOffered)
{
    CardiacDialogSet set;
    set.sharedPhases = cardiacTraits.sharedPhases;
    set.fullSet = cardiacVariant != CardiacVariant::variableFlipAngle;
    set.transmitterLimits = cardiacVariant == CardiacVariant::cine;
    registerCardiacHandlers(&lim, set, calculateTRTIFillTimes);
    // The limits offer simultaneous excitation in the cine variant only, so its handlers would
    // have nothing to act on elsewhere.
    if (cardiacVariant == CardiacVariant::cine && simultaneousExcitationOffered)
        (void)fHadamardRegisterUILinkHandlers(&lim);
    if constexpr (cardiacTraits.sharedPhases)
        cSeqUT::DisableTestCase(commonTrRule, ruleOrigin, "No common Tr with shared echo sequences");
}
