// The global objects of the sequence, in the order in which they are constructed when the deliverable is loaded; they
// are destroyed in the reverse order when it is unloaded.

#include "src/sequences/zeb/Globals.h"

namespace {

// Entries the reordering may hold: enough for 1024 lines of 128 partitions.
constexpr long reorderCapacity = 0x20000;

// The positioning variant's bands join the block list when they are constructed; the others join it in fSEQInit.
SBBList* regionalSaturationList();

} // namespace

const std::int32_t eSequence = static_cast<std::int32_t>(zebTraits.sequenceType);

sSLICE_POS asSLC[slicePositionCount];
sRF_PULSE_SINC sSRF01("SRFExcit");
sRF_PULSE_RECT sSRF02("SRFExcit");
sSYNC sHALT01("sHALT01");
SBBList SBB;
SeqBuildBlockRSat RSat[regionalSaturationCount] = {
    SeqBuildBlockRSat(regionalSaturationList()), SeqBuildBlockRSat(regionalSaturationList()),
    SeqBuildBlockRSat(regionalSaturationList()), SeqBuildBlockRSat(regionalSaturationList()),
    SeqBuildBlockRSat(regionalSaturationList()), SeqBuildBlockRSat(regionalSaturationList()),
    SeqBuildBlockRSat(regionalSaturationList()), SeqBuildBlockRSat(regionalSaturationList()),
};
SeqBuildBlockCSat CSatFat(&SBB);
SeqBuildBlockCSat CSatWater(&SBB);
SeqBuildBlockMSat MSat(&SBB);
SeqBuildBlockTSat TSat(&SBB);
SeqBuildBlockSpoilGrad SatSpoil(nullptr);
SeqBuildBlockLineTag LineTag(&SBB);
SeqBuildBlockGridTag GridTag(&SBB);
SeqBuildBlockZEBKernel ZEBKernel(nullptr);
ZebLoop RunLoop;
ReorderInfoZEB Reorder(reorderCapacity, reorder::unlimited);
KernelCalculationLimits CalcLimits;
RealTimeControl RTControl;

ReorderingResults reorderResults;
SaturationPlans saturationPlans;
SpoilerSweep spoilerSweep;
PhysioSelection physioSelection;
sRF_PULSE* pExcitationPulse = nullptr;
long lLoopOrder = partitionsInnermost;
std::int32_t lMaxReconstructionBlocks = 0;
RunState runState;
const SaturationBlocks saturations{
    RSat,
    CSatFat,
    CSatWater,
    MSat,
    TSat,
    SatSpoil,
    LineTag,
    GridTag,
    saturationPlans,
    spoilerSweep,
    runState,
    {zebTraits.quickSpoilerHigh3T, zebTraits.lowEqualsHighAt3T, zebTraits.sweepsOverQuickCalls}};

namespace {

SBBList* regionalSaturationList()
{
    return zebVariant == ZebVariant::positioning ? &SBB : nullptr;
}

} // namespace
