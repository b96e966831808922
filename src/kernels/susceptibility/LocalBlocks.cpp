/*
 * Instantiates the two framework block templates under the susceptibility kernel's own name
 * structs, and gives the thin classes derived from them constructors that pass their arguments on.
 */
#include "src/kernels/susceptibility/LocalBlocks.h"

// The header declares both instantiations extern, so the templates' code is emitted here for every
// user of it.
template class BinomialPulses<LocalBinomialPulsesNames>;
template class PhaseStabScan<LocalPhaseStabScanNames>;

LocalSeqBuildBlockBinomialPulses::LocalSeqBuildBlockBinomialPulses(SBBList* list, bool bipolar, double phaseEvolution,
                                                                   long subPulses, const char* name)
    : BinomialPulses<LocalBinomialPulsesNames>(list, bipolar, phaseEvolution, subPulses, name)
{
}

LocalSeqBuildBlockBinomialPulses::LocalSeqBuildBlockBinomialPulses(SBBList* list)
    : BinomialPulses<LocalBinomialPulsesNames>(list)
{
}

LocalSeqBuildBlockBinomialPulses::~LocalSeqBuildBlockBinomialPulses() = default;

LocalSeqBuildBlockPhaseStabScan::LocalSeqBuildBlockPhaseStabScan(SBBList* list)
    : PhaseStabScan<LocalPhaseStabScanNames>(list)
{
}

LocalSeqBuildBlockPhaseStabScan::~LocalSeqBuildBlockPhaseStabScan() = default;
