#pragma once
// The state of the susceptibility-weighted sequence: the global objects that live as long as the deliverable, and the
// values that one preparation leaves for the run. They are defined, in their order of construction, in Globals.cpp.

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
#include "platform/loops/SeqLoopBH.h"
#include "platform/protocol/SlicePos.h"
#include "platform/reordering/ReorderInfo.h"
#include "src/acquisition/LocalSeqLoop.h"
#include "src/kernels/susceptibility/SBBZEBKernel.h"

#include <cstdint>

constexpr int slicePositionCount = 128;

using LocalSeqLoop = LocalSeqLoopOn<SeqLoopBH>;

// The sequence type fixed at build time: 0, the standard type.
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
extern SBBZEBKernel ZEBKernel;
extern LocalSeqLoop RunLoop;
extern ReorderInfoZEB Reorder;
extern KernelCalculationLimits CalcLimits;
extern RealTimeControl RTControl;

extern ReorderingResults reorderResults;
extern SaturationPlans saturationPlans;
extern SpoilerSweep spoilerSweep;
// The saturation blocks above with their plans, for the steps shared with the other gradient-echo sequences.
extern const SaturationBlocks saturations;

// The physiological signal and method of the last preparation.
struct PhysioSelection
{
    long signal1 = 0;
    long method1 = 0;
};
extern PhysioSelection physioSelection;

extern sRF_PULSE* pExcitationPulse;
extern std::int32_t lMaxReconstructionBlocks;

extern RunState runState;

// The special-card entries of the susceptibility-weighting dialog, by position, with their defaults.
namespace wip {
constexpr int readoutPolarity = 1; // 1 bipolar, 2 monopolar
constexpr int swi = 2;             // 5 on, 6 off
constexpr int slidingWindow = 8;
constexpr int maskApplications = 9;
constexpr int slicesPerMip = 10;
constexpr int minIP = 12;
constexpr int mip = 13;

constexpr long bipolar = 1;
constexpr long monopolar = 2;
constexpr long swiOn = 5;
constexpr long swiOff = 6;
constexpr long off = 3;
constexpr long on = 4;

struct Default
{
    int entry;
    long value;
};
constexpr Default defaults[] = {{readoutPolarity, bipolar},
                                {swi, swiOff},
                                {maskApplications, 4},
                                {slidingWindow, off},
                                {slicesPerMip, 8},
                                {mip, off},
                                {minIP, on}};
} // namespace wip
