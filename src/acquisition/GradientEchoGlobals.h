#pragma once
// The global objects that zeb, its variants, zeb_kalo and ustrel each hold, in their order of construction, and the
// values that one preparation leaves for the run. Each deliverable defines them in its own Globals.cpp. Their kernel,
// loop and reordering are of classes of the deliverable's own: its Globals.h names them before it includes this
// header,
//     using GradientEchoKernel = ...;
//     using GradientEchoLoop = ...;
//     using GradientEchoReordering = ...;

#include "src/acquisition/GradientEchoState.h"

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
#include "platform/protocol/SlicePos.h"
#include "platform/reordering/ReorderInfo.h"

#include <cstdint>

constexpr int slicePositionCount = 128;

// The sequence type fixed at build time: 0 the standard type, 1 real time (zeb_vask).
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
extern GradientEchoKernel ZEBKernel;
extern GradientEchoLoop RunLoop;
extern GradientEchoReordering Reorder;
extern KernelCalculationLimits CalcLimits;
extern RealTimeControl RTControl;

extern ReorderingResults reorderResults;
extern SaturationPlans saturationPlans;
extern SpoilerSweep spoilerSweep;
// The saturation blocks above with their plans, for the steps shared with the other gradient-echo sequences.
extern const SaturationBlocks saturations;

extern sRF_PULSE* pExcitationPulse;

extern RunState runState;
