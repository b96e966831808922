/*
 * Resolves the scanner option to a configuration and the path it came from, trying the preset
 * names first and then a file.
 */
#include "scansim/ScannerChoice.h"

#include "scansim/Paths.h"
#include "scansim/io/NearNames.h"
#include "scansim/io/ScannerFile.h"

#include <stdexcept>

namespace scansim {

ScannerChoice chooseScanner(const std::string& nameOrFile, const std::string& buildDir)
{
    const std::vector<std::string>& names = scannerPresetNames();
    // A preset wins over a file of the same name in the current folder; writing the path as ./name
    // reaches the file.
    for (const std::string& name : names)
        if (name == nameOrFile) {
            const std::string file = scannerDir(buildDir) + "/" + name + ".json";
            return {readScannerFile(file), file};
        }
    if (fileExists(nameOrFile))
        return {readScannerFile(nameOrFile), nameOrFile};
    // Joined for the error message, with a comma before every name but the first.
    std::string known;
    for (const std::string& name : names)
        known += (known.empty() ? "" : ", ") + name;
    throw std::invalid_argument("--scanner " + nameOrFile + " is neither a scanner (" + known + ") nor a file." +
                                suggestNames(nearNames(nameOrFile, names)));
}

} // namespace scansim
