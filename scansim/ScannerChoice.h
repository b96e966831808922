#pragma once
// `--scanner NAME|FILE`: one of the site's scanner files by its name, or a scanner file of the operator's.

#include "platform/system/ScannerConfig.h"

#include <string>

namespace scansim {

struct ScannerChoice
{
    ScannerConfig config;
    std::string file; // the file it was read from, handed on to the controller build
};

// Throws FileError for an unreadable file, std::invalid_argument for a name that is neither a scanner nor a file.
ScannerChoice chooseScanner(const std::string& nameOrFile, const std::string& buildDir);

} // namespace scansim
