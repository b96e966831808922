// How fast the sequences play and prepare, in-process on the host build with the hardware checks on and no event log.

#include "scansim/HostSequence.h"
#include "scansim/Measure.h"
#include "scansim/io/Report.h"

#include "platform/system/ScannerConfig.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Edits = std::vector<std::pair<std::string, std::string>>;

constexpr double endlessMeasurementSeconds = 30.0;

std::unique_ptr<scansim::HostSequence> prepared(const std::string& sequence, const Edits& edits)
{
    const scansim::BuildPaths paths{BUILD_DIR};
    auto host = std::make_unique<scansim::HostSequence>(sequence, *findScannerPreset("3t"), paths);
    host->init();
    host->newProtocol();
    for (const auto& [tag, value] : edits)
        host->editor().apply(tag, value);
    if (status::isFailure(host->prepare()))
        throw std::runtime_error(sequence + " does not prepare");
    return host;
}

// Kernel repetitions (event blocks) played a second.
void playedBlocksPerSecond(benchmark::State& state, const std::string& sequence, const Edits& edits)
{
    auto host = prepared(sequence, edits);
    const scansim::BuildPaths paths{BUILD_DIR};
    scansim::RunRequest request;
    request.build = scansim::Build::Host;
    request.stopAfter = endlessMeasurementSeconds;
    long long blocks = 0;
    for (auto _ : state) {
        scansim::Report report;
        scansim::runMeasurement(*host, request, paths, report);
        if ((status::isFailure(report.status) && !report.stopped) || !report.played)
            state.SkipWithError("the measurement failed");
        else
            blocks += report.played->blocks;
    }
    state.counters["blocks/s"] = benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsRate);
}

void preparation(benchmark::State& state, const std::string& sequence, const Edits& edits)
{
    auto host = prepared(sequence, edits);
    for (auto _ : state)
        benchmark::DoNotOptimize(host->prepare());
}

} // namespace

BENCHMARK_CAPTURE(playedBlocksPerSecond, zeb_2D, std::string("zeb"), Edits{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(playedBlocksPerSecond, zeb_3D, std::string("zeb"), Edits{{"dim", "3D"}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(playedBlocksPerSecond, zeb_vask, std::string("zeb_vask"), Edits{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(playedBlocksPerSecond, zeb_parvo, std::string("zeb_parvo"), Edits{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(preparation, zeb, std::string("zeb"), Edits{})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(preparation, zeb_3D, std::string("zeb"), Edits{{"dim", "3D"}})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(preparation, zeb_vask, std::string("zeb_vask"), Edits{})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
