#pragma once
// The sequences scansim knows, each with what it is for. A plug-in is only ever loaded by one of these names, from the
// build's own folder: a name given on the command line never becomes a path.

#include <string>
#include <vector>

namespace scansim {

struct SequenceEntry
{
    const char* name;
    const char* purpose;
};

const std::vector<SequenceEntry>& sequenceCatalog();

// The entry of `name`, or nullptr.
const SequenceEntry* findSequence(const std::string& name);

} // namespace scansim
