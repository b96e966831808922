#pragma once
// One preparation of the field map: the values its steps hand on, its error exit, the kernels in use, and the steps
// that hand its results over (the debug summary and the exports).

#include "src/sequences/zeb_tolvik/Globals.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "src/acquisition/CinePreparation.h"
#include "src/common/EntryTraces.h"

#include <cstdint>
#include <iostream>

namespace field_map_preparation {

constexpr const char* functionName = "fSEQPrep";

// Bits of Kernel1's debug mask.
constexpr long debugSteps = 0x80;
constexpr long debugTiming = 0x02;

using Count = std::int64_t;

inline bool debug(long bits)
{
    return (Kernel1.getDebugMaskRegistry() & bits) != 0;
}

template <class T> void debugLine(const char* label, T value)
{
    std::cout << fieldMapSourcePath << ": " << label << value << std::endl;
}

struct Preparation
{
    MrProt& prot;
    SeqLim& lim;
    SeqExpo& expo;
    long contrasts = 1;
    long segments = 1;
    long linesToMeasure = 0;
    long partitionsToMeasure = 1;
    long measurements = 1;
    Count kernelRequests = 0;     // K: kernel calls of one echo in one measurement
    Count saturationRequests = 0; // S: every echo's kernel calls of one measurement
    Count kernelCalls = 0;        // KM: kernel calls of one echo over all measurements
    double listEnergy = 0.0;
    double kernelEnergy = 0.0;
    long TIneeded = 0;
    long TRneeded = 0;

    Preparation(MrProt& pr, SeqLim& l, SeqExpo& e) : prot(pr), lim(l), expo(e) {}

    bool binarySearch() const { return lim.isContextPrepForBinarySearch(); }
    bool searchesAsymmetry() const { return prot.kSpace().asymmetricEcho && !binarySearch(); }
    bool hasPreparationPulse() const { return prot.preparations().inversion != SEQ::INVERSION_OFF; }

    // The error exit: the previous fill time stays exported, the status a failure.
    Status fail(Status s)
    {
        expo.setNegativeFillTime(timing.lNegativeFillTime);
        traceExit(lim, functionName);
        return status::isFailure(s) ? s : status::general;
    }
    Status report(const char* text, Status s)
    {
        if (!binarySearch())
            seqtrace::errorLine(functionName, text);
        return fail(s);
    }
    Status report(const cine::StepFailure& failure) { return report(failure.text, failure.status); }
};

// The kernels in use, the last echo first.
template <class F> void forEachKernel(const Preparation& p, F f)
{
    for (long i = p.contrasts - 1; i >= 0; --i)
        f(kernelOfEcho(i), i);
}

void debugSummary(const Preparation& p);
// Times, energy, counts, each echo's asymmetry and the reconstruction program.
Status exportResults(Preparation& p);

} // namespace field_map_preparation
