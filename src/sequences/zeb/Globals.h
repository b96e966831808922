#pragma once
// The state of the sequence: besides the objects that it holds alike with ustrel, its kernel, its loop and the values
// that one preparation leaves for the run. They are defined, in their order of construction, in Globals.cpp.

#include "src/acquisition/GradientEchoGlobals.h"
#include "src/acquisition/KSpaceCounts.h"
#include "src/sequences/zeb/Variant.h"

#include "platform/loops/SeqLoop.h"
#include "platform/loops/SeqLoopBH.h"
#include "src/acquisition/LocalSeqLoop.h"
#include "src/kernels/gradient_echo/SeqBuildBlockZEBKernel.h"

#include <type_traits>

using ZebLoopBase = std::conditional_t<zebTraits.breathHoldLoop, SeqLoopBH, SeqLoop>;
using ZebLoop = LocalSeqLoopOn<ZebLoopBase>;

extern SeqBuildBlockZEBKernel ZEBKernel;
extern ZebLoop RunLoop;

// The physiological signals and methods of the last preparation.
struct PhysioSelection
{
    long signal1 = 0;
    long method1 = 0;
    long signal2 = 0;
    long method2 = 0;
};
extern PhysioSelection physioSelection;

extern long lLoopOrder;
