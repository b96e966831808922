#pragma once
// The state of the sequence: the global objects that live as long as the deliverable, and the values that one
// preparation leaves for the run. They are defined, in their order of construction, in Globals.cpp.

#include "src/acquisition/GradientEchoState.h"
#include "src/acquisition/KSpaceCounts.h"
#include "src/sequences/zeb/Variant.h"

#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/blocks/SBBList.h"
#include "platform/blocks/SeqBuildBlockCSat.h"
#include "platform/blocks/SeqBuildBlockMSat.h"
#include "platform/blocks/SeqBuildBlockRSat.h"
#include "platform/blocks/SeqBuildBlockSpoilGrad.h"
#include "platform/blocks/SeqBuildBlockTSat.h"
#include "platform/blocks/SeqBuildBlockTagging.h"
#include "platform/events/RFPulse.h"
#include "platform/events/Sync.h"
#include "platform/loops/RealTimeControl.h"
#include "platform/loops/SeqLoop.h"
#include "platform/loops/SeqLoopBH.h"
#include "platform/protocol/SlicePos.h"
#include "platform/reordering/ReorderInfo.h"
#include "src/acquisition/LocalSeqLoop.h"
#include "src/kernels/gradient_echo/SeqBuildBlockZEBKernel.h"

#include <cstdint>
#include <type_traits>

constexpr int slicePositionCount = 128;

using ZebLoopBase = std::conditional_t<zebTraits.breathHoldLoop, SeqLoopBH, SeqLoop>;
using ZebLoop = LocalSeqLoopOn<ZebLoopBase>;

// The sequence type fixed at build time: 0 the standard gradient echo, 1 real time.
extern const std::int32_t eSequence;

extern sSLICE_POS asSLC[slicePositionCount];
extern sRF_PULSE_SINC sSRF01;
extern sRF_PULSE_RECT sSRF02;
extern sSYNC sHALT01;
extern SBBList SBB;
extern SeqBuildBlockRSat RSat[regionalSaturationCount];
extern SeqBuildBlockCSat CSatFat;
extern SeqBuildBlockCSat CSatWater;
extern SeqBuildBlockMSat MSat;
extern SeqBuildBlockTSat TSat;
extern SeqBuildBlockSpoilGrad SatSpoil;
extern SeqBuildBlockLineTag LineTag;
extern SeqBuildBlockGridTag GridTag;
extern SeqBuildBlockZEBKernel ZEBKernel;
extern ZebLoop RunLoop;
extern ReorderInfoZEB Reorder;
extern KernelCalculationLimits CalcLimits;
extern RealTimeControl RTControl;

extern ReorderingResults reorderResults;
extern SaturationPlans saturationPlans;
extern SpoilerSweep spoilerSweep;
// The saturation blocks above with their plans, for the steps shared with the other gradient-echo sequences.
extern const SaturationBlocks saturations;

// The physiological signals and methods of the last preparation.
struct PhysioSelection
{
    long signal1 = 0;
    long method1 = 0;
    long signal2 = 0;
    long method2 = 0;
};
extern PhysioSelection physioSelection;

extern sRF_PULSE* pExcitationPulse;
extern long lLoopOrder;
extern std::int32_t lMaxReconstructionBlocks;

extern RunState runState;
