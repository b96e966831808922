#pragma once
// One preparation of the cardiac cine sequence: the values its steps hand on, its error exits, and the steps that
// hand its results over (measurement time, debug summary, exports and the reconstruction program).

#include "src/sequences/cardiac/Globals.h"
#include "src/sequences/cardiac/Traces.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "src/acquisition/CinePreparation.h"
#include "src/acquisition/CineTiming.h"

#include <cstdio>
#include <iostream>

namespace cardiac_preparation {

constexpr const char* functionName = "fSEQPrep";

// The reconstruction parameter that marks slices the simultaneous excitation cannot group.
constexpr long raveSliceParam = 25;

// Debug-mask bits of the kernel's mask.
constexpr long debugSteps = 0x80;
constexpr long debugTiming = 0x02;
constexpr long debugEstimate = 0x04;
constexpr long debugKernel = 0x01;

inline bool debug(long bits)
{
    return (Kernel.getDebugMaskRegistry() & bits) != 0;
}

template <class T> void debugLine(const char* label, T value)
{
    std::cout << cardiacTraits.sourcePath << ": " << label << value << std::endl;
}

inline bool hasInversion(const MrProt& prot)
{
    return prot.preparations().inversion != SEQ::INVERSION_OFF;
}

inline bool simultaneous(const MrProt& prot)
{
    return prot.simultaneousExcitation != SEQ::SIMULTANEOUS_EXCITATION_OFF;
}

struct Preparation
{
    MrProt& prot;
    SeqLim& lim;
    SeqExpo& expo;
    long linesToMeasure = 0;
    long partitionsToMeasure = 1;
    long measurements = 1;
    long phases = 1;
    cine::LoopCounts loop;
    cine::RequestCounts requests;
    double listEnergy = 0.0;
    double kernelEnergy = 0.0;
    long TIneeded = 0;
    long TRneeded = 0;

    Preparation(MrProt& pr, SeqLim& l, SeqExpo& e) : prot(pr), lim(l), expo(e) {}

    bool binarySearch() const { return lim.isContextPrepForBinarySearch(); }
    bool searchesAsymmetry() const { return prot.kSpace().asymmetricEcho && !binarySearch() && prot.contrasts < 2; }

    // The exit of the reported failures: the negative fill time of the last fill calculation, the exit trace.
    Status fail(Status s)
    {
        expo.setNegativeFillTime(cardiacTiming.negativeFillTime);
        traceExit(lim, functionName);
        return s;
    }
    Status report(const char* text, Status s, bool silentInSearch = false)
    {
        if (!(silentInSearch && binarySearch()))
            std::printf("%s Error from %s \n", functionName, text);
        return fail(s);
    }
    Status report(const cine::StepFailure& failure) { return report(failure.text, failure.status); }
};

// The regional, chemical and magnetisation-transfer saturations, one request each (us).
long outsideBlocksDuration();

// The measurement time (us), also handed to the loop.
double measurementTime(Preparation& p);
void debugSummary(const Preparation& p, double measureTime);
void exportTimes(Preparation& p, double measureTime);
Status exportResults(Preparation& p);
Status chooseReconstruction(Preparation& p);

} // namespace cardiac_preparation
