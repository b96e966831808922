#pragma once
// The sequence's kernel callback and the kernel modes that the loops hand it.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;

// Called once per kernel call with (protocol, limits, exports, kernel mode, slice index, partition, line); a status of
// 0x40000000 or more is a failure and ends the loop with that status.
using KernelCallback = Status (*)(MrProt*, SeqLim*, SeqExpo*, long lKernelMode, long lSlice, long lPartition,
                                  long lLine);

// Kernel modes. Each of the first four is passed alone, since callers compare them with ==.
namespace kernelmode {
constexpr long preparing = 0x01;          // preparing scan: readouts off, steady state only
constexpr long phaseCorrection = 0x02;    // line and partition of the k-space centre
constexpr long imaging = 0x04;            // the measurement proper
constexpr long check = 0x08;              // the check of a few named lines and partitions
constexpr long phaseStabReference = 0x12; // reference scan of the phase stabilisation (carries the 0x2 bit)
constexpr long dummy = 0x40;              // dummy kernel while waiting for a trigger: repeats the last index
constexpr long firstDummy = 0x60;         // the first dummy kernel of a waiting round
constexpr long dummyBit = 0x40;
constexpr long firstOfTriggerBit = 0x20;
} // namespace kernelmode
