#pragma once
// Collects the trace lines of either build while it lives.

#include "platform/system/TraceSink.h"

#include <string>
#include <vector>

class TraceCapture
{
public:
    TraceCapture()
    {
        m_previous = MrTrace::setSink(&collect, this);
        m_previousRecord = setTracePutSink(&collectRecord, this);
    }
    ~TraceCapture()
    {
        MrTrace::setSink(m_previous);
        setTracePutSink(m_previousRecord);
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::vector<std::string>& lines() const { return m_lines; }
    bool contains(const std::string& text) const
    {
        for (const std::string& line : m_lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static void collect(const MrTrace::Entry& entry, void* context)
    {
        static_cast<TraceCapture*>(context)->m_lines.emplace_back(entry.text);
    }
    static void collectRecord(const TraceRecord& record, void* context)
    {
        static_cast<TraceCapture*>(context)->m_lines.emplace_back(record.text);
    }
    MrTrace::Sink m_previous = nullptr;
    TracePutSink m_previousRecord = nullptr;
    std::vector<std::string> m_lines;
};
