#pragma once
// The state of the flow-quantification cine sequence: the global objects that live as long as the deliverable and
// the values one preparation leaves for the run and for the dialog's fill-time searches. They are defined, in their
// order of construction, in Globals.cpp.

#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/blocks/SBBList.h"
#include "platform/blocks/SeqBuildBlockCSat.h"
#include "platform/blocks/SeqBuildBlockMSat.h"
#include "platform/blocks/SeqBuildBlockRSat.h"
#include "platform/blocks/SeqBuildBlockSpoilGrad.h"
#include "platform/blocks/SeqBuildBlockTSat.h"
#include "platform/loops/SeqLoop.h"
#include "platform/protocol/SlicePos.h"
#include "platform/system/HardwareProxies.h"
#include "src/kernels/flow_compensated/SeqBuildBlockZEBFQKernel_segm.h"

#include <cstdint>

constexpr int slicePositionCount = 128;
constexpr int regionalSaturationCount = 8;
constexpr const char* flowSourcePath = "src/sequences/kad_bel_lumo/Limits.cpp";

extern SeqLoop RunLoop;
extern sSLICE_POS asSLC[slicePositionCount];
extern SBBList mySBBList;
extern SeqBuildBlockRSat RSat[regionalSaturationCount];
extern SeqBuildBlockCSat CSatFat;
extern SeqBuildBlockCSat CSatWat;
extern SeqBuildBlockMSat MSat;
extern SeqBuildBlockSpoilGrad SpoilGrad;
extern SeqBuildBlockTSat TSat;
extern SeqBuildBlockZEBFQKernel_segm Kernel;
extern KernelCalculationLimits myCalcLimits;
extern MSUProxy theMSUProxy;
extern GPAProxy theGPAProxy;
extern GCProxy theGCProxy;

// The site's limits that the preparation checks (host).
struct SiteLimits
{
    double maxDataAmount_MB = 0.0;
    std::int32_t maxReconstructionBlocks = 0;
};
extern SiteLimits siteLimits;

// The timing of the last preparation (us), kept so that the dialog's fill-time searches can evaluate the TR fill
// again with them.
struct FlowTiming
{
    long kernelTime = 0;       // the kernel's duration per request
    long negativeFillTime = 0; // written by the loop's fill calculation
};
extern FlowTiming flowTiming;
