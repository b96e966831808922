// The registry held in memory: loaded from the current scanner's registry values on first use. Key paths are compared
// without regard to case, as the system's registry does.
#include "platform/system/Registry.h"
#include "platform/system/ScannerConfig.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

namespace registry {
namespace {

struct Value
{
    bool isText = false;
    std::int32_t number = 0;
    std::wstring text;
};

struct StoredKey
{
    std::map<std::string, Value> values; // by lower-case name
};

std::string lowerCase(const std::string& text)
{
    std::string result = text;
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::wstring widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Keys by lower-case path; nodes are stable, so an open key can point at its node.
using Store = std::map<std::string, std::unique_ptr<StoredKey>>;

StoredKey& createPath(Store& store, const std::string& path)
{
    std::unique_ptr<StoredKey>& node = store[lowerCase(path)];
    if (!node) {
        node = std::make_unique<StoredKey>();
    }
    return *node;
}

void load(Store& store)
{
    store.clear();
    for (const RegistryValueSpec& spec : currentScanner().registry) {
        Value value;
        value.isText = spec.isText;
        value.number = static_cast<std::int32_t>(spec.number);
        value.text = widen(spec.text);
        createPath(store, spec.key).values[lowerCase(spec.name)] = value;
    }
}

Store& store()
{
    static Store instance;
    static bool loaded = false;
    if (!loaded) {
        load(instance);
        loaded = true;
    }
    return instance;
}

StoredKey* node(void* handle)
{
    return static_cast<StoredKey*>(handle);
}

} // namespace

Result Key::open(const std::string& path)
{
    close();
    auto found = store().find(lowerCase(path));
    if (found == store().end()) {
        return fileNotFound;
    }
    m_handle = found->second.get();
    return success;
}

Result Key::create(const std::string& path, bool& created, Lifetime /*lifetime*/)
{
    close();
    created = store().find(lowerCase(path)) == store().end();
    m_handle = &createPath(store(), path);
    return success;
}

void Key::close()
{
    m_handle = nullptr;
}

Result Key::queryNumber(const std::string& valueName, std::int32_t& value) const
{
    if (!isOpen()) {
        return invalidParameter;
    }
    auto found = node(m_handle)->values.find(lowerCase(valueName));
    if (found == node(m_handle)->values.end()) {
        return fileNotFound;
    }
    if (found->second.isText) {
        return unsupportedType;
    }
    value = found->second.number;
    return success;
}

Result Key::setNumber(const std::string& valueName, std::int32_t value)
{
    if (!isOpen()) {
        return invalidParameter;
    }
    Value& stored = node(m_handle)->values[lowerCase(valueName)];
    stored = Value{};
    stored.number = value;
    return success;
}

Result Key::queryText(const std::string& valueName, std::wstring& value) const
{
    if (!isOpen()) {
        return invalidParameter;
    }
    auto found = node(m_handle)->values.find(lowerCase(valueName));
    if (found == node(m_handle)->values.end() || !found->second.isText) {
        return fileNotFound;
    }
    value = found->second.text;
    return success;
}

Result Key::setText(const std::string& valueName, const std::wstring& value)
{
    if (!isOpen()) {
        return invalidParameter;
    }
    Value& stored = node(m_handle)->values[lowerCase(valueName)];
    stored = Value{};
    stored.isText = true;
    stored.text = value;
    return success;
}

std::string messageText(Result code)
{
    switch (code) {
    case success:
        return "The operation completed successfully.";
    case fileNotFound:
        return "The system cannot find the file specified.";
    case invalidParameter:
        return "The parameter is incorrect.";
    case moreData:
        return "More data is available.";
    case unsupportedType:
        return "Data of this type is not supported.";
    default:
        return "Unknown error " + std::to_string(code) + ".";
    }
}

void resetRegistry()
{
    load(store());
}

} // namespace registry
