#pragma once
// The spoiler that follows the saturation blocks: three gradient lobes that dephase what the saturations left in the
// transverse plane. It is active only where there is something to spoil: a regional band, a travelling saturation,
// magnetisation transfer, or fat or water suppression 1 or 8. Its lobes are as short as the gradients allow; a duration
// set with setDuration is a minimum for the next preparation only.

#include "platform/blocks/PreparationPulseBlock.h"

class SeqBuildBlockSpoilGrad : public PreparationPulseBlock
{
public:
    static constexpr double defaultPhaseMoment = 0.0;
    static constexpr double defaultReadMoment = 15000.0;
    static constexpr double defaultSliceMoment = 15000.0;

    explicit SeqBuildBlockSpoilGrad(SBBList* list = nullptr);

    // Moments (mT/m us) on the phase, read and slice axis.
    void setMoments(double phase, double read, double slice);
    void setMomentPE(double moment) { m_adMoment[0] = moment; }
    void setMomentRO(double moment) { m_adMoment[1] = moment; }
    void setMomentSS(double moment) { m_adMoment[2] = moment; }
    double getMomentPE() const { return m_adMoment[0]; }
    double getMomentRO() const { return m_adMoment[1]; }
    double getMomentSS() const { return m_adMoment[2]; }
    // The least duration of the next preparation (us).
    void setDuration(long duration_us) { m_lRequestedDuration = duration_us; }
    // A setting the callbacks pass before every play; it is kept as given.
    void setlSpoilMode(long mode) { m_lSpoilMode = mode; }
    long getlSpoilMode() const { return m_lSpoilMode; }

    bool isActive(const MrProt& prot) const override;

protected:
    bool plan(const MrProt& prot, Plan& plan) override;

private:
    std::array<double, 3> m_adMoment{defaultPhaseMoment, defaultReadMoment, defaultSliceMoment};
    long m_lRequestedDuration = 0;
    long m_lSpoilMode = 0;
};
