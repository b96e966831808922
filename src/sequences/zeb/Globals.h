#pragma once
// The state of the sequence: the objects that it holds alike with zeb_kalo and ustrel, of its own kernel, loop and
// reordering, and the values that one preparation leaves for the run. They are defined, in their order of
// construction, in Globals.cpp.

#include "src/acquisition/KSpaceCounts.h"
#include "src/sequences/zeb/Variant.h"

#include "platform/loops/SeqLoop.h"
#include "platform/loops/SeqLoopBH.h"
#include "platform/reordering/ReorderInfo.h"
#include "src/acquisition/LocalSeqLoop.h"
#include "src/kernels/gradient_echo/SeqBuildBlockZEBKernel.h"

#include <cstdint>
#include <type_traits>

using ZebLoopBase = std::conditional_t<zebTraits.breathHoldLoop, SeqLoopBH, SeqLoop>;
using ZebLoop = LocalSeqLoopOn<ZebLoopBase>;

using GradientEchoKernel = SeqBuildBlockZEBKernel;
using GradientEchoLoop = ZebLoop;
using GradientEchoReordering = ReorderInfoZEB;

#include "src/acquisition/GradientEchoGlobals.h"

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
// The site's limit of reconstruction blocks, read on the host.
extern std::int32_t lMaxReconstructionBlocks;
