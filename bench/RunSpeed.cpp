// How fast the sequences play and prepare, in-process on the host build with the hardware checks on and no event log.
// Every sequence of the catalogue that is built is measured: its new protocol and its example protocol played, a
// trial preparation, the offered values of all of its parameters and one edit that its solver has to settle.

#include "scansim/EditorRoad.h"
#include "scansim/HostSequence.h"
#include "scansim/Measure.h"
#include "scansim/Parameters.h"
#include "scansim/ScannerChoice.h"
#include "scansim/SequenceCatalog.h"
#include "scansim/io/Report.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Edits = std::vector<std::pair<std::string, std::string>>;

constexpr double endlessMeasurementSeconds = 30.0;

// Edits that leave a new protocol in conflict with its timing, for the solver to settle: the first that a sequence
// solves is measured.
const Edits conflictingEdits = {{"slices", "20"}, {"te", "60"},          {"bw", "60"},  {"matrix", "512"},
                                {"slices", "60"}, {"partitions", "128"}, {"bw", "200"}, {"tr", "2"}};

// Matrix sizes of the growth benchmarks: the lines (and, in 3D, the partitions) follow.
constexpr long smallestMatrix = 64;
constexpr long largestMatrix = 512;
constexpr long smallestPartitions = 16;
constexpr long largestPartitions = 256;
constexpr long partitionsMatrix = 128;

const scansim::BuildPaths paths{BUILD_DIR};

// The sequence loaded and initialised, its protocol edited and prepared as scansim does it.
std::unique_ptr<scansim::HostSequence> prepared(const std::string& sequence, const scansim::ProtocolStart& start,
                                                const Edits& edits)
{
    auto host =
        std::make_unique<scansim::HostSequence>(sequence, scansim::chooseScanner("3t", paths.buildDir).config, paths);
    std::vector<scansim::Edit> road;
    for (const auto& [tag, value] : edits)
        road.push_back({tag, value});
    scansim::Report report;
    if (!scansim::prepareProtocol(*host, start, road, report))
        throw std::runtime_error(sequence + " does not prepare");
    return host;
}

std::unique_ptr<scansim::HostSequence> prepared(const std::string& sequence, const Edits& edits)
{
    return prepared(sequence, scansim::ProtocolStart{}, edits);
}

std::string exampleFile(const std::string& sequence)
{
    return std::string(SOURCE_DIR) + "/protocols/" + sequence + ".json";
}

std::unique_ptr<scansim::HostSequence> example(const std::string& sequence)
{
    return prepared(sequence, scansim::ProtocolStart{exampleFile(sequence)}, {});
}

// Kernel repetitions (event blocks) played a second, the measurement's check included.
void play(benchmark::State& state, scansim::HostSequence& host)
{
    scansim::RunRequest request;
    request.build = scansim::Build::Host;
    request.stopAfter = endlessMeasurementSeconds;
    long long blocks = 0;
    for ([[maybe_unused]] auto _ : state) {
        scansim::Report report;
        scansim::runMeasurement(host, request, paths, report);
        if ((status::isFailure(report.status) && !report.stopped) || !report.played) {
            state.SkipWithError("the measurement failed");
            break;
        }
        blocks += report.played->blocks;
    }
    state.counters["blocks/s"] = benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsRate);
}

void playedNew(benchmark::State& state, const std::string& sequence, const Edits& edits)
{
    play(state, *prepared(sequence, edits));
}

void playedExample(benchmark::State& state, const std::string& sequence)
{
    play(state, *example(sequence));
}

void preparation(benchmark::State& state, const std::string& sequence, const Edits& edits)
{
    auto host = prepared(sequence, edits);
    for ([[maybe_unused]] auto _ : state)
        benchmark::DoNotOptimize(host->prepare());
}

// What `scansim limits` computes: the values each parameter offers, from the limit searches.
void limitsOfAllParameters(benchmark::State& state, const std::string& sequence)
{
    auto host = prepared(sequence, {});
    const std::vector<std::string> tags = host->editor().tags();
    for ([[maybe_unused]] auto _ : state) {
        for (const std::string& tag : tags) {
            OfferedValues offered;
            host->editor().offered(tag, offered);
            benchmark::DoNotOptimize(scansim::offeredJson(offered));
        }
    }
    state.counters["parameters"] = static_cast<double>(tags.size());
}

// The first of the conflicting edits that the solver settles, each time on the new protocol. A sequence whose handlers
// settle every one of them (its TE and TR follow their minima) is measured with the first that changes others.
bool findEdit(scansim::HostSequence& host, const MrProt& fresh, bool solvedOnly,
              std::pair<std::string, std::string>& edit)
{
    for (const auto& candidate : conflictingEdits) {
        const EditOutcome outcome = host.editor().apply(candidate.first, candidate.second);
        host.prot() = fresh;
        const bool wanted =
            solvedOnly ? outcome.result == EditResult::Solved : outcome.accepted() && !outcome.changes.empty();
        if (wanted) {
            edit = candidate;
            return true;
        }
    }
    return false;
}

void editWithConflictSolved(benchmark::State& state, const std::string& sequence)
{
    auto host = prepared(sequence, {});
    const MrProt fresh = host->prot();
    std::pair<std::string, std::string> edit;
    const bool solved = findEdit(*host, fresh, true, edit);
    if (!solved && !findEdit(*host, fresh, false, edit)) {
        state.SkipWithError("none of the conflicting edits changes anything else");
        return;
    }
    state.SetLabel(edit.first + "=" + edit.second + (solved ? "" : " (settled by the handlers)"));
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        host->prot() = fresh;
        state.ResumeTiming();
        benchmark::DoNotOptimize(host->editor().apply(edit.first, edit.second));
    }
}

// A preparation of zeb against the size of its k-space: the lines times the partitions it encodes.
void preparationGrowth(benchmark::State& state, const Edits& edits)
{
    auto host = prepared("zeb", edits);
    double lines = 0.0;
    double partitions = 1.0;
    host->editor().readNumber("lines", lines);
    if (edits.front().first == "dim")
        host->editor().readNumber("partitions", partitions);
    for ([[maybe_unused]] auto _ : state)
        benchmark::DoNotOptimize(host->prepare());
    state.SetComplexityN(static_cast<std::int64_t>(lines * partitions));
    state.counters["k-space lines"] = lines * partitions;
}

void preparationOverMatrix(benchmark::State& state)
{
    preparationGrowth(state, {{"matrix", std::to_string(state.range(0))}});
}

void preparationOverPartitions(benchmark::State& state)
{
    preparationGrowth(
        state,
        {{"dim", "3D"}, {"matrix", std::to_string(partitionsMatrix)}, {"partitions", std::to_string(state.range(0))}});
}

void registerSequence(const std::string& sequence)
{
    const auto unit = benchmark::kMillisecond;
    benchmark::RegisterBenchmark(("played/" + sequence).c_str(), playedNew, sequence, Edits{})->Unit(unit);
    if (sequence == "zeb")
        benchmark::RegisterBenchmark("played/zeb_3D", playedNew, sequence, Edits{{"dim", "3D"}})->Unit(unit);
    if (scansim::fileExists(exampleFile(sequence)))
        benchmark::RegisterBenchmark(("played_example/" + sequence).c_str(), playedExample, sequence)->Unit(unit);
    benchmark::RegisterBenchmark(("preparation/" + sequence).c_str(), preparation, sequence, Edits{})
        ->Unit(benchmark::kMicrosecond);
    if (sequence == "zeb")
        benchmark::RegisterBenchmark("preparation/zeb_3D", preparation, sequence, Edits{{"dim", "3D"}})
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("limits/" + sequence).c_str(), limitsOfAllParameters, sequence)->Unit(unit);
    benchmark::RegisterBenchmark(("edit_solved/" + sequence).c_str(), editWithConflictSolved, sequence)->Unit(unit);
}

void registerGrowth()
{
    benchmark::RegisterBenchmark("preparation_growth/zeb_2D_matrix", preparationOverMatrix)
        ->RangeMultiplier(2)
        ->Range(smallestMatrix, largestMatrix)
        ->Complexity()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("preparation_growth/zeb_3D_partitions", preparationOverPartitions)
        ->RangeMultiplier(2)
        ->Range(smallestPartitions, largestPartitions)
        ->Complexity()
        ->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    for (const scansim::SequenceEntry& entry : scansim::sequenceCatalog())
        if (scansim::fileExists(paths.plugin(entry.name)))
            registerSequence(entry.name);
    registerGrowth();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
