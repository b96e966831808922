/*
 * Converts a protocol to JSON text and back, with the protocol itself naming its fields through
 * visitFields. Writer and Reader are the two visitors, so the field names and their types come
 * from one place for both directions. Reading checks the format name and version first, then fills
 * a fresh protocol, and last refuses names that the visit did not ask for. Integers are held to 32
 * bits both ways.
 */
#include "scansim/io/ProtocolFile.h"

#include "scansim/io/AtomicFile.h"
#include "scansim/io/FileError.h"
#include "scansim/io/Json.h"
#include "scansim/io/NearNames.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <set>

namespace scansim {
namespace {

constexpr const char* formatName = "scansim protocol";
constexpr long formatVersion = 1;
constexpr std::size_t maxTextLength = 4096;
constexpr std::size_t maxSequenceName = 64;

// Integers must mean the same on a 32-bit controller as on the development machine.
constexpr long longLow = std::numeric_limits<std::int32_t>::min();
constexpr long longHigh = std::numeric_limits<std::int32_t>::max();

using OrderedJson = nlohmann::ordered_json;

// The writer refuses what the reader would: a file is written only when it reads back as the same protocol.
void expectThirtyTwoBits(const std::string& name, long value)
{
    // Where long has 64 bits, a value such as 3000000000 fits in memory but is refused here; where
    // long has 32 bits, the test cannot fail.
    if (value < longLow || value > longHigh)
        throw FileError("the protocol", "/fields/" + name,
                        std::to_string(value) + " is outside " + std::to_string(longLow) + " to " +
                            std::to_string(longHigh) + ": a 32-bit controller cannot hold it");
}

class Writer : public ConstFieldVisitor
{
public:
    explicit Writer(OrderedJson& fields) : m_fields(fields) {}

    void field(const std::string& name, const long& value) override
    {
        expectThirtyTwoBits(name, value);
        m_fields[name] = value;
    }
    void field(const std::string& name, const double& value) override { m_fields[name] = value; }
    void field(const std::string& name, const bool& value) override { m_fields[name] = value; }
    void field(const std::string& name, const std::string& value) override { m_fields[name] = value; }
    void field(const std::string& name, const long* values, std::size_t count) override
    {
        // All elements are checked before the array is stored, and the index goes into the error's
        // path, such as "/fields/name/2".
        for (std::size_t i = 0; i < count; ++i)
            expectThirtyTwoBits(name + "/" + std::to_string(i), values[i]);
        m_fields[name] = std::vector<long>(values, values + count);
    }
    void field(const std::string& name, const double* values, std::size_t count) override
    {
        m_fields[name] = std::vector<double>(values, values + count);
    }

private:
    OrderedJson& m_fields;
};

// Fills the visited fields from the JSON object. A field the file lacks is left untouched, so it
// keeps the value it had before the visit; a field that is present must have the right type and
// range, or a FileError is thrown.
class Reader : public FieldVisitor
{
public:
    explicit Reader(const JsonField& fields) : m_fields(fields) {}

    void field(const std::string& name, long& value) override
    {
        if (const auto found = take(name))
            value = found->integer(longLow, longHigh);
    }
    void field(const std::string& name, double& value) override
    {
        if (const auto found = take(name))
            value = found->number();
    }
    void field(const std::string& name, bool& value) override
    {
        if (const auto found = take(name))
            value = found->boolean();
    }
    void field(const std::string& name, std::string& value) override
    {
        if (const auto found = take(name))
            value = found->text(maxTextLength);
    }
    void field(const std::string& name, long* values, std::size_t count) override
    {
        if (const auto found = take(name)) {
            expectLength(*found, count);
            for (std::size_t i = 0; i < count; ++i)
                values[i] = found->element(i).integer(longLow, longHigh);
        }
    }
    void field(const std::string& name, double* values, std::size_t count) override
    {
        if (const auto found = take(name)) {
            expectLength(*found, count);
            for (std::size_t i = 0; i < count; ++i)
                values[i] = found->element(i).number();
        }
    }

    const std::set<std::string>& known() const { return m_known; }

private:
    std::optional<JsonField> take(const std::string& name)
    {
        // The name is recorded even when the file lacks it, so after the visit the set holds every
        // name the protocol asked for and can serve as the list of valid names.
        m_known.insert(name);
        if (!m_fields.has(name))
            return std::nullopt;
        return m_fields.member(name);
    }

    static void expectLength(const JsonField& array, std::size_t count)
    {
        // Too many elements already fail inside arraySize; this comparison catches too few. With a
        // count of 3, five elements throw in the call, while two return 2 and fail here. Arrays
        // are therefore never filled in part from a short list.
        if (array.arraySize(count) != count)
            array.fail("has " + std::to_string(array.raw().size()) + " elements, the protocol holds " +
                       std::to_string(count));
    }

    JsonField m_fields;
    std::set<std::string> m_known;
};

// Reports the first name in the file that the protocol did not ask for, with near names as a hint.
// Without this a mistyped field would be taken for a missing one, and its value would be dropped
// silently.
void refuseUnknownFields(const JsonField& fields, const std::set<std::string>& known)
{
    for (const auto& item : fields.raw().items())
        if (known.count(item.key()) == 0) {
            const std::vector<std::string> names(known.begin(), known.end());
            fields.fail("\"" + item.key() + "\" is not a field of the protocol." +
                        suggestNames(nearNames(item.key(), names)));
        }
}

ProtocolFile readProtocol(const JsonField& root)
{
    const JsonField format = root.member("format");
    // Checked before anything else, so that a JSON file of another kind is reported as that and
    // not by some field it lacks.
    if (format.text(maxTextLength) != formatName)
        format.fail(std::string("is not \"") + formatName + "\"");
    // Low and high are the same, so exactly this version is accepted, neither older nor newer.
    root.member("version").integer(formatVersion, formatVersion);
    ProtocolFile file;
    file.sequence = root.member("sequence").text(maxSequenceName);
    const JsonField fields = root.member("fields");
    // has() answers false for anything but an object, so an empty array here would otherwise pass
    // as a protocol with no fields set.
    if (!fields.isObject())
        fields.fail(std::string("expected an object, found ") + describeType(fields.raw()));
    Reader reader(fields);
    file.prot.visitFields(reader);
    // Must follow the visit, which is what fills known(); before it, every field would be refused.
    refuseUnknownFields(fields, reader.known());
    return file;
}

} // namespace

std::string protocolToText(const MrProt& prot, const std::string& sequence)
{
    // The ordered type keeps fields in the order of the visit, so the same protocol gives the same
    // text.
    OrderedJson fields = OrderedJson::object();
    Writer writer(fields);
    prot.visitFields(writer);
    OrderedJson document;
    document["format"] = formatName;
    document["version"] = formatVersion;
    document["sequence"] = sequence;
    document["fields"] = std::move(fields);
    return document.dump(2) + "\n";
}

void saveProtocolFile(const std::string& path, const MrProt& prot, const std::string& sequence)
{
    // The text is complete before the write is called, so a value that the Writer refuses throws
    // before the file is touched.
    writeFileAtomically(path, protocolToText(prot, sequence));
}

ProtocolFile parseProtocolText(const std::string& name, const std::string& text)
{
    const Json document = parseJsonText(name, text);
    return readProtocol(JsonField(name, document));
}

ProtocolFile readProtocolFile(const std::string& path)
{
    // The document must be a named local: the fields point into it until readProtocol has copied
    // the values out.
    const Json document = parseJsonFile(path);
    return readProtocol(JsonField(path, document));
}

} // namespace scansim
