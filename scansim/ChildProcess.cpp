#include "scansim/ChildProcess.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

extern char** environ;

namespace scansim {

ChildResult runChild(const std::vector<std::string>& argv)
{
    if (argv.empty())
        throw std::runtime_error("no program to start");
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    pid_t pid = 0;
    const int failure = ::posix_spawnp(&pid, argv[0].c_str(), nullptr, nullptr, arguments.data(), environ);
    if (failure != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failure));

    int state = 0;
    while (::waitpid(pid, &state, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("lost " + argv[0] + ": " + std::strerror(errno));
    ChildResult result;
    result.exited = WIFEXITED(state);
    result.exitCode = result.exited ? WEXITSTATUS(state) : 0;
    result.signal = WIFSIGNALED(state) ? WTERMSIG(state) : 0;
    return result;
}

std::string describeChild(const ChildResult& result)
{
    if (result.exited)
        return "exit status " + std::to_string(result.exitCode);
    return "killed by signal " + std::to_string(result.signal) + " (" + ::strsignal(result.signal) + ")";
}

} // namespace scansim
