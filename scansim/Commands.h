#pragma once

#include "scansim/Options.h"

namespace scansim {

// Runs the command and gives the exit status (0 done, 1 refused or failed, 2 bad usage or a bad file).
int runCommand(const Options& options);

} // namespace scansim
