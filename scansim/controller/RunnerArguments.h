#pragma once
// The controller program's command line, as scansim starts it:
//   NAME --sequence NAME --protocol FILE --result FILE [--events FILE] [--rhythm RR,...|flat] [--feedback FILE]
//        [--stop-after SECONDS]
// with the scanner file in the environment variable SCANSIM_SCANNER_FILE.

#include <optional>
#include <string>

namespace scansim {

struct RunnerArguments
{
    std::string sequence;
    std::string protocol;
    std::string result;
    std::string events;
    std::string rhythm;
    std::string feedback;
    std::optional<double> stopAfter;
};

// Throws std::invalid_argument with the usage.
RunnerArguments parseRunnerArguments(int argc, const char* const* argv);

extern const char* const runnerUsage;

} // namespace scansim
