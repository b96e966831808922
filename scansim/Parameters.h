#pragma once
// The protocol as the operator sees it, for reports and the printed summary: each tag with its value in the editor's
// units (numbers as numbers, options by name), and the values each tag offers.

#include "scansim/io/Report.h"

#include "platform/dialog/ProtocolEditor.h"

#include <string>
#include <vector>

namespace scansim {

// A tag's value: a number when its text is one, else the text ("2D", "on").
OrderedJson tagValue(const ProtocolEditor& editor, const std::string& tag);

OrderedJson protocolParameters(const ProtocolEditor& editor);

// [[first, last, step], ...] or [option, ...]: of values the editor found, or of the tag's after its limit search.
OrderedJson offeredJson(const OfferedValues& values);
OrderedJson offeredValues(ProtocolEditor& editor, const std::string& tag);

} // namespace scansim
