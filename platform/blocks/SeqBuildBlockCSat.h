#pragma once
// Chemical saturation: a non-selective pulse on the resonance of fat (mode 0) or of water (mode 1) that saturates that
// component before the excitation. Active with fat (water) suppression 1 (every kernel call) or 8 (quick: the sequence
// requests it less often).

#include "platform/blocks/PreparationPulseBlock.h"

class SeqBuildBlockCSat : public PreparationPulseBlock
{
public:
    enum CSatMode : long
    {
        fatSaturation = 0,
        waterSaturation = 1,
    };
    static constexpr double fatChemicalShift_ppm = -3.3;
    static constexpr double defaultFlipAngle = 110.0;
    static constexpr long pulseDuration_us = 5120;

    explicit SeqBuildBlockCSat(SBBList* list = nullptr);

    void setCSatMode(long mode);

    bool isActive(const MrProt& prot) const override;

protected:
    bool plan(const MrProt& prot, Plan& plan) override;

private:
    long m_lCSatMode = fatSaturation;
};
