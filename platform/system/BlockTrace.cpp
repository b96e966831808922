/*
 * Formats printf-style text into one fixed-size line and hands it to the trace path of the
 * platform's target. Failure statuses take a separate call, which can be silenced.
 */
#include "platform/system/BlockTrace.h"

#include "platform/system/TracePath.h"

#include <cstdarg>

void blockTrace(TraceSeverity severity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    blockTraceList(severity, format, args);
    va_end(args);
}

void blockTraceList(TraceSeverity severity, const char* format, std::va_list args)
{
    char line[traceTextSize];
    seqtrace::formatTraceText(line, format, args);
    // The finished text goes through "%s", so that a percent sign in it is not read as a format
    // again.
    seqtrace::put(seqtrace::platformTarget(), severity, __FILE__, __LINE__, "blockTrace", "%s", line);
}

void traceBlockFailure(const char* operation, const char* text, Status status)
{
    if (status::isFailure(status) && !seqtrace::blockTracesSilenced())
        seqtrace::blockFailure(seqtrace::platformTarget(), __FILE__, __LINE__, operation, text, status);
}
