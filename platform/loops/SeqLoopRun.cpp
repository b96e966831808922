// The loop's run: the outer loops, the virtual levels and RunInnerLoops, which share the steps of one Hadamard step,
// one phase and one inner slice.

#include "platform/blocks/SeqBuildBlockInversion.h"
#include "platform/events/EventBlock.h"
#include "platform/events/GradientPulse.h"
#include "platform/events/Readout.h"
#include "platform/events/Sync.h"
#include "platform/loops/FillTime.h"
#include "platform/loops/LoopStatus.h"
#include "platform/loops/SeqLoop.h"
#include "platform/loops/SteadyStateTrigger.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SlicePos.h"
#include "platform/system/TracePath.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// The acoustic warning: a short read lobe at the start of each knock, ramped within the gradient event's own limits.
constexpr long knockFlatTop_us = 200;
constexpr double knockAmplitude = 5.0; // mT/m
// The intro's length follows from these two constants: 3 knocks of 300000 µs each take 0.9 s.
// m_lIntroDuration does not stretch it and merely decides in runIntro whether the knocks are
// played.
constexpr long introKnocks = 3;
constexpr long introKnockPeriod_us = 300000;

// traceNames returns a reference to this object, so it needs static lifetime and must not become a
// local of that method.
const SeqLoopTraceNames plainLoopNames{};

} // namespace

const SeqLoopTraceNames& SeqLoop::traceNames() const
{
    return plainLoopNames;
}

// ---- traces -------------------------------------------------------------------------------------------------------

void SeqLoop::ShowLoopStart(const char* pszFunction, const char* pszLevel, long lLength)
{
    m_Drawing.start(m_pLim, pszFunction, pszLevel, lLength);
}

void SeqLoop::ShowLoopEnd(const char* pszFunction, const char* pszClosing)
{
    m_Drawing.end(m_pLim, pszFunction, pszClosing);
}

void SeqLoop::ShowEvent(const char* pszFunction, const char* pszEvent)
{
    m_Drawing.event(m_pLim, pszFunction, pszEvent);
}

// Drawing a level is tied to scope: the constructor opens it and the destructor closes it. The
// loops below leave with a plain return on failure, and the drawing still closes in the reverse
// order of opening.
SeqLoop::DrawnLevel::DrawnLevel(SeqLoop& loop, const char* pszFunction, const char* pszLevel, const char* pszClosing,
                                long lLength)
    : m_loop(loop), m_pszFunction(pszFunction), m_pszClosing(pszClosing)
{
    m_loop.ShowLoopStart(m_pszFunction, pszLevel, lLength);
}

SeqLoop::DrawnLevel::~DrawnLevel()
{
    m_loop.ShowLoopEnd(m_pszFunction, m_pszClosing);
}

// Both on the first outer step of line 0 and partition 0 only: the loop is the same for every line.
bool SeqLoop::atFirstOuterStep() const
{
    // Repetition, concatenation and acquisition are not tested here, so the traces come again for
    // each of them. traceFillTimes also comes again for each Hadamard step of the first outer
    // loop.
    return m_lOuterSliceCounter == 0 && m_LineCounter == 0 && m_PartitionCounter == 0;
}

void SeqLoop::traceLoopCounts(const char* pszFunction) const
{
    if (!atFirstOuterStep() || !looptrace::isOpen(m_pLim, looptrace::values))
        return;
    const SeqConcat& concat = m_SeqConcat[static_cast<std::size_t>(m_lConcatCounter)];
    looptrace::write(traceDebug, "%s:m_PhasesToMeasure       = %d\n", pszFunction, static_cast<int>(m_PhasesToMeasure));
    looptrace::write(traceDebug, "%s:m_LoopsOuter            = %d\n", pszFunction,
                     static_cast<int>(concat.m_LoopsOuter));
}

void SeqLoop::traceFillTimes(const char* pszFunction) const
{
    if (!atFirstOuterStep() || !looptrace::isOpen(m_pLim, looptrace::steps))
        return;
    // The values are the members as they stand, so setFillTimes must have run for the current
    // outer step first; both callers keep that order.
    const NamedValue fills[] = {
        {"m_lInnerSliceNumber", m_lInnerSliceNumber},
        {"lTRFill", m_lTRFill},
        {"lKernelFillTime2", m_lKernelFillTime2},
        {"lFillTime1", m_lFillTime1},
        {"lFillTime2", m_lFillTime2},
        {"lFillTime3", m_lFillTime3},
        {"TDFillTime", m_TDFillTime},
        {"m_DummyScanTime", m_DummyScanTime},
    };
    // A blank line closes the list.
    for (const NamedValue& fill : fills)
        looptrace::write(traceDebug, "%s:%-21s= %d\n%s", pszFunction, fill.label, static_cast<int>(fill.value),
                         &fill == &fills[std::size(fills) - 1] ? "\n" : "");
}

// ---- entry points -------------------------------------------------------------------------------------------------

bool SeqLoop::run(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos,
                  sREADOUT* pADC)
{
    // The last argument chooses the path down to the slices. With false each acquisition goes
    // through RunInnerLoops, which holds the outer, Hadamard and phase loops in one body.
    return runMeasurement(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC, false);
}

bool SeqLoop::run_new(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos,
                      sREADOUT* pADC)
{
    // With true the same nesting is played through the separate level methods, from
    // runInnerAcquisitionLoop down to runInnerSliceLoopPre and runInnerSliceLoopPost. A change to
    // one path's order of steps usually has to be made in the other as well.
    return runMeasurement(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC, true);
}

// The check plays the named lines and partitions for every slice and Hadamard step, with one phase and no trigger.
bool SeqLoop::check(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos,
                    sREADOUT* pADC)
{
    // The structure is tested before any member is changed, because the concatenation loop indexes
    // m_SeqConcat without a bounds check of its own.
    if (!pfKernel || !pProt || !pLim || !pExpo || !pSlcPos || !pADC || !hasLoopStructure())
        return failWith(status::loopFailed, "SeqLoop::check");
    m_pfKernel = pfKernel;
    m_pLim = pLim;
    m_RunNames = traceNames();
    m_NLSStatus = status::loopOk;
    m_Drawing.reset();
    // While this is set, triggerOnce and innerSlice skip the physiological waits, so the check
    // does not depend on a heart beat.
    m_bCheckRun = true;
    // The phase count is overwritten for the check and put back at the end. The loops below stop
    // through bOk instead of returning, so that a failed kernel still reaches the lines that
    // restore it.
    const long lPhases = m_PhasesToMeasure;
    m_PhasesToMeasure = 1;
    m_lRepetitionCounter = 0;
    m_lAcqOuterCounter = m_lAcqInnerCounter = 0;

    // Pairs take precedence over the separate lists. With 5 pairs, 5 line and partition
    // combinations are played; without pairs, 3 lines and 2 partitions give 6, and a partition
    // count of 0 is raised to 1, so that the first entry of the partition list is used.
    const bool bPairs = m_lCheckPairs > 0;
    const long lLines = bPairs ? m_lCheckPairs : m_lLinesToCheck;
    const long lPartitions = bPairs ? 1 : std::max(1L, m_lPartitionsToCheck);
    bool bOk = true;
    m_lConcatSliceOffset = 0;
    for (m_lConcatCounter = 0; bOk && m_lConcatCounter < m_lConcatenations; ++m_lConcatCounter) {
        m_lKernelCallsInConcat = 0;
        for (long i = 0; bOk && i < lLines; ++i) {
            for (long j = 0; bOk && j < lPartitions; ++j) {
                m_LineCounter = bPairs ? m_alPairLine[i] : m_alLineNoToCheck[i];
                m_PartitionCounter = bPairs ? m_alPairPartition[i] : m_alParNoToCheck[j];
                bOk = RunInnerLoops(pfKernel, kernelmode::check, pProt, pLim, pExpo, pSlcPos, pADC,
                                    m_lConcatSliceOffset, true);
            }
        }
        // The offset is the sum of the slices of the concatenations already played. Concatenations
        // of 3, 3 and 2 slices start at 0, 3 and 6.
        m_lConcatSliceOffset += m_SeqConcat[static_cast<std::size_t>(m_lConcatCounter)].m_Slices;
    }
    m_PhasesToMeasure = lPhases;
    m_bCheckRun = false;
    m_bCheckPairsUsed = true;
    return bOk;
}

// ---- outer loops --------------------------------------------------------------------------------------------------

bool SeqLoop::runMeasurement(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos,
                             sREADOUT* pADC, bool bLevels)
{
    if (!pfKernel || !pProt || !pLim || !pExpo || !pSlcPos || !pADC || !hasLoopStructure())
        return failWith(status::loopFailed, "SeqLoop::run");
    m_pfKernel = pfKernel;
    m_pLim = pLim;
    m_RunNames = traceNames();
    m_NLSStatus = status::loopOk;
    m_Drawing.reset();
    m_bCheckRun = false;
    // These counters start once for each run, not for each repetition or concatenation. The
    // trigger divisor, the marking of readouts and the m_bMSatDue period therefore keep their
    // rhythm across repetitions.
    m_lECGAsks = 0;
    m_lADCCounter = 0;
    m_lMSatCounter = 0;
    m_lClockInitCounter = 0;
    // The preparing scans save this state and put it back, so readouts have to be enabled before
    // the first concatenation begins.
    fRTSetReadoutEnable(1);
    if (!runIntro())
        return false;

    // A negative delay counts as none.
    const long lDelay = std::max(0L, pProt->repetitionsDelayTime);
    // m_lRepetitions counts the measurements after the first one, hence the comparison with <=: a
    // value of 2 plays measurements 0, 1 and 2. The delay goes between measurements and is left
    // out before the first.
    for (m_lRepetitionCounter = 0; m_lRepetitionCounter <= m_lRepetitions; ++m_lRepetitionCounter) {
        if (m_lRepetitionCounter > 0 && lDelay > 0 && !fill(lDelay))
            return false;
        m_lConcatSliceOffset = 0;
        for (m_lConcatCounter = 0; m_lConcatCounter < m_lConcatenations; ++m_lConcatCounter) {
            if (!runConcatenation(pProt, pLim, pExpo, pSlcPos, pADC, bLevels))
                return false;
            // The TD fill separates concatenations and is not played after the last one. With 3
            // concatenations it comes twice in each measurement, and the next measurement follows
            // after the repetition delay alone.
            const bool bLastConcat = m_lConcatCounter + 1 == m_lConcatenations;
            if (!bLastConcat && m_TDFillTime > 0 && !fill(m_TDFillTime))
                return false;
            m_lConcatSliceOffset += m_SeqConcat[static_cast<std::size_t>(m_lConcatCounter)].m_Slices;
        }
    }
    // The loop leaves the counter one past the end; this returns it to the index of the last
    // measurement.
    m_lRepetitionCounter = m_lRepetitions;
    return true;
}

bool SeqLoop::runIntro()
{
    if (m_lIntroDuration <= 0)
        return true;
    sGRAD_PULSE_TRAP knock("SeqLoopIntro");
    // The amplitude is capped by what the gradient event allows, and the ramp is then computed
    // from the capped value, so that the slope stays within the rise time limit.
    const double dAmplitude = std::min(knockAmplitude, knock.getMaxMagnitude());
    // The ramp is rounded up to the gradient raster; rounding down would make it steeper than the
    // limit. If the rise time were 5 µs per mT/m and the raster 10 µs, 5 mT/m would need 25 µs and
    // get 30 µs.
    const long lRamp =
        static_cast<long>(std::ceil(dAmplitude * knock.getMinRiseTime() / gradientRaster_us)) * gradientRaster_us;
    // The second argument counts from the start of the ramp up to the end of the flat top, without
    // the ramp down. A ramp of 30 µs gives 230 µs here, and the lobe ends after 260 µs.
    knock.prepAmplitude(lRamp, lRamp + knockFlatTop_us, lRamp, dAmplitude);
    for (long k = 0; k < introKnocks; ++k) {
        // Each call is made only if the one before it succeeded, so s holds the first failure and
        // a single test at the end of the round covers the whole block.
        Status s = fRTEBInit(sROT_MATRIXUnity);
        if (status::isSuccess(s))
            s = fRTEI(0, nullptr, nullptr, nullptr, nullptr, &knock);
        // An entry without events at the period's end keeps the block open until then, which
        // spaces the knocks although a lobe itself is much shorter.
        if (status::isSuccess(s))
            s = fRTEI(introKnockPeriod_us);
        if (status::isSuccess(s))
            s = fRTEBFinish();
        if (status::isFailure(s))
            return failWith(s, "SeqLoop::runIntro");
    }
    return true;
}

bool SeqLoop::runConcatenation(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC,
                               bool bLevels)
{
    // The count covers preparing scans, reference passes and imaging of this concatenation
    // together, as kernelCall raises it in whichever mode it runs.
    m_lKernelCallsInConcat = 0;
    m_lRunningSliceOffset = m_lConcatSliceOffset;
    const SeqConcat& concat = m_SeqConcat[static_cast<std::size_t>(m_lConcatCounter)];
    // In the first-measurement mode the scans are played in repetition 0 and skipped in later
    // ones; with any mode other than these two, none are played. bPreparing stands in the loop
    // condition, so the loop is then not entered.
    const bool bPreparing = m_lPreparingScanMode == seqloop::preparingEveryMeasurement ||
                            (m_lPreparingScanMode == seqloop::preparingFirstMeasurement && m_lRepetitionCounter == 0);
    for (m_lPreparingCounter = 0; bPreparing && m_lPreparingCounter < concat.m_PreparingScans; ++m_lPreparingCounter)
        if (!(bLevels ? runPreparingScans(m_pfKernel, pProt, pLim, pExpo, pSlcPos, pADC)
                      : RunInnerLoops(m_pfKernel, kernelmode::preparing, pProt, pLim, pExpo, pSlcPos, pADC,
                                      m_lConcatSliceOffset, true)))
            return false;
    // The order matters to what the kernels see: preparing scans come first, then the reference
    // passes, then imaging. A failure in one stage ends the concatenation before the next begins.
    if (m_bPhaseCorrection && !runReferencePass(kernelmode::phaseCorrection, pProt, pLim, pExpo, pSlcPos, pADC))
        return false;
    if (m_bPhaseStabilisation && !runReferencePass(kernelmode::phaseStabReference, pProt, pLim, pExpo, pSlcPos, pADC))
        return false;
    return runImaging(pProt, pLim, pExpo, pSlcPos, pADC, bLevels);
}

// A preparing scan plays a whole pass at line 0 with the readouts off: the kernels insert their readouts anyway.
bool SeqLoop::runPreparingScans(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                sSLICE_POS* pSlcPos, sREADOUT* pADC)
{
    // The previous state is read before the readouts are switched off and put back after the pass.
    // Nothing returns in between, so a failing pass restores it too.
    const bool bReadouts = fRTIsReadoutEnabled();
    fRTSetReadoutEnable(0);
    m_LineCounter = m_PartitionCounter = m_l3dECounter = 0;
    m_lAcqOuterCounter = m_lAcqInnerCounter = 0;
    // The members set here do the work that RunInnerLoops does with its arguments. The level
    // methods below take mode, preparation and slice offset from them, so they must be set before
    // runOuterSliceLoop is called.
    m_lLoopMode = kernelmode::preparing;
    m_bRunPreparation = true;
    m_pfKernel = pfKernel;
    m_lRunningSliceOffset = m_lConcatSliceOffset;
    const bool bOk = runOuterSliceLoop(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC);
    fRTSetReadoutEnable(bReadouts ? 1 : 0);
    return bOk;
}

// A reference pass measures every slice once at the k-space centre, without phases and with the preparation pulses'
// time waited instead of played.
bool SeqLoop::runReferencePass(long lMode, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos,
                               sREADOUT* pADC)
{
    const long lPhases = m_PhasesToMeasure;
    // A single phase also decides where the TR fill end goes: with an echo factor of 1 it is
    // played once after the outer loops instead of in each echoPass.
    m_PhasesToMeasure = 1;
    m_LineCounter = m_PartitionCounter = m_l3dECounter = 0;
    m_lAcqOuterCounter = m_lAcqInnerCounter = 0;
    const bool bOk = RunInnerLoops(m_pfKernel, lMode, pProt, pLim, pExpo, pSlcPos, pADC, m_lConcatSliceOffset, false);
    m_PhasesToMeasure = lPhases;
    return bOk;
}

bool SeqLoop::runImaging(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC, bool bLevels)
{
    // With m_l3dELength set, one run of steps replaces the nest of lines and partitions. A length
    // of 40 gives 40 steps with the partition counter at 0, while 8 lines and 4 partitions without
    // it give 32. kernelCall derives its limits in the same way to find the last scan, so the two
    // must stay in step.
    const bool b3dE = m_l3dELength > 0;
    const long lLines = b3dE ? m_l3dELength : m_LinesToMeasure;
    const long lPartitions = b3dE ? 1 : m_PartitionsToMeasure;
    for (m_lAcqOuterCounter = 0; m_lAcqOuterCounter < m_AcquisitionsOuter; ++m_lAcqOuterCounter) {
        for (m_LineCounter = 0; m_LineCounter < lLines; ++m_LineCounter) {
            m_l3dECounter = b3dE ? m_LineCounter : 0;
            for (m_PartitionCounter = 0; m_PartitionCounter < lPartitions; ++m_PartitionCounter) {
                // In the level path runInnerAcquisitionLoop runs the inner acquisitions itself, so
                // the loop below is passed over; playing both would measure each step too often.
                if (bLevels) {
                    if (!runInnerAcquisitionLoop(m_pfKernel, pProt, pLim, pExpo, pSlcPos, pADC))
                        return false;
                    continue;
                }
                for (m_lAcqInnerCounter = 0; m_lAcqInnerCounter < m_AcquisitionsInner; ++m_lAcqInnerCounter)
                    if (!RunInnerLoops(m_pfKernel, kernelmode::imaging, pProt, pLim, pExpo, pSlcPos, pADC,
                                       m_lConcatSliceOffset, true))
                        return false;
            }
        }
    }
    // Leave the counters at their last values, as the last kernel saw them.
    m_lAcqOuterCounter = m_AcquisitionsOuter - 1;
    m_LineCounter = lLines - 1;
    m_PartitionCounter = lPartitions - 1;
    return true;
}

// ---- the virtual levels -------------------------------------------------------------------------------------------

bool SeqLoop::runInnerAcquisitionLoop(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                      sSLICE_POS* pSlcPos, sREADOUT* pADC)
{
    static constexpr const char* name = "SeqLoop::runInnerAcquisitionLoop";
    const looptrace::LevelTrace trace(pLim, name);
    const DrawnLevel level(*this, name, "inner acquisitions", "inner acquisitions", m_AcquisitionsInner);
    for (m_lAcqInnerCounter = 0; m_lAcqInnerCounter < m_AcquisitionsInner; ++m_lAcqInnerCounter) {
        m_lLoopMode = kernelmode::imaging;
        m_bRunPreparation = true;
        // runOuterSliceLoop advances the running offset and does not take it back, so each
        // acquisition has to start again at the concatenation's first slice.
        m_lRunningSliceOffset = m_lConcatSliceOffset;
        if (!runOuterSliceLoop(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC))
            return false;
    }
    m_lAcqInnerCounter = m_AcquisitionsInner - 1;
    return true;
}

bool SeqLoop::runOuterSliceLoop(KernelCallback pfKernel, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                sSLICE_POS* pSlcPos, sREADOUT* pADC)
{
    static constexpr const char* name = "SeqLoop::runOuterSliceLoop";
    const looptrace::LevelTrace trace(pLim, name);
    // The Hadamard and phase levels ignore their callback argument and use the member, so it is
    // stored before they are called.
    m_pfKernel = pfKernel;
    const SeqConcat& concat = m_SeqConcat[static_cast<std::size_t>(m_lConcatCounter)];
    // traceLoopCounts writes only while the outer counter is 0, and the last pass left it at its
    // end value, so it is reset before the trace.
    m_lOuterSliceCounter = 0;
    traceLoopCounts(name);
    {
        const DrawnLevel level(*this, name, "outer slices", "loop outer", concat.m_LoopsOuter);
        for (m_lOuterSliceCounter = 0; m_lOuterSliceCounter < concat.m_LoopsOuter; ++m_lOuterSliceCounter) {
            // A concatenation has two sizes of outer loop. For 8 slices in 3 loops, with a switch
            // at 2 and inner counts of 3 and 2, loops 0 and 1 play 3 slices and loop 2 plays 2, at
            // running offsets 0, 3 and 6.
            m_lInnerSliceNumber = concat.m_alLoopsInner[m_lOuterSliceCounter >= concat.m_LoopOuterSwitch ? 1 : 0];
            // The TI fill depends on the same split, so the times are set anew after the outer
            // counter has moved.
            setFillTimes(pProt, pLim);
            if (!runHadamardLoop(pfKernel, pProt, pLim, pExpo, pSlcPos, pADC))
                return false;
            m_lRunningSliceOffset += m_lInnerSliceNumber;
        }
    }
    // With one phase and one echo the TR fill end is played here, once for all outer loops. With
    // more phases or echoes echoPass plays it instead; the two conditions exclude each other, so
    // that the time is not added twice. The inner scope above has closed the drawn level before
    // this fill.
    if (m_lFillTime3 != 0 && m_PhasesToMeasure == 1 && echoFactor() == 1)
        return insertTRFillEnd(m_lFillTime3 * m_lHadamardLength);
    return true;
}

bool SeqLoop::runHadamardLoop(KernelCallback /*pfKernel*/, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                              sSLICE_POS* pSlcPos, sREADOUT* pADC)
{
    static constexpr const char* name = "SeqLoop::runHadamardLoop";
    const looptrace::LevelTrace trace(pLim, name);
    const DrawnLevel level(*this, name, "Hadamard", "Hadamard", m_lHadamardLength);
    for (m_lHadamardCounter = 0; m_lHadamardCounter < m_lHadamardLength; ++m_lHadamardCounter) {
        traceFillTimes(name);
        // The trigger comes ahead of the phase loop, so all phases of a Hadamard step follow the
        // same beat.
        if (!triggerOnce(pProt, pLim, pExpo, pSlcPos, pADC))
            return false;
        if (!runPhaseLoop(m_pfKernel, pProt, pLim, pExpo, pSlcPos, pADC))
            return false;
    }
    // sliceIndex adds the Hadamard counter to the place of a slice, so an end value left here
    // would address a wrong partner.
    m_lHadamardCounter = 0;
    return true;
}

bool SeqLoop::runPhaseLoop(KernelCallback /*pfKernel*/, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                           sSLICE_POS* pSlcPos, sREADOUT* pADC)
{
    static constexpr const char* name = "SeqLoop::runPhaseLoop";
    const looptrace::LevelTrace trace(pLim, name);
    const DrawnLevel level(*this, name, "phases", "phases", m_PhasesToMeasure);
    // The last argument tells echoPass to go through runInnerSliceLoopPre and
    // runInnerSliceLoopPost.
    for (m_lPhaseCounter = 0; m_lPhaseCounter < m_PhasesToMeasure; ++m_lPhaseCounter)
        if (!playEchoLevel(pProt, pLim, pExpo, pSlcPos, pADC, true))
            return false;
    m_lPhaseCounter = 0;
    return true;
}

bool SeqLoop::runInnerSliceLoopPre(KernelCallback /*pfKernel*/, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                   sSLICE_POS* pSlcPos, sREADOUT* /*pADC*/)
{
    return interleavedPreparation(pProt, pLim, pExpo, pSlcPos);
}

bool SeqLoop::runInnerSliceLoopPost(KernelCallback /*pfKernel*/, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                                    sSLICE_POS* pSlcPos, sREADOUT* pADC)
{
    return innerSlices(pProt, pLim, pExpo, pSlcPos, pADC);
}

// ---- RunInnerLoops ------------------------------------------------------------------------------------------------

bool SeqLoop::RunInnerLoops(KernelCallback pfKernel, long lKernelMode, MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo,
                            sSLICE_POS* pSlcPos, sREADOUT* pADC, long lSliceOffset, bool bRunPreparation)
{
    const char* name = innerLoopsName();
    const looptrace::LevelTrace trace(pLim, name, false);
    if (!pfKernel || !pProt || !pSlcPos || !pADC)
        return failWith(status::loopFailed, name);
    m_pfKernel = pfKernel;
    // The arguments go into members because the steps shared with the level methods read them
    // there: the mode steers triggers and header flags, and the running offset yields the slice.
    m_lLoopMode = lKernelMode;
    m_bRunPreparation = bRunPreparation;
    m_lRunningSliceOffset = lSliceOffset;
    // Only a preparing pass switches the readouts off, so only it asks how to leave them.
    const bool bPreparing = lKernelMode == kernelmode::preparing;
    const bool bReadouts = bPreparing && fRTIsReadoutEnabled();
    if (bPreparing)
        fRTSetReadoutEnable(0);
    const SeqConcat& concat = m_SeqConcat[static_cast<std::size_t>(m_lConcatCounter)];
    bool bOk = true;
    m_lOuterSliceCounter = 0;
    traceLoopCounts(name);
    {
        const DrawnLevel outer(*this, name, "outer slices", "loop outer", concat.m_LoopsOuter);
        // Every loop of this method tests bOk instead of returning, so a failure passes the resets
        // and the restoring of the readout state at the end.
        for (m_lOuterSliceCounter = 0; bOk && m_lOuterSliceCounter < concat.m_LoopsOuter; ++m_lOuterSliceCounter) {
            m_lInnerSliceNumber = concat.m_alLoopsInner[m_lOuterSliceCounter >= concat.m_LoopOuterSwitch ? 1 : 0];
            const DrawnLevel hadamard(*this, name, "Hadamard", "Hadamard", m_lHadamardLength);
            for (m_lHadamardCounter = 0; bOk && m_lHadamardCounter < m_lHadamardLength; ++m_lHadamardCounter) {
                // This runs for each Hadamard step, while runOuterSliceLoop calls it once for each
                // outer step. The result is the same, since the times depend on the concatenation
                // and the outer step, not on the Hadamard counter.
                setFillTimes(pProt, pLim);
                traceFillTimes(name);
                bOk = triggerOnce(pProt, pLim, pExpo, pSlcPos, pADC);
                const DrawnLevel phases(*this, name, "phases", "phases", m_PhasesToMeasure);
                for (m_lPhaseCounter = 0; bOk && m_lPhaseCounter < m_PhasesToMeasure; ++m_lPhaseCounter)
                    bOk = playEchoLevel(pProt, pLim, pExpo, pSlcPos, pADC, false);
            }
            m_lRunningSliceOffset += m_lInnerSliceNumber;
        }
    }
    // Both counters are brought back from their end values, as the level methods do, because
    // sliceIndex and the first-kernel test read them.
    m_lHadamardCounter = 0;
    m_lPhaseCounter = 0;
    // This is the same rule as at the end of runOuterSliceLoop: once for the whole pass with one
    // phase and one echo, otherwise left to echoPass.
    if (bOk && m_lFillTime3 != 0 && m_PhasesToMeasure == 1 && echoFactor() == 1)
        bOk = insertTRFillEnd(m_lFillTime3 * m_lHadamardLength);
    if (bPreparing)
        fRTSetReadoutEnable(bReadouts ? 1 : 0);
    return bOk;
}

// One echo pass is played here whatever echoFactor() returns. In this code the factor affects the
// drawn length of the level and the place of the TR fill end.
bool SeqLoop::runEchoLevel(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC,
                           bool bLevels)
{
    return echoPass(pProt, pLim, pExpo, pSlcPos, pADC, bLevels);
}

// The echo level is drawn when the loop names it.
bool SeqLoop::playEchoLevel(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC,
                            bool bLevels)
{
    const SeqLoopTraceNames& names = m_RunNames;
    if (names.echoLevel == nullptr)
        return runEchoLevel(pProt, pLim, pExpo, pSlcPos, pADC, bLevels);
    // A loop that names the level but gives no closing text has the level's own name used for both
    // ends.
    const DrawnLevel echoes(*this, names.innerLoops, names.echoLevel,
                            names.echoLevelEnd != nullptr ? names.echoLevelEnd : names.echoLevel, echoFactor());
    return runEchoLevel(pProt, pLim, pExpo, pSlcPos, pADC, bLevels);
}

// One pass over the inner slices of a phase: the interleaved preparation pulses with the TI fill, the slices, the fill
// after them and, with several phases or echoes, the TR fill end.
bool SeqLoop::echoPass(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC, bool bLevels)
{
    // Either kind of pulse counts as preparation. The same test stands in setFillTimes and
    // innerSlice, and the three must agree, or a fill would be set that no step plays.
    const bool bPreparationPulse = m_lInversion != SEQ::INVERSION_OFF || m_lSatRecovery != SEQ::SATREC_NONE;
    // Interleaved, the pulses of all inner slices come first and the kernels after them. For 3
    // slices the order is pulse 0, 1, 2, the TI fill, kernel 0, 1, 2, the TR fill, so the fill
    // shortens to what remains between a slice's pulse and its kernel.
    if (m_bInterleavedIR && bPreparationPulse) {
        const bool bOk = bLevels ? runInnerSliceLoopPre(m_pfKernel, pProt, pLim, pExpo, pSlcPos, pADC)
                                 : interleavedPreparation(pProt, pLim, pExpo, pSlcPos);
        if (!bOk || (m_lFillTime1 != 0 && !fill(m_lFillTime1)))
            return false;
    }
    const bool bOk = bLevels ? runInnerSliceLoopPost(m_pfKernel, pProt, pLim, pExpo, pSlcPos, pADC)
                             : innerSlices(pProt, pLim, pExpo, pSlcPos, pADC);
    if (!bOk || (m_lFillTime2 != 0 && !fill(m_lFillTime2)))
        return false;
    // Counterpart of the condition in runOuterSliceLoop and RunInnerLoops: with several phases or
    // echoes the fill belongs to each pass.
    if (m_lFillTime3 != 0 && (m_PhasesToMeasure > 1 || echoFactor() > 1))
        return insertTRFillEnd(m_lFillTime3 * m_lHadamardLength);
    return true;
}

// The fills of one Hadamard step, by whether a preparation pulse is played and whether it interleaves.
void SeqLoop::setFillTimes(MrProt* /*pProt*/, SeqLim* /*pLim*/)
{
    const SeqConcat& concat = m_SeqConcat[static_cast<std::size_t>(m_lConcatCounter)];
    // The TI fill is kept for both inner slice counts, and the group is picked by the same switch
    // that chooses the count.
    const int group = m_lOuterSliceCounter >= concat.m_LoopOuterSwitch ? 1 : 0;
    const bool bPreparationPulse = m_lInversion != SEQ::INVERSION_OFF || m_lSatRecovery != SEQ::SATREC_NONE;
    // With dark blood, or with a triggered preparation pulse, the TR fill moves ahead of the pulse
    // and kernel. innerSlice then plays it through m_lKernelFillTime1; otherwise kernelCall plays
    // it through m_lTRFill. One of the two is zero, so the time counts once.
    const bool bFillBeforeKernel = m_bDarkBlood || (bPreparationPulse && m_lPhysioMethod1 == SEQ::METHOD_TRIGGERING);
    m_lKernelFillTime1 = bFillBeforeKernel ? concat.m_TRFill : 0;
    m_lTRFill = bFillBeforeKernel ? 0 : concat.m_TRFill;
    m_lKernelFillTime2 = 0;
    m_lFillTime1 = 0;
    m_lFillTime2 = 0;
    m_lFillTime3 = concat.m_TRFillEnd;
    // The interleaved pass overrides the split above. With a TR fill of 20000 µs and a TI fill of
    // 5000 µs it sets m_lFillTime1 to 5000 and m_lFillTime2 to 20000, both played once for the
    // pass. Without interleaving, m_lKernelFillTime2 is 5000 and is waited after the pulse of each
    // slice.
    if (bPreparationPulse && m_bInterleavedIR) {
        m_lTRFill = m_lKernelFillTime1 = 0;
        m_lFillTime1 = concat.m_TIFill[group];
        m_lFillTime2 = concat.m_TRFill;
    } else if (bPreparationPulse) {
        m_lKernelFillTime2 = concat.m_TIFill[group];
    }
}

bool SeqLoop::insertTRFillEnd(long lDuration)
{
    return fill(lDuration);
}

// The fill calculation has laid out every concatenation of the prepared protocol.
bool SeqLoop::hasLoopStructure() const
{
    // A match in size makes every m_lConcatCounter below m_lConcatenations a valid index, which
    // the run relies on throughout.
    return m_lConcatenations >= 1 && static_cast<long>(m_SeqConcat.size()) == m_lConcatenations;
}

// ---- triggers -----------------------------------------------------------------------------------------------------

bool SeqLoop::performStandardECG(MrProt* /*pProt*/, SeqLim* /*pLim*/)
{
    // The count is raised after the test, so the first ask of a run triggers. With a divisor of 3,
    // asks 0, 3 and 6 answer true. The divisor must not be zero.
    return m_lECGAsks++ % m_lTriggerDivisor == 0;
}

bool SeqLoop::performSingleShotECG(MrProt* /*pProt*/, SeqLim* /*pLim*/)
{
    return true;
}

// The trigger of a Hadamard step: a halt with the trigger delay, or the steady-state trigger's dummy rounds. Gating
// marks the readout for the measurement-time display only.
bool SeqLoop::triggerOnce(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC)
{
    if (m_bCheckRun || m_lLoopMode == kernelmode::check)
        return true;
    // Without a physiological method that triggers or gates, no step of the measurement waits or marks its readouts,
    // whatever the loop would answer: it is not asked.
    const bool bPhysiology = m_lPhysioMethod1 == SEQ::METHOD_TRIGGERING ||
                             m_lPhysioMethod1 == SEQ::METHOD_RETROGATING || m_lPhysioMethod1 == SEQ::METHOD_GATING;
    // The order of the two tests matters: performStandardECG counts its calls, and asking it
    // without physiology would shift the beat on which the divisor falls.
    if (!bPhysiology || !performStandardECG(pProt, pLim))
        return true;
    // Retrospective gating waits for a beat before line 0 only, and never in a reference pass.
    const bool bReferencePass = (m_lLoopMode & kernelmode::phaseCorrection) != 0;
    const bool bTrigger = m_lPhysioMethod1 == SEQ::METHOD_TRIGGERING ||
                          (m_lPhysioMethod1 == SEQ::METHOD_RETROGATING && m_LineCounter == 0 && !bReferencePass);
    // A trigger for each slice is left to innerSlice. Here the wait covers the inner slices that
    // follow, so their offset and number are handed over for the dummy kernels.
    if (bTrigger && !m_bTriggerPerSlice && MrPhysiology::indexOf(m_lPhysioSignal1) >= 0)
        return awaitTrigger(pProt, pLim, pExpo, pSlcPos, pADC, m_lRunningSliceOffset, m_lInnerSliceNumber);
    // When readouts are counted, innerSlice does the marking at its own step, and marking here as
    // well would spoil that count.
    if (m_lPhysioMethod1 == SEQ::METHOD_GATING && !m_bTriggerPerSlice && !m_bADCCounting)
        pADC->setRelevantForMeasTime(true);
    return true;
}

bool SeqLoop::awaitTrigger(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC,
                           long lSliceOffset, long lInnerSlices)
{
    // Two kinds of wait share this method. The ECG fill is a halt between two times, the second of
    // which carries the trigger delay, and it returns here; any other kind goes on to the
    // steady-state block, which must exist by then.
    if (m_lTriggerKind == seqloop::triggerECGFill) {
        const Status s = fSBBECGFillTimeRun(m_pTrigHalt.get(), m_lECGFillBefore, m_lTriggerDelay + m_lECGFillAfter);
        if (status::isFailure(s)) {
            seqtrace::errorLine(innerLoopsName(), "fSBBECGFillTimeRun");
            return failWith(s, innerLoopsName());
        }
        if (!m_bADCCounting)
            pADC->setRelevantForMeasTime(true);
        return true;
    }
    // The dummy kernels of the wait are no first kernel of a phase: they play no tagging.
    m_bFirstKernel = false;
    SeqBuildBlockSteadyStateTrigger& block = *m_pSteadyStateTrigger;
    // The block plays kernels of its own through the callback, so slice offset, line and partition
    // are handed over before each run; values from the last wait would make it play another
    // position.
    block.setpKernel(m_pfKernel);
    block.setlSliceOffset(lSliceOffset);
    block.setlInnerSliceLoop(lInnerSlices);
    block.setlLine(m_LineCounter);
    block.setlPartition(m_PartitionCounter);
    // The dummy kernels carry the TR fill only where the loop plays it after the kernel.
    block.setlTRFill(block.getbPerformTRFill() && m_bTRFillAfterKernel ? m_lTRFill : 0);
    block.setlTRFillEnd(m_lFillTime3);
    // innerSlice passes no slice array, and the block then gets a null slice pointer with the
    // slice named by the offset alone. Otherwise the pointer already stands at the first slice of
    // the group.
    if (!block.run(pProt, pLim, pExpo, pSlcPos ? &pSlcPos[lSliceOffset] : nullptr)) {
        seqtrace::errorLine(innerLoopsName(), "m_SteadyStateTrigger.run()");
        return failWith(block.getNLSStatus(), innerLoopsName());
    }
    return true;
}

// ---- one inner slice ----------------------------------------------------------------------------------------------

bool SeqLoop::interleavedPreparation(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos)
{
    for (m_lInnerSliceCounter = 0; m_lInnerSliceCounter < m_lInnerSliceNumber; ++m_lInnerSliceCounter) {
        long lSlice = 0;
        if (!sliceIndex(pSlcPos, lSlice))
            return false;
        // The bit comes once in an interleaved pass, before the first pulse of the first outer
        // loop. Without interleaving, innerSlice plays it for every slice.
        if (m_lInnerSliceCounter == 0 && m_lOuterSliceCounter == 0 && !playOscBit())
            return false;
        // The two dummy times stand on either side of the pulse and are part of each slice's share
        // of the pass; they are waited whether the pulse is played or replaced by its waiting
        // time.
        if (m_DummySatTime != 0 && !fill(m_DummySatTime))
            return false;
        if (m_bRunPreparation && looptrace::isOpen(pLim, looptrace::steps))
            looptrace::write(traceInfo,
                             "%s: calling IR-SBB or SR-SBB with lSlice=%3ld and pSlcPos[lSlice].getSliceIndex()=%3ld\n",
                             innerLoopsName(), lSlice, pSlcPos[lSlice].getSliceIndex());
        if (!playPreparationPulse(pProt, pLim, pExpo, &pSlcPos[lSlice], true))
            return false;
        if (m_DummyScanTime != 0 && !fill(m_DummyScanTime))
            return false;
    }
    // The kernels of the same pass run over this counter again, and sliceIndex reads it, so it is
    // not left at its end value.
    m_lInnerSliceCounter = 0;
    return true;
}

bool SeqLoop::innerSlices(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC)
{
    const DrawnLevel level(*this, innerLoopsName(), "inner slices (length may vary)", "slices", m_lInnerSliceNumber);
    for (m_lInnerSliceCounter = 0; m_lInnerSliceCounter < m_lInnerSliceNumber; ++m_lInnerSliceCounter)
        if (!innerSlice(pProt, pLim, pExpo, pSlcPos, pADC))
            return false;
    m_lInnerSliceCounter = 0;
    return true;
}

// The slice of the current inner slice: with an interleaved series over several loops the slices alternate between
// the lower and the upper half. With simultaneous excitation the counter runs over the pairs: the first Hadamard step
// addresses the lower slice of each pair, the second its partner two places further. Pairs are made by place along
// the normal, and the slice array is in acquisition order, so the place is looked up there.
bool SeqLoop::sliceIndex(const sSLICE_POS* pSlcPos, long& lSlice) const
{
    const long N = m_SlicesToMeasure;
    const bool bAlternate =
        m_lSliceSeriesMode == SEQ::INTERLEAVED && ((m_bInterleavedIR && m_lTotalInnerLoops > 2) ||
                                                   (m_lConcatenations > 2 && m_lMultiSliceMode != SEQ::MSM_SEQUENTIAL));
    // The alternation keeps neighbouring slices apart in time, which needs more than 2 loops or
    // concatenations; otherwise the slices follow the running offset.
    if (bAlternate) {
        const SeqConcat& concat = m_SeqConcat[static_cast<std::size_t>(m_lConcatCounter)];
        // k is the place of the slice in the order of play over the whole series. With 3
        // concatenations of one outer loop, concatenation 1 plays k = 1 first and then k = 1 + 3 *
        // 1 = 4. A single concatenation counts over its inner loops in the same way.
        const long k = m_lConcatenations > 1
                           ? m_lConcatCounter +
                                 m_lConcatenations * (m_lOuterSliceCounter + m_lInnerSliceCounter * concat.m_LoopsOuter)
                           : m_lOuterSliceCounter + m_lInnerSliceCounter * m_lTotalInnerLoops;
        // An odd count starts in the lower half, an even one in the upper half. For N = 5 the
        // order is 0, 3, 1, 4, 2, and for N = 6 it is 3, 0, 4, 1, 5, 2. Each index appears once,
        // and neighbours are never played in direct succession.
        const bool bUpper = (N % 2 == 1) ? (k % 2 == 1) : (k % 2 == 0);
        lSlice = bUpper ? k / 2 + (N + 1) / 2 : k / 2;
    } else {
        lSlice = m_lRunningSliceOffset + m_lInnerSliceCounter;
    }
    if (m_bSimultaneousExcitation) {
        // With fewer positions than one group there is no pair to address, and the modulo below
        // would divide by zero.
        const long lGroups = m_lSlicePositions / seqloop::hadamardSliceGroup;
        if (lGroups == 0)
            return false;
        // If the group is 4 and the partner distance 2, 8 positions make 2 groups. Counters 0, 1,
        // 2, 3 then give places 0, 4, 1, 5 in the first Hadamard step and 2, 6, 3, 7 in the
        // second.
        const long lPlace = seqloop::hadamardSliceGroup * (lSlice % lGroups) + lSlice / lGroups +
                            seqloop::hadamardPartnerDistance * m_lHadamardCounter;
        lSlice = slicePositionAt(pSlcPos, m_lSlicePositions, lPlace);
    }
    return lSlice >= 0 && lSlice < maxSlicePositions;
}

bool SeqLoop::innerSlice(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlcPos, sREADOUT* pADC)
{
    long lSlice = 0;
    if (!sliceIndex(pSlcPos, lSlice))
        return failWith(status::loopFailed, innerLoopsName());
    sSLICE_POS* pSlice = &pSlcPos[lSlice];
    // The clock call is made for the first slices of a run, once for each contrast: with 3 inner
    // slices and 2 contrasts there are 6 calls. runMeasurement resets the counter, so later passes
    // and repetitions make none.
    if (m_lClockInitCounter < m_lInnerSliceNumber) {
        for (long c = 0; c < m_lContrasts; ++c)
            doClockInitTRBetweenRepetetitions(pProt, pLim, pExpo, pSlice->getSliceIndex(), c);
        ++m_lClockInitCounter;
    }
    // These flags are set anew for each slice, so the false that a wait in triggerOnce leaves in
    // m_bFirstKernel does not outlast the wait.
    m_bFirstSlice = m_lInnerSliceCounter == 0;
    m_bFirstKernel = m_lPhaseCounter == 0 && m_lInnerSliceCounter == 0;
    // The running offset includes the slices of earlier concatenations, which are taken off here.
    // With a concatenation offset of 5, a running offset of 8 and inner slice 1, this is slice 4
    // of the concatenation.
    m_lSliceInConcat = m_lRunningSliceOffset - m_lConcatSliceOffset + m_lInnerSliceCounter;

    // The trigger question comes last, so performSingleShotECG is not asked in a check, without a
    // trigger for each slice or without a known signal.
    const bool bSliceTrigger = !m_bCheckRun && m_lLoopMode != kernelmode::check && m_bTriggerPerSlice &&
                               MrPhysiology::indexOf(m_lPhysioSignal1) >= 0 && performSingleShotECG(pProt, pLim);
    if (bSliceTrigger && m_lPhysioMethod1 == SEQ::METHOD_TRIGGERING &&
        !awaitTrigger(pProt, pLim, pExpo, nullptr, pADC, lSlice, 1))
        return false;
    if (bSliceTrigger && m_lPhysioMethod1 == SEQ::METHOD_GATING && !m_bADCCounting)
        pADC->setRelevantForMeasTime(true);

    if (!m_bInterleavedIR && !playOscBit())
        return false;
    if (m_bDarkBlood && m_pDB->isPrepared())
        ShowEvent(innerLoopsName(), "SBBDB");
    if (m_bDarkBlood && !m_pDB->run(pProt, pLim, pExpo, pSlice))
        return failWith(m_pDB->getNLSStatus(), innerLoopsName());
    // This fill stands before the preparation pulse, so the time between the pulse and the kernel
    // remains the TI fill alone.
    if (m_lKernelFillTime1 != 0 && !fill(m_lKernelFillTime1))
        return false;
    const bool bPreparationPulse = m_lInversion != SEQ::INVERSION_OFF || m_lSatRecovery != SEQ::SATREC_NONE;
    if (!m_bInterleavedIR && bPreparationPulse &&
        (!playPreparationPulse(pProt, pLim, pExpo, pSlice, false) || !fill(m_lKernelFillTime2)))
        return false;

    const bool bCountADC =
        (m_lPhysioMethod1 == SEQ::METHOD_TRIGGERING || m_lPhysioMethod1 == SEQ::METHOD_GATING) && m_bADCCounting;
    if (bCountADC) {
        // The step is tested before it is used as a divisor, and the run fails with the loop
        // status instead of dividing by zero.
        if (m_ADCCounterStep == 0) {
            if (looptrace::isOpen(pLim, looptrace::errors))
                looptrace::write(traceError, "%s: Division by zero (caused by m_ADCCounterStep)", innerLoopsName());
            m_NLSStatus = status::loopFailed;
            return false;
        }
        // Preparing scans take no part in the count. With a step of 4, slices 0, 4 and 8 after
        // them are marked. The count rises once for each inner slice, even where the kernel is
        // called several times for it.
        if (m_lLoopMode != kernelmode::preparing) {
            if (m_lADCCounter % m_ADCCounterStep == 0)
                pADC->setRelevantForMeasTime(true);
            ++m_lADCCounter;
        }
    }
    // The counter moves for each inner slice in whatever mode. With a period of 2, slices 0, 2 and
    // 4 are due, and the first slice of a run is due with any period.
    m_bMSatDue = m_lMSatCounter++ % m_lMSatPeriod == 0;
    return kernelCall(pProt, pLim, pExpo, pADC, pSlice, lSlice);
}

// The inversion or saturation-recovery pulse of a slice; in a pass that does not play it, its time is waited.
bool SeqLoop::playPreparationPulse(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sSLICE_POS* pSlice, bool bInterleaved)
{
    // The reference passes come this way: the waiting time takes the pulse's place in the sequence
    // of steps, and a time of zero is skipped.
    if (!m_bRunPreparation) {
        ShowEvent(innerLoopsName(), "m_DummyIRTime");
        return m_DummyIRTime == 0 || fill(m_DummyIRTime);
    }
    SeqBuildBlock* pBlock = preparationPulseBlock();
    // In an interleaved pass m_pIRns is refused and handled like an unknown mode, which ends the
    // run with the loop status.
    if (bInterleaved && pBlock == m_pIRns.get())
        pBlock = nullptr;
    if (!pBlock) {
        if (looptrace::isOpen(pLim, looptrace::errors))
            looptrace::write(traceError,
                             bInterleaved
                                 ? "%s: Unknown or not suported (e.g. IRns) inversion or saturation mode = %d  "
                                 : "%s: Unknown inversion or saturation mode = %d  ",
                             innerLoopsName(), static_cast<int>(m_lInversion));
        m_NLSStatus = status::loopFailed;
        return false;
    }
    ShowEvent(innerLoopsName(), pBlock == m_pIRsel.get() ? "SBBIRsel" : "SBBIRns");
    // The block's status is fetched only when its run returns false.
    return pBlock->run(pProt, pLim, pExpo, pSlice) || failWith(pBlock->getNLSStatus(), innerLoopsName());
}

// The oscillator bit, where the loop plays it.
bool SeqLoop::playOscBit()
{
    if (!m_bPerformOscBit)
        return true;
    const Status s = SBBOscBitRun(m_pOscBit.get());
    if (status::isFailure(s)) {
        seqtrace::errorLine(innerLoopsName(), "SBBOscBitRun");
        m_NLSStatus = s;
        return false;
    }
    return true;
}

// The raw-data header as the kernel finds it: the loop's counters and the flags that the loop decides. Outside imaging
// the flags that only imaging readouts carry are cleared; the reference passes carry their own.
void SeqLoop::writeHeader(sREADOUT* pADC, long lSlice) const
{
    MdhProxy& mdh = pADC->getMDH();
    mdh.setCrep(m_lRepetitionCounter);
    // One number stands for both acquisition loops. It is the running index as long as one of them
    // has a single round: with 1 outer and 4 inner acquisitions the third round gives 2.
    mdh.setCacq(std::max(m_lAcqOuterCounter, m_lAcqInnerCounter));
    mdh.setCphs(m_lPhaseCounter);
    mdh.setCslc(lSlice);
    mdh.setCeco(currentEcho());
    // The flags are set on a copy of the mask, written back once.
    MdhFlag mask = mdh.getEvalInfoMask();
    // Each flag is either set or cleared. The readout object serves many kernels, and a flag
    // merely set would stay on for the readouts after it.
    auto setFlag = [&mask](MdhFlag flag, bool on) { mask = on ? (mask | flag) : (mask & ~flag); };
    setFlag(MDH_LASTSCANINMEAS, m_bLastScanInMeas);
    setFlag(MDH_LASTSCANINCONCAT, m_bLastScanInConcat);
    setFlag(MDH_PHASCOR, m_lLoopMode == kernelmode::phaseCorrection);
    setFlag(MDH_REFPHASESTABSCAN, m_lLoopMode == kernelmode::phaseStabReference);
    if (m_lLoopMode == kernelmode::imaging) {
        setFlag(MDH_FIRSTSCANINSLICE, m_bFirstScanInSlice);
        // A slice with a single scan is both first and last; it then carries the first flag and
        // not the last, so the two are not set together.
        setFlag(MDH_LASTSCANINSLICE, m_bLastScanInSlice && !m_bFirstScanInSlice);
    } else {
        mask &= ~(MDH_FIRSTSCANINSLICE | MDH_LASTSCANINSLICE | MDH_PHASEFFT | MDH_D3FFT | MDH_PATREFSCAN |
                  MDH_PATREFANDIMASCAN);
    }
    mdh.setEvalInfoMask(mask);
}

bool SeqLoop::kernelCall(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, sREADOUT* pADC, const sSLICE_POS* pSlice,
                         long lSlice)
{
    const bool b3dE = m_l3dELength > 0;
    const long lLines = b3dE ? m_l3dELength : m_LinesToMeasure;
    const long lPartitions = b3dE ? 1 : m_PartitionsToMeasure;
    const bool bImaging = m_lLoopMode == kernelmode::imaging;
    // Phase and kernel call are not part of this test, so all phases and kernel calls of the first
    // step count as first; the same holds for the last step.
    const bool bFirstOfSlice =
        m_LineCounter == 0 && m_PartitionCounter == 0 && m_lAcqOuterCounter == 0 && m_lAcqInnerCounter == 0;
    const bool bLastOfSlice = m_LineCounter + 1 == lLines && m_PartitionCounter + 1 == lPartitions &&
                              m_lAcqOuterCounter + 1 == m_AcquisitionsOuter &&
                              m_lAcqInnerCounter + 1 == m_AcquisitionsInner;
    const SeqConcat& concat = m_SeqConcat[static_cast<std::size_t>(m_lConcatCounter)];
    // This looks at the loops inside one RunInnerLoops or runOuterSliceLoop pass, while
    // bLastOfSlice looks at those around it. Both together, with the last kernel call and the last
    // echo, single out the final kernel of a concatenation.
    const bool bLastInPass = m_lOuterSliceCounter + 1 == concat.m_LoopsOuter &&
                             m_lHadamardCounter + 1 == m_lHadamardLength && m_lPhaseCounter + 1 == m_PhasesToMeasure &&
                             m_lInnerSliceCounter + 1 == m_lInnerSliceNumber &&
                             m_lFurtherLoopCounter + 1 == m_lFurtherLoopLength;
    const DrawnLevel level(*this, innerLoopsName(), "kernel loop", "kernel loop", m_lKernelCallsPerSlice);
    for (m_lKernelCallCounter = 0; m_lKernelCallCounter < m_lKernelCallsPerSlice; ++m_lKernelCallCounter) {
        const bool bLastCall = bImaging && bLastOfSlice && bLastInPass &&
                               m_lKernelCallCounter + 1 == m_lKernelCallsPerSlice && isLastEcho();
        m_bLastScanInConcat = bLastCall;
        // The repetition counter is compared without adding 1, because m_lRepetitions is itself
        // the index of the last measurement.
        m_bLastScanInMeas =
            bLastCall && m_lConcatCounter + 1 == m_lConcatenations && m_lRepetitionCounter == m_lRepetitions;
        m_bFirstScanInSlice = bImaging && bFirstOfSlice;
        m_bLastScanInSlice = bImaging && bLastOfSlice;
        // The header has to be written before the kernel runs, because the kernel plays the
        // readout, and again for each call, because the last-scan flags depend on the call
        // counter.
        writeHeader(pADC, lSlice);
        if (m_LineCounter == 0 && looptrace::isOpen(pLim, looptrace::steps))
            looptrace::write(traceInfo,
                             "%s: calling Kernel with lSlice=%3ld and pSlcPos[lSlice].getSliceIndex()=%3ld\n",
                             innerLoopsName(), lSlice, pSlice->getSliceIndex());
        ShowEvent(innerLoopsName(), "Kernel");
        // The partition is passed before the line. Swapping them would compile, since both are
        // plain counters, and measure the wrong k-space positions.
        const Status s = m_pfKernel(pProt, pLim, pExpo, m_lLoopMode, lSlice, m_PartitionCounter, m_LineCounter);
        if (status::isFailure(s)) {
            seqtrace::errorLine(innerLoopsName(), "fSEQRunKernel (called from SeqLoop::RunInnerLoops)");
            m_NLSStatus = s;
            return false;
        }
        ++m_lKernelCallsInConcat;
        // The fill belongs to each kernel call: 2 calls for a slice wait twice. When
        // m_bTRFillAfterKernel is off, the time is not waited here.
        if (m_lTRFill != 0 && m_bTRFillAfterKernel && !fill(m_lTRFill))
            return false;
    }
    m_lKernelCallCounter = 0;
    return true;
}

// The fills of the loop pass through here, so a failed fill is reported under the loop's name and
// its own status is kept in m_NLSStatus for the caller of the run.
bool SeqLoop::fill(long lDuration)
{
    const Status s = fSBBFillTimeRun(lDuration);
    if (status::isFailure(s)) {
        seqtrace::errorLine(innerLoopsName(), "fSBBFillTimeRun");
        m_NLSStatus = s;
        return false;
    }
    return true;
}
