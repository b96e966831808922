#pragma once
// The state of the cardiac cine sequence: the global objects that live as long as the deliverable, and the values that
// one preparation leaves for the run and for the dialog's fill-time searches. They are defined, in their order of
// construction, in Globals.cpp.

#include "src/sequences/cardiac/Variant.h"

#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/blocks/SBBList.h"
#include "platform/blocks/SeqBuildBlockCSat.h"
#include "platform/blocks/SeqBuildBlockMSat.h"
#include "platform/blocks/SeqBuildBlockRSat.h"
#include "platform/blocks/SeqBuildBlockSpoilGrad.h"
#include "platform/blocks/SeqBuildBlockTSat.h"
#include "platform/blocks/SeqBuildBlockTagging.h"
#include "platform/loops/SeqLoopBH.h"
#include "platform/protocol/SlicePos.h"
#include "platform/system/HardwareProxies.h"
#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"
#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel_segm.h"

#include <type_traits>

constexpr int slicePositionCount = 128;
constexpr int regionalSaturationCount = 8;

using CardiacKernel =
    std::conditional_t<cardiacTraits.sharedPhases, SeqBuildBlockZEBFCKernel_segm, SeqBuildBlockZEBFCKernel>;

extern SeqLoopBH RunLoop;
extern sSLICE_POS asSLC[slicePositionCount];
extern SBBList mySBBList;
extern SeqBuildBlockRSat RSat[regionalSaturationCount];
extern SeqBuildBlockCSat CSatFat;
extern SeqBuildBlockCSat CSatWat;
extern SeqBuildBlockMSat MSat;
extern SeqBuildBlockSpoilGrad SpoilGrad;
extern SeqBuildBlockTSat TSat;
extern SeqBuildBlockGridTag GridTag;
extern SeqBuildBlockLineTag LineTag;
extern MSUProxy theMSUProxy;
extern GPAProxy theGPAProxy;
extern GCProxy theGCProxy;
extern CardiacKernel Kernel;
extern KernelCalculationLimits myCalcLimits;

// The timing values of the last preparation (us), kept so that the dialog's fill-time searches can evaluate the TR and
// TI fills again with them.
struct CardiacTiming
{
    long inversionFactor = 0;    // 1 with an inversion pulse
    long kernelTime = 0;         // the kernel's duration per request
    long tiOffset = 0;           // from the start of a call to the line at the k-space centre
    long outsideSatTime = 0;     // saturation blocks played before the kernel
    long inKernelSatTime = 0;    // saturation blocks played inside the kernel
    long kernelWithSatsTime = 0; // kernel time + outside-saturation time
    long negativeFillTime = 0;   // written by the loop's fill calculation; survives from one preparation to the next
};
extern CardiacTiming cardiacTiming;

// The physiological signals and methods of the last preparation.
struct PhysioSelection
{
    long signal1 = 0;
    long method1 = 0;
    long signal2 = 0;
    long method2 = 0;
};
extern PhysioSelection physioSelection;
