/*
 * Finds the running program's folder and the scanner files without relying on the current
 * directory, except for the fallback "." when the program's own path cannot be read.
 */
#include "scansim/Paths.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#ifndef SCANSIM_SOURCE_DIR
#error "SCANSIM_SOURCE_DIR must name the source tree"
#endif

namespace scansim {

std::string executableDir()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    // readlink writes no terminating zero, so the string is built from the returned length.
    const std::string full(path, static_cast<std::size_t>(length));
    const std::size_t slash = full.rfind('/');
    return slash == std::string::npos ? "." : full.substr(0, slash);
}

// Follows symbolic links and accepts regular files only; a folder answers false.
bool fileExists(const std::string& path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string scannerDir(const std::string& buildDir)
{
    std::string inSources = std::string(SCANSIM_SOURCE_DIR) + "/scanners";
    if (fileExists(inSources + "/3t.json"))
        return inSources;
    return buildDir + "/../scanners";
}

} // namespace scansim
