#pragma once
// What the gradient-echo sequences keep from their preparation for their kernel calls, and the saturation blocks that
// both play. Each sequence owns its instances (its Globals.cpp) and hands them to the shared steps as one
// `SaturationBlocks`.

#include "src/acquisition/QuickSaturation.h"
#include "src/acquisition/RFSpoiling.h"
#include "src/acquisition/SpoilerSweep.h"

class SeqBuildBlockRSat;
class SeqBuildBlockCSat;
class SeqBuildBlockMSat;
class SeqBuildBlockTSat;
class SeqBuildBlockSpoilGrad;
class SeqBuildBlockLineTag;
class SeqBuildBlockGridTag;

constexpr int regionalSaturationCount = 8;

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

// The quick saturations of the last preparation, with the number of regional bands in quick and in normal mode.
struct SaturationPlans
{
    QuickSaturationPlan regional;
    QuickSaturationPlan fat;
    QuickSaturationPlan water;
    long regionalQuick = 0;
    long regionalNormal = 0;
};

// What the run keeps from one kernel call to the next, and across runs.
struct RunState
{
    RFSpoilState rfSpoil;
    long lastReorderIndex = 0;
    long spoilerStep = 0;
};

// How the spoiler after the saturations is sized and swept.
struct SpoilerChoice
{
    double quickHigh3T;        // high moment with quick saturations at 2.9 T (mT/m*us)
    bool lowEqualsHighAt3T;    // without quick saturations at 2.9 T both moments are the high one
    bool sweepsOverQuickCalls; // the sweep runs over the quick-saturation calls (else over three steps)
    // A spoiler that a kernel call cannot prepare ends the call with its status (else the call plays it as it was).
    bool callRefusesUnpreparedSpoiler = false;
};

// The saturation and tagging blocks of a sequence, with the plans and the run state they share.
struct SaturationBlocks
{
    SeqBuildBlockRSat (&regional)[regionalSaturationCount];
    SeqBuildBlockCSat& fat;
    SeqBuildBlockCSat& water;
    SeqBuildBlockMSat& magnetisationTransfer;
    SeqBuildBlockTSat& travelling;
    SeqBuildBlockSpoilGrad& spoiler;
    SeqBuildBlockLineTag& lineTag;
    SeqBuildBlockGridTag& gridTag;
    SaturationPlans& plans;
    SpoilerSweep& sweep;
    RunState& run;
    SpoilerChoice spoilerChoice;
    // The magnetisation transfer's effective TR counts whole microseconds (else it is the exact quotient).
    bool wholeMicrosecondMTRepetition = false;
};
