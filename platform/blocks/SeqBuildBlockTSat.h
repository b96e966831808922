#pragma once
// Travelling saturation: a band parallel to the slice, at the protocol's gap beyond it, that moves with the slice and
// saturates the blood flowing in. Active when the protocol asks for one.

#include "platform/blocks/PreparationPulseBlock.h"

#include <optional>

class SeqBuildBlockTSat : public PreparationPulseBlock
{
public:
    static constexpr double flipAngle = 90.0;
    static constexpr long pulseDuration_us = 2560;
    static constexpr double bandwidthTimeProduct = 5.2;

    explicit SeqBuildBlockTSat(SBBList* list = nullptr);

    bool isActive(const MrProt& prot) const override;

    // Plays the band at this gap (mm) beyond the slice instead of the protocol's, until `useProtocolGap`.
    void setGapToSlice(double gap_mm);
    void useProtocolGap();

protected:
    bool plan(const MrProt& prot, Plan& plan) override;
    const sSLICE_POS& geometry(MrProt& prot, const sSLICE_POS& slice) override;

private:
    sSLICE_POS m_BandPosition;
    std::optional<double> m_GapOverride_mm;
};
