// The controller program of one sequence: started afresh by scansim for each measurement, it prepares, checks and runs
// the saved protocol as the measurement controller would and writes the result as JSON.

#include "scansim/ExitCode.h"
#include "scansim/controller/ControllerStartup.h"
#include "scansim/controller/RunnerArguments.h"
#include "scansim/io/FeedbackFile.h"
#include "scansim/io/FileError.h"
#include "scansim/io/Measurement.h"
#include "scansim/io/ProtocolFile.h"
#include "scansim/io/StatusText.h"

#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/MaskReader.h"

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

// Only the sequences that take feedback define it.
#pragma weak fSEQReceive

namespace {

using namespace scansim;

// The entry points are bound by the linker, so nothing is looked up at run time. convProt keeps
// its null default.
EntryPointTable linkedEntryPoints()
{
    EntryPointTable entries;
    entries.init = &fSEQInit;
    entries.prep = &fSEQPrep;
    entries.check = &fSEQCheck;
    entries.run = &fSEQRun;
    entries.receive = &fSEQReceive; // null when the sequence has none
    return entries;
}

// Turns the arguments into what checkAndRun needs. The rhythm text is parsed even when the option
// was absent, so it may be empty, whereas a feedback file is read only when one was named.
MeasurementPlan planOf(const RunnerArguments& arguments)
{
    MeasurementPlan plan;
    plan.sequence = arguments.sequence;
    plan.eventsFile = arguments.events;
    plan.rhythm = parseRhythm(arguments.rhythm);
    if (!arguments.feedback.empty())
        plan.feedback = readFeedbackFile(arguments.feedback);
    plan.stopAfter = arguments.stopAfter;
    // Progress is shown only when standard error is a terminal, which keeps it out of redirected
    // output.
    plan.showProgress = ::isatty(STDERR_FILENO) == 1;
    return plan;
}

// init, a plain preparation, check and run; the report says how far it came.
void measure(const RunnerArguments& arguments, Report& report)
{
    const EntryPointTable entries = linkedEntryPoints();
    const MeasurementPlan plan = planOf(arguments);
    // The plan and the protocol are read before the first entry point is called, so a bad input
    // file ends the measurement before the sequence has done anything.
    MrProt prot = readProtocolFile(arguments.protocol).prot;
    SeqLim lim;
    lim.setDebugMaskRegistry(readFrameworkDebugMask(false));
    SeqExpo expo;
    // The stage is set before the call it names, so that a failure or an exception leaves the
    // report pointing at the step that was under way.
    report.stage = Stage::Init;
    report.status = entries.init(&lim);
    if (status::isFailure(report.status))
        return;
    report.stage = Stage::Prep;
    lim.setContext(0);
    report.status = entries.prep(&prot, &lim, &expo);
    // Taken before the status is tested, so a refused preparation still reports its exports.
    report.exports = exportsOf(expo, lim);
    if (status::isFailure(report.status))
        return;
    checkAndRun(entries, prot, lim, expo, plan, report);
}

// Derives ok from the exit code, so the two agree in the saved file. If saving fails, the message
// goes to standard error, because there is no result file to carry it, and the exit code changes
// to exitBadUsage.
int writeResult(const RunnerArguments& arguments, Report& report, int exitCode)
{
    report.ok = exitCode == exitDone;
    try {
        saveReport(arguments.result, report);
    } catch (const FileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return exitBadUsage;
    }
    return exitCode;
}

int runController(int argc, char** argv)
{
    RunnerArguments arguments;
    try {
        arguments = parseRunnerArguments(argc, argv);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "%s\n%s\n", error.what(), runnerUsage);
        return exitBadUsage;
    }
    Report report;
    report.sequence = arguments.sequence;
    // Checked only now because reporting the error needs the result path from the arguments.
    if (!scannerSetupError().empty()) {
        report.messages.push_back(scannerSetupError());
        return writeResult(arguments, report, exitBadUsage);
    }
    try {
        measure(arguments, report);
    } catch (const FileError& error) {
        report.messages.push_back(error.what());
        return writeResult(arguments, report, exitBadUsage);
    } catch (const std::invalid_argument& error) {
        // This handler must stand before the one for std::exception, which would otherwise take
        // the same error and turn exitBadUsage into exitRefused.
        report.messages.push_back(error.what());
        return writeResult(arguments, report, exitBadUsage);
    } catch (const std::exception& error) {
        report.messages.push_back(error.what());
        return writeResult(arguments, report, exitRefused);
    }
    // A report marked as stopped counts as done whatever its status says.
    const bool done = report.stopped || status::isSuccess(report.status);
    if (!done)
        report.messages.push_back("refused at " + std::string(stageName(report.stage)) + ": " +
                                  describeStatus(report.status));
    return writeResult(arguments, report, done ? exitDone : exitRefused);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return runController(argc, argv);
    } catch (const std::exception& error) {
        // Reached by exceptions that runController does not turn into a report, such as one other
        // than FileError thrown while saving.
        std::fprintf(stderr, "%s\n", error.what());
        return exitRefused;
    }
}
