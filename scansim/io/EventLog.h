#pragma once
// The event log: JSON Lines, written as the measurement plays. The first line describes the measurement; every further
// line is one event block, waits included. Each line is formatted into one reused buffer, so a block costs no
// allocation, and the file appears complete or not at all (StreamingFile).

#include "scansim/io/Report.h"
#include "scansim/io/StreamingFile.h"

#include "platform/events/EventSink.h"

#include <string>

class MrProt;

namespace scansim {

// What is encoded, in mm: phase and slice oversampling included, the slice thickness in 2D.
struct EncodedFieldOfView
{
    double phase = 0.0;
    double read = 0.0;
    double slice = 0.0;
};
EncodedFieldOfView encodedFieldOfView(const MrProt& prot);

struct EventLogHeader
{
    std::string sequence;
    double gamma_HzPerT = 0.0;
    double maxAmplitude = 0.0; // mT/m per physical axis
    double minRiseTime = 0.0;  // us per mT/m per physical axis
    EncodedFieldOfView fov;
    OrderedJson parameters = OrderedJson::object();
    OrderedJson exports = OrderedJson::object();
};

class EventLogWriter
{
public:
    // Throws FileError when the file cannot be created.
    EventLogWriter(const std::string& path, const EventLogHeader& header);

    // Never throws: a write that fails is remembered, and later blocks are dropped.
    void write(const events::BlockView& block);
    // Puts the complete log in place, or throws FileError (also for an earlier failed write).
    void commit();
    bool failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }

private:
    void formatBlock(const events::BlockView& block);

    StreamingFile m_file;
    std::string m_line;
    std::string m_error;
};

} // namespace scansim
