#include "scansim/controller/ControllerStartup.h"

#include "scansim/controller/EmulatorWorkaround.h"
#include "scansim/io/ScannerFile.h"

#include "platform/system/ScannerConfig.h"
#include "platform/system/TracePath.h"

#include <cstdlib>
#include <exception>

namespace scansim {
namespace {

std::string& setupError()
{
    static std::string error;
    return error;
}

// Priority 101 is the earliest a program may claim; the sequence's objects have the default priority.
__attribute__((constructor(101))) void startController()
{
    installEmulatorWorkaround();
    seqtrace::setPlatformTarget(seqtrace::Target::Controller);
    const char* file = std::getenv(scannerFileVariable);
    if (file == nullptr || *file == '\0')
        return;
    try {
        setCurrentScanner(readScannerFile(file));
    } catch (const std::exception& error) {
        setupError() = error.what();
    }
}

} // namespace

const std::string& scannerSetupError()
{
    return setupError();
}

} // namespace scansim
