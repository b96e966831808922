/*
 * Holds the two redirectable ends of the trace path, each a sink function with its context in
 * process-wide state. fTracePut has a printing default and so needs no null test before the call,
 * whereas MrTrace drops its entries while no sink is set.
 */
#include "platform/system/TraceSink.h"

#include <cstdio>

namespace {

void printRecordText(const TraceRecord& record, void*)
{
    std::fputs(record.text, stdout);
    std::fputc('\n', stdout);
}

struct TracePutTarget
{
    TracePutSink sink = printRecordText;
    void* context = nullptr;
};
TracePutTarget& tracePutTarget()
{
    static TracePutTarget target;
    return target;
}

struct MrTraceTarget
{
    MrTrace::Sink sink = nullptr; // the trace object keeps nothing unless the driver listens
    void* context = nullptr;
};
MrTraceTarget& mrTraceTarget()
{
    static MrTraceTarget target;
    return target;
}

} // namespace

void fTracePut(const TraceRecord* record)
{
    if (record != nullptr) {
        tracePutTarget().sink(*record, tracePutTarget().context);
    }
}

TracePutSink setTracePutSink(TracePutSink sink, void* context)
{
    TracePutSink previous = tracePutTarget().sink;
    // The stored sink is never null, which fTracePut relies on. The context is dropped with a null
    // sink, since the default ignores it.
    tracePutTarget().sink = sink != nullptr ? sink : printRecordText;
    tracePutTarget().context = sink != nullptr ? context : nullptr;
    return previous;
}

void MrTrace::put(const char* file, long line, const char* function, std::uint16_t severity, std::uint16_t category,
                  const char* text)
{
    const MrTraceTarget& target = mrTraceTarget();
    if (target.sink != nullptr) {
        target.sink(Entry{file, line, function, severity, category, text}, target.context);
    }
}

MrTrace::Sink MrTrace::setSink(Sink sink, void* context)
{
    // The former context is not returned, so whoever restores the previous sink must supply its
    // context again.
    Sink previous = mrTraceTarget().sink;
    mrTraceTarget().sink = sink;
    mrTraceTarget().context = context;
    return previous;
}
