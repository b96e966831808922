#pragma once
// The build signature that every translation unit of a sequence carries in its data, so that the measurement software
// can tell which build of which line of controllers a deliverable was made for. Including this header is enough.

#include "src/common/BuildTarget.h"

namespace build_signature {

constexpr const char* host = "\nSeqSignature:X86 RELEASE 2149241850 | RELEASE\n";
constexpr const char* debugHost = "\nSeqSignature:X86 DEBUG 2149241850 | DEBUG\n";
constexpr const char* controllerM750 = "\nSeqSignature:M750 DEBREL 2149241850 | RELEASE\n";
constexpr const char* controllerM603 = "\nSeqSignature:M603 DEBREL 2149241850 | RELEASE\n";

// The sequences whose controller builds run on the newer controller.
constexpr const char* newerControllerSequences[] = {"ustrel", "zeb_tolvik", "zeb_kalo", "zeb_lumo", "zeb_ost"};

constexpr bool sameText(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr bool runsOnNewerController(const char* sequence)
{
    for (const char* name : newerControllerSequences) {
        if (sameText(name, sequence)) {
            return true;
        }
    }
    return false;
}

constexpr const char* forBuild(bool isHost, bool isDebugHost, const char* sequence)
{
    if (isHost) {
        return isDebugHost ? debugHost : host;
    }
    return runsOnNewerController(sequence) ? controllerM750 : controllerM603;
}

constexpr int capacity = 64;
struct Text
{
    char characters[capacity];
};

constexpr Text copy(const char* text)
{
    Text result{};
    for (int i = 0; i < capacity - 1 && text[i] != '\0'; ++i) {
        result.characters[i] = text[i];
    }
    return result;
}

} // namespace build_signature

namespace {
// Kept in the object although nothing reads it. One copy in each translation unit of a sequence is the point: it is
// force-included into every one, and the linker keeps them all (internal linkage, so no clash).
// NOLINTNEXTLINE(misc-definitions-in-headers)
[[maybe_unused]] __attribute__((used)) const build_signature::Text seqBuildSignature =
    build_signature::copy(build_signature::forBuild(build::isHost, build::isDebugHost, build::sequenceName));
} // namespace
