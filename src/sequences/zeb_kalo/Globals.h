#pragma once
// The state of the retrospectively gated cine sequence: the global objects that live as long as the deliverable, in
// their order of construction (Globals.cpp), and the values that one preparation leaves for the run.

#include "src/sequences/zeb_kalo/GatingCard.h"
#include "src/sequences/zeb_kalo/SeqLoopRetro.h"
#include "src/sequences/zeb_kalo/TriggeredRetroKernel.h"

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
extern SeqBuildBlockTriggeredRetroKernel ZEBKernel;
extern SeqLoopRetro RunLoop;
extern ReorderInfoCineBelva Reorder;
extern KernelCalculationLimits CalcLimits;
extern RealTimeControl RTControl;

// The sequence type: always the standard one.
extern const std::int32_t eSequence;

// What the last preparation found and the run reads.
struct RetroPrepared
{
    bool bRetroGated2D = false;       // retrospective gating of a 2D protocol
    double dNumberOfHeartBeats = 0.0; // heartbeats of the measurement
    long physioSignal1 = SEQ::SIGNAL_NONE;
    long physioMethod1 = SEQ::METHOD_NONE;
    long physioSignal2 = SEQ::SIGNAL_NONE;
    long physioMethod2 = SEQ::METHOD_NONE;
    double breathHoldTime_us = 0.0; // measurement time per breath-hold
};
extern RetroPrepared retroPrepared;
extern ReorderingResults reorderResults;
extern SaturationPlans saturationPlans;
extern SpoilerSweep spoilerSweep;
extern RunState runState;
extern const SaturationBlocks saturations;
extern sRF_PULSE* pExcitationPulse;
