#pragma once
// The steps of a kernel call that the gradient-echo sequences take alike: the tagging that is due, the RF spoiling,
// the line and partition with their header flags, and the saturations with their spoiler before the kernel. The
// steps reach the kernel through `KernelAccess`; `runKernelCall` takes them in their order for a sequence that plays
// one of the gradient-echo kernels and adds at most a step after each kernel.

#include "src/acquisition/GradientEchoState.h"

#include "platform/events/MdhProxy.h"
#include "platform/loops/KernelCallback.h"
#include "platform/loops/SeqLoop.h"
#include "platform/protocol/SlicePos.h"
#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;
class ReorderInfo;

namespace gradient_echo {

// Which quick saturations play in this call.
struct DueSaturations
{
    bool regional;
    bool fat;
    bool water;
};

// The sequence's kernel, as far as the shared steps set it.
struct KernelAccess
{
    MdhProxy& (*header)(long contrast);
    void (*setLine)(long line);
    void (*setPartition)(long partition);
    void (*markLastInMeas)(bool last);
    void (*markLastInConcat)(bool last);
};

// The access to a sequence's kernel, a global object whose headers `header` names.
template <auto& kernel> KernelAccess kernelAccess(MdhProxy& (*header)(long contrast))
{
    return {header, [](long line) { kernel.setlLineNumber(line); },
            [](long partition) { kernel.setlPartNumber(partition); },
            [](bool last) { kernel.setbLastScanInMeas(last); }, [](bool last) { kernel.setbLastScanInConcat(last); }};
}

// The sequence's objects that a kernel call reads and moves on.
struct CallObjects
{
    SeqLoop& loop;
    const SaturationBlocks& saturations;
    ReorderInfo& reorder;
    const ReorderingResults& k;
    bool (*encodes3DAsOneIndex)(const MrProt& prot);
    KernelAccess kernel;
    // The tagging test case is switched on in every call with tagging (else only in the calls that play it).
    bool enablesTaggingTestEveryCall;
};

// Where one kernel repetition lies: the loop's call and the repetition within it.
struct CallPosition
{
    long mode;
    long line;
    long partition;
    long repetitions;
    long repetition;
    long contrasts;    // headers to flag
    bool lastInMeas;   // the loop flagged the call as the last of the measurement
    bool lastInConcat; // ... of the concatenation
};

bool has(long mode, long bit);

// The kernels of one call: the segments in sequential mode (one for a dummy call without respiratory triggering under
// a respiratory signal), else one. False for an unknown multi-slice mode.
bool kernelRepetitions(const MrProt& prot, long mode, long signal1, long method1, long& repetitions);

Status playTagging(const CallObjects& o, MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice);

// The quick saturations due for the slice of the call, counted within the concatenation.
DueSaturations dueSaturations(const SaturationPlans& plans, long slice);

// Checks the RF-spoil series with the framework and, unless that fails, advances it; the framework's status.
Status advanceRFSpoiling(const CallObjects& o, MrProt* prot, SeqLim* lim, long slice);

// The kernel's line and partition from the reordering (the k-space centre for a reference scan, the loop's counters
// for a check), with the header flags of an imaging scan.
Status setLineAndPartition(const CallObjects& o, const MrProt& prot, const CallPosition& at);

// The saturations due in this repetition, before the kernel: once per call the magnetisation transfer and the
// regional bands, every time the travelling band, once per call the chemical saturations, then the spoiler.
Status playSaturations(const CallObjects& o, MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice,
                       long repetition, const DueSaturations& due);

// The loop's call as the sequence hands it on, with what the sequence adds to the shared steps.
struct KernelCall
{
    MrProt* prot;
    SeqLim* lim;
    SeqExpo* expo;
    sSLICE_POS* slices; // the sequence's slice positions, by the loop's slice index
    long slice;
    long sliceInConcat; // the slice counted within the concatenation, which times the quick saturations
    CallPosition at;
    long signal1; // the physiological signal and method of the last preparation
    long method1;
    // Under respiratory triggering the controller sends the wake-up bit with the first kernel of a trigger.
    bool wakesUpOnRespiratoryTrigger;
    void (*afterKernel)(MrProt* prot, SeqLim* lim); // after each kernel, or null
};

// The unit-test identity of the kernel in a call of this mode.
unsigned long testIdent(long mode);

// Reads the loop's last-scan flags from the first header and counts the kernel repetitions; false for an unknown
// multi-slice mode.
bool startCall(const CallObjects& o, KernelCall& call);

// Whether this build sets the kernel's wake-up bit before each repetition.
bool setsWakeUpBit(const KernelCall& call);

// The RF spoiling, the segment counter, the line and partition with their header flags of repetition `i`.
Status startRepetition(const CallObjects& o, KernelCall& call, long i);

// The loop's TR fill, played by the kernel when a call holds a single repetition. Inline, as the slice position: every
// repetition asks.
inline long kernelTRFill(const CallObjects& o, const KernelCall& call)
{
    return call.at.repetitions == 1 ? o.loop.getlTRFill() : 0;
}

inline sSLICE_POS* slicePosition(const KernelCall& call)
{
    return &call.slices[call.slice];
}

void traceKernelFailure(Status s);

template <class Kernel>
Status playRepetition(const CallObjects& o, Kernel& kernel, KernelCall& call, long i, const DueSaturations& due)
{
    if (setsWakeUpBit(call))
        kernel.setbSendWakeUpBit(i == 0 && has(call.at.mode, kernelmode::firstOfTriggerBit));
    Status s = startRepetition(o, call, i);
    if (s != status::ok)
        return s;
    kernel.setdRFSpoilPhase(o.saturations.run.rfSpoil.phase);
    kernel.setlTRFill(kernelTRFill(o, call));
    kernel.setlTRFillEnd(0);
    sSLICE_POS* slice = slicePosition(call);
    if ((s = playSaturations(o, call.prot, call.lim, call.expo, slice, i, due)) != status::ok)
        return s;
    if (!kernel.run(call.prot, call.lim, call.expo, slice)) {
        traceKernelFailure(kernel.getNLSStatus());
        return kernel.getNLSStatus();
    }
    if (call.afterKernel != nullptr)
        call.afterKernel(call.prot, call.lim);
    return status::ok;
}

// One kernel call: the tagging that is due, then per kernel repetition the RF spoiling, line, partition and the
// header flags, the saturations that are due with their spoiler, and the kernel.
template <class Kernel> Status runKernelCall(const CallObjects& o, Kernel& kernel, KernelCall call)
{
    if (!startCall(o, call))
        return status::general;
    kernel.setulUTIdent(testIdent(call.at.mode));
    Status s = playTagging(o, call.prot, call.lim, call.expo, slicePosition(call));
    if (s != status::ok)
        return s;
    const DueSaturations due = dueSaturations(o.saturations.plans, call.sliceInConcat);
    for (long i = 0; i < call.at.repetitions; ++i)
        if ((s = playRepetition(o, kernel, call, i, due)) != status::ok)
            return s;
    return status::ok;
}

} // namespace gradient_echo
