#pragma once
// A host plug-in loaded into scansim: its own symbols stay local, it shares the one platform library with scansim, and
// it is unloaded (static objects destroyed) when the object goes.

#include "scansim/io/EntryPointTable.h"

#include <string>

namespace scansim {

class Plugin
{
public:
    // Loads the file. Throws std::runtime_error with the loader's message, or when an entry point every sequence has
    // is missing. The scanner must be set before: the plug-in's static objects read it.
    explicit Plugin(const std::string& path);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    const EntryPointTable& entryPoints() const { return m_entryPoints; }

private:
    void* m_handle = nullptr;
    EntryPointTable m_entryPoints;
};

} // namespace scansim
