#pragma once
// The state of the sequence: the global objects that live as long as the deliverable, and the values that one
// preparation leaves for the run. They are defined, in their order of construction, in Globals.cpp.

#include "src/acquisition/KSpaceCounts.h"
#include "src/acquisition/QuickSaturation.h"
#include "src/acquisition/SpoilerSweep.h"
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
constexpr int regionalSaturationCount = 8;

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

// What the last reordering measures; lines and partitions count from 0, the centres are indices into that range.
struct ReorderingResults
{
    long lines = 0;              // lines to measure
    long linesMeasured = 0;      // lines actually sampled
    long centreLine = 0;         // k-space centre line
    long partitions = 0;         // partitions to measure
    long partitionsMeasured = 0; // partitions actually sampled
    long centrePartition = 0;    // k-space centre partition
};
extern ReorderingResults reorderResults;

// The quick saturations of the last preparation, with the number of regional bands in quick and in normal mode.
struct SaturationPlans
{
    QuickSaturationPlan regional;
    QuickSaturationPlan fat;
    QuickSaturationPlan water;
    long regionalQuick = 0;
    long regionalNormal = 0;
};
extern SaturationPlans saturationPlans;
extern SpoilerSweep spoilerSweep;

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

// What the run keeps from one kernel call to the next, and across runs.
struct RunState
{
    double rfSpoilPhase = 0.0;     // degrees
    double rfSpoilIncrement = 0.0; // degrees
    double rfSpoilAux[2] = {0.0, 0.0};
    double rfSpoilHistory[6] = {999999.0, 999999.0, 999999.0, 999999.0, 999999.0, 999999.0};
    long lastReorderIndex = 0;
    long spoilerStep = 0;
};
extern RunState runState;
