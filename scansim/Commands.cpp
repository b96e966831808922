/*
 * Carries out one scansim command and maps its outcome to an exit status. runCommand answers the
 * listing itself and sends every other command through execute, which checks the request, builds
 * the host sequence, prepares the protocol and then does the command's own part. Results gather in
 * one Report, which finish prints and, on request, saves. A refusal comes back as false from
 * execute, while bad input and failures arrive as exceptions; both end in finish, so a report file
 * is attempted for them too.
 */
#include "scansim/Commands.h"

#include "scansim/Console.h"
#include "scansim/EditorRoad.h"
#include "scansim/ExitCode.h"
#include "scansim/HostSequence.h"
#include "scansim/Measure.h"
#include "scansim/Parameters.h"
#include "scansim/ScannerChoice.h"
#include "scansim/SequenceCatalog.h"
#include "scansim/Summary.h"
#include "scansim/UsageError.h"
#include "scansim/io/FileError.h"
#include "scansim/io/NearNames.h"
#include "scansim/io/ProtocolFile.h"
#include "scansim/io/Rhythm.h"
#include "scansim/io/StatusText.h"

#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace scansim {
namespace {

// Widths of the tag and value columns of `limits`; a longer entry pushes the next column on, one space apart.
constexpr int tagColumn = 19;
constexpr int valueColumn = 15;
constexpr int toolTipIndent = 4;

std::vector<std::string> catalogNames()
{
    std::vector<std::string> names;
    for (const SequenceEntry& entry : sequenceCatalog())
        names.push_back(entry.name);
    return names;
}

// Sequences without a built plugin are listed as well, marked as such, and do not affect the exit
// status.
int listSequences(const BuildPaths& paths)
{
    for (const SequenceEntry& entry : sequenceCatalog()) {
        const bool built = fileExists(paths.plugin(entry.name));
        out() << std::left << std::setw(14) << entry.name << entry.purpose << (built ? "" : " (not built)") << '\n';
    }
    return exitDone;
}

// Runs before anything is loaded and keeps two mistakes apart: a name the catalog lacks, answered
// with similar names, and a known name whose plugin file is absent.
void checkSequence(const std::string& name, const BuildPaths& paths)
{
    if (findSequence(name) == nullptr)
        throw UsageError("unknown sequence '" + name + "'." + suggestNames(nearNames(name, catalogNames())) +
                         " See scansim list.");
    if (!fileExists(paths.plugin(name)))
        throw UsageError("sequence " + name + " is not built: " + paths.plugin(name) + " is missing.");
}

void printChange(const Edit& edit, const ParameterChange& change)
{
    out() << "scansim: " << edit.tag << " = " << edit.value << " also changed " << change.tag;
    // An empty earlier value means the parameter did not exist before the edit, so there is no
    // "from" to show.
    if (change.before.empty())
        out() << " to " << change.after << " (new)\n";
    else
        out() << " from " << change.before << " to " << change.after << '\n';
}

// The tool-tip under its parameter, each of its lines indented.
void printToolTip(const std::string& toolTip)
{
    std::istringstream lines(toolTip);
    for (std::string line; std::getline(lines, line);)
        if (line.find_first_not_of(" \t") != std::string::npos)
            out() << std::string(toolTipIndent, ' ') << line << '\n';
}

// Prints each tag with its value and offered range, and returns the same offers as JSON. An empty
// wish list means all tags of the editor. Tags are handled one by one, so an unknown tag throws
// after the lines of the tags before it have been printed.
OrderedJson limitsOf(HostSequence& host, const std::vector<std::string>& wanted)
{
    const std::vector<std::string> tags = wanted.empty() ? host.editor().tags() : wanted;
    OrderedJson limits = OrderedJson::object();
    for (const std::string& tag : tags) {
        std::string text;
        if (!host.editor().read(tag, text))
            throw UsageError("unknown tag '" + tag + "'." + suggestNames(host.editor().nearTags(tag)));
        OfferedValues offered;
        // Two separate answers are used: the printed line goes by offered.editable, the JSON by
        // found, with an empty array where nothing was found.
        const bool found = host.editor().offered(tag, offered);
        // setw holds for the next item alone and never cuts it, hence the explicit spaces that
        // keep long entries apart.
        out() << std::left << std::setw(tagColumn) << tag << ' ' << std::setw(valueColumn) << text << ' '
              << (offered.editable ? offered.text() : "(read-only)") << '\n';
        printToolTip(host.editor().toolTip(tag));
        limits[tag] = found ? offeredJson(offered) : OrderedJson::array(); // one limit search a tag
    }
    return limits;
}

// The scanner file comes from the resolved choice, not from options.scanner, so the measurement
// uses the same scanner as the host preparation.
RunRequest runRequest(const Options& options, const std::string& scannerFile)
{
    RunRequest request;
    request.build = options.build;
    request.eventsFile = options.events;
    request.rhythm = options.rhythm;
    request.feedbackFile = options.feedback;
    request.stopAfter = options.stopAfter;
    request.scannerFile = scannerFile;
    return request;
}

// The sequence's road: init, protocol, edits, preparation, then the command's own part. False: the sequence refused.
bool execute(const Options& options, const BuildPaths& paths, Report& report, std::string& scannerName)
{
    checkSequence(options.sequence, paths);
    // Refused before a scanner is chosen or the host is built, so an incomplete conversion leaves
    // no file behind.
    if (options.command == Command::Convert && (options.protocol.empty() || options.save.empty()))
        throw UsageError("convert needs --protocol OLD and --save NEW.");
    const ScannerChoice scanner = chooseScanner(options.scanner, paths.buildDir);
    // Handed out at once, so that a failure further down is still summarised under the resolved
    // scanner name.
    scannerName = scanner.config.name;
    HostSequence host(options.sequence, scanner.config, paths);
    // The host preparation may ask the physiological unit for the patient's mean heartbeat.
    applyRhythm(parseRhythm(options.rhythm));
    const ProtocolStart start{options.protocol, options.command == Command::Convert};
    // On a refusal nothing is saved or measured; the reason is left in the report for runCommand.
    if (!prepareProtocol(host, start, options.edits, report, printChange))
        return false;
    if (options.command == Command::Limits)
        report.limits = limitsOf(host, options.limitTags);
    // Saving precedes the measurement, so the file exists even when the run then fails.
    if (!options.save.empty())
        saveProtocolFile(options.save, host.prot(), options.sequence);
    if (options.command == Command::Run)
        runMeasurement(host, runRequest(options, scanner.file), paths, report);
    // An operator's stop counts as done whatever status the sequence ended with; otherwise the
    // status decides.
    return report.stopped || status::isSuccess(report.status);
}

int finish(const Options& options, Report& report, int exitCode, const std::string& scannerName)
{
    report.ok = exitCode == exitDone;
    if (options.command == Command::Prep && report.ok)
        printParameters(out(), report.parameters);
    // A successful limits command has already printed its table, so the summary is left out there;
    // a failed one still gets it.
    if (options.command != Command::Limits || !report.ok)
        printSummary(out(), report, scannerName);
    if (!options.report.empty()) {
        try {
            saveReport(options.report, report);
        } catch (const FileError& error) {
            std::cerr << "scansim: " << error.what() << '\n';
            // A report that cannot be written turns even a successful command into exit status 2,
            // since the caller asked for that file.
            return exitBadUsage;
        }
    }
    return exitCode;
}

int fail(const Options& options, Report& report, const std::string& scannerName, const std::string& message,
         int exitCode)
{
    std::cerr << "scansim: " << message << '\n';
    // Stored as well as printed, so that the saved report carries the reason.
    report.messages.push_back(message);
    return finish(options, report, exitCode, scannerName);
}

} // namespace

int runCommand(const Options& options)
{
    const BuildPaths paths{executableDir()};
    if (options.command == Command::List)
        return listSequences(paths);
    Report report;
    report.sequence = options.sequence;
    // Until execute has resolved the scanner, the summary shows the name as the user gave it.
    std::string scannerName = options.scanner;
    try {
        if (execute(options, paths, report, scannerName))
            return finish(options, report, exitDone, scannerName);
        // A refusal is never silent: if no message was recorded, one is made from the stage
        // reached and the status.
        if (report.messages.empty())
            report.messages.push_back(std::string("refused at ") + stageName(report.stage) + ": " +
                                      describeStatus(report.status));
        for (const std::string& message : report.messages)
            std::cerr << "scansim: " << message << '\n';
        return finish(options, report, exitRefused, scannerName);
    } catch (const UsageError& error) {
        // The handlers are tried in order, so the specific types must stay above std::exception,
        // which would otherwise catch them first. Bad usage, bad files and invalid arguments give
        // 2; any other standard exception gives 1.
        return fail(options, report, scannerName, error.what(), exitBadUsage);
    } catch (const FileError& error) {
        return fail(options, report, scannerName, error.what(), exitBadUsage);
    } catch (const std::invalid_argument& error) {
        return fail(options, report, scannerName, error.what(), exitBadUsage);
    } catch (const std::exception& error) {
        return fail(options, report, scannerName, error.what(), exitRefused);
    }
}

} // namespace scansim
