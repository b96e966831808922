// The system's registry, below the local-machine root.
#include "platform/system/Registry.h"

#include <windows.h>

namespace registry {
namespace {

HKEY handleOf(void* handle)
{
    return static_cast<HKEY>(handle);
}

std::wstring widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

} // namespace

Result Key::open(const std::string& path)
{
    close();
    HKEY key = nullptr;
    const LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (result == ERROR_SUCCESS) {
        m_handle = key;
    }
    return result;
}

Result Key::create(const std::string& path, bool& created, Lifetime lifetime)
{
    close();
    HKEY key = nullptr;
    DWORD disposition = 0;
    const DWORD options = lifetime == Lifetime::volatileKey ? REG_OPTION_VOLATILE : REG_OPTION_NON_VOLATILE;
    const LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr,
                                        &key, &disposition);
    if (result == ERROR_SUCCESS) {
        m_handle = key;
        created = disposition == REG_CREATED_NEW_KEY;
    }
    return result;
}

void Key::close()
{
    if (m_handle != nullptr) {
        RegCloseKey(handleOf(m_handle));
        m_handle = nullptr;
    }
}

Result Key::queryNumber(const std::string& valueName, std::int32_t& value) const
{
    if (!isOpen()) {
        return invalidParameter;
    }
    DWORD type = 0;
    DWORD number = 0;
    DWORD size = sizeof(number);
    const LONG result = RegQueryValueExA(handleOf(m_handle), valueName.c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(&number), &size);
    if (result == ERROR_MORE_DATA || (result == ERROR_SUCCESS && (type != REG_DWORD || size != sizeof(number)))) {
        return unsupportedType;
    }
    if (result == ERROR_SUCCESS) {
        value = static_cast<std::int32_t>(number);
    }
    return result;
}

Result Key::setNumber(const std::string& valueName, std::int32_t value)
{
    if (!isOpen()) {
        return invalidParameter;
    }
    const DWORD number = static_cast<DWORD>(value);
    return RegSetValueExA(handleOf(m_handle), valueName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                          sizeof(number));
}

Result Key::queryText(const std::string& valueName, std::wstring& value) const
{
    if (!isOpen()) {
        return invalidParameter;
    }
    const std::wstring name = widen(valueName);
    DWORD type = 0;
    DWORD size = 0;
    LONG result = RegQueryValueExW(handleOf(m_handle), name.c_str(), nullptr, &type, nullptr, &size);
    if (result != ERROR_SUCCESS || type != REG_SZ) {
        return result;
    }
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    result =
        RegQueryValueExW(handleOf(m_handle), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&text[0]), &size);
    if (result == ERROR_SUCCESS) {
        text.resize(wcsnlen(text.c_str(), text.size()));
        value = text;
    }
    return result;
}

Result Key::setText(const std::string& valueName, const std::wstring& value)
{
    if (!isOpen()) {
        return invalidParameter;
    }
    const std::wstring name = widen(valueName);
    return RegSetValueExW(handleOf(m_handle), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

std::string messageText(Result code)
{
    char buffer[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(code), 0, buffer, sizeof(buffer), nullptr);
    return length > 0 ? std::string(buffer, length) : "Unknown error " + std::to_string(code) + ".";
}

// The system's registry is the system's: nothing to reload.
void resetRegistry() {}

} // namespace registry
