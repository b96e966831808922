#pragma once
// Starts a program with its arguments and waits for it. No shell is involved, so no argument is ever interpreted; a
// program name without a folder is looked up in PATH.

#include <string>
#include <vector>

namespace scansim {

struct ChildResult
{
    bool exited = false; // false: killed by a signal
    int exitCode = 0;
    int signal = 0;
};

// Throws std::runtime_error when the program cannot be started.
ChildResult runChild(const std::vector<std::string>& argv);

// "exit status 3" or "killed by signal 11 (Segmentation fault)".
std::string describeChild(const ChildResult& result);

} // namespace scansim
