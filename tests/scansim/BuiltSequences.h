#pragma once
// The build folder of the scansim under test, and the sequences whose host plug-ins it holds.

#include "scansim/Paths.h"
#include "scansim/SequenceCatalog.h"

#include <string>
#include <vector>

namespace scansim_test {

inline std::string buildDir()
{
    const std::string program = SCANSIM_PROGRAM;
    return program.substr(0, program.rfind('/'));
}

inline std::vector<std::string> builtSequences()
{
    const scansim::BuildPaths paths{buildDir()};
    std::vector<std::string> names;
    for (const scansim::SequenceEntry& entry : scansim::sequenceCatalog())
        if (scansim::fileExists(paths.plugin(entry.name)))
            names.emplace_back(entry.name);
    return names;
}

} // namespace scansim_test
