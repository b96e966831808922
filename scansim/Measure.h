#pragma once
// `run`: the prepared protocol played by the build the operator chose. The host build plays in-process in the loaded
// plug-in; the controller builds are started afresh with the saved protocol and hand back their result.

#include "scansim/HostSequence.h"
#include "scansim/Paths.h"
#include "scansim/io/Report.h"

#include <optional>
#include <string>

namespace scansim {

struct RunRequest
{
    Build build = Build::Controller;
    std::string eventsFile;          // empty: no event log
    std::string rhythm;              // "RR,RR,..." or "flat"; empty: the physiological unit's own
    std::string feedbackFile;        // empty: no feedback
    std::optional<double> stopAfter; // s of measurement time
    std::string scannerFile;
};

// Fills the report's stage, status, exports and what was played. Throws FileError for bad files, and
// std::runtime_error when a controller program cannot be started or dies.
void runMeasurement(HostSequence& host, const RunRequest& request, const BuildPaths& paths, Report& report);

} // namespace scansim
