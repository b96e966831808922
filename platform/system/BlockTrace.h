#pragma once
// Trace lines of the building blocks, in the system's trace format (200-byte lines, severity and category), handed to
// the trace path of the build the platform serves.

#include "platform/system/Status.h"
#include "platform/system/TraceSink.h"

#include <cstdarg>

#if defined(__GNUC__)
#define BLOCK_TRACE_FORMAT(a, b) __attribute__((format(printf, a, b)))
#else
#define BLOCK_TRACE_FORMAT(a, b)
#endif

void blockTrace(TraceSeverity severity, const char* format, ...) BLOCK_TRACE_FORMAT(2, 3);
// The same with the arguments of a caller's own variadic function.
void blockTraceList(TraceSeverity severity, const char* format, std::va_list args);

// "<operation> <text>:_NLS_0x<status>", written only for a failure status.
void traceBlockFailure(const char* operation, const char* text, Status status);
