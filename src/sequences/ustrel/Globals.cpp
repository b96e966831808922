// The global objects of the sequence, in the order in which they are constructed when the deliverable is loaded; they
// are destroyed in the reverse order when it is unloaded.

#include "src/sequences/ustrel/Globals.h"

namespace {
// Entries the reordering may hold: enough for 1024 lines of 128 partitions.
constexpr long reorderCapacity = 0x20000;
} // namespace

const std::int32_t eSequence = 0;

sSLICE_POS asSLC[slicePositionCount];
sRF_PULSE_SINC sSRF01("SRFExcit");
sRF_PULSE_RECT sSRF02("SRFExcit");
sSYNC sHALT01("sHALT01");
SBBList SBB;
SeqBuildBlockRSat RSat[regionalSaturationCount];
SeqBuildBlockCSat CSatFat(&SBB);
SeqBuildBlockCSat CSatWater(&SBB);
SeqBuildBlockMSat MSat(&SBB);
SeqBuildBlockTSat TSat(&SBB);
SeqBuildBlockSpoilGrad SatSpoil(nullptr);
SeqBuildBlockLineTag LineTag(&SBB);
SeqBuildBlockGridTag GridTag(&SBB);
SBBZEBKernel ZEBKernel(nullptr);
LocalSeqLoop RunLoop;
ReorderInfoZEB Reorder(reorderCapacity, reorder::unlimited);
KernelCalculationLimits CalcLimits;
RealTimeControl RTControl;

ReorderingResults reorderResults;
SaturationPlans saturationPlans;
SpoilerSweep spoilerSweep;
PhysioSelection physioSelection;
sRF_PULSE* pExcitationPulse = nullptr;
std::int32_t lMaxReconstructionBlocks = 0;
RunState runState;
