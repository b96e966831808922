/*
 * Formats a trace line into a fixed buffer and routes it by target. Host lines pass the active
 * capture, then go to standard output and MrTrace; controller lines become a TraceRecord for
 * fTracePut. The common entry is put, which checks the stop hold, formats and calls deliver;
 * blockFailure goes through it, while errorLine prints by itself but honours the same hold and
 * capture. The target, the hold, the block silence and the active capture are process-wide
 * settings shared by all callers.
 */
#include "platform/system/TracePath.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace seqtrace {
namespace {

Target& platformTargetSetting()
{
    static Target target = Target::Host;
    return target;
}

bool& blockSilenceSetting()
{
    static bool silent = false;
    return silent;
}

bool& stopHoldSetting()
{
    static bool held = false;
    return held;
}

constexpr long millisecondsPerSecond = 1000;
constexpr long nanosecondsPerSecond = 1000000000;

// "Tue Dec 29 05:04:02.123"
void writeHostLine(const char* text)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto milliseconds =
        duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % millisecondsPerSecond;
    char stamp[64] = {};
    const std::tm* local = std::localtime(&seconds);
    // Without a local time the stamp stays an empty string, and the line is still printed with its
    // milliseconds.
    if (local != nullptr) {
        std::strftime(stamp, sizeof(stamp), "%a %b %d %H:%M:%S", local);
    }
    std::printf("%s.%03d %s\n", stamp, static_cast<int>(milliseconds), text);
    std::fflush(stdout);
}

void writeControllerRecord(std::uint16_t severity, const char* text)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    TraceRecord record{};
    record.seconds = static_cast<std::uint32_t>(sinceEpoch / nanosecondsPerSecond);
    record.nanoseconds = static_cast<std::uint32_t>(sinceEpoch % nanosecondsPerSecond);
    record.severity = severity;
    record.category = traceCategory;
    // At most 199 characters are taken, so the terminator below lands at index 199 at the latest,
    // inside the record.
    const std::size_t length = strnlen(text, traceTextSize - 1);
    std::memcpy(record.text, text, length);
    record.text[length] = '\0';
    fTracePut(&record);
}

// Innermost live capture, or null when none is active. Each capture remembers the one before it,
// which makes a stack linked through the objects themselves.
HostTraceCapture*& activeCapture()
{
    static HostTraceCapture* capture = nullptr;
    return capture;
}

void deliver(Target target, std::uint16_t severity, const char* file, long line, const char* function, const char* text)
{
    // The capture is asked for host lines alone; a controller record goes out even while a capture
    // is active.
    if (target == Target::Host && !HostTraceCapture::keep(text))
        return;
    if (target == Target::Host) {
        writeHostLine(text);
        MrTrace::put(file, line, function, severity, traceCategory, text);
    } else {
        writeControllerRecord(severity, text);
    }
}

} // namespace

Target platformTarget()
{
    return platformTargetSetting();
}

void setPlatformTarget(Target target)
{
    platformTargetSetting() = target;
}

// The old setting is saved before the new one is written, so nested objects must end in reverse
// order of creation for the outer setting to come back.
BlockTraceSilence::BlockTraceSilence(bool silent) : m_previous(blockSilenceSetting())
{
    blockSilenceSetting() = silent;
}

BlockTraceSilence::~BlockTraceSilence()
{
    blockSilenceSetting() = m_previous;
}

bool blockTracesSilenced()
{
    return blockSilenceSetting();
}

void holdTracesAfterStop(bool hold)
{
    stopHoldSetting() = hold;
}

bool tracesHeldAfterStop()
{
    return stopHoldSetting();
}

const char* formatTraceText(char (&buffer)[traceTextSize], const char* format, std::va_list args)
{
    // vsnprintf uses up the list it is given; working on a copy leaves the caller's own list
    // untouched until its va_end.
    std::va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(buffer, traceTextSize, format, copy);
    va_end(copy);
    // vsnprintf returns the length the full text would need. A text of 199 characters fits with
    // its terminator; from 200 on the mark overwrites everything behind the first 10 characters,
    // giving 28 characters in all.
    if (length < 0) {
        buffer[0] = '\0';
    } else if (length >= traceTextSize) {
        // Keep the beginning, which names the function, and say that the rest was lost.
        std::snprintf(buffer + truncatedPrefixLength, traceTextSize - truncatedPrefixLength, "%s", truncationMark);
    }
    return buffer;
}

void put(Target target, std::uint16_t severity, const char* file, long line, const char* function, const char* format,
         ...)
{
    // Checked before formatting, so a held trace costs no work and does not reach a capture
    // either.
    if (tracesHeldAfterStop())
        return;
    char buffer[traceTextSize];
    std::va_list args;
    va_start(args, format);
    formatTraceText(buffer, format, args);
    va_end(args);
    deliver(target, severity, file, line, function, buffer);
}

HostTraceCapture::HostTraceCapture(bool echo) : m_previous(activeCapture()), m_echo(echo)
{
    activeCapture() = this;
}

HostTraceCapture::~HostTraceCapture()
{
    activeCapture() = m_previous;
}

bool HostTraceCapture::keep(const char* text)
{
    HostTraceCapture* capture = activeCapture();
    if (capture == nullptr)
        return true;
    // The line is stored whatever the echo setting is; without a capture nothing is stored and the
    // line goes on.
    capture->m_lines.emplace_back(text);
    return capture->m_echo;
}

void errorLine(const char* function, const char* what)
{
    if (tracesHeldAfterStop())
        return;
    char line[traceTextSize];
    // The kept copy is cut at 199 characters and has no trailing space; the printed line below is
    // built separately, at full length.
    std::snprintf(line, sizeof line, "%s Error from %s", function, what);
    if (!HostTraceCapture::keep(line))
        return;
    std::printf("%s Error from %s \n", function, what);
    std::fflush(stdout);
}

void blockFailure(Target target, const char* file, long line, const char* operation, const char* text, Status status)
{
    // The cast matches %lx, as Status is 32 bits wide: 0xEE14000B appears as "_NLS_0xee14000b".
    // The block silence is not consulted here, so a caller that wants it has to ask
    // blockTracesSilenced first.
    put(target, traceInfo, file, line, operation, "%s %s:_NLS_0x%lx", operation, text,
        static_cast<unsigned long>(status));
}

} // namespace seqtrace
