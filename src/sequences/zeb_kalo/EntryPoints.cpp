// The entry points that the measurement software calls: preparation, check, run and the feedback of a running
// measurement. fSEQInit lives with the limits.

#include "src/acquisition/GradientEchoEntryPoints.h"
#include "src/sequences/zeb_kalo/Globals.h"
#include "src/sequences/zeb_kalo/KernelCallback.h"
#include "src/sequences/zeb_kalo/Preparation.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SEQData.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/EntryPoints.h"
#include "platform/system/HardwareProxies.h"
#include "src/common/Trace.h"

#include <initializer_list>

namespace {

// Two pairs played four times in 2D and four pairs played twice in 3D both come to eight entries,
// so the check names as many lines for either dimension.
constexpr int twoDimensionalRepeats = 4;
constexpr int threeDimensionalRepeats = 2;

struct LinePartition
{
    long line;
    long partition;
};

// The list is repeated as a whole, not pair by pair: two pairs A and B go to the loop as A, B, A,
// B and so on, in the order given by the caller.
void checkPairs(std::initializer_list<LinePartition> pairs, int repeats)
{
    for (int t = 0; t < repeats; ++t)
        for (const LinePartition& pair : pairs)
            RunLoop.setPairsOfLinesPartitionToCheck(pair.line, pair.partition);
}

// The corners of k-space that the check plays: the first and last line in 2D, the four corners of a slab, and for an
// elliptical slab the ends of the centre line and of the centre partition.
bool nameLinesToCheck(const MrProt& prot)
{
    // The counts come from the last reordering, which must already match this protocol. Lines and
    // partitions are numbered from zero, so 256 lines give a last line of 255.
    const ReorderingResults& r = reorderResults;
    const long lastLine = r.lines - 1;
    const long lastPartition = r.partitions - 1;
    switch (prot.kSpace().dimension) {
    case SEQ::DIM_2:
        checkPairs({{0, 0}, {lastLine, 0}}, twoDimensionalRepeats);
        return true;
    case SEQ::DIM_3:
        // Elliptical scanning omits the corners of the slab, so the extremes are taken on the two
        // axes through the centre, where lines are still acquired.
        if (prot.kSpace().ellipticalScanning)
            checkPairs({{0, r.centrePartition},
                        {lastLine, r.centrePartition},
                        {r.centreLine, 0},
                        {r.centreLine, lastPartition}},
                       threeDimensionalRepeats);
        else
            checkPairs({{0, 0}, {0, lastPartition}, {lastLine, 0}, {lastLine, lastPartition}}, threeDimensionalRepeats);
        return true;
    // No pair is named for another dimension; fSEQCheck turns the false into an error before the
    // loop is started.
    default:
        return false;
    }
}

const char* arrhythmiaText(long mode)
{
    switch (mode) {
    case card::arrhythmiaNone:
        return "Arrhythmia detection is NOT active";
    case card::arrhythmiaIgnore:
        return "Arrhythmia detection IGNORE";
    case card::arrhythmiaRepeat:
        return "Arrhythmia detection REPEAT";
    default:
        return "Arrhythmia detection ??UNKNOWN??";
    }
}

// Apart from tracing, this hands the card's debug switch to the loop, and only when retrogating is
// active; otherwise the loop keeps the setting it had.
void traceGating(MrProt* prot, SeqExpo* expo)
{
    const checkRetroUI& ui = m_checkRetroUI;
    if (ui.isRetroActive(prot)) {
        RunLoop.setbRetroDebugMode(ui.isDebugMode(prot));
        SEQ_TRACE_ERROR("Triggered retrogating is active\n");
        SEQ_TRACE_ERROR("%s", arrhythmiaText(ui.getArrhythmiaMode(prot)));
        SEQ_TRACE_ERROR("pMrProt->physiology().phases() %3ld\n", prot->phases());
        // Adding 0.5 before the cast rounds to the nearest whole beat: 12.6 prepared heartbeats
        // are shown as 13.
        SEQ_TRACE_ERROR("No. of Heartbeats %3ld\n", static_cast<long>(retroPrepared.dNumberOfHeartBeats + 0.5));
        // The protocol holds the full width of the window, so half of it lies on each side of the
        // target: 200 is shown as +/- 100.
        SEQ_TRACE_ERROR("Target RR %ld +/- %ld [ms]", ui.getTargetRR_ms(prot), ui.getRRAccepanceWindow_ms(prot) / 2);
        SEQ_TRACE_ERROR("MinRR_ms %ld", ui.getMinRR_ms(prot));
        SEQ_TRACE_ERROR("MaxRR_ms %ld", ui.getMaxRR_ms(prot));
        SEQ_TRACE_ERROR("isORBUTrace %d", ui.isORBUTrace(prot) ? 1 : 0);
        SEQ_TRACE_ERROR("isDebugMode %d", ui.isDebugMode(prot) ? 1 : 0);
    } else {
        SEQ_TRACE_ERROR("Triggered retrogating is NOT active\n");
        SEQ_TRACE_ERROR("pMrProt->physiology().phases() %3ld\n", prot->phases());
    }
    SEQ_TRACE_ERROR("ORBU3 is%s installed", ui.isORBU3Installed(prot) ? "" : " NOT");
    SEQ_TRACE_ERROR("PMU poll interval %ld", ui.getPMUPollInterval(prot));
    SEQ_TRACE_ERROR("MeasTimePerBreathhold       = %9.3f ms", expo->getMeasTimePerBreathholdUSec() / 1000.0);
    SEQ_TRACE_ERROR("NoOfBreathholdsPerMeas      = %ld", expo->getNoOfBreathholdsPerMeas());
    SEQ_TRACE_ERROR("RelevantReadoutsForMeasTime = %ld", expo->getRelevantReadoutsForMeasTime());
}

} // namespace

extern "C" SEQ_EXPORT Status fSEQPrep(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    // The proxy is a function-local static, so it is constructed once, at the first preparation,
    // and kept for later ones. The cast only silences the warning about an unused variable.
    static const MSUProxy theMSU;
    (void)theMSU;
    return prepareRetroSequence(*prot, *lim, *expo);
}

extern "C" SEQ_EXPORT Status fSEQCheck(MrProt* prot, SeqLim* lim, SeqExpo* expo, SEQCheckMode*)
{
    // The pairs must be named before RunLoop.check, which is the call that plays them.
    if (!nameLinesToCheck(*prot)) {
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", "fSEQCheck",
                        static_cast<int>(prot->kSpace().dimension));
        return status::general;
    }
    // The loop reports failure only as false; the reason is fetched from its own status.
    if (!RunLoop.check(fSEQRunKernel, prot, lim, expo, asSLC, ZEBKernel.ADC()))
        return RunLoop.getNLSStatus();
    return status::ok;
}

extern "C" SEQ_EXPORT Status fSEQRun(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    // The gating trace belongs inside the callable and ahead of run_new, because it also sets the
    // loop's debug mode, which has to be in place before the first kernel call. The kernel
    // callback, slice positions and ADC are the same as in fSEQCheck.
    return gradient_echo::runTraced(RunLoop, *lim, [&] {
        traceGating(prot, expo);
        return RunLoop.run_new(fSEQRunKernel, prot, lim, expo, asSLC, ZEBKernel.ADC());
    });
}

extern "C" SEQ_EXPORT Status fSEQReceive(SeqLim* lim, SeqExpo* expo, SEQData* data)
{
    return gradient_echo::receive(RunLoop, RTControl, lim, expo, data);
}
