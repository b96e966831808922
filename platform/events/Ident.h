#pragma once
// Identifiers of events: at most N - 1 characters, always terminated; a null identifier is empty.

#include <cstddef>

template <std::size_t N> void copyIdent(char (&target)[N], const char* source)
{
    std::size_t i = 0;
    for (; source != nullptr && i + 1 < N && source[i] != '\0'; ++i)
        target[i] = source[i];
    target[i] = '\0';
}
