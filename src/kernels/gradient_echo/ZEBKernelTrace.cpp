/*
 * Decides whether a trace may be written and formats its text; traceLine checks no gate itself, so
 * callers ask isGateOpen first.
 */
#include "src/kernels/gradient_echo/ZEBKernelTrace.h"

#include "platform/protocol/SeqLim.h"
#include "src/common/Trace.h"

#include <cstdarg>

namespace zeb_kernel {

bool isBinarySearch(const SeqLim* pSeqLim)
{
    return pSeqLim->isContextPrepForBinarySearch();
}

bool isGateOpen(const SeqLim* pSeqLim, unsigned long gate)
{
    // A shared bit is not enough: mask 0x80001 leaves gate 0x80002 closed.
    return (pSeqLim->getSeqDebugMode() & gate) == gate && !isBinarySearch(pSeqLim);
}

void traceLine(const char* format, ...)
{
    char text[traceTextSize];
    std::va_list args;
    va_start(args, format);
    seqtrace::formatTraceText(text, format, args);
    va_end(args);
    SEQ_TRACE_INFO("%s", text);
}

} // namespace zeb_kernel
