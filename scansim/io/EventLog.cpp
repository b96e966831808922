/*
 * Writes an event log as lines of JSON: a header line when the writer is constructed, then one
 * line for each block. Blocks are formatted by hand into a single reused string, with small
 * functions that each append one kind of event. A failure while writing a block is remembered
 * instead of thrown, and commit() raises it, so a caller must finish with commit() to learn
 * whether the log is good.
 */
#include "scansim/io/EventLog.h"

#include "scansim/io/FileError.h"

#include "platform/protocol/MrProt.h"

#include <charconv>
#include <cmath>

namespace scansim {
namespace {

constexpr std::size_t initialLineCapacity = 1u << 16;

// Appends JSON fragments to a line without allocating once the line has grown to the size of the largest block.
class LineWriter
{
public:
    // Holds a reference to the caller's string, which must outlive the writer. The methods return
    // the writer itself so that calls can be chained; commas and brackets are the caller's
    // concern, except for the comma that key() puts first.
    explicit LineWriter(std::string& line) : m_line(line) {}

    LineWriter& raw(const char* text)
    {
        m_line.append(text);
        return *this;
    }
    LineWriter& number(double value)
    {
        // JSON has no notation for NaN or infinity, so both become null.
        if (!std::isfinite(value))
            return raw("null");
        char digits[32];
        // Gives the shortest digits that read back as the same double, with a point whatever the
        // locale. The longest result has 24 characters, so the buffer suffices and the error code
        // need not be tested.
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        m_line.append(digits, result.ptr);
        return *this;
    }
    LineWriter& integer(long long value)
    {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        m_line.append(digits, result.ptr);
        return *this;
    }
    // Identifiers are the sequence's own short names; quotes, backslashes and control characters are escaped.
    LineWriter& text(const char* value)
    {
        static constexpr char hex[] = "0123456789abcdef";
        m_line.push_back('"');
        for (const char* c = value; *c != '\0'; ++c) {
            // Unsigned, so that bytes from 0x80 up do not turn negative and pass for control
            // characters; they are copied unchanged.
            const unsigned char byte = static_cast<unsigned char>(*c);
            if (byte == '"' || byte == '\\') {
                m_line.push_back('\\');
                m_line.push_back(*c);
            } else if (byte < 0x20) {
                m_line.append("\\u00");
                m_line.push_back(hex[byte >> 4]);
                m_line.push_back(hex[byte & 0xF]);
            } else {
                m_line.push_back(*c);
            }
        }
        m_line.push_back('"');
        return *this;
    }
    // Starts with a comma, so it fits only after an earlier member of the same object; firstKey()
    // is for the first one.
    LineWriter& key(const char* name)
    {
        m_line.push_back(',');
        text(name);
        m_line.push_back(':');
        return *this;
    }
    LineWriter& firstKey(const char* name)
    {
        text(name);
        m_line.push_back(':');
        return *this;
    }

private:
    std::string& m_line;
};

// The identifier of an event, terminated within its field whatever the sequence wrote into it.
const char* identifier(const char (&id)[events::eventIdSize], char (&copy)[events::eventIdSize])
{
    // Copying stops at the terminator. A field filled to the end without one loses its last
    // character to the terminator set below.
    for (int i = 0; i < events::eventIdSize; ++i) {
        copy[i] = id[i];
        if (id[i] == '\0')
            return copy;
    }
    copy[events::eventIdSize - 1] = '\0';
    return copy;
}

// Opens the event's object and writes the members common to all kinds, but leaves it open: the
// calling function adds its own members and the closing brace. The flag is shared by all events of
// a block, so the separating comma is also right where one kind follows another.
void eventStart(LineWriter& out, bool& first, const char* kind, long start, const char (&id)[events::eventIdSize])
{
    char copy[events::eventIdSize];
    out.raw(first ? "{" : ",{").firstKey("kind").text(kind).key("t").integer(start);
    out.key("id").text(identifier(id, copy));
    first = false;
}

void writeGradient(LineWriter& out, bool& first, const events::GradientEvent& g)
{
    eventStart(out, first, "gradient", g.start, g.id);
    out.key("axis").text(events::axisName(g.axis)).key("ramp_up").integer(g.rampUp);
    out.key("duration").integer(g.duration).key("ramp_down").integer(g.rampDown);
    out.key("amplitude").number(g.amplitude).raw("}");
}

void writeRF(LineWriter& out, bool& first, const events::RFEvent& rf)
{
    eventStart(out, first, "rf", rf.start, rf.id);
    out.key("role").text(rfRoleName(rf.role)).key("duration").integer(rf.duration).key("centre").integer(rf.centre);
    out.key("flip").number(rf.flip).key("energy").number(rf.energy);
    out.key("frequency").number(rf.frequency).key("phase").number(rf.phase);
    // The second band is written only when there is one. Its frequency is given as the sum, not as
    // the offset: with 100 for the pulse and an offset of 500, the log says 600. The phase stays
    // relative to the first band.
    if (rf.secondBand) {
        out.key("second_band").raw("{").firstKey("frequency").number(rf.frequency + rf.secondBandOffset);
        out.key("relative_phase").number(rf.secondBandPhase).raw("}");
    }
    out.raw("}");
}

void writeFlags(LineWriter& out, const MdhProxy& header)
{
    out.key("flags").raw("[");
    // The loop index cannot decide on the comma, because flags that are not set are skipped. With
    // no flag set the array is empty.
    bool first = true;
    for (int i = 0; i < mdhFlagNameCount; ++i)
        if (header.isInEvalInfoMask(mdhFlagNames[i].flag)) {
            if (!first)
                out.raw(",");
            out.text(mdhFlagNames[i].name);
            first = false;
        }
    out.raw("]");
}

// Adds the header as a nested object inside the readout's still open one. The array of free
// parameters is opened at the end of one chain and closed after the loop, and the flags come last,
// before the closing brace.
void writeHeader(LineWriter& out, const MdhProxy& header)
{
    out.key("header").raw("{").firstKey("line").integer(header.getClin());
    out.key("partition").integer(header.getCpar()).key("slice").integer(header.getCslc());
    out.key("echo").integer(header.getCeco()).key("phase").integer(header.getCphs());
    out.key("set").integer(header.getCset()).key("segment").integer(header.getCseg());
    out.key("average").integer(header.getCacq()).key("repetition").integer(header.getCrep());
    out.key("centre_column").integer(header.getKSpaceCentreColumn());
    out.key("centre_line").integer(header.getKSpaceCentreLineNo());
    out.key("centre_partition").integer(header.getKSpaceCentrePartitionNo());
    out.key("pre_cut_off").integer(header.getPreCutOff()).key("post_cut_off").integer(header.getPostCutOff());
    out.key("time_since_rf").integer(header.getTimeSinceLastRF()).key("free").raw("[");
    for (unsigned short i = 0; i < mdhFreeParameters; ++i)
        out.raw(i == 0 ? "" : ",").integer(header.getFreeParameterByIndex(i));
    out.raw("]");
    writeFlags(out, header);
    out.raw("}");
}

void writeReadout(LineWriter& out, bool& first, const events::ReadoutEvent& adc)
{
    eventStart(out, first, "adc", adc.start, adc.id);
    out.key("columns").integer(adc.columns).key("dwell_ns").integer(adc.dwell_ns);
    out.key("frequency").number(adc.frequency).key("phase").number(adc.phase);
    writeHeader(out, adc.header);
    out.raw("}");
}

void writeFrequencyPhase(LineWriter& out, bool& first, const events::FrequencyPhaseEvent& fp)
{
    eventStart(out, first, "frequency_phase", fp.start, fp.id);
    out.key("frequency").number(fp.frequency).key("phase").number(fp.phase).raw("}");
}

void writeSync(LineWriter& out, bool& first, const events::SyncEvent& sync)
{
    eventStart(out, first, "sync", sync.start, sync.id);
    out.key("sync").text(syncKindName(sync.kind)).key("duration").integer(sync.duration).raw("}");
}

// Written as three arrays of three numbers, row by row, so the first index of dMat selects the
// outer array.
void writeRotation(LineWriter& out, const sROT_MATRIX& rotation)
{
    out.key("rotation").raw("[");
    for (int row = 0; row < 3; ++row) {
        out.raw(row == 0 ? "[" : ",[");
        for (int column = 0; column < 3; ++column)
            out.raw(column == 0 ? "" : ",").number(rotation.dMat[row][column]);
        out.raw("]");
    }
    out.raw("]");
}

// The newline is part of the record, since a reader separates the header from the blocks by lines.
std::string headerLine(const EventLogHeader& header)
{
    OrderedJson line;
    line["sequence"] = header.sequence;
    line["gamma"] = header.gamma_HzPerT;
    line["max_amplitude"] = header.maxAmplitude;
    line["min_rise_time"] = header.minRiseTime;
    line["fov"] = {{"phase", header.fov.phase}, {"read", header.fov.read}, {"slice", header.fov.slice}};
    line["parameters"] = header.parameters;
    line["exports"] = header.exports;
    return line.dump() + "\n";
}

} // namespace

// The oversampling values are fractions added to the nominal size: a phase field of view of 200
// with 0.5 gives 300. The read direction gets no such factor, and the slice direction only in 3D,
// where a thickness of 160 with 0.25 gives 200; otherwise it is the plain thickness.
EncodedFieldOfView encodedFieldOfView(const MrProt& prot)
{
    const MrProtSliceGroup& group = prot.sliceGroup();
    const MrKSpace& kSpace = prot.kSpace();
    EncodedFieldOfView fov;
    fov.phase = group.phaseFOV * (1.0 + kSpace.phaseOversampling);
    fov.read = group.readoutFOV;
    fov.slice = prot.is3D() ? group.thickness * (1.0 + kSpace.sliceOversampling) : group.thickness;
    return fov;
}

EventLogWriter::EventLogWriter(const std::string& path, const EventLogHeader& header) : m_file(path)
{
    m_line.reserve(initialLineCapacity);
    // Unlike in write(), an exception here reaches the caller, so no writer exists without its
    // header line having been handed to the file.
    m_file.write(headerLine(header));
}

void EventLogWriter::formatBlock(const events::BlockView& block)
{
    // clear() keeps the string's capacity in the usual libraries, so later blocks reuse the memory
    // reserved by the constructor.
    m_line.clear();
    LineWriter out(m_line);
    out.raw("{").firstKey("t").integer(block.start).key("duration").integer(block.duration);
    out.key("wait").integer(block.triggerWait);
    writeRotation(out, block.rotation);
    out.key("events").raw("[");
    // Events are grouped by kind and not sorted by time, so a reader that needs them in time order
    // must sort by "t". A block without events gives an empty array.
    bool first = true;
    for (const events::GradientEvent& gradient : block.gradients)
        writeGradient(out, first, gradient);
    for (const events::RFEvent& rf : block.rfPulses)
        writeRF(out, first, rf);
    for (const events::ReadoutEvent& adc : block.readouts)
        writeReadout(out, first, adc);
    for (const events::FrequencyPhaseEvent& fp : block.frequencyPhases)
        writeFrequencyPhase(out, first, fp);
    for (const events::SyncEvent& sync : block.syncs)
        writeSync(out, first, sync);
    out.raw("]}\n");
}

// Does not pass a std::exception on to the caller. Once the writer has failed, further blocks are
// dropped.
void EventLogWriter::write(const events::BlockView& block)
{
    if (failed())
        return;
    try {
        formatBlock(block);
        // The line is handed over only when it is complete, so an exception during formatting
        // leaves no partial block in the file.
        m_file.write(m_line);
    } catch (const std::exception& error) {
        m_error = error.what();
    }
}

void EventLogWriter::commit()
{
    // The error kept by write() surfaces here with the path of the log, and the file is then not
    // committed.
    if (failed())
        throw FileError(m_file.path(), "", m_error);
    m_file.commit();
}

} // namespace scansim
