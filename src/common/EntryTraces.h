#pragma once
// The entry and exit lines of a sequence's entry points and callbacks, written when the limits object's debug mask
// holds both bits of the gate and the call is not part of a binary search.

#include "platform/protocol/SeqLim.h"
#include "src/common/Trace.h"

namespace entry_trace {
constexpr unsigned long entryBits = 0x10001;
constexpr unsigned long exitBits = 0x10002;

inline bool wanted(const SeqLim& lim, unsigned long bits)
{
    return (lim.getSeqDebugMode() & bits) == bits && !lim.isContextPrepForBinarySearch();
}
} // namespace entry_trace

inline void traceEntry(const SeqLim& lim, const char* function)
{
    if (entry_trace::wanted(lim, entry_trace::entryBits))
        SEQ_TRACE_INFO("%s: %-8s -----------------------------------------", function, "running");
}

inline void traceExit(const SeqLim& lim, const char* function)
{
    if (entry_trace::wanted(lim, entry_trace::exitBits))
        SEQ_TRACE_INFO("%s: %-8s -----------------------------------------", function, "finished");
}
