#pragma once
// Where scansim finds what it loads and runs: everything lies in the build folder that holds scansim itself (or, for
// the tests, the build folder they were built in), so scansim works from any folder.

#include <string>

namespace scansim {

enum class Build
{
    Host,       // in-process, in the host plug-in
    Controller, // the native controller program
    PowerPC,    // the PowerPC controller program under qemu-ppc
};

struct BuildPaths
{
    std::string buildDir;

    std::string plugin(const std::string& sequence) const { return buildDir + "/sequences/" + sequence + ".so"; }
    std::string controller(const std::string& sequence, Build build) const
    {
        return build == Build::PowerPC ? buildDir + "/powerpc/controller/" + sequence
                                       : buildDir + "/controller/" + sequence;
    }
};

// The folder of the running program.
std::string executableDir();

// The folder of the scanner files: the source tree's, else one beside the build folder.
std::string scannerDir(const std::string& buildDir);

bool fileExists(const std::string& path);

} // namespace scansim
