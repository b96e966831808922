#pragma once
// Reading scansim's JSON files: the parse refuses deep nesting and huge files before they cost anything, and a
// `JsonField` walks the document so that every error names the file, the field and what was expected.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace scansim {

using Json = nlohmann::json;

struct JsonLimits
{
    std::size_t maxBytes = 64u << 20;
    int maxDepth = 64;
};

// Parses a file, or text that stands for a file (`name` is used in the errors). Throws FileError.
Json parseJsonFile(const std::string& path, const JsonLimits& limits = {});
Json parseJsonText(const std::string& name, const std::string& text, const JsonLimits& limits = {});

// A read-only view of one value in a document together with its place ("/slices/0/thickness").
class JsonField
{
public:
    JsonField(const std::string& file, const Json& value, std::string path = "")
        : m_file(&file), m_value(&value), m_path(std::move(path))
    {
    }

    const std::string& path() const { return m_path; }
    const std::string& file() const { return *m_file; }
    const Json& raw() const { return *m_value; }

    bool isObject() const { return m_value->is_object(); }
    bool isArray() const { return m_value->is_array(); }
    bool isNull() const { return m_value->is_null(); }
    bool has(const std::string& key) const { return m_value->is_object() && m_value->contains(key); }

    JsonField member(const std::string& key) const;       // required member of an object
    JsonField element(std::size_t index) const;           // element of an array
    std::size_t arraySize(std::size_t maxElements) const; // refuses arrays longer than the target can hold

    double number() const; // finite
    double number(double low, double high) const;
    long integer(long low, long high) const;
    long long wideInteger(long long low, long long high) const; // counts and times beyond 32 bits
    bool boolean() const;
    std::string text(std::size_t maxLength) const;

    // Throws FileError for this field.
    [[noreturn]] void fail(const std::string& problem) const;

private:
    void expectObject() const;

    const std::string* m_file;
    const Json* m_value;
    std::string m_path;
};

// What a JSON value is, in words for an error message.
const char* describeType(const Json& value);

} // namespace scansim
