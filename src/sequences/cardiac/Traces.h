#pragma once
// The entry and exit traces of the entry points and the callback, and the sequence's informational traces.

#include "platform/protocol/SeqLim.h"
#include "src/common/Trace.h"

namespace cardiac_trace {
constexpr unsigned long entryBits = 0x10001;
constexpr unsigned long exitBits = 0x10002;

inline bool wanted(const SeqLim& lim, unsigned long bits)
{
    return (lim.getSeqDebugMode() & bits) == bits && !lim.isContextPrepForBinarySearch();
}
} // namespace cardiac_trace

inline void traceEntry(const SeqLim& lim, const char* function)
{
    if (cardiac_trace::wanted(lim, cardiac_trace::entryBits))
        SEQ_TRACE_INFO("%s: %-8s -----------------------------------------", function, "running");
}

inline void traceExit(const SeqLim& lim, const char* function)
{
    if (cardiac_trace::wanted(lim, cardiac_trace::exitBits))
        SEQ_TRACE_INFO("%s: %-8s -----------------------------------------", function, "finished");
}
