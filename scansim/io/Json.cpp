/*
 * Parses JSON under size and depth limits and reads typed, range-checked values out of it. Text
 * goes through parseJsonText, which turns parser errors into FileError; a file is read whole first
 * and then takes the same way. A JsonField then steps down through member and element, each step
 * extending the path that fail puts into the error. It holds only pointers to the file name and
 * the document, so both must outlive every field made from them.
 */
#include "scansim/io/Json.h"

#include "scansim/io/AtomicFile.h"
#include "scansim/io/FileError.h"

#include <cmath>
#include <sstream>

namespace scansim {
namespace {

// nlohmann's messages begin with "[json.exception.parse_error.101] "; the reader needs only what follows.
std::string withoutExceptionTag(const std::string& message)
{
    // The tag ends at the first "] "; a message without one is passed on whole.
    const std::size_t end = message.find("] ");
    return end == std::string::npos ? message : message.substr(end + 2);
}

std::string formatNumber(double value)
{
    // Stream formatting drops trailing zeros: 3.5 reads "3.5", where std::to_string would give
    // "3.500000".
    std::ostringstream out;
    out << value;
    return out.str();
}

} // namespace

Json parseJsonText(const std::string& name, const std::string& text, const JsonLimits& limits)
{
    if (text.size() > limits.maxBytes)
        throw FileError(name, "", "is larger than " + std::to_string(limits.maxBytes) + " bytes");
    // Blank text gets its own message instead of the parser's complaint about an unexpected end of
    // input.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        throw FileError(name, "", "is empty");
    // The parser calls this while it reads, so the parse stops at the first level too deep instead
    // of building the rest. The outermost value opens at depth 0: with maxDepth 64, depths 0 to 63
    // pass and the 65th nested level is refused.
    const auto refuseDeepNesting = [&](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= limits.maxDepth)
            throw FileError(name, "", "is nested deeper than " + std::to_string(limits.maxDepth) + " levels");
        return true;
    };
    try {
        return Json::parse(text, refuseDeepNesting);
    } catch (const Json::exception& error) {
        // Only the library's exceptions are reworded here; the FileError from the nesting check is
        // not one of them and passes through unchanged.
        throw FileError(name, "", "is not valid JSON: " + withoutExceptionTag(error.what()));
    }
}

Json parseJsonFile(const std::string& path, const JsonLimits& limits)
{
    return parseJsonText(path, readWholeFile(path, limits.maxBytes), limits);
}

const char* describeType(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::string:
        return "a text";
    case Json::value_t::boolean:
        return "a switch (true/false)";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "an integer";
    case Json::value_t::number_float:
        return "a number";
    default:
        return "an unknown value";
    }
}

void JsonField::fail(const std::string& problem) const
{
    throw FileError(*m_file, m_path, problem);
}

void JsonField::expectObject() const
{
    if (!m_value->is_object())
        fail(std::string("expected an object, found ") + describeType(*m_value));
}

JsonField JsonField::member(const std::string& key) const
{
    // The lookup below is meant for objects, so another type is reported as such and not as a
    // missing field.
    expectObject();
    const auto found = m_value->find(key);
    if (found == m_value->end())
        fail("lacks the field \"" + key + "\"");
    return JsonField(*m_file, *found, m_path + "/" + key);
}

JsonField JsonField::element(std::size_t index) const
{
    if (!m_value->is_array())
        fail(std::string("expected an array, found ") + describeType(*m_value));
    // The library's operator[] does not check the index of a const array, so it must be checked
    // before the access.
    if (index >= m_value->size())
        fail("has no element " + std::to_string(index));
    return JsonField(*m_file, (*m_value)[index], m_path + "/" + std::to_string(index));
}

std::size_t JsonField::arraySize(std::size_t maxElements) const
{
    if (!m_value->is_array())
        fail(std::string("expected an array, found ") + describeType(*m_value));
    if (m_value->size() > maxElements)
        fail("has " + std::to_string(m_value->size()) + " elements, at most " + std::to_string(maxElements) +
             " are allowed");
    return m_value->size();
}

double JsonField::number() const
{
    if (!m_value->is_number())
        fail(std::string("expected a number, found ") + describeType(*m_value));
    const double value = m_value->get<double>();
    if (!std::isfinite(value))
        fail("is not a finite number");
    return value;
}

double JsonField::number(double low, double high) const
{
    const double value = number();
    // number() has already refused NaN, for which both comparisons would be false and the value
    // would pass.
    if (value < low || value > high)
        fail(formatNumber(value) + " is outside " + formatNumber(low) + " to " + formatNumber(high));
    return value;
}

long JsonField::integer(long low, long high) const
{
    return static_cast<long>(wideInteger(low, high));
}

long long JsonField::wideInteger(long long low, long long high) const
{
    // A literal with a fraction or exponent is stored as floating point and is accepted here if it
    // is whole, so 2e6 reads as 2000000. Values that are not numbers fail in number().
    if (!m_value->is_number_integer()) {
        // 3.0 is an integer to a person; 3.5 is not.
        const double value = number();
        if (value != std::floor(value))
            fail("expected an integer, found " + formatNumber(value));
        if (value < static_cast<double>(low) || value > static_cast<double>(high))
            fail(formatNumber(value) + " is outside " + std::to_string(low) + " to " + std::to_string(high));
        return static_cast<long long>(value);
    }
    // The parser stores non-negative literals as unsigned. They are compared before the conversion
    // to signed, because 18446744073709551615 would otherwise turn into -1 and could pass a range
    // that includes it. A negative high rules out every unsigned value, and testing it first keeps
    // it from being cast to a huge unsigned limit.
    const bool aboveAnySigned =
        m_value->is_number_unsigned() &&
        (high < 0 || m_value->get<unsigned long long>() > static_cast<unsigned long long>(high));
    if (aboveAnySigned)
        fail(m_value->dump() + " is outside " + std::to_string(low) + " to " + std::to_string(high));
    const long long value = m_value->get<long long>();
    if (value < low || value > high)
        fail(std::to_string(value) + " is outside " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

bool JsonField::boolean() const
{
    if (!m_value->is_boolean())
        fail(std::string("expected true or false, found ") + describeType(*m_value));
    return m_value->get<bool>();
}

std::string JsonField::text(std::size_t maxLength) const
{
    if (!m_value->is_string())
        fail(std::string("expected a text, found ") + describeType(*m_value));
    const std::string& value = m_value->get_ref<const std::string&>();
    // The size is counted in bytes, so a UTF-8 letter outside ASCII takes up more than one of
    // maxLength.
    if (value.size() > maxLength)
        fail("is " + std::to_string(value.size()) + " characters long, at most " + std::to_string(maxLength) +
             " are allowed");
    return value;
}

} // namespace scansim
