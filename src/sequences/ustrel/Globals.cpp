// The global objects of the sequence, in the order in which they are constructed when the deliverable is loaded; they
// are destroyed in the reverse order when it is unloaded.

#include "src/sequences/ustrel/Globals.h"

namespace {
// Entries the reordering may hold: enough for 1024 lines of 128 partitions.
constexpr long reorderCapacity = 0x20000;
// The spoiler after the saturations: at 2.9 T 135000 mT/m*us with quick saturations, and both moments high without;
// the sweep runs over three steps.
constexpr SpoilerChoice spoilerChoice{135000.0, true, false};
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
const SaturationBlocks saturations{RSat,    CSatFat, CSatWater,       MSat,         TSat,     SatSpoil,
                                   LineTag, GridTag, saturationPlans, spoilerSweep, runState, spoilerChoice};
