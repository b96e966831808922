#pragma once
// scansim's own text and the measurement software's output. On the scanner the sequences and the platform write their
// trace lines, error lines and debug output to standard output, the system's console. On the command line standard
// output carries scansim's own text alone, so that it can be read by a program: scansim keeps the standard output it
// was given for itself and points the process's standard output, and so that of the controller programs it starts,
// at standard error.

#include <ostream>

namespace scansim {

// Call once at the start, before anything is written.
void keepStandardOutputForOwnText();

// scansim's own text: the standard output scansim was given (until keepStandardOutputForOwnText, std::cout).
std::ostream& out();

} // namespace scansim
