/*
 * Keeps calling the kernel with readouts off until a cardiac trigger or a time-out ends the wait,
 * then plays the rounds of the trigger delay. prep turns the protocol's times into counts of
 * rounds and checks, and run refuses to start without it or without a kernel callback. Within run,
 * waitForTrigger alternates between playRound, the real-time wake-up and isTriggerFound, which
 * share the trigger flag. A failing step stores its status through stopOn and unwinds as false
 * through all callers.
 */
#include "src/sequences/zeb_kalo/SteadyStateTriggerRetro.h"

#include "platform/events/EventBlock.h"
#include "platform/loops/FillTime.h"
#include "platform/loops/LoopStatus.h"
#include "platform/protocol/MrProt.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr const char* prepName = "SeqBuildBlockSteadyStateTriggerRetro::prep";
constexpr const char* runName = "SeqBuildBlockSteadyStateTriggerRetro::run";
constexpr const char* checkName = "SeqBuildBlockSteadyStateTriggerRetro::isTriggerFound";
constexpr double usPerMs = 1000.0;
// A kernel or fill status with both top bits set ends the wait; a warning does not.
constexpr Status errorSeverity = 0xC0000000u;

bool isError(Status s)
{
    // Both bits must be set: 0xC0000001 is an error, while 0x80000001 lets the wait go on.
    return (s & errorSeverity) == errorSeverity;
}

// The host has no monitoring unit: one count for every block finds a trigger on every fifth check.
long hostChecks = 0;

} // namespace

SeqBuildBlockSteadyStateTriggerRetro::SeqBuildBlockSteadyStateTriggerRetro(SBBList* pList) : SeqBuildBlock(pList) {}

SeqBuildBlockSteadyStateTriggerRetro::~SeqBuildBlockSteadyStateTriggerRetro() = default;

void SeqBuildBlockSteadyStateTriggerRetro::setdMaxDurationWithoutNewTriggerIn_ms(double d)
{
    // prep derives the permitted number of checks from this duration, so the old count must not be
    // used with the new value.
    if (isPrepared()) {
        SEQ_TRACE_INFO("%s SBBSteadyStateTrigger is no longer prepared.\n",
                       "SeqBuildBlockSteadyStateTriggerRetro::setdMaxDurationWithoutNewTriggerIn_ms");
        setPrepared(false);
    }
    m_dMaxDurationWithoutNewTrigger_ms = d;
}

bool SeqBuildBlockSteadyStateTriggerRetro::refuse(const char* text)
{
    // The text serves as the format string, so each text passed in needs exactly one %s for the
    // method name.
    SEQ_TRACE_INFO(text, prepName);
    m_NLSStatus = status::loopFailed;
    return false;
}

bool SeqBuildBlockSteadyStateTriggerRetro::prep(MrProt* pProt, SeqLim* /*pLim*/, SeqExpo* /*pExpo*/)
{
    // Cleared first, so that a refused protocol leaves the block unprepared even if an earlier
    // prep had succeeded.
    setPrepared(false);
    const MrPreparations& preps = pProt->preparations();
    if (preps.inversion != SEQ::INVERSION_OFF || preps.saturationRecovery != SEQ::SATREC_NONE || preps.darkBlood)
        return refuse("%s Magnetization preparation pulse (IR, SR, DB) is not supported.\n");
    m_lPhysioSignal = pProt->physiology().signal1;
    if (m_lPhysioSignal == SEQ::SIGNAL_NONE)
        return refuse("%s No valid physio signal found. \n");
    const long segments = pProt->segments();
    const long tr = pProt->tr()[0];
    if (segments <= 0 || m_lInnerSliceLoop <= 0 || tr <= 0)
        return refuse("%s No of segments, inner loops, or TR are equal or smaller than zero. \n");
    // In 64 bits: a delay of seconds times many segments passes a 32-bit long.
    const std::int64_t delay = pProt->physiology().signal(m_lPhysioSignal).triggerDelay_us;
    // A round holds one kernel per inner slice, each counted as TR divided by segments. A delay of
    // 100000 us with 10 segments, 2 inner slices and a TR of 50000 us gives 10 rounds. Multiplying
    // before dividing limits the rounding; a remaining part of a round is dropped.
    m_lTriggerDelayRounds = static_cast<long>(delay * segments / m_lInnerSliceLoop / tr);
    // The time-out becomes a number of checks: 2000 ms with a TR of 50000 us and 10 segments
    // allows 400 checks.
    m_lMaxChecksWithoutNewTrigger = static_cast<long>(m_dMaxDurationWithoutNewTrigger_ms * usPerMs /
                                                      static_cast<double>(tr) * static_cast<double>(segments));
    if constexpr (build::isController)
        m_pPmu = std::make_unique<CPmuSequence>();
    m_NLSStatus = status::ok;
    setPrepared(true);
    return true;
}

bool SeqBuildBlockSteadyStateTriggerRetro::isTriggerFound()
{
    if constexpr (build::isHost) {
        // With the limit at 4, counts 0 to 3 find nothing and step on; count 4 finds the trigger
        // and starts again at 0.
        m_bTriggerFound = hostChecks >= m_lDebugDummyScans;
        hostChecks = m_bTriggerFound ? 0 : hostChecks + 1;
        if (m_bTriggerFound && m_bDebugModeActive)
            SEQ_TRACE_INFO("%s >>>>>>>>>>>>>>>>>>   Trigger found   <<<<<<<<<<<<<<<<<<\n", checkName);
    } else {
        m_lCurrentTimeStamp = m_pPmu->getTimeStamp(static_cast<SEQ::PhysioSignal>(m_lPhysioSignal));
        // The stamp restarts with a beat, so a fall marks the trigger: 380 followed by 12 is a new
        // beat, 380 followed by 390 is not. The previous stamp may only be replaced after this
        // comparison.
        m_bTriggerFound =
            static_cast<unsigned long>(m_lCurrentTimeStamp) < static_cast<unsigned long>(m_lPreviousTimeStamp);
        m_lChecksWithoutNewTrigger = m_bTriggerFound ? 0 : m_lChecksWithoutNewTrigger + 1;
        m_lPreviousTimeStamp = m_lCurrentTimeStamp;
    }
    // A time-out is reported as a trigger, so the measurement goes on when no beat is detected. A
    // limit of 0 makes every check succeed.
    if (static_cast<unsigned long>(m_lChecksWithoutNewTrigger) >=
        static_cast<unsigned long>(m_lMaxChecksWithoutNewTrigger)) {
        m_bTriggerFound = true;
        m_lChecksWithoutNewTrigger = 0;
    }
    return m_bTriggerFound;
}

// A failing kernel, fill or wake-up keeps its status; the readouts then stay off.
bool SeqBuildBlockSteadyStateTriggerRetro::stopOn(Status s)
{
    // The result is false in every case, so callers can store the status and leave in one
    // statement.
    m_NLSStatus = s;
    if (status::isFailure(s))
        SEQ_TRACE_INFO("%s _NLS_0x%lx", runName, static_cast<unsigned long>(s));
    return false;
}

bool SeqBuildBlockSteadyStateTriggerRetro::callKernel(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, long lMode,
                                                      Round round)
{
    const long slice = m_lSliceOffset + m_lSliceLoopCounter;
    const bool bFirstRound = round == Round::first;
    if constexpr (build::isHost) {
        if (m_bDebugModeActive && round != Round::delay)
            SEQ_TRACE_INFO("%s Waiting for trigger  lSlice: %3ld    lLine: %3ld    lPartition: %3ld\n", runName, slice,
                           m_lLine, m_lPartition);
    }
    if (m_bRetroDebugMode)
        bFirstRound
            ? SEQ_TRACE_INFO("%s: First call of kernel: START (m_lInnerSliceLoop %3ld)\n", runName, m_lInnerSliceLoop)
            : SEQ_TRACE_INFO("%s: Second call of kernel: START\n", runName);
    // The kernel gets the absolute slice: offset 4 and loop counter 1 call it for slice 5. Line
    // and partition stay as the setters left them for the whole wait.
    const Status s = m_pfKernel(pProt, pLim, pExpo, lMode, slice, m_lPartition, m_lLine);
    if (m_bRetroDebugMode)
        bFirstRound ? SEQ_TRACE_INFO("%s: First call of kernel: END\n", runName)
                    : SEQ_TRACE_INFO("%s: Second call of kernel: END\n", runName);
    if (isError(s))
        return stopOn(s);
    // This fill follows each kernel call, whereas the end fill in playRound comes once after all
    // slices.
    if (m_bPerformTRFill && m_lTRFill != 0) {
        const Status f = fSBBFillTimeRun(m_lTRFill);
        if (isError(f))
            return stopOn(f);
    }
    return true;
}

// One call per slice; the first call of a first round asks the kernel for the wake-up.
bool SeqBuildBlockSteadyStateTriggerRetro::playRound(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, Round round)
{
    // The counter is a member because callKernel derives the slice from it and
    // getlSliceLoopCounter exposes it while the callback runs.
    for (m_lSliceLoopCounter = 0; m_lSliceLoopCounter < m_lInnerSliceLoop; ++m_lSliceLoopCounter) {
        const bool first = round == Round::first && m_lSliceLoopCounter == 0;
        if (!callKernel(pProt, pLim, pExpo, first ? kernelmode::firstDummy : kernelmode::dummy, round))
            return false;
    }
    if (m_lTRFillEnd != 0) {
        const Status f = fSBBFillTimeRun(m_lTRFillEnd);
        if (isError(f))
            return stopOn(f);
    }
    return true;
}

bool SeqBuildBlockSteadyStateTriggerRetro::waitForTrigger(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo)
{
    // At least one round is played, since run clears the flag beforehand. With 3 kernels per check
    // and 2 inner slices, a pass makes 6 kernel calls, and only the first of them uses the mode
    // that requests the wake-up. That one request pairs with the one wait below, so the two must
    // stay in step.
    while (!m_bTriggerFound) {
        if (!playRound(pProt, pLim, pExpo, Round::first))
            return false;
        for (long k = 1; k < m_lKernelsPerTriggerCheck; ++k)
            if (!playRound(pProt, pLim, pExpo, Round::further))
                return false;
        if constexpr (build::isHost) {
            if (m_bRetroDebugMode)
                std::printf("%s: WAITING FOR WAKEUP\n", runName);
        }
        const Status w = fRTWaitForWakeup();
        // Any status other than wakeupOk ends the wait, even one that is no failure; stopOn traces
        // failures only.
        if (w != status::wakeupOk)
            return stopOn(w);
        (void)isTriggerFound();
    }
    return true;
}

bool SeqBuildBlockSteadyStateTriggerRetro::run(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* /*pSlcPos*/)
{
    // The switch is read before it is turned off, so that the end of a successful run can restore
    // the caller's setting, whether on or off.
    const bool bReadouts = fRTIsReadoutEnabled();
    if (!isPrepared()) {
        SEQ_TRACE_INFO("%s SBBSteadyStateTrigger has not been prepared.\n", runName);
        m_NLSStatus = status::loopFailed;
        return false;
    }
    if (m_pfKernel == nullptr) {
        SEQ_TRACE_INFO("%s No valid pointer to the sequence kernel specified.\n", runName);
        m_NLSStatus = status::loopFailed;
        return false;
    }
    // The last successful wait left this flag true; without the reset the loop would end before
    // its first round.
    m_bTriggerFound = false;
    fRTSetReadoutEnable(0);
    // The first check compares with the stamp at the start of the wait, not with the one the last wait left: a beat
    // during the first rounds is a trigger too.
    if constexpr (build::isController)
        m_lPreviousTimeStamp = m_pPmu->getTimeStamp(static_cast<SEQ::PhysioSignal>(m_lPhysioSignal));
    if (!waitForTrigger(pProt, pLim, pExpo))
        return false;
    // A delay shorter than one round gives a count of 0, and nothing is played here. These rounds
    // use the plain dummy mode and request no wake-up, as nobody waits for one.
    for (long r = 0; r < m_lTriggerDelayRounds; ++r)
        if (!playRound(pProt, pLim, pExpo, Round::delay))
            return false;
    fRTSetReadoutEnable(bReadouts ? 1 : 0);
    m_NLSStatus = status::ok;
    return true;
}
