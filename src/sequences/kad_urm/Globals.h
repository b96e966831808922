#pragma once
// The state of the contrast-enhanced angiography sequence: the global objects that live as long as the deliverable,
// and the values that one preparation leaves for the check and the run. Defined, in their order of construction, in
// Globals.cpp.

#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/blocks/SBBList.h"
#include "platform/blocks/SeqBuildBlockCSat.h"
#include "platform/blocks/SeqBuildBlockRSat.h"
#include "platform/blocks/SeqBuildBlockSpoilGrad.h"
#include "platform/events/RFPulse.h"
#include "platform/events/Sync.h"
#include "platform/loops/SeqLoop.h"
#include "platform/protocol/SlicePos.h"
#include "platform/reordering/ReorderInfo.h"
#include "src/acquisition/RFSpoiling.h"
#include "src/kernels/gradient_echo/SeqBuildBlockZEBKernel.h"

constexpr int slicePositionCount = 128;
constexpr int regionalSaturationCount = 2;

// The sequence type fixed at build time: 0, angiography.
extern const long eSequence;

extern sSLICE_POS asSLC[slicePositionCount];
extern sRF_PULSE_EXT sSRF01;  // slice-selective excitation, an external shape
extern sRF_PULSE_RECT sSRF02; // non-selective excitation
extern sSYNC sHALT01;
extern SBBList SBB;
extern SeqBuildBlockRSat RSat[regionalSaturationCount];
extern SeqBuildBlockCSat CSatFat;
extern SeqBuildBlockSpoilGrad SpoilGrad;
extern SeqBuildBlockZEBKernel ZEBKernel;
extern SeqLoop RunLoop;
extern ReorderInfoZEB Reorder;
extern KernelCalculationLimits CalcLimits;

// What the last reordering measures; lines and partitions count from 0.
extern long lLinesToMeasure;
extern long lMeasuredLines;
extern long lCenterLine;
extern long lPartitionsToMeasure;
extern long lMeasuredPartitions;
extern long lCenterPartition;

extern sRF_PULSE* pSRFExcitation;
extern long lPhysioSignal; // 1, 2, 4, 8, 16
extern long lPhysioMethod; // 1 none, anything else triggering
extern long lPhysioPhases;
// The partition partial-Fourier factor handed to every reordering.
extern const double dPartitionPFFactor;

// RF spoiling: phase and increment run on from call to call for the life of the deliverable.
extern RFSpoilState rfSpoil;
