#pragma once
// The steps of a kernel call that the gradient-echo sequences take alike: the tagging that is due, the RF spoiling,
// the line and partition with their header flags, and the saturations with their spoiler before the kernel. The
// sequence keeps its kernel and the order of the steps; the steps reach the kernel through `KernelAccess`.

#include "src/acquisition/GradientEchoState.h"

#include "platform/events/MdhProxy.h"
#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;
class SeqLoop;
class ReorderInfo;
class sSLICE_POS;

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

// Checks the RF-spoil series with the framework and advances it.
Status advanceRFSpoiling(const CallObjects& o, MrProt* prot, SeqLim* lim, long slice);

// The kernel's line and partition from the reordering (the k-space centre for a reference scan, the loop's counters
// for a check), with the header flags of an imaging scan.
Status setLineAndPartition(const CallObjects& o, const MrProt& prot, const CallPosition& at);

// The saturations due in this repetition, before the kernel: once per call the magnetisation transfer and the
// regional bands, every time the travelling band, once per call the chemical saturations, then the spoiler.
Status playSaturations(const CallObjects& o, MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice,
                       long repetition, const DueSaturations& due);

} // namespace gradient_echo
