/*
 * Plays a prepared protocol either in this process or in a separate controller program, and fills
 * the same Report both ways. The host road turns the request into a MeasurementPlan for
 * checkAndRun. The controller road exchanges files through a scratch folder: the protocol goes out
 * as JSON, the request becomes command-line options, and the child's result file is merged into
 * the caller's report.
 */
#include "scansim/Measure.h"

#include "scansim/ChildProcess.h"
#include "scansim/ExitCode.h"
#include "scansim/Parameters.h"
#include "scansim/UsageError.h"
#include "scansim/controller/ControllerStartup.h"
#include "scansim/io/FeedbackFile.h"
#include "scansim/io/FileError.h"
#include "scansim/io/Measurement.h"
#include "scansim/io/ProtocolFile.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace scansim {
namespace {

// The PowerPC programs run under the user-mode emulator with the target's libraries.
constexpr const char* powerpcEmulator = "qemu-ppc";
constexpr const char* powerpcSysroot = "/usr/powerpc-linux-gnu";

// A private folder for the files handed to a controller program, removed with everything in it.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/scansim.XXXXXX";
        // mkdtemp replaces the six X in place, so after the call the pattern holds the real folder
        // name. That is why it needs a writable buffer.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a scratch folder in " + pattern);
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        // rmdir removes only an empty folder, so each file has to be deleted by name first. A new
        // kind of scratch file must be added to this list, or the folder stays behind.
        for (const char* name : {"protocol.json", "result.json"})
            std::remove((m_path + "/" + name).c_str());
        ::rmdir(m_path.c_str());
    }
    // A copy would delete the folder while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string file(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string secondsText(double seconds)
{
    std::ostringstream out;
    // Seventeen significant digits bring a double back unchanged when the child parses it; 0.1 is
    // written as 0.10000000000000001.
    out.precision(17);
    out << seconds;
    return out.str();
}

// Builds the argument list, program first. For PowerPC the emulator comes in front: qemu-ppc -L
// /usr/powerpc-linux-gnu, then the controller program and its own options. A missing program is
// reported here, before anything is started.
std::vector<std::string> controllerCommand(const std::string& sequence, const RunRequest& request,
                                           const BuildPaths& paths, const ScratchFolder& scratch)
{
    const std::string program = paths.controller(sequence, request.build);
    if (!fileExists(program))
        throw UsageError("the controller build of " + sequence + " is missing: " + program);
    std::vector<std::string> command;
    if (request.build == Build::PowerPC)
        command = {powerpcEmulator, "-L", powerpcSysroot};
    command.insert(command.end(), {program, "--sequence", sequence, "--protocol", scratch.file("protocol.json"),
                                   "--result", scratch.file("result.json")});
    // These point into the request, which outlives the list. An empty value means the option is
    // left out altogether, not passed as an empty string.
    const std::pair<const char*, const std::string*> optional[] = {
        {"--events", &request.eventsFile}, {"--rhythm", &request.rhythm}, {"--feedback", &request.feedbackFile}};
    for (const auto& [option, value] : optional)
        if (!value->empty())
            command.insert(command.end(), {option, *value});
    // Tests whether a time was given, not its value, so a stop after 0 s is passed on too.
    if (request.stopAfter)
        command.insert(command.end(), {"--stop-after", secondsText(*request.stopAfter)});
    return command;
}

// Overwrites what the child decided anew and leaves the parameters and changes from the editor
// alone. Earlier exports survive if the child has none, and its messages are added after those
// already there.
void mergeResult(const Report& result, Report& report)
{
    report.stage = result.stage;
    report.status = result.status;
    report.stopped = result.stopped;
    if (result.exports)
        report.exports = result.exports;
    report.played = result.played;
    report.messages.insert(report.messages.end(), result.messages.begin(), result.messages.end());
}

void playOnController(const std::string& sequence, const MrProt& prot, const RunRequest& request,
                      const BuildPaths& paths, Report& report)
{
    // Only the protocol passes to the controller build: a new program for each measurement.
    const ScratchFolder scratch;
    saveProtocolFile(scratch.file("protocol.json"), prot, sequence);
    if (::setenv(scannerFileVariable, request.scannerFile.c_str(), 1) != 0)
        throw std::runtime_error("cannot hand the scanner file to the controller program");
    // The result file decides whether the child is lost: a program that exits with a failure code
    // but wrote its result is still read and merged. One that ran into the time limit counts as
    // lost even if a file exists.
    const ChildResult child = runChild(controllerCommand(sequence, request, paths, scratch), request.timeLimit);
    if (child.timedOut || !fileExists(scratch.file("result.json")))
        throw ControllerLost("the controller build of " + sequence + " gave no result (" + describeChild(child) + ")",
                             child);
    const Report result = readReport(scratch.file("result.json"));
    mergeResult(result, report);
    // Thrown after the merge, so the caller's report already holds the child's stage and messages.
    if (child.exited && child.exitCode == exitBadUsage)
        throw std::invalid_argument(result.messages.empty() ? "the controller build refused its input"
                                                            : result.messages.back());
}

void runOnHost(HostSequence& host, const RunRequest& request, Report& report)
{
    MeasurementPlan plan;
    plan.sequence = host.sequence();
    plan.eventsFile = request.eventsFile;
    plan.rhythm = parseRhythm(request.rhythm);
    if (!request.feedbackFile.empty())
        plan.feedback = readFeedbackFile(request.feedbackFile);
    plan.stopAfter = request.stopAfter;
    // Progress is shown only when standard error is a terminal, which keeps it out of redirected
    // logs.
    plan.showProgress = ::isatty(STDERR_FILENO) == 1;
    if (!plan.eventsFile.empty())
        plan.parameters = protocolParameters(host.editor()); // for the log's first line
    checkAndRun(host.entryPoints(), host.prot(), host.limits(), host.expo(), plan, report);
}

} // namespace

// The parsed values are dropped here; the calls serve for their exceptions. Each road reads the
// rhythm and feedback again from the request, the controller road by handing them to the child as
// options.
void runMeasurement(HostSequence& host, const RunRequest& request, const BuildPaths& paths, Report& report)
{
    // Bad values are refused before anything is played.
    parseRhythm(request.rhythm);
    if (!request.feedbackFile.empty())
        readFeedbackFile(request.feedbackFile);
    if (request.build == Build::Host)
        runOnHost(host, request, report);
    else
        playOnController(host.sequence(), host.prot(), request, paths, report);
}

void runOnController(const std::string& sequence, const MrProt& prot, const RunRequest& request,
                     const BuildPaths& paths, Report& report)
{
    parseRhythm(request.rhythm);
    playOnController(sequence, prot, request, paths, report);
}

} // namespace scansim
