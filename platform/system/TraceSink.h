#pragma once
// Where trace lines end up. The host hands each line to the framework's trace object `MrTrace`; the controller hands a
// fixed-size record to `fTracePut`. The driver may redirect both; by default MrTrace keeps nothing and fTracePut prints
// the record's text on standard output.

#include <cstdint>

constexpr int traceTextSize = 200;

// Severities of a trace line. The value beside the severity in every trace is `traceCategory`.
enum TraceSeverity : std::uint16_t
{
    traceError = 1,
    traceInfo = 2,
    traceDebug = 4, // the values a calculation works with, for whoever follows it step by step
};
constexpr std::uint16_t traceCategory = 4;

// The controller's trace record: real-time clock, severity, category and the zero-terminated text.
struct TraceRecord
{
    std::uint32_t seconds;
    std::uint32_t nanoseconds;
    std::uint16_t severity;
    std::uint16_t category;
    char text[traceTextSize];
};

// The controller's trace sink.
void fTracePut(const TraceRecord* record);
using TracePutSink = void (*)(const TraceRecord& record, void* context);
// Redirects fTracePut (nullptr restores the default) and returns the previous sink.
TracePutSink setTracePutSink(TracePutSink sink, void* context = nullptr);

// The host's trace object.
class MrTrace
{
public:
    struct Entry
    {
        const char* file;
        long line;
        const char* function;
        std::uint16_t severity;
        std::uint16_t category;
        const char* text;
    };
    using Sink = void (*)(const Entry& entry, void* context);

    static void put(const char* file, long line, const char* function, std::uint16_t severity, std::uint16_t category,
                    const char* text);
    // Redirects the trace object (nullptr restores the default) and returns the previous sink.
    static Sink setSink(Sink sink, void* context = nullptr);
};
