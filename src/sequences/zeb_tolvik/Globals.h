#pragma once
// The state of the field-mapping sequence: the global objects that live as long as the deliverable, defined in their
// order of construction in Globals.cpp, and the timing one preparation leaves for the run and the dialog.

#include "src/kernels/field_mapping/SeqBuildBlockZEBFCKernelFieldMapping.h"
#include "src/sequences/zeb_tolvik/SeqLoopFieldMapping.h"

#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/blocks/SBBList.h"
#include "platform/blocks/SeqBuildBlockCSat.h"
#include "platform/blocks/SeqBuildBlockMSat.h"
#include "platform/blocks/SeqBuildBlockRSat.h"
#include "platform/blocks/SeqBuildBlockSpoilGrad.h"
#include "platform/blocks/SeqBuildBlockTSat.h"
#include "platform/protocol/SlicePos.h"

constexpr int slicePositionCount = 128;
constexpr int regionalSaturationCount = 8;
constexpr long maxEchoes = 3;
constexpr const char* fieldMapSourcePath = "src/sequences/zeb_tolvik/Limits.cpp";

extern SeqLoopFieldMapping RunLoop;
extern sSLICE_POS asSLC[slicePositionCount];
extern SBBList mySBBList;
extern SeqBuildBlockRSat RSat[regionalSaturationCount];
extern SeqBuildBlockCSat CSatFat;
extern SeqBuildBlockMSat MSat;
extern SeqBuildBlockSpoilGrad SpoilGrad;
extern SeqBuildBlockTSat TSat;
// One kernel an echo: Kernel1 measures echo 0, Kernel2 echo 1, Kernel3 echo 2.
extern SeqBuildBlockZEBFCKernelFieldMapping Kernel1;
extern SeqBuildBlockZEBFCKernelFieldMapping Kernel2;
extern SeqBuildBlockZEBFCKernelFieldMapping Kernel3;
extern KernelCalculationLimits myCalcLimits;

// The kernel of echo index 0, 1 or 2.
SeqBuildBlockZEBFCKernelFieldMapping& kernelOfEcho(long echo);

// The timing of the last preparation (us), kept for the run and the dialog's fill-time searches.
struct FieldMapTiming
{
    long lScanTimeBasic = 0;   // duration per request of the longest kernel
    long lScanTimeAllSats = 0; // saturation blocks played before each kernel call
    long lTRMinCalculated = 0; // one kernel call with its saturations
    long lTIMinAddition = 0;
    long lPrepPulseFactor = 0;
    long lNegativeFillTime = 0;
    long lFillAfterEcho[maxEchoes] = {}; // the fill after echo i, that makes its call as long as the longest
};
extern FieldMapTiming timing;
