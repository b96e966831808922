#include "src/kernels/susceptibility/LocalBlocks.h"

template class BinomialPulses<LocalBinomialPulsesNames>;
template class PhaseStabScan<LocalPhaseStabScanNames>;
