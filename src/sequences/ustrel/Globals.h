#pragma once
// The state of the susceptibility-weighted sequence: the objects that it holds alike with zeb and zeb_kalo, of its own
// kernel, loop and reordering, and the values that one preparation leaves for the run. They are defined, in their
// order of construction, in Globals.cpp.

#include "platform/loops/SeqLoopBH.h"
#include "platform/reordering/ReorderInfo.h"
#include "src/acquisition/LocalSeqLoop.h"
#include "src/kernels/susceptibility/SBBZEBKernel.h"

#include <cstdint>

using LocalSeqLoop = LocalSeqLoopOn<SeqLoopBH>;

using GradientEchoKernel = SBBZEBKernel;
using GradientEchoLoop = LocalSeqLoop;
using GradientEchoReordering = ReorderInfoZEB;

#include "src/acquisition/GradientEchoGlobals.h"

// The site's limit of reconstruction blocks, read on the host.
extern std::int32_t lMaxReconstructionBlocks;

// The physiological signal and method of the last preparation.
struct PhysioSelection
{
    long signal1 = 0;
    long method1 = 0;
};
extern PhysioSelection physioSelection;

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
