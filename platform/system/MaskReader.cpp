#include "platform/system/MaskReader.h"

#include "platform/system/Registry.h"
#include "platform/system/TracePath.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

unsigned long readRegistryMask(const std::string& keyPath, bool* opened)
{
    registry::Key key;
    const bool isOpen = key.open(keyPath) == registry::success;
    if (opened != nullptr) {
        *opened = isOpen;
    }
    std::int32_t mask = 0;
    if (isOpen) {
        key.queryNumber(registry::defaultValueName, mask);
    }
    return static_cast<unsigned long>(static_cast<std::uint32_t>(mask));
}

unsigned long readHostMask(const char* name)
{
    bool opened = false;
    const unsigned long mask = readRegistryMask(std::string(maskKeyPrefix) + name, &opened);
    if (!opened) {
        seqtrace::put(seqtrace::Target::Host, traceInfo, __FILE__, __LINE__, __func__,
                      "%s: Cannot open registry key '%s'.", __func__, name);
    }
    return mask;
}

unsigned long readEnvironmentMask(const char* name)
{
    const char* text = name != nullptr ? std::getenv(name) : nullptr;
    if (text == nullptr)
        return 0;
    constexpr int hexadecimal = 16;
    char* end = nullptr;
    errno = 0;
    const unsigned long mask = std::strtoul(text, &end, hexadecimal);
    return end == text || errno == ERANGE ? 0 : mask;
}

unsigned long readFrameworkDebugMask(bool host)
{
    return host ? readRegistryMask(std::string(maskKeyPrefix) + frameworkDebugMaskName)
                : readEnvironmentMask(frameworkDebugMaskName);
}
