#include "walk/Walk.h"

#include "walk/PhysicsChecks.h"
#include "walk/RandomOperator.h"

#include "scansim/EditorRoad.h"
#include "scansim/HostSequence.h"
#include "scansim/Measure.h"
#include "scansim/ScannerChoice.h"
#include "scansim/io/FileError.h"
#include "scansim/io/Measurement.h"
#include "scansim/io/ProtocolFile.h"
#include "scansim/io/StatusText.h"
#include "tests/fixture/Playback.h"

#include "platform/events/EventStatus.h"
#include "platform/protocol/SeqEnums.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace walk {

const char* const hostCrashed = "host crashed";
const char* const hostHung = "host hung";

namespace {

// Exports of the two builds agree to the last bits of rounding.
constexpr double exportTolerance = 1e-9;
// A run whose waits for a trigger took its cap is played again for at most this many caps of measurement time.
constexpr double maxCapStretch = 10.0;
// A forced value that the editor cannot write (a fraction for a whole number) is tried again this often.
constexpr int forcedTries = 8;
// How a forked host preparation tells its verdict.
constexpr int hostPrepared = 0;
constexpr int hostRefused = 1;
constexpr int forcedNotWritable = 3;
constexpr int forcedNotStorable = 4;
constexpr int forcedThrew = 5;

// The walk's seed for one sequence on one scanner: the same pair walks the same way whatever else is walked.
std::uint64_t pairSeed(const WalkPlan& plan)
{
    constexpr std::uint64_t offset = 14695981039346656037ull;
    constexpr std::uint64_t prime = 1099511628211ull;
    std::uint64_t hash = offset ^ plan.seed;
    for (char c : plan.sequence + "@" + plan.scanner)
        hash = (hash ^ static_cast<unsigned char>(c)) * prime;
    return hash;
}

// A private folder for the protocol and event log of one case, removed with what it holds.
class Scratch
{
public:
    Scratch()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/walk.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a scratch folder in " + pattern);
        m_path = pattern;
    }
    ~Scratch()
    {
        for (const char* name : names)
            std::remove(file(name).c_str());
        ::rmdir(m_path.c_str());
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string file(const char* name) const { return m_path + "/" + name; }

    static constexpr const char* forcedProtocol = "forced.json";
    static constexpr const char* forcedReport = "forced-report.json";
    static constexpr const char* controllerEvents = "controller-events.jsonl";

private:
    static constexpr const char* names[] = {forcedProtocol, forcedReport, controllerEvents};
    std::string m_path;
};

// Keeps the blocks a run plays, up to a cap, where it stops the run as the operator would.
class BlockRecorder : public events::EventSink
{
public:
    explicit BlockRecorder(long cap) : m_cap(cap) {}
    Status blockPlayed(const events::BlockView& block) override
    {
        if (static_cast<long>(m_blocks.size()) >= m_cap) {
            m_capped = true;
            return status::operatorStop;
        }
        m_blocks.push_back(physics::copyBlock(block));
        return status::ok;
    }
    const std::vector<physics::PlayedBlock>& blocks() const { return m_blocks; }
    bool capped() const { return m_capped; }

private:
    long m_cap;
    std::vector<physics::PlayedBlock> m_blocks;
    bool m_capped = false;
};

// The host's edits and preparations run under an alarm: one that never ends kills the walker, and the driver reads
// the journal.
class Watchdog
{
public:
    explicit Watchdog(std::chrono::seconds limit) { ::alarm(static_cast<unsigned>(limit.count())); }
    ~Watchdog() { ::alarm(0); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
};

// The host build has no physiological monitoring unit: under retrospective gating its run never sees a heartbeat,
// plays dummy kernels until the heart phases run out and aborts. Such a protocol's gradients are integrated from the
// controller's event log instead.
bool hostPlaysIt(const MrProt& prot)
{
    return prot.physiology().method1 != SEQ::METHOD_RETROGATING;
}

// What the controller program played, for a protocol whose gradients are integrated from its event log.
struct ControllerLog
{
    std::string eventsFile;
    bool stopped = false; // at the played-time cap
};

bool sameNumber(double a, double b)
{
    return std::fabs(a - b) <= exportTolerance * std::max(std::fabs(a), std::fabs(b));
}

std::string exportDifference(const scansim::ExportValues& host, const scansim::ExportValues& controller)
{
    const scansim::OrderedJson a = scansim::exportsToJson(host);
    const scansim::OrderedJson b = scansim::exportsToJson(controller);
    const bool same =
        sameNumber(host.measureTime, controller.measureTime) && sameNumber(host.totalTime, controller.totalTime) &&
        sameNumber(host.rfEnergy, controller.rfEnergy) && host.sequenceString == controller.sequenceString &&
        host.reconstructionProgram == controller.reconstructionProgram;
    return same ? std::string() : "host " + a.dump() + ", controller " + b.dump();
}

// The first field in which two protocol texts differ.
std::string firstDifference(const std::string& before, const std::string& after)
{
    const scansim::OrderedJson a = scansim::OrderedJson::parse(before);
    const scansim::OrderedJson b = scansim::OrderedJson::parse(after);
    const scansim::OrderedJson patch = scansim::OrderedJson::diff(a, b);
    return patch.empty() ? std::string() : patch.front().dump();
}

class Walker
{
public:
    explicit Walker(const WalkPlan& plan)
        : m_plan(plan), m_paths{plan.buildDir}, m_scanner(scansim::chooseScanner(plan.scanner, plan.buildDir)),
          m_host(plan.sequence, m_scanner.config, m_paths), m_operator(pairSeed(plan))
    {
        m_figures.pairs = 1;
    }

    Figures walk()
    {
        const auto start = std::chrono::steady_clock::now();
        if (admitted()) {
            long forcedDone = 0;
            for (long edit = 0; edit < m_plan.edits; ++edit) {
                guarded([this] { editWithinLimits(); });
                const long forcedDue = m_plan.edits > 0 ? m_plan.forced * (edit + 1) / m_plan.edits : 0;
                for (; forcedDone < forcedDue; ++forcedDone)
                    guarded([this] { forceOutsideLimits(); });
            }
        }
        m_figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return m_figures;
    }

private:
    // A case that throws is a failure of its own; the walk goes on from a new protocol.
    template <class Case> void guarded(Case run)
    {
        try {
            run();
        } catch (const std::exception& error) {
            fail("the walk itself fails", error.what(), {});
            m_forcedEdit.reset();
            restart();
        }
    }

    std::string pairName() const { return m_plan.sequence + " on " + m_plan.scanner; }

    // fSEQInit, the system frequencies the sequence declares (scansim refuses a scanner outside them) and a new
    // protocol: a scanner that the sequence does not admit is not walked.
    bool admitted()
    {
        scansim::Report report;
        const Watchdog watchdog(m_plan.timeLimit);
        if (scansim::prepareProtocol(m_host, {}, {}, report))
            return true;
        std::string reason =
            pairName() + ": " + scansim::stageName(report.stage) + " " + scansim::describeStatus(report.status);
        if (!report.messages.empty())
            reason += ": " + report.messages.back();
        m_figures.notAdmitted.push_back(reason);
        return false;
    }

    void restart()
    {
        const Watchdog watchdog(m_plan.timeLimit);
        m_accepted.clear();
        const Status made = m_host.newProtocol();
        if (status::isFailure(made) || status::isFailure(m_host.prepare()))
            fail("a new protocol does not prepare again", scansim::describeStatus(made), {});
    }

    std::string reproducer(const std::optional<scansim::Edit>& last) const
    {
        std::string command = "scansim run " + m_plan.sequence + " --scanner " + m_plan.scanner;
        for (const scansim::Edit& edit : m_accepted)
            command += " --set " + edit.tag + "=" + edit.value;
        if (last)
            command += std::string(last->forced ? " --force " : " --set ") + last->tag + "=" + last->value;
        return command;
    }

    void journal(const scansim::Edit& edit) const
    {
        if (m_plan.journal.empty())
            return;
        std::ofstream out(m_plan.journal, std::ios::trunc);
        out << reproducer(edit) << '\n';
    }

    void fail(const std::string& kind, const std::string& detail, const std::optional<scansim::Edit>& last)
    {
        m_figures.fail({kind, pairName() + ": " + detail, reproducer(last ? last : m_forcedEdit)});
    }

    void editWithinLimits()
    {
        if (static_cast<long>(m_accepted.size()) >= m_plan.restartEvery)
            restart();
        const std::optional<scansim::Edit> edit = m_operator.withinLimits(m_host.editor());
        if (!edit) {
            fail("nothing offered", "no parameter offers a value", {});
            restart();
            return;
        }
        journal(*edit);
        ++m_figures.edits;
        const std::string before = scansim::protocolToText(m_host.prot(), m_plan.sequence);
        EditOutcome outcome;
        {
            const Watchdog watchdog(m_plan.timeLimit);
            outcome = m_host.editor().apply(edit->tag, edit->value);
        }
        switch (outcome.result) {
        case EditResult::UnknownTag:
        case EditResult::UnknownValue:
            fail("an offered value is not taken", outcome.message, edit);
            return;
        case EditResult::Refused:
            refused(*edit, before, outcome.message);
            return;
        case EditResult::Applied:
        case EditResult::Solved:
            break;
        }
        ++m_figures.accepted;
        m_figures.solved += outcome.result == EditResult::Solved ? 1 : 0;
        m_accepted.push_back(*edit);
        Status prepared = status::ok;
        {
            const Watchdog watchdog(m_plan.timeLimit);
            prepared = m_host.prepare();
        }
        if (status::isFailure(prepared)) {
            fail("an accepted protocol does not prepare", scansim::describeStatus(prepared), {});
            restart();
            return;
        }
        const std::optional<scansim::ExportValues> exports = scansim::exportsOf(m_host.expo(), m_host.limits());
        if (!hostPlaysIt(m_host.prot())) {
            if (!proveFromControllerLog(exports))
                restart();
            return;
        }
        if (!prove(m_host.prot(), exports, false) || !integrateOnHost())
            restart();
    }

    bool proveFromControllerLog(const std::optional<scansim::ExportValues>& exports)
    {
        const Scratch scratch;
        ControllerLog log{scratch.file(Scratch::controllerEvents)};
        if (!prove(m_host.prot(), exports, false, &log))
            return false;
        std::vector<physics::PlayedBlock> blocks = physics::readEventLog(log.eventsFile);
        const bool capped = static_cast<long>(blocks.size()) > m_plan.blockCap;
        if (capped)
            blocks.resize(static_cast<std::size_t>(m_plan.blockCap));
        return integrate(m_host.prot(), blocks, !capped && !log.stopped);
    }

    // What the editor offers, it accepts: only a position or a normal, of which it offers none, may be refused.
    void refused(const scansim::Edit& edit, const std::string& before, const std::string& why)
    {
        ++m_figures.refused;
        if (!isVectorTag(edit.tag))
            fail("an offered value is refused", why, edit);
        const std::string after = scansim::protocolToText(m_host.prot(), m_plan.sequence);
        if (after == before)
            return;
        fail("a refusal changed the protocol", firstDifference(before, after), edit);
        restart();
    }

    // The protocol on a freshly started controller program: prepared with the host's exports, checked, and played
    // whole up to the cap without a hardware violation and with the exported time and energy. False when it failed.
    // With a log, the program writes its events there and the log tells whether the cap stopped it.
    bool prove(const MrProt& prot, const std::optional<scansim::ExportValues>& hostExports, bool forced,
               ControllerLog* log = nullptr)
    {
        scansim::Report result;
        if (!playOnController(prot, m_plan.playCap_s, log, result))
            return false;
        // The cap counts the waits for a trigger, the export does not: a run whose waits took much of the cap is
        // played again, until it has played about the cap without them.
        const std::optional<scansim::PlayedCounts>& played = result.played;
        if (result.stopped && played && played->duration > 0 && played->elapsed > played->duration) {
            const double stretch =
                std::min(static_cast<double>(played->elapsed) / static_cast<double>(played->duration), maxCapStretch);
            const double stretched_s = m_plan.playCap_s * stretch;
            result = scansim::Report{};
            if (!playOnController(prot, stretched_s, log, result))
                return false;
        }
        const bool done = result.stopped || status::isSuccess(result.status);
        if (!done && result.stage == scansim::Stage::Prep) {
            if (!forced || hostExports)
                fail(forced ? "the controller refuses what the host prepares" : "the controller refuses",
                     scansim::describeStatus(result.status), {});
            m_figures.forcedControllerRefused += forced ? 1 : 0;
            return forced && !hostExports;
        }
        if (hostExports && result.exports) {
            const std::string difference = exportDifference(*hostExports, *result.exports);
            if (!difference.empty())
                fail("the controller exports differ", difference, {});
        }
        if (!forced)
            ++m_figures.prepared;
        if (!done && result.stage == scansim::Stage::Check) {
            // What the preparation accepts the check must pass: only a value forced outside the limits may be refused
            // there.
            if (forced) {
                ++m_figures.forcedControllerRefused;
                return true;
            }
            ++m_figures.checkRefused;
            fail("the check refuses what the controller prepared", scansim::describeStatus(result.status), {});
            return false;
        }
        m_figures.checked += forced ? 0 : 1;
        if (!done) {
            fail("the run fails after the check",
                 scansim::describeStatus(result.status) +
                     (result.messages.empty() ? "" : ": " + result.messages.back()),
                 {});
            return false;
        }
        (forced ? m_figures.forcedPlayed : m_figures.played) += 1;
        m_figures.capped += result.stopped && !forced ? 1 : 0;
        if (log != nullptr)
            log->stopped = result.stopped;
        if (!result.exports || !result.played)
            return true;
        return report(checkTotals(m_plan.sequence, prot, *result.exports, *result.played, !result.stopped));
    }

    // The protocol played on a freshly started controller program, stopped after `stopAfter_s` of measurement time.
    // False when the program was lost.
    bool playOnController(const MrProt& prot, double stopAfter_s, ControllerLog* log, scansim::Report& result)
    {
        scansim::RunRequest request;
        request.build = scansim::Build::Controller;
        request.stopAfter = stopAfter_s;
        request.scannerFile = m_scanner.file;
        request.timeLimit = m_plan.timeLimit;
        if (log != nullptr)
            request.eventsFile = log->eventsFile;
        try {
            scansim::runOnController(m_plan.sequence, prot, request, m_paths, result);
        } catch (const scansim::ControllerLost& lost) {
            fail(lost.child().timedOut ? "controller hung" : "controller crashed", lost.what(), {});
            return false;
        }
        return true;
    }

    bool report(const std::vector<PhysicsFault>& faults)
    {
        for (const PhysicsFault& fault : faults)
            fail(fault.kind, fault.detail, {});
        return faults.empty();
    }

    // The host build plays the protocol in-process up to the block cap; the played gradients are integrated.
    bool integrateOnHost()
    {
        MrProt prot = m_host.prot(); // a run may write into its protocol
        BlockRecorder recorder(m_plan.blockCap);
        scansim::MeasurementPlan plan;
        plan.sequence = m_plan.sequence;
        plan.observer = &recorder;
        scansim::Report result;
        {
            const Watchdog watchdog(m_plan.timeLimit);
            scansim::checkAndRun(m_host.entryPoints(), prot, m_host.limits(), m_host.expo(), plan, result);
        }
        if (!recorder.capped() && status::isFailure(result.status)) {
            fail("the host run fails",
                 scansim::describeStatus(result.status) +
                     (result.messages.empty() ? "" : ": " + result.messages.back()),
                 {});
            return false;
        }
        return integrate(prot, recorder.blocks(), !recorder.capped());
    }

    // The played gradients integrated at every readout and checked.
    bool integrate(const MrProt& prot, const std::vector<physics::PlayedBlock>& blocks, bool complete)
    {
        const std::vector<physics::Readout> readouts =
            physics::integrateReadouts(blocks, physics::encodingSteps(prot, m_scanner.config.gamma));
        m_figures.readouts += static_cast<long long>(readouts.size());
        return report(checkReadouts(m_plan.sequence, {prot, blocks, readouts, complete}));
    }

    void forceOutsideLimits()
    {
        for (int attempt = 0; attempt < forcedTries; ++attempt) {
            const std::optional<scansim::Edit> edit = m_operator.outsideLimits(m_host.editor());
            if (!edit)
                return;
            journal(*edit);
            const Scratch scratch;
            const std::optional<int> verdict = forceOnHost(*edit, scratch);
            if (verdict && *verdict == forcedNotWritable)
                continue;
            ++m_figures.forced;
            if (!verdict)
                return;
            // A value that the protocol file cannot hold never reaches a controller.
            if (*verdict == forcedNotStorable) {
                ++m_figures.forcedNotStorable;
                return;
            }
            const bool hostPrepares = *verdict == hostPrepared;
            (hostPrepares ? m_figures.forcedHostPrepared : m_figures.forcedHostRefused) += 1;
            const MrProt prot = scansim::readProtocolFile(scratch.file(Scratch::forcedProtocol)).prot;
            std::optional<scansim::ExportValues> hostExports;
            if (hostPrepares)
                hostExports = scansim::readReport(scratch.file(Scratch::forcedReport)).exports;
            m_forcedEdit = *edit;
            prove(prot, hostExports, true);
            m_forcedEdit.reset();
            return;
        }
    }

    // The forced value written into a copy of the walker (a child process) and prepared there as it stands. The
    // child's verdict, or none when it crashed or hung (a failure, recorded here).
    std::optional<int> forceOnHost(const scansim::Edit& edit, const Scratch& scratch)
    {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child < 0)
            throw std::runtime_error("cannot start a child for a forced value");
        if (child == 0) {
            // The child never returns into the walk: whatever happens, it ends here.
            try {
                ::_exit(forcedChild(edit, scratch));
            } catch (...) {
                ::_exit(forcedThrew);
            }
        }
        int state = 0;
        while (::waitpid(child, &state, 0) < 0)
            if (errno != EINTR)
                throw std::runtime_error("lost the child of a forced value");
        if (WIFEXITED(state) && WEXITSTATUS(state) == forcedThrew) {
            fail(hostCrashed, "preparing a forced value threw (out of memory?)", edit);
            return std::nullopt;
        }
        const int verdict = WIFEXITED(state) ? WEXITSTATUS(state) : -1;
        for (int known : {hostPrepared, hostRefused, forcedNotWritable, forcedNotStorable})
            if (verdict == known)
                return verdict;
        // Anything else is a crash: a signal, or the exit status of a sanitizer's report.
        const int signal = WIFSIGNALED(state) ? WTERMSIG(state) : 0;
        fail(signal == SIGALRM ? hostHung : hostCrashed,
             std::string("preparing a forced value: ") +
                 (signal != 0 ? ::strsignal(signal) : "exit status " + std::to_string(verdict)),
             edit);
        return std::nullopt;
    }

    int forcedChild(const scansim::Edit& edit, const Scratch& scratch)
    {
        ::alarm(static_cast<unsigned>(m_plan.timeLimit.count()));
        if (!m_host.editor().force(edit.tag, edit.value).accepted())
            return forcedNotWritable;
        try {
            scansim::saveProtocolFile(scratch.file(Scratch::forcedProtocol), m_host.prot(), m_plan.sequence);
            const Status prepared = m_host.prepare();
            if (status::isFailure(prepared))
                return hostRefused;
            scansim::Report report;
            report.exports = scansim::exportsOf(m_host.expo(), m_host.limits());
            scansim::saveReport(scratch.file(Scratch::forcedReport), report);
        } catch (const scansim::FileError&) {
            return forcedNotStorable;
        }
        return hostPrepared;
    }

    const WalkPlan& m_plan;
    scansim::BuildPaths m_paths;
    scansim::ScannerChoice m_scanner;
    scansim::HostSequence m_host;
    RandomOperator m_operator;
    Figures m_figures;
    std::vector<scansim::Edit> m_accepted;     // since the last new protocol
    std::optional<scansim::Edit> m_forcedEdit; // while its protocol is proved
};

} // namespace

Figures walkSequence(const WalkPlan& plan)
{
    Walker walker(plan);
    return walker.walk();
}

} // namespace walk
