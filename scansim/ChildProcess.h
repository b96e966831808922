#pragma once
// Starts a program with its arguments and waits for it. No shell is involved, so no argument is ever interpreted; a
// program name without a folder is looked up in PATH.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace scansim {

struct ChildResult
{
    bool exited = false; // false: killed by a signal
    int exitCode = 0;
    int signal = 0;
    bool timedOut = false; // still running at the time limit: killed
    std::chrono::milliseconds timeLimit{0};
};

// Throws std::runtime_error when the program cannot be started. A program still running after timeLimit is killed.
ChildResult runChild(const std::vector<std::string>& argv,
                     std::optional<std::chrono::milliseconds> timeLimit = std::nullopt);

// "exit status 3", "killed by signal 11 (Segmentation fault)" or "still running after 20000 ms: killed".
std::string describeChild(const ChildResult& result);

} // namespace scansim
