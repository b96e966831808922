// The ownership of an open key, alike for the system's registry and the one held in memory: a key closes when it goes
// away, and a moved key hands its handle over.
#include "platform/system/Registry.h"

namespace registry {

Key::~Key()
{
    close();
}

Key::Key(Key&& other) noexcept : m_handle(other.m_handle)
{
    other.m_handle = nullptr;
}

Key& Key::operator=(Key&& other) noexcept
{
    if (this != &other) {
        close();
        m_handle = other.m_handle;
        other.m_handle = nullptr;
    }
    return *this;
}

} // namespace registry
