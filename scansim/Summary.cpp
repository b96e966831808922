/*
 * Prints a Report as text for a person. printSummary writes a headline and then the protocol,
 * export and playback parts, each only if the report has it, so a run that ended early gives a
 * shorter summary. printParameters is separate and lists every parameter it is given, wrapped to a
 * line width. The parts share valueText and seconds for their number formats.
 */
#include "scansim/Summary.h"

#include "scansim/io/StatusText.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace scansim {
namespace {

// The parameters that tell a person what the protocol is, in the order a physicist reads them.
constexpr const char* summaryTags[] = {"dim",  "matrix",   "slices",      "concatenations", "segments", "contrasts",
                                       "flip", "averages", "repetitions", "fat_sat",        "sig_mode1"};

constexpr double microsecondsPerSecond = 1.0e6;
// Bounds the TE loop, whatever number of contrasts the parameters claim.
constexpr int maxContrasts = 16;

// Text comes out without JSON quotes. Numbers use the stream's default six significant digits, so
// 2.50 prints as 2.5 and 1234567 as 1.23457e+06. Anything else, such as null, is printed as JSON.
std::string valueText(const OrderedJson& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (!value.is_number())
        return value.dump();
    std::ostringstream out;
    out << value.get<double>();
    return out.str();
}

// Takes microseconds and shows milliseconds as the last digits: 4560000 becomes "4.560 s".
std::string seconds(double microseconds)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(3) << microseconds / microsecondsPerSecond << " s";
    return out.str();
}

void printProtocol(std::ostream& out, const OrderedJson& parameters)
{
    out << "  protocol:";
    const char* separator = " ";
    // Tags the protocol lacks are skipped. The separator changes only after something was printed,
    // so the list never starts with a comma.
    for (const char* tag : summaryTags)
        if (parameters.contains(tag)) {
            out << separator << tag << ' ' << valueText(parameters.at(tag));
            separator = ", ";
        }
    out << '\n';
    // One TE per contrast.
    const int contrasts = parameters.contains("contrasts") && parameters.at("contrasts").is_number()
                              ? static_cast<int>(parameters.at("contrasts").get<double>())
                              : 1;
    out << "  TE";
    // With three contrasts this reads te.0, te.1 and te.2 and prints, for instance, "TE 2.5 / 5 /
    // 7.5 ms". Without a numeric contrast count only te.0 is tried.
    for (int contrast = 0; contrast < std::min(contrasts, maxContrasts); ++contrast) {
        const std::string tag = "te." + std::to_string(contrast);
        if (parameters.contains(tag))
            out << (contrast == 0 ? " " : " / ") << valueText(parameters.at(tag));
    }
    out << " ms";
    if (parameters.contains("tr.0"))
        out << ", TR " << valueText(parameters.at("tr.0")) << " ms";
    if (parameters.contains("ti.0"))
        out << ", TI " << valueText(parameters.at("ti.0")) << " ms";
    out << '\n';
}

void printExports(std::ostream& out, const ExportValues& exports)
{
    out << "  measurement time " << seconds(exports.measureTime) << " (total " << seconds(exports.totalTime)
        << "), RF energy " << exports.rfEnergy << " Ws\n";
    out << "  sequence string \"" << exports.sequenceString << "\", reconstruction program "
        << (exports.reconstructionProgram.empty() ? "(none)" : exports.reconstructionProgram) << '\n';
}

void printPlayed(std::ostream& out, const PlayedCounts& played, bool stopped)
{
    out << "  played " << played.blocks << " event blocks, " << played.readouts << " readouts, "
        << seconds(static_cast<double>(played.duration)) << " without trigger waits ("
        << seconds(static_cast<double>(played.elapsed)) << " in all), RF energy ";
    // Dummy kernels that keep the steady state while a trigger is awaited play RF that no export can foresee.
    if (played.rfEnergyWithoutWaits != played.rfEnergy)
        out << played.rfEnergyWithoutWaits << " Ws without trigger waits (" << played.rfEnergy << " Ws in all)";
    else
        out << played.rfEnergy << " Ws";
    out << (stopped ? ", stopped by the operator" : "") << '\n';
}

constexpr std::size_t lineWidth = 118;

} // namespace

// Every entry brings its own leading space and the line starts with one, which gives an indent of
// two. A line of 110 characters and an entry of 9 would make 119, over the width of 118, so the
// line is written out and the entry starts the next.
void printParameters(std::ostream& out, const OrderedJson& parameters)
{
    std::string line = " ";
    for (const auto& item : parameters.items()) {
        const std::string entry = " " + item.key() + "=" + valueText(item.value());
        if (line.size() + entry.size() > lineWidth) {
            out << line << '\n';
            line = " ";
        }
        line += entry;
    }
    // A line of size 1 holds only the indent, so empty parameters print nothing.
    if (line.size() > 1)
        out << line << '\n';
}

void printSummary(std::ostream& out, const Report& report, const std::string& scannerName)
{
    out << report.sequence << " on " << scannerName << ": " << (report.ok ? "done" : "FAILED") << " at "
        << stageName(report.stage);
    // A refusal by the editor itself (a value outside its limits, a file the controller would not read) carries no
    // failure status of the sequence's, and is not shown with the success it had before.
    if (report.ok || status::isFailure(report.status))
        out << ", " << describeStatus(report.status);
    out << '\n';
    if (!report.parameters.empty())
        printProtocol(out, report.parameters);
    if (report.exports)
        printExports(out, *report.exports);
    if (report.played)
        printPlayed(out, *report.played, report.stopped);
}

} // namespace scansim
