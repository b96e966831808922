#pragma once
// Magnetisation transfer: a strong off-resonant, non-selective pulse that saturates the bound pool, whose loss the free
// water then shows. Active with the protocol's magnetisation-transfer switch.

#include "platform/blocks/PreparationPulseBlock.h"

class SeqBuildBlockMSat : public PreparationPulseBlock
{
public:
    static constexpr double defaultFrequencyOffset_Hz = 1500.0;
    static constexpr double flipAngle = 500.0;
    static constexpr long pulseDuration_us = 10240;

    explicit SeqBuildBlockMSat(SBBList* list = nullptr);

    void setFrequencyOffset(double offset_Hz);
    // The repetition time the transfer saturation acts over (ms); the sequences report it, the pulse does not depend
    // on it.
    void setEffTrTime(double tr_ms) { m_dEffTrTime_ms = tr_ms; }
    double getEffTrTime() const { return m_dEffTrTime_ms; }

    bool isActive(const MrProt& prot) const override;

protected:
    bool plan(const MrProt& prot, Plan& plan) override;

private:
    double m_dFrequencyOffset_Hz = defaultFrequencyOffset_Hz;
    double m_dEffTrTime_ms = 0.0;
};
