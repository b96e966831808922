#pragma once
// Status words in words: the known ones by name, any other by its severity, so that a person reading a refusal knows
// what it means.

#include "platform/system/Status.h"

#include <string>

namespace scansim {

// "0x28140002" — eight hexadecimal digits, as the measurement software prints them.
std::string statusHex(Status value);

// A short meaning, e.g. "negative TE fill time"; for an unknown word, "failure" or "success".
std::string statusMeaning(Status value);

// "0xEE14000B (negative TE fill time)".
std::string describeStatus(Status value);

} // namespace scansim
