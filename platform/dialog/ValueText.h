#pragma once
// Values as the operator writes and reads them: numbers in the editor's units, option names or the protocol's
// numbers for selections, "on"/"off" for switches.

#include "platform/dialog/UILink.h"

#include <string>

// Reads text as a value of link, in the form numericValue() uses (numbers, option ids, 0/1); false when it is none.
bool parseValue(MrUILinkBase& link, const std::string& text, double& value);
std::string formatValue(MrUILinkBase& link, double value);
std::string formatNumber(double value);
// The readable name of an option id, or its number when it has none.
std::string optionName(MrUILinkBase& link, unsigned id);
