/*
 * Turns a Report into JSON text and back, so that other programs and a controller can exchange
 * results with scansim as files. Writing goes through reportToText, which emits every section
 * except absent limits; reading goes through readReport, which checks the fields it takes. The
 * reader takes back only part of what is written: parameters, changes and limits stay at their
 * defaults. A key that both sides use is spelled out in each, so the two spellings must change
 * together.
 */
#include "scansim/io/Report.h"

#include "scansim/io/AtomicFile.h"
#include "scansim/io/FileError.h"
#include "scansim/io/Json.h"
#include "scansim/io/StatusText.h"

#include "platform/protocol/SeqExpo.h"

#include <climits>
#include <cstdlib>

namespace scansim {
namespace {

struct StageName
{
    Stage stage;
    const char* name;
};

// Serves both directions, stageName and stageFromName, so a stage written to a report can be read
// back. A stage added to the enum needs a row here, or it would be written as "init"; the message
// in readReport lists the names by hand as well.
constexpr StageName stageNames[] = {
    {Stage::Init, "init"}, {Stage::Edit, "edit"}, {Stage::Prep, "prep"}, {Stage::Check, "check"}, {Stage::Run, "run"},
};

constexpr std::size_t maxMessages = 1000;
constexpr std::size_t maxText = 1u << 16;
constexpr long long maxCount = 1LL << 53; // exact in a JSON number
constexpr std::size_t maxReconstructionParameters = ravaProgramParams;

OrderedJson playedToJson(const PlayedCounts& played)
{
    OrderedJson json;
    json["blocks"] = played.blocks;
    json["readouts"] = played.readouts;
    json["duration"] = played.duration;
    json["elapsed"] = played.elapsed;
    json["rf_energy"] = played.rfEnergy;
    json["rf_energy_without_waits"] = played.rfEnergyWithoutWaits;
    return json;
}

// The five fields read first are required. The other two may be missing, and then stay at 0 and
// empty.
ExportValues readExports(const JsonField& field)
{
    ExportValues exports;
    exports.measureTime = field.member("measure_time").number();
    exports.totalTime = field.member("total_time").number();
    exports.rfEnergy = field.member("rf_energy").number();
    exports.sequenceString = field.member("sequence_string").text(maxText);
    exports.reconstructionProgram = field.member("reconstruction_program").text(maxText);
    if (field.has("time_to_centre"))
        exports.timeToCentre = field.member("time_to_centre").number();
    if (field.has("reconstruction_parameters")) {
        const JsonField parameters = field.member("reconstruction_parameters");
        const std::size_t count = parameters.arraySize(maxReconstructionParameters);
        // Elements are appended in file order, so a parameter's place in the array is its index.
        for (std::size_t i = 0; i < count; ++i)
            exports.reconstructionParameters.push_back(parameters.element(i).integer(LONG_MIN, LONG_MAX));
    }
    return exports;
}

PlayedCounts readPlayed(const JsonField& field)
{
    PlayedCounts played;
    played.blocks = field.member("blocks").wideInteger(0, maxCount);
    played.readouts = field.member("readouts").wideInteger(0, maxCount);
    played.duration = field.member("duration").wideInteger(0, maxCount);
    played.elapsed = field.member("elapsed").wideInteger(0, maxCount);
    played.rfEnergy = field.member("rf_energy").number();
    // A file without this field is read as a run with no filled waits: both energies are then the
    // same.
    played.rfEnergyWithoutWaits =
        field.has("rf_energy_without_waits") ? field.member("rf_energy_without_waits").number() : played.rfEnergy;
    return played;
}

// Accepts "0x" and eight hexadecimal digits, the form that statusHex writes. The length of 10
// keeps the value within 32 bits, and the end pointer catches a bad digit: for "0x2814000G"
// strtoul stops at the G, one character short of the end, and the field is refused.
Status readStatus(const JsonField& field)
{
    const std::string text = field.text(16);
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (text.size() != 10 || text.compare(0, 2, "0x") != 0 || end != text.c_str() + text.size())
        field.fail("\"" + text + "\" is not a status word like 0x28140002");
    return static_cast<Status>(value);
}

} // namespace

OrderedJson exportsToJson(const ExportValues& exports)
{
    OrderedJson json;
    json["measure_time"] = exports.measureTime;
    json["total_time"] = exports.totalTime;
    json["rf_energy"] = exports.rfEnergy;
    json["sequence_string"] = exports.sequenceString;
    json["reconstruction_program"] = exports.reconstructionProgram;
    json["time_to_centre"] = exports.timeToCentre;
    json["reconstruction_parameters"] = exports.reconstructionParameters;
    return json;
}

const char* stageName(Stage stage)
{
    for (const StageName& entry : stageNames)
        if (entry.stage == stage)
            return entry.name;
    return "init";
}

std::optional<Stage> stageFromName(const std::string& name)
{
    for (const StageName& entry : stageNames)
        if (name == entry.name)
            return entry.stage;
    return std::nullopt;
}

std::string reportToText(const Report& report)
{
    OrderedJson json;
    json["sequence"] = report.sequence;
    json["ok"] = report.ok;
    json["stage"] = stageName(report.stage);
    json["status"] = statusHex(report.status);
    json["status_meaning"] = statusMeaning(report.status);
    json["stopped"] = report.stopped;
    json["messages"] = report.messages;
    json["parameters"] = report.parameters;
    // Made an array up front, so that a report without changes has [] here and not null.
    OrderedJson changes = OrderedJson::array();
    for (const ParameterChange& change : report.changes)
        changes.push_back({{"tag", change.tag}, {"before", change.before}, {"after", change.after}});
    json["changes"] = changes;
    // Absent exports or played counts are written as {}, so a reader always finds the keys;
    // readReport takes an empty object for absence. Limits are different: without them the key is
    // left out.
    json["exports"] = report.exports ? exportsToJson(*report.exports) : OrderedJson::object();
    json["played"] = report.played ? playedToJson(*report.played) : OrderedJson::object();
    if (report.limits)
        json["limits"] = *report.limits;
    return json.dump(2) + "\n";
}

void saveReport(const std::string& path, const Report& report)
{
    writeFileAtomically(path, reportToText(report));
}

Report readReport(const std::string& path)
{
    const Json document = parseJsonFile(path);
    const JsonField root(path, document);
    Report report;
    report.sequence = root.member("sequence").text(maxText);
    report.ok = root.member("ok").boolean();
    const JsonField stage = root.member("stage");
    const auto known = stageFromName(stage.text(maxText));
    if (!known)
        stage.fail("is not one of init, edit, prep, check, run");
    report.stage = *known;
    report.status = readStatus(root.member("status"));
    // Optional from here on: a document without these fields leaves the run not stopped, without
    // messages, exports or played counts.
    if (root.has("stopped"))
        report.stopped = root.member("stopped").boolean();
    if (root.has("messages")) {
        const JsonField messages = root.member("messages");
        for (std::size_t i = 0, n = messages.arraySize(maxMessages); i < n; ++i)
            report.messages.push_back(messages.element(i).text(maxText));
    }
    if (root.has("exports") && !root.member("exports").raw().empty())
        report.exports = readExports(root.member("exports"));
    if (root.has("played") && !root.member("played").raw().empty())
        report.played = readPlayed(root.member("played"));
    return report;
}

} // namespace scansim
