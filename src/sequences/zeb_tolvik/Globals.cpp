// The global objects of the field-mapping sequence, in the order in which they are constructed when the deliverable
// is loaded; they are destroyed in the reverse order when it is unloaded. The saturation blocks join the block list,
// the kernels do not: the preparation prepares them one by one.

#include "src/sequences/zeb_tolvik/Globals.h"

SeqLoopFieldMapping RunLoop;
sSLICE_POS asSLC[slicePositionCount];
SBBList mySBBList;
SeqBuildBlockRSat RSat[regionalSaturationCount] = {SeqBuildBlockRSat(&mySBBList), SeqBuildBlockRSat(&mySBBList),
                                                   SeqBuildBlockRSat(&mySBBList), SeqBuildBlockRSat(&mySBBList),
                                                   SeqBuildBlockRSat(&mySBBList), SeqBuildBlockRSat(&mySBBList),
                                                   SeqBuildBlockRSat(&mySBBList), SeqBuildBlockRSat(&mySBBList)};
SeqBuildBlockCSat CSatFat(&mySBBList);
SeqBuildBlockMSat MSat(&mySBBList);
SeqBuildBlockSpoilGrad SpoilGrad(&mySBBList);
SeqBuildBlockTSat TSat(&mySBBList);
SeqBuildBlockZEBFCKernelFieldMapping Kernel1(nullptr);
SeqBuildBlockZEBFCKernelFieldMapping Kernel2(nullptr);
SeqBuildBlockZEBFCKernelFieldMapping Kernel3(nullptr);
KernelCalculationLimits myCalcLimits;

FieldMapTiming timing;

SeqBuildBlockZEBFCKernelFieldMapping& kernelOfEcho(long echo)
{
    SeqBuildBlockZEBFCKernelFieldMapping* const kernels[maxEchoes] = {&Kernel1, &Kernel2, &Kernel3};
    return *kernels[echo];
}
