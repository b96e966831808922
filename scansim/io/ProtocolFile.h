#pragma once
// The protocol file: a JSON object with every field of the protocol by its stable name, written in the protocol's own
// order. Reading it back gives the same protocol on either build and either byte order. A field that the file lacks
// keeps the value of a new protocol; a field that the protocol does not have is refused, with the near names.

#include "platform/protocol/MrProt.h"

#include <string>

namespace scansim {

struct ProtocolFile
{
    std::string sequence; // the sequence the protocol was made for
    MrProt prot;
};

// Both throw FileError for an integer that a 32-bit controller cannot hold, which the file could not be read with.
std::string protocolToText(const MrProt& prot, const std::string& sequence);
// Writes atomically: an existing file is replaced only by a complete one.
void saveProtocolFile(const std::string& path, const MrProt& prot, const std::string& sequence);

// Throw FileError naming the file and the field.
ProtocolFile readProtocolFile(const std::string& path);
ProtocolFile parseProtocolText(const std::string& name, const std::string& text);

} // namespace scansim
