/*
 * Starts a program through posix_spawnp, waits for it with or without a time limit, and turns the
 * wait status into a ChildResult that describeChild can word. Inside the file, a negative state
 * stands for a program that had to be killed at the limit.
 */
#include "scansim/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace scansim {
namespace {

// Waiting for a program with a time limit looks at it every so often: first often, as most programs end quickly.
constexpr std::chrono::microseconds firstLook{100};
constexpr std::chrono::microseconds longestPause{2000};

// With options 0 this blocks until the program ends; with WNOHANG it gives -1 while the program is
// still running. A wait interrupted by a signal is simply repeated.
int waitFor(pid_t pid, const std::string& program, int options)
{
    int state = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &state, options)) < 0)
        if (errno != EINTR)
            throw std::runtime_error("lost " + program + ": " + std::strerror(errno));
    return ended == 0 ? -1 : state;
}

// The program's state once it has ended, or -1 when it was still running at the time limit (it is then killed).
int waitWithin(pid_t pid, const std::string& program, std::chrono::milliseconds timeLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    std::chrono::microseconds pause = firstLook;
    for (;;) {
        // The look comes before the deadline test, so a program that has already ended is reported
        // properly even with a limit of zero.
        const int state = waitFor(pid, program, WNOHANG);
        if (state >= 0)
            return state;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            // The blocking wait after the kill collects the ended process, which would otherwise
            // remain as a zombie.
            waitFor(pid, program, 0);
            return -1;
        }
        std::this_thread::sleep_for(pause);
        // The pauses run 100, 200, 400, 800, 1600 and then 2000 microseconds.
        pause = std::min(pause * 2, longestPause);
    }
}

} // namespace

ChildResult runChild(const std::vector<std::string>& argv, std::optional<std::chrono::milliseconds> timeLimit)
{
    if (argv.empty())
        throw std::runtime_error("no program to start");
    // The pointers borrow the strings of argv, which must stay unchanged until the spawn returns;
    // the closing null pointer marks the end of the list.
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    pid_t pid = 0;
    const int failure = ::posix_spawnp(&pid, argv[0].c_str(), nullptr, nullptr, arguments.data(), environ);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (failure != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failure));

    const int state = timeLimit ? waitWithin(pid, argv[0], *timeLimit) : waitFor(pid, argv[0], 0);
    ChildResult result;
    // A negative state comes from waitWithin alone, so timeLimit is known to hold a value here.
    if (state < 0) {
        result.timedOut = true;
        result.signal = SIGKILL;
        result.timeLimit = *timeLimit;
        return result;
    }
    result.exited = WIFEXITED(state);
    result.exitCode = result.exited ? WEXITSTATUS(state) : 0;
    result.signal = WIFSIGNALED(state) ? WTERMSIG(state) : 0;
    return result;
}

std::string describeChild(const ChildResult& result)
{
    // Tested first because a timed-out result also has exited false and would otherwise read as an
    // ordinary death by signal.
    if (result.timedOut)
        return "still running after " + std::to_string(result.timeLimit.count()) + " ms: killed";
    if (result.exited)
        return "exit status " + std::to_string(result.exitCode);
    return "killed by signal " + std::to_string(result.signal) + " (" + ::strsignal(result.signal) + ")";
}

} // namespace scansim
