/*
 * Installs itself as the receiver of both trace outlets and gathers their entries in one pair of
 * parallel lists, which the queries search by substring. The constructor keeps the receivers it
 * displaces and the destructor puts them back, so a capture has to be alive while the traced code
 * runs.
 */
#pragma once
// Collects the trace lines of either build while it lives.

#include "platform/system/TraceSink.h"

#include <cstdint>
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
    // Both outlets hold this object's address as their context, so a copy would receive nothing
    // and would restore the receivers a second time.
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
    // The severity of the first line that holds the text; 0 when none does.
    std::uint16_t severityOf(const std::string& text) const
    {
        // The index links the two lists: entry i of one belongs to entry i of the other.
        for (std::size_t i = 0; i < m_lines.size(); ++i)
            if (m_lines[i].find(text) != std::string::npos)
                return m_severities[i];
        return 0;
    }

private:
    static void collect(const MrTrace::Entry& entry, void* context)
    {
        static_cast<TraceCapture*>(context)->add(entry.severity, entry.text);
    }
    static void collectRecord(const TraceRecord& record, void* context)
    {
        static_cast<TraceCapture*>(context)->add(record.severity, record.text);
    }
    void add(std::uint16_t severity, const char* text)
    {
        // A null text is kept as an empty line, so that its severity still has a partner at the
        // same index.
        m_lines.emplace_back(text != nullptr ? text : "");
        m_severities.push_back(severity);
    }
    MrTrace::Sink m_previous = nullptr;
    TracePutSink m_previousRecord = nullptr;
    std::vector<std::string> m_lines;
    std::vector<std::uint16_t> m_severities;
};
