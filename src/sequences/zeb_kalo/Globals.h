#pragma once
// The state of the retrospectively gated cine sequence: the objects that it holds alike with zeb and ustrel, of its
// own kernel, loop and reordering, and the values that one preparation leaves for the run. They are defined, in their
// order of construction, in Globals.cpp.

#include "src/sequences/zeb_kalo/GatingCard.h"
#include "src/sequences/zeb_kalo/SeqLoopRetro.h"
#include "src/sequences/zeb_kalo/TriggeredRetroKernel.h"

#include "platform/protocol/SeqEnums.h"
#include "platform/reordering/ReorderInfo.h"

using GradientEchoKernel = SeqBuildBlockTriggeredRetroKernel;
using GradientEchoLoop = SeqLoopRetro;
using GradientEchoReordering = ReorderInfoCineBelva;

#include "src/acquisition/GradientEchoGlobals.h"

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
