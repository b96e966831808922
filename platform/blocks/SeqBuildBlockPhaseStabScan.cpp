/*
 * Provides the single explicit instantiation that the header's extern template declaration relies
 * on.
 */
#include "platform/blocks/SeqBuildBlockPhaseStabScan.h"

template class PhaseStabScan<SeqBuildBlockPhaseStabScanNames>;
