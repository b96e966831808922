#pragma once
// The printed summary of a command, for a person: the protocol in short, TE/TR, time, energy, the reconstruction
// program, what was played, and the status with its meaning.

#include "scansim/io/Report.h"

#include <ostream>

namespace scansim {

void printSummary(std::ostream& out, const Report& report, const std::string& scannerName);

// Every parameter as TAG=VALUE, a few to a line.
void printParameters(std::ostream& out, const OrderedJson& parameters);

} // namespace scansim
