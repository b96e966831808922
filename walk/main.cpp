// walk: a seeded random operator edits every sequence on every scanner that it admits, and proves each protocol on
// a freshly started controller build. Each pair of sequence and scanner is walked by a worker process of its own, a
// few at a time; the figures are added up and printed, and the exit status is 1 when anything failed.
//
//   walk --seed 7 --edits 200 --forced 200 --sequences zeb,ustrel --scanners 3t,1.5t --jobs 3 --summary walk.json

#include "walk/Walk.h"

#include "scansim/ChildProcess.h"
#include "scansim/Paths.h"
#include "scansim/SequenceCatalog.h"
#include "scansim/io/AtomicFile.h"

#include "platform/system/ScannerConfig.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using walk::Figures;
using walk::WalkPlan;

// With --help or an option that cannot be parsed, the status comes from CLI11 instead of these
// three.
constexpr int exitPassed = 0;
constexpr int exitFailed = 1;
constexpr int exitBadUsage = 2;

// The plan in here is a template. Its sequence and scanner stay at their defaults after parsing,
// and runWorker sets them for each pair from the two lists. The same struct serves the parent and
// its workers; the worker flag decides which of the two roles the process plays.
struct Arguments
{
    WalkPlan plan;
    std::vector<std::string> sequences;
    std::vector<std::string> scanners;
    unsigned jobs = 1;
    std::string summary;
    bool worker = false;
    // Kept as a plain number so that the option can be parsed into it and handed on to a worker as
    // text; parseAndWalk converts it into plan.timeLimit.
    long timeLimit_s = 60;
    long memoryLimit_MB = 4096;
};

// A walker and the programs it starts stay within this much memory: a forced count can ask for tables of any size,
// and on a shared machine that must end the case, not the machine. 0: no limit (a sanitizer's shadow memory needs
// its address space).
void limitMemory(long megabytes)
{
    // The type matters: the default of 4096 MB is 4294967296 bytes, which does not fit in 32 bits,
    // so both factors are rlim_t before they are multiplied.
    constexpr rlim_t bytesPerMegabyte = 1024 * 1024;
    if (megabytes <= 0)
        return;
    // Soft and hard limit are equal, so an unprivileged process cannot raise its limit again.
    // Programs started later inherit it, and it counts for each process by itself, not for their
    // sum.
    const rlimit memory{static_cast<rlim_t>(megabytes) * bytesPerMegabyte,
                        static_cast<rlim_t>(megabytes) * bytesPerMegabyte};
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_AS, &memory) != 0 || ::setrlimit(RLIMIT_CORE, &noCore) != 0)
        throw std::runtime_error("cannot limit the walker's memory");
}

// A sequence counts as built only when both its plug-in and its controller program exist, because
// the walk needs the two. The names keep the order of the catalog.
std::vector<std::string> builtSequences(const std::string& buildDir)
{
    const scansim::BuildPaths paths{buildDir};
    std::vector<std::string> names;
    for (const scansim::SequenceEntry& entry : scansim::sequenceCatalog())
        if (scansim::fileExists(paths.plugin(entry.name)) &&
            scansim::fileExists(paths.controller(entry.name, scansim::Build::Controller)))
            names.push_back(entry.name);
    return names;
}

// A file that is missing or cannot be opened gives an empty string, not an error; walkInWorker
// relies on this when a worker died before it wrote its journal.
std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One pair in a worker process: its figures, or the failure of a worker that did not come back.
Figures walkInWorker(const Arguments& arguments, const std::string& sequence, const std::string& scanner)
{
    // mkdtemp writes the unique name over the X's, so this has to be a writable array and not a
    // string literal. Each pair gets its own folder, so workers running at once do not share a
    // summary or journal.
    char folder[] = "/tmp/walk-worker.XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        throw std::runtime_error("cannot create a folder for a worker");
    const std::string summary = std::string(folder) + "/summary.json";
    const std::string journal = std::string(folder) + "/journal";
    const WalkPlan& plan = arguments.plan;
    // The worker is this same program, restricted to one sequence and one scanner. A new option
    // that influences the walk must be added here too, or the worker runs with its default. The
    // build folder is not passed, since the worker derives it from its own executable.
    const std::vector<std::string> command = {scansim::executableDir() + "/walk",
                                              "--worker",
                                              "--sequences",
                                              sequence,
                                              "--scanners",
                                              scanner,
                                              "--seed",
                                              std::to_string(plan.seed),
                                              "--edits",
                                              std::to_string(plan.edits),
                                              "--forced",
                                              std::to_string(plan.forced),
                                              "--restart",
                                              std::to_string(plan.restartEvery),
                                              "--cap",
                                              std::to_string(plan.playCap_s),
                                              "--blocks",
                                              std::to_string(plan.blockCap),
                                              "--timeout",
                                              std::to_string(arguments.timeLimit_s),
                                              "--memory",
                                              std::to_string(arguments.memoryLimit_MB),
                                              "--summary",
                                              summary,
                                              "--journal",
                                              journal};
    const scansim::ChildResult child = scansim::runChild(command);
    Figures figures;
    // The exit status is not looked at: a worker that found failures exits with 1 but has written
    // its summary, and those failures are in the figures read here.
    if (child.exited && scansim::fileExists(summary)) {
        figures = walk::figuresFromJson(scansim::OrderedJson::parse(readText(summary)));
    } else {
        // No figures came back, so the pair is counted by hand and gets one failure, with the last
        // journal entry as the case that was running. Edits made before the end are not counted.
        figures.pairs = 1;
        std::string last = readText(journal);
        if (!last.empty() && last.back() == '\n')
            last.pop_back();
        // A worker ended by SIGALRM counts as hung; every other end without a usable summary
        // counts as crashed, including an ordinary exit with status 2 after an exception.
        const bool hung = !child.exited && child.signal == SIGALRM;
        figures.fail({hung ? walk::hostHung : walk::hostCrashed,
                      sequence + " on " + scanner + ": the walker " + scansim::describeChild(child), last});
    }
    // The files go first, since rmdir removes only an empty folder.
    std::remove(summary.c_str());
    std::remove(journal.c_str());
    ::rmdir(folder);
    return figures;
}

// Builds the full product of sequences and scanners, so two sequences on two scanners give four
// pairs, and lets the threads take them from one shared index. A thread mostly waits for its
// worker process, so jobs bounds the number of processes.
Figures drive(const Arguments& arguments)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& sequence : arguments.sequences)
        for (const std::string& scanner : arguments.scanners)
            pairs.emplace_back(sequence, scanner);
    Figures total;
    // Guards next, total and the progress lines on std::cerr.
    std::mutex lock;
    std::size_t next = 0;
    const auto start = std::chrono::steady_clock::now();
    auto work = [&]() {
        for (;;) {
            std::pair<std::string, std::string> pair;
            {
                // Held only while a pair is taken; were it still held during walkInWorker, the
                // pairs would run one after another.
                const std::lock_guard<std::mutex> guard(lock);
                if (next >= pairs.size())
                    return;
                pair = pairs[next++];
            }
            const Figures figures = walkInWorker(arguments, pair.first, pair.second);
            const std::lock_guard<std::mutex> guard(lock);
            total.add(figures);
            std::cerr << "walk: " << pair.first << " on " << pair.second << ": " << figures.edits << " edits, "
                      << figures.forced << " forced, " << figures.failureCount() << " failures, " << figures.seconds
                      << " s\n";
        }
    };
    std::vector<std::thread> workers;
    // With --jobs 0 one thread still runs. Threads beyond the number of pairs find the index at
    // the end and return.
    for (unsigned j = 0; j < std::max(1u, arguments.jobs); ++j)
        workers.emplace_back(work);
    // total may be read without the lock only after all threads have been joined.
    for (std::thread& worker : workers)
        worker.join();
    // The time of the whole walk, not the sum of the workers'.
    total.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return total;
}

void writeSummary(const std::string& path, const Figures& figures)
{
    if (!path.empty())
        scansim::writeFileAtomically(path, walk::toJson(figures).dump(2) + "\n");
}

int runWorker(Arguments& arguments)
{
    // The sequences' traces and those of the controller programs started from here are not the walk's output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        return exitBadUsage;
    // Set before any sequence is walked, so that it holds for everything walkSequence loads or
    // starts.
    limitMemory(arguments.memoryLimit_MB);
    Figures total;
    for (const std::string& sequence : arguments.sequences)
        for (const std::string& scanner : arguments.scanners) {
            WalkPlan plan = arguments.plan;
            plan.sequence = sequence;
            plan.scanner = scanner;
            total.add(walk::walkSequence(plan));
        }
    // Written before the status is returned, so the parent gets the figures even when there are
    // failures.
    writeSummary(arguments.summary, total);
    return total.failureCount() == 0 ? exitPassed : exitFailed;
}

int parseAndWalk(int argc, char** argv)
{
    Arguments arguments;
    WalkPlan& plan = arguments.plan;
    // No option changes this folder; it is set before parsing because builtSequences needs it when
    // no sequences are named.
    plan.buildDir = scansim::executableDir();
    CLI::App app{"Random edits within the offered limits and values forced outside them, each protocol proved on a "
                 "freshly started controller build."};
    app.add_option("--seed", plan.seed, "seed of the random operator");
    app.add_option("--edits", plan.edits, "edits within the limits, per sequence and scanner");
    app.add_option("--forced", plan.forced, "values forced outside the limits, per sequence and scanner");
    app.add_option("--sequences", arguments.sequences, "the sequences (default: every one built)")->delimiter(',');
    app.add_option("--scanners", arguments.scanners, "the scanners (default: all)")->delimiter(',');
    app.add_option("--restart", plan.restartEvery, "accepted edits from one new protocol");
    app.add_option("--cap", plan.playCap_s, "measurement time the controller plays at most, s");
    app.add_option("--blocks", plan.blockCap, "blocks of the host's run whose gradients are integrated");
    app.add_option("--timeout", arguments.timeLimit_s, "wall-clock limit of one case, s");
    app.add_option("--memory", arguments.memoryLimit_MB, "memory of a walker and its programs, MB (0: no limit)");
    app.add_option("--jobs", arguments.jobs, "pairs walked at once");
    app.add_option("--summary", arguments.summary, "the figures as JSON");
    // The empty group keeps this option and --worker out of the help text; walkInWorker passes
    // them.
    app.add_option("--journal", plan.journal, "worker: the case being run")->group("");
    app.add_flag("--worker", arguments.worker, "walk in this process")->group("");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A request for help also arrives here as a ParseError; exit prints the matching text and
        // returns the status.
        return app.exit(error);
    }
    if (arguments.sequences.empty())
        arguments.sequences = builtSequences(plan.buildDir);
    if (arguments.scanners.empty())
        arguments.scanners = scannerPresetNames();
    // plan refers to arguments.plan, so the value set here reaches both runWorker and drive.
    plan.timeLimit = std::chrono::seconds(arguments.timeLimit_s);
    try {
        if (arguments.worker)
            return runWorker(arguments);
        const Figures figures = drive(arguments);
        writeSummary(arguments.summary, figures);
        std::cout << walk::describe(figures);
        return figures.failureCount() == 0 ? exitPassed : exitFailed;
    } catch (const std::exception& error) {
        std::cerr << "walk: " << error.what() << '\n';
        return exitBadUsage;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Catches what is thrown outside the inner try block, such as while the default lists are
    // filled in.
    try {
        return parseAndWalk(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "walk: " << error.what() << '\n';
        return exitBadUsage;
    }
}
