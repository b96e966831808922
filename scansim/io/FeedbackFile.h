#pragma once
// The feedback file: timed records that the running sequence receives through fSEQReceive, e.g. a new slice position
// for the real-time build.
//
//   {"records": [{"t": 2000000, "id": "position", "values": [0, 0, 10, 0, 0, 1, 0]}]}
//
// `t` is the measurement time in us at which the record arrives; the records are handed over in the order of time.

#include "platform/protocol/SEQData.h"

#include <string>
#include <vector>

namespace scansim {

// Throw FileError naming the file and the field.
std::vector<SEQData> readFeedbackFile(const std::string& path);
std::vector<SEQData> parseFeedbackText(const std::string& name, const std::string& text);

} // namespace scansim
