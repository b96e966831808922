#pragma once
// Identifiers of events: at most N - 1 characters, always terminated; a null identifier is empty.

#include <cstddef>
#include <cstring>

template <std::size_t N> void copyIdent(char (&target)[N], const char* source)
{
    std::size_t length = 0;
    if (source != nullptr) {
        const void* terminator = std::memchr(source, '\0', N - 1);
        length = terminator != nullptr ? static_cast<const char*>(terminator) - source : N - 1;
        std::memcpy(target, source, length);
    }
    target[length] = '\0';
}
