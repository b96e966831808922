#pragma once
// What the parts of one kernel call share: the values of the call, the state that the callback keeps from one call
// to the next, and the steps of the encoding and of the heartbeat bookkeeping.

#include "src/acquisition/GradientEchoCall.h"
#include "src/sequences/zeb_kalo/Globals.h"

#include "platform/loops/KernelCallback.h"

namespace retro_call {

constexpr const char* functionName = "fSEQRunKernel";

// Kernel-mode bits as the callback reads them.
constexpr long bookkeepingBits = kernelmode::preparing | kernelmode::imaging;
constexpr long centreBit = kernelmode::phaseCorrection;
constexpr long checkBit = kernelmode::check;
constexpr long wakeUpBit = 0x20;
constexpr long dummyBit = kernelmode::dummy;

// What the callback keeps from one call to the next, for the life of the deliverable.
struct CallbackState
{
    bool bTriggerFound = false;
    bool bFirstHeartBeat = false;
    long lKernelsInHeartBeat = 0;
    long lLastCorrection = 0;
    long lMaxRRTicks = 0;
    long lHeartBeatCounter = 0;
    bool bRepeatThisHeartBeat = false;
    bool bRepeatPrevHeartBeat = false;
    bool bClearRRPeriodAfterKernel = false;
    bool bRepeatPending = false;
    long lPreScanSlice = -1;
    long lPreScanRepetition = -1;
};
extern CallbackState state;

// The values of one call.
struct Call
{
    MrProt* prot;
    SeqLim* lim;
    SeqExpo* expo;
    long mode;
    long slice;
    long partition;
    long line;
    bool retro = false;
    bool debug = false;
    bool orbuTrace = false;
    bool lastScanInMeas = false;
    bool lastScanInConcat = false;
    bool longTerm = false;
    bool breathHold = false;
    bool lastHB = false;
    long segments = 1;
    gradient_echo::DueSaturations due{};
    bool wake = false;
    bool abort = false;
    Status result = status::ok; // the call's answer: the RF-spoil check's success value, once it ran

    bool has(long bits) const { return (mode & bits) != 0; }
    sSLICE_POS* position() const { return &asSLC[slice]; }
    SEQ::PhysioSignal signal() const { return static_cast<SEQ::PhysioSignal>(retroPrepared.physioSignal1); }
};

const char* readoutState();
const char* lastMark(const Call& c);
double clockMs();

// The line and partition of segment i, with the reordering's header flags.
Status encode(Call& c, long i);
// The heartbeat bookkeeping of an imaging or preparing kernel: accept the beat, ignore it or repeat the segment.
void bookkeeping(Call& c, long i);

} // namespace retro_call
