// The global objects of the cardiac cine sequence, in the order in which they are constructed when the deliverable is
// loaded; they are destroyed in the reverse order when it is unloaded.

#include "src/sequences/cardiac/Globals.h"

SeqLoopBH RunLoop;
sSLICE_POS asSLC[slicePositionCount];
SBBList mySBBList;
SeqBuildBlockRSat RSat[regionalSaturationCount];
SeqBuildBlockCSat CSatFat(&mySBBList);
SeqBuildBlockCSat CSatWat(&mySBBList);
SeqBuildBlockMSat MSat(&mySBBList);
SeqBuildBlockSpoilGrad SpoilGrad(&mySBBList);
SeqBuildBlockTSat TSat(&mySBBList);
SeqBuildBlockGridTag GridTag(&mySBBList);
SeqBuildBlockLineTag LineTag(&mySBBList);
MSUProxy theMSUProxy;
GPAProxy theGPAProxy;
GCProxy theGCProxy;
CardiacKernel Kernel(nullptr);
KernelCalculationLimits myCalcLimits;

CardiacTiming cardiacTiming;
PhysioSelection physioSelection;
