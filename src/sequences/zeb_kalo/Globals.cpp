// The global objects of the sequence, in the order in which they are constructed when the deliverable is loaded; they
// are destroyed in the reverse order when it is unloaded. The host's dialog object lives with the host's sources.

#include "src/sequences/zeb_kalo/Globals.h"

namespace {

// Entries the reordering may hold.
constexpr long reorderCapacity = 0x20000;

// The spoiler's high moment at 2.9 T, with quick saturations too (mT/m*us).
constexpr double spoilerHigh3T = 65000.0;

} // namespace

const std::int32_t eSequence = 0;

checkRetroUI m_checkRetroUI;
sSLICE_POS asSLC[slicePositionCount];
sRF_PULSE_SINC sSRF01("SRFExcit");
sRF_PULSE_RECT sSRF02("SRFExcit");
sSYNC sHALT01("sHALT01");
SBBList SBB;
SeqBuildBlockRSat RSat[regionalSaturationCount] = {
    SeqBuildBlockRSat(nullptr), SeqBuildBlockRSat(nullptr), SeqBuildBlockRSat(nullptr), SeqBuildBlockRSat(nullptr),
    SeqBuildBlockRSat(nullptr), SeqBuildBlockRSat(nullptr), SeqBuildBlockRSat(nullptr), SeqBuildBlockRSat(nullptr),
};
SeqBuildBlockCSat CSatFat(&SBB);
SeqBuildBlockCSat CSatWater(&SBB);
SeqBuildBlockMSat MSat(&SBB);
SeqBuildBlockTSat TSat(&SBB);
SeqBuildBlockSpoilGrad SatSpoil(nullptr);
SeqBuildBlockLineTag LineTag(&SBB);
SeqBuildBlockGridTag GridTag(&SBB);
SeqBuildBlockTriggeredRetroKernel ZEBKernel(nullptr, m_checkRetroUI);
SeqLoopRetro RunLoop;
ReorderInfoCineBelva Reorder(reorderCapacity, -1);
KernelCalculationLimits CalcLimits;
RealTimeControl RTControl;

RetroPrepared retroPrepared;
ReorderingResults reorderResults;
SaturationPlans saturationPlans;
SpoilerSweep spoilerSweep;
RunState runState;
sRF_PULSE* pExcitationPulse = nullptr;
// The spoiler's sweep runs over the quick-saturation calls and its high moment at 2.9 T is the strong one; a kernel
// call that cannot prepare it fails; the magnetisation transfer counts its effective TR in whole microseconds.
const SaturationBlocks saturations{
    RSat,    CSatFat, CSatWater,       MSat,         TSat,     SatSpoil,
    LineTag, GridTag, saturationPlans, spoilerSweep, runState, {spoilerHigh3T, false, true, true},
    true,
};
