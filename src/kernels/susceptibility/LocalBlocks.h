#pragma once
// The susceptibility-weighted kernel's own binomial excitation and phase-stabilisation echo: the framework's blocks
// under names of their own, so that their traces and exports tell them apart.

#include "src/blocks/BinomialPulses.h"
#include "src/blocks/PhaseStabScan.h"

#include "platform/system/EntryPoints.h"

struct LocalBinomialPulsesNames
{
    static constexpr const char* className = "LocalSeqBuildBlockBinomialPulses";
};

struct LocalPhaseStabScanNames
{
    static constexpr const char* className = "LocalSeqBuildBlockPhaseStabScan";
};

extern template class SEQ_EXPORT BinomialPulses<LocalBinomialPulsesNames>;
extern template class SEQ_EXPORT PhaseStabScan<LocalPhaseStabScanNames>;

class SEQ_EXPORT LocalSeqBuildBlockBinomialPulses : public BinomialPulses<LocalBinomialPulsesNames>
{
public:
    // list, bipolar, phase evolution (degrees), sub-pulses, name.
    LocalSeqBuildBlockBinomialPulses(SBBList* list, bool bipolar, double phaseEvolution, long subPulses,
                                     const char* name);
    explicit LocalSeqBuildBlockBinomialPulses(SBBList* list = nullptr);
    ~LocalSeqBuildBlockBinomialPulses() override;
};

class SEQ_EXPORT LocalSeqBuildBlockPhaseStabScan : public PhaseStabScan<LocalPhaseStabScanNames>
{
public:
    explicit LocalSeqBuildBlockPhaseStabScan(SBBList* list = nullptr);
    ~LocalSeqBuildBlockPhaseStabScan() override;
};
