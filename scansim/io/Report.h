#pragma once
// The result of a scansim command as other programs read it (the names are fixed; more may be added), and the small
// result that a controller program hands back to scansim, which is the same document without the editor's parts.

#include "platform/system/Status.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace scansim {

using OrderedJson = nlohmann::ordered_json;

// The stages of a command, in the order they are reached.
enum class Stage
{
    Init,
    Edit,
    Prep,
    Check,
    Run,
};
const char* stageName(Stage stage);
std::optional<Stage> stageFromName(const std::string& name);

struct ExportValues
{
    double measureTime = 0.0;  // us
    double totalTime = 0.0;    // us
    double rfEnergy = 0.0;     // Ws
    double timeToCentre = 0.0; // s from the start to the k-space centre, where the sequence shows it; else 0
    std::string sequenceString;
    std::string reconstructionProgram;
    std::vector<long> reconstructionParameters; // the program's parameters, by index
};

// What was played: event blocks, readouts (those switched on), time and RF energy.
struct PlayedCounts
{
    long long blocks = 0;
    long long readouts = 0;
    long long duration = 0; // us, the blocks' own durations: waits for a trigger are left out
    long long elapsed = 0;  // us, from the start of the run to the end of the last block, waits included
    double rfEnergy = 0.0;  // Ws
    // Ws, the RF of the blocks that fill a wait for a trigger left out: what the exported energy holds
    double rfEnergyWithoutWaits = 0.0;
};

// An edit's effect on another parameter.
struct ParameterChange
{
    std::string tag;
    std::string before;
    std::string after;
};

struct Report
{
    std::string sequence;
    bool ok = false;
    Stage stage = Stage::Init;
    Status status = status::ok;
    bool stopped = false; // the operator's stop ended the run
    std::vector<std::string> messages;
    OrderedJson parameters = OrderedJson::object(); // tag -> value, numbers in ms and mm, options by name
    std::vector<ParameterChange> changes;
    std::optional<ExportValues> exports;
    std::optional<PlayedCounts> played;
    std::optional<OrderedJson> limits; // tag -> [[first, last, step], ...] or [option, ...]
};

// The exports as the report and the event log's first line show them.
OrderedJson exportsToJson(const ExportValues& exports);

std::string reportToText(const Report& report);
// Writes atomically.
void saveReport(const std::string& path, const Report& report);
// Reads a report or a controller's result. Throws FileError.
Report readReport(const std::string& path);

} // namespace scansim
