#pragma once
// The controller program is linked whole, so the sequence's global objects are built before main() and already read
// the scanner. The scanner file named by the environment variable below is therefore read by an initialiser that runs
// before every ordinary static object; main() reports what went wrong with it.

#include <string>

namespace scansim {

constexpr const char* scannerFileVariable = "SCANSIM_SCANNER_FILE";

// Empty when the scanner was set (or no file was named: the default scanner stays); else the error.
const std::string& scannerSetupError();

} // namespace scansim
