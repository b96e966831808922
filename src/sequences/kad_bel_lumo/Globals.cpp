// The global objects of the flow-quantification cine sequence, in the order in which they are constructed when the
// deliverable is loaded; they are destroyed in the reverse order when it is unloaded.

#include "src/sequences/kad_bel_lumo/Globals.h"

SeqLoop RunLoop;
sSLICE_POS asSLC[slicePositionCount];
SBBList mySBBList;
SeqBuildBlockRSat RSat[regionalSaturationCount];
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
