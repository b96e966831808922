#pragma once

namespace scansim {

constexpr int exitDone = 0;
constexpr int exitRefused = 1;  // the sequence refused or failed, with its status
constexpr int exitBadUsage = 2; // bad usage or a bad file

} // namespace scansim
