#pragma once
// The trace path: formatting into the 200-byte buffer and handing the line to the host's or the controller's sinks.
// A trace line is formatted into a 200-byte buffer; a text that does not fit keeps its first 10 characters followed by
// " *** TRUNCATED ***". On the host the line goes to standard output behind a time stamp ("Tue Dec 29 05:04:02.123
// text") and to the framework's trace object MrTrace; on the controller it goes to fTracePut as a record with the
// real-time clock. Every trace carries its severity (1 error, 2 information) and the category 4.
//
// The sequences trace through src/common/Trace.h, which knows their build; the platform's own traces go to the target
// that the driver sets (the host by default).

#include "platform/system/Status.h"
#include "platform/system/TraceSink.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace seqtrace {

enum class Target
{
    Host,
    Controller,
};

// Where the platform's own traces go.
Target platformTarget();
void setPlatformTarget(Target target);

// The building blocks' failure traces are held back while a limit search tries out protocols: a trial that fails is an
// answer, not an error. The silence lasts as long as the object and then gives way to the previous setting.
class BlockTraceSilence
{
public:
    explicit BlockTraceSilence(bool silent);
    ~BlockTraceSilence();
    BlockTraceSilence(const BlockTraceSilence&) = delete;
    BlockTraceSilence& operator=(const BlockTraceSilence&) = delete;

private:
    bool m_previous;
};
bool blockTracesSilenced();

// The operator's stop ends a measurement through the sequence's failure paths, and each of them traces the status it
// passes on. The stop is no failure: from the stop until the run ends, those traces are held back.
void holdTracesAfterStop(bool hold);
bool tracesHeldAfterStop();

// The protocol editor's hold on the host's trace lines while it prepares an edit: the traces and error lines written
// meanwhile are kept, so that a refusal can name the sequence's own reason, and written on as usual only when `echo`.
// A capture that begins inside another holds the lines alone until it ends.
class HostTraceCapture
{
public:
    explicit HostTraceCapture(bool echo);
    ~HostTraceCapture();
    HostTraceCapture(const HostTraceCapture&) = delete;
    HostTraceCapture& operator=(const HostTraceCapture&) = delete;

    const std::vector<std::string>& lines() const { return m_lines; }
    // Whether a line goes on to standard output and the trace object; keeps it first.
    static bool keep(const char* text);

private:
    HostTraceCapture* m_previous;
    bool m_echo;
    std::vector<std::string> m_lines;
};

constexpr const char* truncationMark = " *** TRUNCATED ***";
constexpr std::size_t truncatedPrefixLength = 10;

// Formats into the buffer of traceTextSize bytes, truncating as described above. Returns the buffer.
const char* formatTraceText(char (&buffer)[traceTextSize], const char* format, std::va_list args);

// Writes one formatted trace line to the given build's sinks.
void put(Target target, std::uint16_t severity, const char* file, long line, const char* function, const char* format,
         ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 6, 7)))
#endif
    ;

// A sequence's error line "%s Error from %s \n" on standard output, without a time stamp: the function's name, then the
// rule or the failing call.
void errorLine(const char* function, const char* what);

// A building block's failure: "%s %s:_NLS_0x%lx" with the operation, a text and the status (severity 2).
void blockFailure(Target target, const char* file, long line, const char* operation, const char* text, Status status);

} // namespace seqtrace

#define PLATFORM_TRACE_ERROR(...)                                                                                      \
    ::seqtrace::put(::seqtrace::platformTarget(), traceError, __FILE__, __LINE__, __func__, __VA_ARGS__)
#define PLATFORM_TRACE_INFO(...)                                                                                       \
    ::seqtrace::put(::seqtrace::platformTarget(), traceInfo, __FILE__, __LINE__, __func__, __VA_ARGS__)
