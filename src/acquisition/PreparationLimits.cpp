/*
 * Declares one set of preparation limits on the given SeqLim, with the caller's low-field flag
 * deciding the fat and water options. Saturation bands, magnetisation transfer, inversion,
 * saturation recovery, dark blood and tagging get the same limits at every field strength.
 */
#include "src/acquisition/PreparationLimits.h"

#include "platform/protocol/SeqEnums.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SeqLimTags.h"

namespace {
constexpr long displayHidden = 1;
} // namespace

void setGradientEchoPreparationLimits(SeqLim& lim, bool lowField)
{
    lim.setRSatMode(SEQ::RSAT_REG, SEQ::RSAT_QUICK);
    lim.setRSats(0, 8, 1, 0);
    lim.setRSatThickness(3, 150, 1, 50);
    lim.setTSats(0, 1, 1, 0);
    lim.setTSatThickness(3, 150, 1, 40);
    lim.setTSatGapToSlice(0, 50, 1, 10);
    lim.setPSatMode(SEQ::PSAT_NONE, SEQ::PSAT_SINGLE_REG, SEQ::PSAT_DOUBLE_REG, SEQ::PSAT_SINGLE_QUICK,
                    SEQ::PSAT_DOUBLE_QUICK);
    lim.setPSatThickness(3, 150, 1, 50);
    lim.setPSatGapToSlice(5, 50, 0.1, 10);
    // An option meant for both field ranges has to be entered in both branches, since neither
    // falls back on the other.
    if (lowField) {
        // The zeros fill the places of this call that no option takes.
        lim.setFatSuppression(SEQ::FAT_SUPPRESSION_OFF, SEQ::WATER_EXCITATION, 0, 0, 0, 0, 0);
        lim.setWaterSuppression(SEQ::WATER_SUPPRESSION_NO, 0, 0, 0);
        // With a single choice left there is nothing to select, so the entry is hidden.
        lim.setDisplayMode(tags::waterSuppression, displayHidden);
    } else {
        lim.setFatSuppression(SEQ::FAT_SUPPRESSION_OFF, SEQ::FAT_SATURATION, SEQ::FAT_SATURATION_QUICK,
                              SEQ::WATER_EXCITATION_FAST, SEQ::WATER_EXCITATION, 0, 0);
        lim.setWaterSuppression(SEQ::WATER_SUPPRESSION_NO, SEQ::WATER_SATURATION, SEQ::WATER_SATURATION_QUICK,
                                SEQ::FAT_EXCITATION);
        // The strong and weak modes belong to fat saturation, which the low-field branch does not
        // offer.
        lim.setFatSatMode(SEQ::FAT_SAT_STRONG, SEQ::FAT_SAT_WEAK);
    }
    lim.setMTC(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setInversion(SEQ::INVERSION_OFF, SEQ::VOLUME_SELECTIVE, SEQ::SLICE_SELECTIVE);
    lim.setSaturationRecovery(SEQ::SATREC_NONE, SEQ::SATREC_SLICE_SELECTIVE, SEQ::SATREC_VOLUME_SELECTIVE);
    lim.setDarkBlood(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setTagging(SEQ::TAGGING_NONE, SEQ::TAGGING_GRID, SEQ::TAGGING_LINE);
    lim.setGridTagDistance(4, 20, 1, 8);
    lim.setLineTagDistance(4, 150, 1, 20);
}
