#pragma once
// The controller program is linked whole, so the sequence's global objects are built before main() and already read
// the scanner and may trace. An initialiser that runs before every ordinary static object therefore sends the
// platform's traces the controller's way, reads the scanner file named by the environment variable below and makes
// the program run under the PowerPC emulator; main() reports what went wrong with the scanner file.

#include <string>

namespace scansim {

constexpr const char* scannerFileVariable = "SCANSIM_SCANNER_FILE";

// Empty when the scanner was set (or no file was named: the default scanner stays); else the error.
const std::string& scannerSetupError();

} // namespace scansim
