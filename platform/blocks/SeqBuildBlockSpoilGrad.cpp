/*
 * Hands the base class a plan made only of the stored moments and a minimum duration, with no
 * pulse set, and decides from the protocol's preparations whether the block is active.
 */
#include "platform/blocks/SeqBuildBlockSpoilGrad.h"

#include "platform/protocol/MrProt.h"

SeqBuildBlockSpoilGrad::SeqBuildBlockSpoilGrad(SBBList* list) : PreparationPulseBlock(list)
{
    setIdent("SBBSpoilGrad");
}

void SeqBuildBlockSpoilGrad::setMoments(double phase, double read, double slice)
{
    m_adMoment = {phase, read, slice};
}

// Only a band, a travelling saturation, magnetisation transfer or a chemical saturation leaves something to spoil.
bool SeqBuildBlockSpoilGrad::isActive(const MrProt& prot) const
{
    const MrPreparations& p = prot.preparations();
    const auto saturates = [](long mode, long every, long quick) { return mode == every || mode == quick; };
    return p.rsats > 0 || p.hasTSat() || p.mtc ||
           saturates(p.fatSuppression, SEQ::FAT_SATURATION, SEQ::FAT_SATURATION_QUICK) ||
           saturates(p.waterSuppression, SEQ::WATER_SATURATION, SEQ::WATER_SATURATION_QUICK);
}

bool SeqBuildBlockSpoilGrad::plan(const MrProt&, Plan& plan)
{
    plan.spoilerMoment = m_adMoment;
    plan.minimumDuration = m_lRequestedDuration;
    // The request is used up here: after setDuration(5000) one plan gets 5000 us, the following
    // one 0 unless it is set again.
    m_lRequestedDuration = 0;
    return true;
}
