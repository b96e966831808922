#pragma once
// What the operator asked for on the command line, checked for form; the commands check it for meaning.

#include "scansim/Paths.h"

#include <optional>
#include <string>
#include <vector>

namespace scansim {

enum class Command
{
    List,
    Limits,
    Prep,
    Run,
    Convert,
};

// One operator's edit. A forced one is written past handlers and solvers.
struct Edit
{
    std::string tag;
    std::string value;
    bool forced = false;
};

struct Options
{
    Command command = Command::List;
    std::string sequence;
    std::vector<std::string> limitTags; // `limits`: the tags to show, all when empty
    std::string scanner = "3t";         // preset name or file
    std::string protocol;               // start from this saved protocol
    std::string save;                   // save the resulting protocol here
    std::vector<Edit> edits;            // in the order given
    std::string report;
    std::string events;
    Build build = Build::Controller;
    std::string rhythm; // "RR,RR,..." or "flat"; empty: the physiological unit's default
    std::string feedback;
    std::optional<double> stopAfter; // seconds of measurement time
};

} // namespace scansim
