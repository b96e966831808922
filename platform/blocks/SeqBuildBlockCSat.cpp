/*
 * Answers two questions for the preparation pulse base: whether the protocol asks for saturation,
 * and which single pulse to play. The saturation mode steers both answers towards fat or water.
 * Changing it therefore clears the preparation.
 */
#include "platform/blocks/SeqBuildBlockCSat.h"

#include "platform/protocol/MrProt.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/MeasNucleus.h"

namespace {

bool suppressesFat(long mode)
{
    return mode == SEQ::FAT_SATURATION || mode == SEQ::FAT_SATURATION_QUICK;
}

bool suppressesWater(long mode)
{
    return mode == SEQ::WATER_SATURATION || mode == SEQ::WATER_SATURATION_QUICK;
}

} // namespace

SeqBuildBlockCSat::SeqBuildBlockCSat(SBBList* list) : PreparationPulseBlock(list)
{
    setIdent("SBBCSat");
}

void SeqBuildBlockCSat::setCSatMode(long mode)
{
    if (mode != m_lCSatMode)
        resetPrepared();
    m_lCSatMode = mode;
}

bool SeqBuildBlockCSat::isActive(const MrProt& prot) const
{
    const MrPreparations& p = prot.preparations();
    // Any mode other than water is judged as fat here; plan refuses the unknown ones.
    return m_lCSatMode == waterSaturation ? suppressesWater(p.waterSuppression) : suppressesFat(p.fatSuppression);
}

// A frequency-selective hard pulse on the resonance of the saturated component: fat lies 3.3 ppm below water, water is
// the system's own frequency.
bool SeqBuildBlockCSat::plan(const MrProt& prot, Plan& plan)
{
    constexpr double perMillion = 1e-6;
    if (m_lCSatMode != fatSaturation && m_lCSatMode != waterSaturation) {
        setNLSStatus(status::general);
        return false;
    }
    const double larmor_Hz = MeasNucleus(prot.txSpec().nucleus.c_str()).getLarmorConstHz();
    PulseSpec& pulse = plan.pulse[0];
    plan.pulses = 1;
    // Without an own angle this takes 110 degrees, not the protocol's angle as effectiveFlipAngle
    // would.
    pulse.flipAngle = m_dFlipAngle > 0.0 ? m_dFlipAngle : defaultFlipAngle;
    pulse.duration = pulseDuration_us;
    // For protons (about 42.58 MHz per tesla) at 3 T, fat gives -3.3e-6 x 42.58e6 x 3, about
    // -421.5 Hz.
    pulse.frequencyOffset_Hz =
        m_lCSatMode == fatSaturation ? fatChemicalShift_ppm * perMillion * larmor_Hz * MSUProxy().getNominalB0() : 0.0;
    return true;
}
