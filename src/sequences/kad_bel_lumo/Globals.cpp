// The global objects of the flow-quantification cine sequence, in the order in which they are constructed when the
// deliverable is loaded; they are destroyed in the reverse order when it is unloaded.

#include "src/sequences/kad_bel_lumo/Globals.h"

SeqLoop RunLoop;
sSLICE_POS asSLC[slicePositionCount];
SBBList mySBBList;
// The regional saturation bands join the list as they are constructed, in index order.
static_assert(regionalSaturationCount == 8, "one initialiser a band");
SeqBuildBlockRSat RSat[regionalSaturationCount] = {SeqBuildBlockRSat(&mySBBList), SeqBuildBlockRSat(&mySBBList),
                                                   SeqBuildBlockRSat(&mySBBList), SeqBuildBlockRSat(&mySBBList),
                                                   SeqBuildBlockRSat(&mySBBList), SeqBuildBlockRSat(&mySBBList),
                                                   SeqBuildBlockRSat(&mySBBList), SeqBuildBlockRSat(&mySBBList)};
SeqBuildBlockCSat CSatFat(&mySBBList);
SeqBuildBlockCSat CSatWat(&mySBBList);
SeqBuildBlockMSat MSat(&mySBBList);
SeqBuildBlockSpoilGrad SpoilGrad(&mySBBList);
SeqBuildBlockTSat TSat(&mySBBList);
SeqBuildBlockZEBFQKernel_segm Kernel(nullptr);
KernelCalculationLimits myCalcLimits;
MSUProxy theMSUProxy;
GPAProxy theGPAProxy;
GCProxy theGCProxy;

SiteLimits siteLimits;
FlowTiming flowTiming;
