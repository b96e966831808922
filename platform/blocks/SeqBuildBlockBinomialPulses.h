#pragma once
// The framework's binomial water (or fat) excitation. See src/blocks/BinomialPulses.h for what it plays.

#include "src/blocks/BinomialPulses.h"

struct SeqBuildBlockBinomialPulsesNames
{
    static constexpr const char* className = "SeqBuildBlockBinomialPulses";
};

extern template class BinomialPulses<SeqBuildBlockBinomialPulsesNames>;

class SeqBuildBlockBinomialPulses : public BinomialPulses<SeqBuildBlockBinomialPulsesNames>
{
public:
    using BinomialPulses<SeqBuildBlockBinomialPulsesNames>::BinomialPulses;
};
