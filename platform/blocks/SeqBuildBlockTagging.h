#pragma once
// Myocardial tagging: two 45 degree pulses with a modulating gradient between them write a cosine of saturation into
// the slice (lines at the protocol's tag distance); the grid repeats the pair with the modulation along the other
// in-plane axis. A spoiler removes the transverse rest. Active with tagging 4 (lines) or 2 (grid).

#include "platform/blocks/PreparationPulseBlock.h"

class SeqBuildBlockTagging : public PreparationPulseBlock
{
public:
    static constexpr double tagFlipAngle = 45.0;
    static constexpr long pulseDuration_us = 500;

    explicit SeqBuildBlockTagging(SBBList* list, long taggingMode);

    bool isActive(const MrProt& prot) const override;

protected:
    bool plan(const MrProt& prot, Plan& plan) override;

private:
    long m_lTaggingMode;
};

class SeqBuildBlockLineTag : public SeqBuildBlockTagging
{
public:
    explicit SeqBuildBlockLineTag(SBBList* list = nullptr);
};

class SeqBuildBlockGridTag : public SeqBuildBlockTagging
{
public:
    explicit SeqBuildBlockGridTag(SBBList* list = nullptr);
};
