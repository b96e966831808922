#pragma once
// One preparation of the flow-quantification cine sequence: the values its steps hand on, its error exits, and the
// steps that hand its results over (measurement time, the site's data limits, debug summary, exports, the
// reconstruction program and the concomitant-field coefficients).

#include "src/sequences/kad_bel_lumo/FlowArithmetic.h"
#include "src/sequences/kad_bel_lumo/Globals.h"
#include "src/sequences/kad_bel_lumo/Traces.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "src/acquisition/CinePreparation.h"
#include "src/acquisition/CineTiming.h"

#include <cstdio>
#include <iostream>

namespace flow_preparation {

constexpr const char* functionName = "fSEQPrep";

// The gradient modes whose rise times the kernel takes.
constexpr int riseTimeModes = 3;

// Debug-mask bits of the kernel's mask.
constexpr long debugSteps = 0x80;
constexpr long debugTiming = 0x02;
constexpr long debugKernel = 0x01;

inline bool debug(long bits)
{
    return (Kernel.getDebugMaskRegistry() & bits) != 0;
}

template <class T> void debugLine(const char* label, T value)
{
    std::cout << flowSourcePath << ": " << label << value << std::endl;
}

struct Preparation
{
    MrProt& prot;
    SeqLim& lim;
    SeqExpo& expo;
    long segments = 1;
    long phases = 1;
    long linesToMeasure = 0;
    long partitionsToMeasure = 1;
    long encodings = 1;
    cine::LoopCounts loop;
    flow::Requests requests;
    double listEnergy = 0.0;
    double kernelEnergy = 0.0;
    double minRiseTimes[riseTimeModes] = {}; // fast, normal, whisper

    Preparation(MrProt& pr, SeqLim& l, SeqExpo& e) : prot(pr), lim(l), expo(e) {}

    bool binarySearch() const { return lim.isContextPrepForBinarySearch(); }
    bool searchesAsymmetry() const { return prot.kSpace().asymmetricEcho && !binarySearch(); }

    // The common exit of the reported failures: a success value on an error path becomes a failure.
    Status fail(Status s)
    {
        if (!status::isFailure(s)) {
            SEQ_TRACE_INFO("%s: Status is Error %d\n", functionName, 0);
            s = status::general;
        }
        expo.setNegativeFillTime(flowTiming.negativeFillTime);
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
long saturationDuration();

// The measurement time (us), also handed to the loop.
double measurementTime(const Preparation& p);
// The host refuses what the site's data and reconstruction limits cannot hold.
Status checkSiteLimits(const Preparation& p);
void debugSummary(const Preparation& p, double measureTime);
void exportTimes(Preparation& p, double measureTime);
Status exportResults(Preparation& p);
Status chooseReconstruction(const Preparation& p);
Status exportMaxwellTerms(const Preparation& p);

} // namespace flow_preparation
