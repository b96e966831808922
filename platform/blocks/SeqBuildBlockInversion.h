#pragma once
// The preparation pulses that the loops play per slice: inversion (180 degrees) or saturation recovery (90 degrees),
// slice-selective or not, and the dark-blood preparation, a non-selective inversion followed by a selective one that
// restores the slice, so that only the blood flowing in stays inverted. Each ends with a spoiler.

#include "platform/blocks/PreparationPulseBlock.h"

class SeqBuildBlockInversionBase : public PreparationPulseBlock
{
public:
    static constexpr double inversionFlipAngle = 180.0;
    static constexpr double saturationFlipAngle = 90.0;
    static constexpr long inversionDuration_us = 10240;
    static constexpr long saturationDuration_us = 2560;
    static constexpr double bandwidthTimeProduct = 5.2;
    // The selective pulses invert a slab this much thicker than the slice, so that the slice profile is flat.
    static constexpr double thicknessFactor = 1.5;
    static constexpr double spoilerMoment = 20000.0;

    using PreparationPulseBlock::PreparationPulseBlock;

protected:
    bool plan(const MrProt& prot, Plan& plan) override;
    virtual bool selective() const = 0;
    // Saturation recovery instead of inversion.
    virtual bool saturates(const MrProt& prot) const = 0;
};

// Slice-selective inversion (inversion 1) or saturation recovery (2).
class SeqBuildBlockIRsel : public SeqBuildBlockInversionBase
{
public:
    explicit SeqBuildBlockIRsel(SBBList* list = nullptr);
    bool isActive(const MrProt& prot) const override;

protected:
    bool selective() const override { return true; }
    bool saturates(const MrProt& prot) const override;
};

// Non-selective inversion (inversion 2) or saturation recovery (4).
class SeqBuildBlockIRns : public SeqBuildBlockInversionBase
{
public:
    explicit SeqBuildBlockIRns(SBBList* list = nullptr);
    bool isActive(const MrProt& prot) const override;

protected:
    bool selective() const override { return false; }
    bool saturates(const MrProt& prot) const override;
};

// Dark blood: a non-selective and a selective inversion in a row.
class SeqBuildBlockDB : public PreparationPulseBlock
{
public:
    explicit SeqBuildBlockDB(SBBList* list = nullptr);
    bool isActive(const MrProt& prot) const override;

protected:
    bool plan(const MrProt& prot, Plan& plan) override;
};
