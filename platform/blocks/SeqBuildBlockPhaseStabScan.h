#pragma once
// The framework's phase-stabilisation scan. See src/blocks/PhaseStabScan.h for what it plays.

#include "src/blocks/PhaseStabScan.h"

struct SeqBuildBlockPhaseStabScanNames
{
    static constexpr const char* className = "SeqBuildBlockPhaseStabScan";
};

extern template class PhaseStabScan<SeqBuildBlockPhaseStabScanNames>;

class SeqBuildBlockPhaseStabScan : public PhaseStabScan<SeqBuildBlockPhaseStabScanNames>
{
public:
    using PhaseStabScan<SeqBuildBlockPhaseStabScanNames>::PhaseStabScan;
};
