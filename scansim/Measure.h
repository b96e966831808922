#pragma once
// `run`: the prepared protocol played by the build the operator chose. The host build plays in-process in the loaded
// plug-in; the controller builds are started afresh with the saved protocol and hand back their result.

#include "scansim/ChildProcess.h"
#include "scansim/HostSequence.h"
#include "scansim/Paths.h"
#include "scansim/io/Report.h"

#include <chrono>
#include <optional>
#include <stdexcept>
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
    std::optional<std::chrono::milliseconds> timeLimit; // wall clock for a controller program, which is then killed
};

// A controller program that ended without a result: it died, or it was killed at its time limit.
class ControllerLost : public std::runtime_error
{
public:
    ControllerLost(const std::string& what, const ChildResult& child) : std::runtime_error(what), m_child(child) {}
    const ChildResult& child() const { return m_child; }

private:
    ChildResult m_child;
};

// Fills the report's stage, status, exports and what was played. Throws FileError for bad files, ControllerLost when a
// controller program dies, and std::runtime_error when it cannot be started.
void runMeasurement(HostSequence& host, const RunRequest& request, const BuildPaths& paths, Report& report);

// A protocol handed to a controller build (not the host's) as it stands: a new program prepares, checks and runs it.
void runOnController(const std::string& sequence, const MrProt& prot, const RunRequest& request,
                     const BuildPaths& paths, Report& report);

} // namespace scansim
