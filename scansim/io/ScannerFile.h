#pragma once
// The scanner file: one JSON document a scanner (field, gradients, receiver, coils, registry values of the site).
// Gradient-mode tables may be left out; they are then derived from the absolute limits as the presets are.

#include "platform/system/ScannerConfig.h"

#include <string>

namespace scansim {

// Reads and checks a scanner file. Throws FileError naming the file and the field.
ScannerConfig readScannerFile(const std::string& path);
ScannerConfig parseScannerText(const std::string& name, const std::string& text);

// The document of a scanner, complete (mode tables included); reading it back gives the same scanner.
std::string scannerToText(const ScannerConfig& scanner);

} // namespace scansim
