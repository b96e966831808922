#include "scansim/io/Measurement.h"

#include "scansim/io/EventLog.h"
#include "scansim/io/FileError.h"
#include "scansim/io/StatusText.h"

#include "platform/events/EventBlock.h"
#include "platform/events/EventSink.h"
#include "platform/events/EventStatus.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/ScannerConfig.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace scansim {
namespace {

constexpr double microsecondsPerSecond = 1.0e6;
constexpr double hertzPerMegahertz = 1.0e6;

// A run that is still going after this long shows its progress, refreshed a few times a second.
constexpr std::chrono::milliseconds progressDelay{1500};
constexpr std::chrono::milliseconds progressInterval{250};
// The wall clock is read only every so many blocks: a default real-time run plays a quarter of a million.
constexpr long long blocksBetweenClockReads = 4096;

class ProgressLine
{
public:
    ProgressLine(bool enabled, double expected_us)
        : m_enabled(enabled), m_expected_us(expected_us), m_nextUpdate(std::chrono::steady_clock::now() + progressDelay)
    {
    }
    ~ProgressLine()
    {
        if (m_shown)
            std::fputs("\n", stderr);
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void update(long long blocks, std::int64_t measured_us)
    {
        if (!m_enabled || blocks % blocksBetweenClockReads != 0)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now < m_nextUpdate)
            return;
        m_nextUpdate = now + progressInterval;
        m_shown = true;
        const double measured_s = static_cast<double>(measured_us) / microsecondsPerSecond;
        if (m_expected_us > 0.0)
            std::fprintf(stderr, "\r  playing: %.1f s of %.1f s measurement time, %lld blocks", measured_s,
                         m_expected_us / microsecondsPerSecond, blocks);
        else
            std::fprintf(stderr, "\r  playing: %.1f s measurement time, %lld blocks", measured_s, blocks);
        std::fflush(stderr);
    }

private:
    bool m_enabled;
    double m_expected_us;
    std::chrono::steady_clock::time_point m_nextUpdate;
    bool m_shown = false;
};

// The one sink of a measurement: counts what was played, writes the log, hands feedback to the sequence when its
// time has come, asks for the operator's stop and shows progress.
class MeasurementSink : public events::EventSink
{
public:
    MeasurementSink(const MeasurementPlan& plan, const EntryPointTable& entries, SeqLim& lim, SeqExpo& expo,
                    EventLogWriter* log, double expected_us)
        : m_plan(plan), m_entries(entries), m_lim(lim), m_expo(expo), m_log(log),
          m_progress(plan.showProgress, expected_us)
    {
        // A stop later than the clock can count is no stop.
        constexpr double latestStop_us = 9.0e18;
        if (plan.stopAfter && *plan.stopAfter * microsecondsPerSecond < latestStop_us)
            m_stopAt_us = static_cast<std::int64_t>(*plan.stopAfter * microsecondsPerSecond);
    }

    Status blockPlayed(const events::BlockView& block) override
    {
        count(block);
        if (m_log != nullptr)
            m_log->write(block);
        const std::int64_t end = block.start + block.duration;
        m_progress.update(m_played.blocks, end);
        if (m_plan.observer != nullptr) {
            const Status observed = m_plan.observer->blockPlayed(block);
            if (status::isFailure(observed))
                return observed;
        }
        // A feedback record the sequence refuses ends the measurement with the sequence's status.
        if (feedbackDue(end)) {
            const Status delivered = deliverFeedback(end);
            if (status::isFailure(delivered))
                return delivered;
        }
        if (m_stopAt_us >= 0 && end >= m_stopAt_us) {
            m_stopRequested = true;
            return status::operatorStop;
        }
        return status::ok;
    }

    const PlayedCounts& played() const { return m_played; }
    bool stopRequested() const { return m_stopRequested; }
    Status feedbackStatus() const { return m_feedbackStatus; }

private:
    void count(const events::BlockView& block)
    {
        ++m_played.blocks;
        m_played.readouts += static_cast<long long>(block.readouts.size());
        m_played.duration += block.duration - block.triggerWait;
        m_played.elapsed = block.start + block.duration;
        const bool waiting = events::fillsTriggerWait(block);
        for (const events::RFEvent& rf : block.rfPulses) {
            m_played.rfEnergy += rf.energy;
            if (!waiting)
                m_played.rfEnergyWithoutWaits += rf.energy;
        }
    }

    // A record arrives between two blocks, once the measurement time has reached its time. Asked after every block,
    // and inline, since most blocks have none.
    bool feedbackDue(std::int64_t now) const
    {
        return m_nextRecord < m_plan.feedback.size() && m_plan.feedback[m_nextRecord].getTime_us() <= now;
    }
    Status deliverFeedback(std::int64_t now)
    {
        while (feedbackDue(now)) {
            SEQData record = m_plan.feedback[m_nextRecord++];
            const Status result = m_entries.receive(&m_lim, &m_expo, &record);
            if (status::isFailure(result)) {
                m_feedbackStatus = result;
                return result;
            }
        }
        return status::ok;
    }

    const MeasurementPlan& m_plan;
    const EntryPointTable& m_entries;
    SeqLim& m_lim;
    SeqExpo& m_expo;
    EventLogWriter* m_log;
    ProgressLine m_progress;
    PlayedCounts m_played;
    std::size_t m_nextRecord = 0;
    std::int64_t m_stopAt_us = -1;
    bool m_stopRequested = false;
    Status m_feedbackStatus = status::ok;
};

// Registers a sink for the life of the run and restores the previous one, however the run ends.
class SinkRegistration
{
public:
    explicit SinkRegistration(events::EventSink* sink) : m_previous(events::setEventSink(sink)) {}
    ~SinkRegistration() { events::setEventSink(m_previous); }
    SinkRegistration(const SinkRegistration&) = delete;
    SinkRegistration& operator=(const SinkRegistration&) = delete;

private:
    events::EventSink* m_previous;
};

std::unique_ptr<EventLogWriter> openLog(const MeasurementPlan& plan, const MrProt& prot, const ExportValues& exports)
{
    if (plan.eventsFile.empty())
        return nullptr;
    const ScannerConfig& scanner = currentScanner();
    EventLogHeader header;
    header.sequence = plan.sequence;
    header.gamma_HzPerT = scanner.gamma * hertzPerMegahertz;
    header.maxAmplitude = scanner.maxAmplitudeAbsolute;
    header.minRiseTime = scanner.minRiseTimeAbsolute;
    header.fov = encodedFieldOfView(prot);
    header.parameters = plan.parameters;
    header.exports = exportsToJson(exports);
    return std::make_unique<EventLogWriter>(plan.eventsFile, header);
}

} // namespace

ExportValues exportsOf(const SeqExpo& expo, const SeqLim& lim)
{
    ExportValues exports;
    exports.measureTime = expo.getMeasureTimeUsec();
    exports.totalTime = expo.getTotalMeasureTimeUsec();
    exports.rfEnergy = expo.getRFEnergyInSequence_Ws();
    if (expo.isTimeToKSpaceCenterDisplayed())
        exports.timeToCentre = expo.getTimeToKSpaceCenter();
    exports.sequenceString = expo.getSequenceString();
    exports.reconstructionProgram = lim.getRAVAProgramFilename();
    for (long i = 0; i < ravaProgramParams; ++i)
        exports.reconstructionParameters.push_back(expo.getRAVAProgramParam(i));
    return exports;
}

void checkAndRun(const EntryPointTable& entries, MrProt& prot, SeqLim& lim, SeqExpo& expo, const MeasurementPlan& plan,
                 Report& report)
{
    if (!plan.feedback.empty() && entries.receive == nullptr)
        throw std::invalid_argument(plan.sequence + " takes no feedback: it has no fSEQReceive.");
    report.exports = exportsOf(expo, lim);
    report.stage = Stage::Check;
    // The check plays on a quiet gradient system at time 0, as the run does: the ramps that the last measurement of
    // this process left running past its last block belong to that protocol's rotation, not to this one.
    events::resetRun();
    SEQCheckMode mode = SEQCheckMode::Normal;
    report.status = entries.check(&prot, &lim, &expo, &mode);
    if (status::isFailure(report.status))
        return;

    report.stage = Stage::Run;
    const std::unique_ptr<EventLogWriter> log = openLog(plan, prot, *report.exports);
    MeasurementSink sink(plan, entries, lim, expo, log.get(), report.exports->totalTime);
    applyRhythm(plan.rhythm);
    events::resetRun();
    {
        const SinkRegistration registration(&sink);
        report.status = entries.run(&prot, &lim, &expo);
    }
    report.played = sink.played();
    report.stopped = sink.stopRequested() && report.status == status::operatorStop;
    if (status::isFailure(sink.feedbackStatus()))
        report.messages.push_back("fSEQReceive refused a feedback record: " + describeStatus(sink.feedbackStatus()));
    if (status::isFailure(report.status) && !report.stopped) {
        const char* refusal = events::lastRefusal();
        if (refusal != nullptr && *refusal != '\0')
            report.messages.push_back(refusal);
    }
    if (log)
        log->commit();
}

} // namespace scansim
