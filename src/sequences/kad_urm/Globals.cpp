// The global objects of the sequence, in the order in which they are constructed when the deliverable is loaded; they
// are destroyed in the reverse order when it is unloaded.

#include "src/sequences/kad_urm/Globals.h"

namespace {

// Entries the reordering may hold.
constexpr long reorderCapacity = 0x20000;

} // namespace

const long eSequence = 0;

sSLICE_POS asSLC[slicePositionCount];
sRF_PULSE_EXT sSRF01("SRFExcit");
sRF_PULSE_RECT sSRF02("SRFExcit");
sSYNC sHALT01("sHALT01");
SBBList SBB;
SeqBuildBlockRSat RSat[regionalSaturationCount] = {SeqBuildBlockRSat(nullptr), SeqBuildBlockRSat(nullptr)};
SeqBuildBlockCSat CSatFat(&SBB);
SeqBuildBlockSpoilGrad SpoilGrad(&SBB);
SeqBuildBlockZEBKernel ZEBKernel(&SBB);
SeqLoop RunLoop;
ReorderInfoZEB Reorder(reorderCapacity, reorder::unlimited);
KernelCalculationLimits CalcLimits;

long lLinesToMeasure = 0;
long lMeasuredLines = 0;
long lCenterLine = 0;
long lPartitionsToMeasure = 0;
long lMeasuredPartitions = 0;
long lCenterPartition = 0;

sRF_PULSE* pSRFExcitation = nullptr;
long lPhysioSignal = 1;
long lPhysioMethod = 1;
long lPhysioPhases = 1;
const double dPartitionPFFactor = 0.8;

RFSpoilState rfSpoil;
