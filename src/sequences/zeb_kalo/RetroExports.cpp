/*
 * Turns a prepared protocol into the exported measurement time, energy, breath-hold figures and
 * reconstruction program. For retro-gated 2D the time is counted in heartbeats: the RR interval is
 * settled in the special card first, then beats times RR replace the loop's own time. The steps
 * share retroPrepared: exportHeartbeatTime stores the number of beats and the breath-hold time
 * there, and exportReadoutsPerBeat reads them, so it has to run later in the same preparation.
 * chooseReconstruction goes by the k-space dimension and the data rate instead of the gating flag.
 */
#include "src/sequences/zeb_kalo/RetroExports.h"

#include "src/acquisition/GradientEchoPreparation.h"
#include "src/sequences/zeb_kalo/Globals.h"

#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/CoilContext.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"

#include <cstdint>

namespace {

using gradient_echo::Preparation;

constexpr const char* functionName = "fSEQPrep";

constexpr long schemeLinesInner = 1;
constexpr long schemePartitionsInner = 2;
constexpr const char* breastProperty = "BREAST";
constexpr const char* retroProgram = "%ValdrinRavaProgs%\\RavaProgram2D_Retro";
constexpr long onlineFFTRetro = 2;
constexpr long retroParam30 = 30;
constexpr long retroParam24 = 24;
constexpr long retroParam24Value = 8;

constexpr long fallbackRRMean_ms = 1000;
constexpr long fallbackRRStdDev_ms = 20;
constexpr double usPerMs = 1000.0;

// The RR statistics of the previous retro preparation (host).
std::int16_t sLastRRMean_ms = 0;
std::int16_t sLastRRStdDev_ms = 0;

// The host keeps the card's measured RR up to date from the monitoring unit, or from the nominal beat without one;
// the controller takes it as the host left it.
void updateRRInCard(Preparation& p)
{
    if constexpr (build::isController) {
        // The controller derives the RR window from the card's values and returns before it could
        // query or overwrite them.
        m_checkRetroUI.setRRWindow(&p.prot);
        return;
    }
    std::int16_t mean = 0;
    std::int16_t sd = 0;
    // A successful query with a mean of 0 still counts as unmeasured, because a zero interval
    // would make the whole measurement time zero.
    const bool measured = fSUGetAvgCycleAndStdDev(&p.expo, mean, sd, p.prot.physiology().signal1) && mean > 0;
    if (!measured) {
        mean = static_cast<std::int16_t>(fallbackRRMean_ms);
        sd = static_cast<std::int16_t>(fallbackRRStdDev_ms);
    }
    const auto& longs = p.prot.specialCard().longs;
    const bool statisticsChanged = mean != sLastRRMean_ms || sd != sLastRRStdDev_ms;
    // The statistics arrive in milliseconds while the card holds microseconds: a mean of 850 is
    // compared and stored as 850000.
    const long mean_us = mean * static_cast<long>(usPerMs);
    const long sd_us = sd * static_cast<long>(usPerMs);
    const bool cardDiffers = longs[card::rrMean] != mean_us || longs[card::rrStdDev] != sd_us;
    // Tied to a change of the statistics, so that repeated preparations without a signal report
    // the fallback once and not every time.
    if (!measured && statisticsChanged)
        SEQ_TRACE_ERROR("%s: PMU server is not present, using RR %d +/- %d ms\n", functionName, static_cast<int>(mean),
                        static_cast<int>(sd));
    // The card is compared as well, since another protocol can carry a different RR although the
    // rhythm stayed the same. The window is renewed after the save because it is derived from the
    // protocol.
    if (statisticsChanged || cardDiffers) {
        m_checkRetroUI.saveRRInProt_us(&p.prot, mean_us, sd_us);
        m_checkRetroUI.setRRWindow(&p.prot);
    }
    sLastRRMean_ms = mean;
    sLastRRStdDev_ms = sd;
}

void traceHeartbeats(const Preparation& p, double rr, double tRetro)
{
    const RetroPrepared& r = retroPrepared;
    SEQ_TRACE_ERROR("%s: +++ RR %d +/- %d [ms]", functionName, 0, 0);
    SEQ_TRACE_ERROR("%s: +++ %ld heartbeats; RRMean %ld [ms]; Meas Time %f [ms]", functionName,
                    static_cast<long>(r.dNumberOfHeartBeats + 0.5), static_cast<long>(rr / usPerMs), tRetro / usPerMs);
    SEQ_TRACE_ERROR("%s: +++ RR Window [%ld,%ld]", functionName, m_checkRetroUI.getMinRR_ms(&p.prot),
                    m_checkRetroUI.getMaxRR_ms(&p.prot));
    SEQ_TRACE_ERROR("%s: +++ pMrProt->physiology().phases() %3ld;", functionName, p.prot.phases());
}

bool setProgram(Preparation& p, double rate, long scheme)
{
    return RunLoop.setRavaProgram(&p.prot, &p.lim, &p.expo, rate, scheme);
}

} // namespace

Status exportHeartbeatTime(Preparation& p)
{
    RetroPrepared& r = retroPrepared;
    // Written without retro gating too, so that a count from an earlier protocol is cleared to 0.
    p.expo.setPhaseCorScans(r.bRetroGated2D ? reorderResults.lines / p.segments : 0);
    if (!r.bRetroGated2D)
        return status::ok;
    updateRRInCard(p);
    const double slices = static_cast<double>(p.prot.slices());
    // Two beats are added per slice. With 3 slices, 1 average, 120 measured lines and 12 segments
    // this gives 3 * (10 + 2) = 36 beats.
    r.dNumberOfHeartBeats =
        slices * (static_cast<double>(p.prot.averages * reorderResults.linesMeasured / p.segments) + 2.0);
    const double rr = static_cast<double>(static_cast<unsigned long>(m_checkRetroUI.getRRMean_us(&p.prot)));
    const double tRetro = rr * r.dNumberOfHeartBeats;
    // The energy grows in proportion to the time; a loop time of 0 gives 0 instead of a division
    // by zero.
    const double eRetro = p.measureTime > 0.0 ? p.energy * tRetro / p.measureTime : 0.0;
    // The two extra beats are not part of the breath-hold. For 36 beats of 1000 ms and 3 slices:
    // 12 s per slice less 2 s leaves 10 s.
    r.breathHoldTime_us = tRetro / slices - 2.0 * rr;
    // A refusal here leaves the exported time and energy as they were, though the beats and the
    // breath-hold time are already stored in retroPrepared.
    if (!m_checkRetroUI.checkNPhsPerHB(&p.prot))
        return status::general;
    if constexpr (build::isController)
        traceHeartbeats(p, rr, tRetro);
    p.expo.setMeasureTimeUsec(tRetro);
    p.expo.setTotalMeasureTimeUsec(tRetro);
    p.expo.setRFEnergyInSequence_Ws(eRetro);
    p.expo.setMeasTimePerBreathholdUSec(r.breathHoldTime_us);
    return status::ok;
}

Status chooseReconstruction(Preparation& p)
{
    const long contrasts = p.prot.contrasts;
    const long segments = p.prot.segments();
    switch (p.prot.kSpace().dimension) {
    case SEQ::DIM_2: {
        // With 1 contrast and 12 segments a call counts 12 readouts, but 1 under respiratory
        // triggering.
        const long readouts = p.respiratoryTriggering() ? contrasts : contrasts * segments;
        const double rate = RunLoop.getDataRateMBytePerSec(&p.prot, &p.lim, readouts);
        return setProgram(p, rate, schemeLinesInner) ? status::ok : RunLoop.getNLSStatus();
    }
    case SEQ::DIM_3: {
        // The segments scale the finished rate here, whereas the 2D case passes them in as
        // readouts.
        const double rate = RunLoop.getDataRateMBytePerSec(&p.prot, &p.lim, contrasts) * static_cast<double>(segments);
        if (!setProgram(p, rate, schemePartitionsInner))
            return RunLoop.getNLSStatus();
        const SelectedCoilElements coils(p.prot, MeasCoilContext{});
        // The second call comes after the partitions-inner one and uses the same rate; a failure
        // of either ends the step with the loop's status.
        if (coils.isOneApplProp(breastProperty) && !setProgram(p, rate, schemeLinesInner))
            return RunLoop.getNLSStatus();
        return status::ok;
    }
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", functionName,
                        static_cast<int>(p.prot.kSpace().dimension));
        return status::general;
    }
}

Status setRetroReconstruction(Preparation& p)
{
    if (!retroPrepared.bRetroGated2D) {
        // The exports outlive a preparation: a retro-gated protocol before this one left its parameter there.
        p.expo.setRAVAProgramParam(retroParam24, 0);
        return status::ok;
    }
    p.lim.setRAVAProgramFilename(retroProgram);
    p.expo.setOnlineFFT(onlineFFTRetro);
    p.expo.setRAVAProgramParam(retroParam30, 1);
    p.expo.setRAVAProgramParam(retroParam24, retroParam24Value);
    return status::ok;
}

Status exportReadoutsPerBeat(Preparation& p)
{
    const RetroPrepared& r = retroPrepared;
    if (!r.bRetroGated2D)
        return status::ok;
    const long slices = p.prot.slices();
    if (p.prot.physiology().rspCompMode == SEQ::RESP_COMP_BREATH_HOLD) {
        // Repeats the value of exportHeartbeatTime, which must have run before; one breath-hold is
        // then counted per slice.
        p.expo.setMeasTimePerBreathholdUSec(r.breathHoldTime_us);
        p.expo.setNoOfBreathholdsPerMeas(slices);
        ZEBKernel.setMaxRelevantADCs(2 * slices);
        return status::ok;
    }
    p.expo.setMeasTimePerBreathholdUSec(0.0);
    p.expo.setNoOfBreathholdsPerMeas(0);
    // Adding 0.5 before the cast rounds to the nearest beat. One slice with 12 beats gives 12 - 2
    // = 10 relevant readouts; several slices give 0.
    p.expo.setRelevantReadoutsForMeasTime(slices > 1 ? 0 : static_cast<long>(r.dNumberOfHeartBeats + 0.5) - 2 * slices);
    ZEBKernel.setMaxRelevantADCs(p.expo.getRelevantReadoutsForMeasTime());
    return status::ok;
}
