/*
 * Plans a single off-resonant pulse without slice selection when the protocol asks for
 * magnetisation transfer.
 */
#include "platform/blocks/SeqBuildBlockMSat.h"

#include "platform/protocol/MrProt.h"

SeqBuildBlockMSat::SeqBuildBlockMSat(SBBList* list) : PreparationPulseBlock(list)
{
    setIdent("SBBMSat");
}

void SeqBuildBlockMSat::setFrequencyOffset(double offset_Hz)
{
    // The offset is part of the plan, so a new value voids the preparation, while setting the same
    // value again keeps it.
    if (offset_Hz != m_dFrequencyOffset_Hz)
        resetPrepared();
    m_dFrequencyOffset_Hz = offset_Hz;
}

bool SeqBuildBlockMSat::isActive(const MrProt& prot) const
{
    return prot.preparations().mtc;
}

bool SeqBuildBlockMSat::plan(const MrProt&, Plan& plan)
{
    PulseSpec& pulse = plan.pulse[0];
    plan.pulses = 1;
    // A positive angle set on the block replaces the 500 degree default.
    pulse.flipAngle = m_dFlipAngle > 0.0 ? m_dFlipAngle : flipAngle;
    pulse.duration = pulseDuration_us;
    pulse.frequencyOffset_Hz = m_dFrequencyOffset_Hz;
    return true;
}
