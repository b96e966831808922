/*
 * Prints a line when a function starts or finishes if the debug mode asks for it, and stays quiet
 * during a binary search.
 */
#pragma once
// The entry and exit traces of the entry points and the callback.

#include "platform/protocol/SeqLim.h"
#include "src/common/Trace.h"

namespace flow_trace {
// Both masks share 0x10000, and wanted() needs every bit: 0x10001 traces entries only, 0x10003
// both.
constexpr unsigned long entryBits = 0x10001;
constexpr unsigned long exitBits = 0x10002;

inline bool wanted(const SeqLim& lim, unsigned long bits)
{
    return (lim.getSeqDebugMode() & bits) == bits && !lim.isContextPrepForBinarySearch();
}
} // namespace flow_trace

inline void traceEntry(const SeqLim& lim, const char* function)
{
    if (flow_trace::wanted(lim, flow_trace::entryBits))
        SEQ_TRACE_INFO("%s: %-8s -----------------------------------------", function, "running");
}

inline void traceExit(const SeqLim& lim, const char* function)
{
    if (flow_trace::wanted(lim, flow_trace::exitBits))
        SEQ_TRACE_INFO("%s: %-8s -----------------------------------------", function, "finished");
}
