/*
 * Turns the command line into a RunnerArguments, reading it strictly as pairs of an option and its
 * value. Text options are stored unexamined through two parallel tables, while the stop time is
 * converted and range-checked here. What cannot be accepted leaves as std::invalid_argument, which
 * the caller prints above the usage text.
 */
#include "scansim/controller/RunnerArguments.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace scansim {

const char* const runnerUsage =
    "usage: SEQUENCE --sequence NAME --protocol FILE --result FILE [--events FILE] [--rhythm RR,RR,...|flat]\n"
    "                [--feedback FILE] [--stop-after SECONDS]\n"
    "The scanner file is named by the environment variable SCANSIM_SCANNER_FILE (default: the 3t scanner).\n"
    "Prepares, checks and runs the saved protocol on this controller build and writes the result as JSON.";

namespace {

double parseSeconds(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // strtod alone would accept "2.5s" as 2.5 and "inf" as a number, so the end pointer must reach
    // the end of the text and the value must be finite. errno catches values out of range such as
    // 1e999.
    if (text.empty() || end != text.c_str() + text.size() || errno != 0 || !std::isfinite(value) || value <= 0.0)
        throw std::invalid_argument("--stop-after: '" + text + "' is not a positive number of seconds");
    return value;
}

} // namespace

RunnerArguments parseRunnerArguments(int argc, const char* const* argv)
{
    RunnerArguments arguments;
    // Entry k here belongs to entry k of names, so a new text option goes at the same position in
    // both.
    std::string* const targets[] = {&arguments.sequence, &arguments.protocol, &arguments.result,
                                    &arguments.events,   &arguments.rhythm,   &arguments.feedback};
    const char* const names[] = {"--sequence", "--protocol", "--result", "--events", "--rhythm", "--feedback"};
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            throw std::invalid_argument(option + " needs a value");
        // The next word is taken as the value even if it starts with dashes; a repeated option
        // keeps its last value.
        const std::string value = argv[++i];
        if (option == "--stop-after") {
            arguments.stopAfter = parseSeconds(value);
            continue;
        }
        bool known = false;
        for (std::size_t k = 0; k < std::size(names); ++k)
            if (option == names[k]) {
                *targets[k] = value;
                known = true;
            }
        if (!known)
            throw std::invalid_argument("unknown option " + option);
    }
    // An empty value counts as missing, since the strings start empty.
    if (arguments.sequence.empty() || arguments.protocol.empty() || arguments.result.empty())
        throw std::invalid_argument("--sequence, --protocol and --result are required");
    return arguments;
}

} // namespace scansim
