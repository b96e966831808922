#include "src/sequences/zeb_kalo/KernelCallback.h"

#include "src/sequences/zeb_kalo/Globals.h"

#include "platform/events/EventBlock.h"
#include "platform/events/MdhProxy.h"
#include "platform/events/Readout.h"
#include "platform/loops/KernelCallback.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/SeqUT.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"

#include <cmath>

namespace {

constexpr const char* functionName = "fSEQRunKernel";

// Kernel-mode bits as the callback reads them.
constexpr long bookkeepingBits = kernelmode::preparing | kernelmode::imaging;
constexpr long centreBit = kernelmode::phaseCorrection;
constexpr long checkBit = kernelmode::check;
constexpr long wakeUpBit = 0x20;
constexpr long dummyBit = kernelmode::dummy;

constexpr unsigned long utIdentCheck = 9;
constexpr unsigned long utIdentRun = 11;
constexpr long taggingTestCase = 79;
constexpr long taggingTestKind = 3;

constexpr double rfSpoilStep = 50.0;
constexpr double rfSpoilWrap = 360000.0;
constexpr long firstStampAfterSteadyState = 999999;

constexpr long minSpoilerDuration_us = 20;
constexpr long spoilerRaster_us = 10;
constexpr double maxSpoilerDuration_us = 3600000000.0;

// What the callback keeps from one call to the next, for the life of the deliverable.
struct CallbackState
{
    double dRFSpoilPhase = 0.0;
    double dRFSpoilIncrement = 0.0;
    double rfSpoilAux[2] = {0.0, 0.0};
    double rfSpoilHistory[6] = {999999.0, 999999.0, 999999.0, 999999.0, 999999.0, 999999.0};
    long lSpoilMomentCounter = 0;
    long lLastReorderIndex = 0;
    bool bTriggerFound = false;
    bool bFirstHeartBeat = false;
    long lKernelsInHeartBeat = 0;
    long lLastCorrection = 0;
    long lMaxRRTicks = 0;
    long lHeartBeatCounter = 0;
    bool bRepeatThisHeartBeat = false;
    bool bRepeatPrevHeartBeat = false;
    bool bClearRRPeriodAfterKernel = false;
    bool bRepeatPending = false;
    long lPreScanSlice = -1;
    long lPreScanRepetition = -1;
};
CallbackState state;

// The values of one call.
struct Call
{
    MrProt* prot;
    SeqLim* lim;
    SeqExpo* expo;
    long mode;
    long slice;
    long partition;
    long line;
    bool retro = false;
    bool debug = false;
    bool orbuTrace = false;
    bool lastScanInMeas = false;
    bool lastScanInConcat = false;
    bool longTerm = false;
    bool breathHold = false;
    bool lastHB = false;
    long segments = 1;
    bool bandDue = false;
    bool fatDue = false;
    bool waterDue = false;
    bool wake = false;
    bool abort = false;
    Status result = status::ok;

    bool has(long bits) const { return (mode & bits) != 0; }
    sSLICE_POS* position() const { return &asSLC[slice]; }
    SEQ::PhysioSignal signal() const { return static_cast<SEQ::PhysioSignal>(retroPrepared.physioSignal1); }
};

bool due(long n, long interval)
{
    return interval == 0 || n % interval == 0;
}

const char* readoutState()
{
    return fRTIsReadoutEnabled() ? "ON" : "OFF";
}

const char* lastMark(const Call& c)
{
    return c.lastHB ? " LastHB" : "";
}

double clockMs()
{
    return sRT.getTime();
}

Status setUp(Call& c)
{
    c.retro = m_checkRetroUI.isRetroActive(c.prot);
    c.debug = m_checkRetroUI.isDebugMode(c.prot);
    c.orbuTrace = m_checkRetroUI.isORBUTrace(c.prot);
    const MdhProxy& mdh = ZEBKernel.ADC()[0].getMDH();
    c.lastScanInMeas = mdh.isInEvalInfoMask(MDH_LASTSCANINMEAS);
    c.lastScanInConcat = mdh.isInEvalInfoMask(MDH_LASTSCANINCONCAT);
    c.longTerm = c.prot->kSpace().averagingMode == SEQ::OUTER_LOOP;
    c.breathHold = c.prot->physiology().rspCompMode == SEQ::RESP_COMP_BREATH_HOLD;
    const long segments = std::max(1L, c.prot->segments());
    c.lastHB = c.retro && !c.has(checkBit) && c.line == retroPrepared.lLinesToMeasure / segments;
    if (c.lastHB)
        c.line -= 1;
    switch (c.prot->kSpace().multiSliceMode) {
    case SEQ::MSM_SEQUENTIAL:
        c.segments = segments;
        break;
    case SEQ::MSM_INTERLEAVED:
        c.segments = 1;
        break;
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence multi slice mode = %d  ", functionName,
                        static_cast<int>(c.prot->kSpace().multiSliceMode));
        return status::general;
    }
    if (c.has(dummyBit))
        c.segments = 1;
    ZEBKernel.setulUTIdent(c.has(checkBit) ? utIdentCheck : utIdentRun);
    return status::ok;
}

bool hasTagging(const MrProt& prot)
{
    return prot.preparations().tagging != SEQ::TAGGING_NONE;
}

Status runTagging(Call& c)
{
    if (!RunLoop.isTaggingDue())
        return status::ok;
    if constexpr (build::isHost) {
        if (hasTagging(*c.prot))
            cSeqUT::EnableTestCase(taggingTestCase, taggingTestKind);
    }
    if (!LineTag.run(c.prot, c.lim, c.expo, c.position()))
        return LineTag.getNLSStatus();
    if (!GridTag.run(c.prot, c.lim, c.expo, c.position()))
        return GridTag.getNLSStatus();
    if constexpr (build::isHost) {
        if (hasTagging(*c.prot))
            cSeqUT::DisableTestCase(taggingTestCase, taggingTestKind, "No common Tr with sequences with grid tag");
    }
    return status::ok;
}

// The pre-scan delay before the first call of a slice in each repetition: it gives the monitoring unit its time.
Status runPreScanDelay(Call& c)
{
    if (!c.retro)
        return status::ok;
    const long repetition = ZEBKernel.ADC()[0].getMDH().getCrep();
    const bool check = c.has(checkBit);
    const bool due = check ? c.slice != state.lPreScanSlice
                           : c.prot->preparations().fatSuppression != SEQ::FAT_SATURATION &&
                                 (c.slice != state.lPreScanSlice || repetition != state.lPreScanRepetition);
    if (due) {
        if (!check)
            RunLoop.setbSteadyStateRunWasExecuted(false);
        SEQ_TRACE_INFO(check ? "%s: Start of ZEBKernel.runPreScanDelayTime (CHECK) %8.3f ms\n"
                             : "%s: Start of ZEBKernel.runPreScanDelayTime %8.3f ms\n",
                       functionName, clockMs());
        if (!ZEBKernel.runPreScanDelayTime(c.prot, c.lim, c.expo, c.position())) {
            SEQ_TRACE_INFO(check ? "%s ZEBKernel.runPreScan(...) returns NLS error!_NLS_0x%lx"
                                 : "%s ZEBKernel.runPreScanDelayTime(...) returns NLS error!_NLS_0x%lx",
                           functionName, static_cast<unsigned long>(ZEBKernel.getNLSStatus()));
            return ZEBKernel.getNLSStatus();
        }
        SEQ_TRACE_INFO(check ? "%s: End   of ZEBKernel.runPreScan (CHECK) %8.3f ms\n"
                             : "%s: End   of Kernel.runPreScan %8.3f ms\n",
                       functionName, clockMs());
    }
    state.lPreScanSlice = c.slice;
    if (!check)
        state.lPreScanRepetition = repetition;
    return status::ok;
}

// Retro gating wakes the sequence after every poll interval's kernel (after every kernel with the third-generation
// unit); respiratory triggering on the first segment of a call that asks for it.
bool wakeUp(const Call& c, long i)
{
    if (c.retro) {
        if (ZEBKernel.isORBU3())
            return true;
        return c.has(dummyBit) ? c.has(wakeUpBit) : ZEBKernel.toggleWakeupBit();
    }
    const bool respiratory =
        retroPrepared.physioSignal1 == SEQ::SIGNAL_RESPIRATION && retroPrepared.physioMethod1 == SEQ::METHOD_TRIGGERING;
    return respiratory && c.has(wakeUpBit) && i == 0;
}

Status spoilRF(Call& c)
{
    if (c.prot->fastImaging().rfSpoiling) {
        CallbackState& s = state;
        const long firstSlice = RunLoop.isFirstSliceOfTR() ? 0 : 1;
        const Status verified =
            fSUVerifyRFSpoil(c.prot, c.lim, firstSlice, c.slice, &s.dRFSpoilPhase, &s.dRFSpoilIncrement,
                             &s.rfSpoilAux[0], &s.rfSpoilAux[1], &s.rfSpoilHistory[0], &s.rfSpoilHistory[1],
                             &s.rfSpoilHistory[2], &s.rfSpoilHistory[3], &s.rfSpoilHistory[4], &s.rfSpoilHistory[5]);
        if (status::isFailure(verified)) {
            seqtrace::errorLine(functionName, "fSUVerifyRFSpoiling");
            return verified;
        }
        c.result = verified;
        s.dRFSpoilIncrement += rfSpoilStep;
        s.dRFSpoilPhase = std::fmod(s.dRFSpoilPhase + s.dRFSpoilIncrement, rfSpoilWrap);
        s.dRFSpoilIncrement = std::fmod(s.dRFSpoilIncrement, rfSpoilWrap);
    }
    ZEBKernel.setdRFSpoilPhase(state.dRFSpoilPhase);
    return status::ok;
}

void setFlag(MdhProxy& mdh, MdhFlag flag, bool on)
{
    if (on)
        mdh.addToEvalInfoMask(flag);
    else
        mdh.deleteFromEvalInfoMask(flag);
}

// The reordering's flags of the entry on each contrast's header, and the closing flags of the measurement.
void writeReorderFlags(const Call& c, long index, long i)
{
    const long last = Reorder.getNoOfReorderIndices() - 1;
    const bool phaseStab = c.prot->phaseStabilisation;
    const bool closing = i == c.segments - 1;
    for (long k = 0; k < c.prot->contrasts; ++k) {
        MdhProxy& mdh = ZEBKernel.ADC()[k].getMDH();
        setFlag(mdh, MDH_PHASEFFT, Reorder.isPhaseFT(index));
        setFlag(mdh, MDH_D3FFT, Reorder.isPartitionFT(index));
        if (index == 0) {
            mdh.addToEvalInfoMask(MDH_FIRSTSCANINSLICE);
            mdh.deleteFromEvalInfoMask(MDH_LASTSCANINSLICE);
        } else {
            mdh.deleteFromEvalInfoMask(MDH_FIRSTSCANINSLICE);
        }
        if (index == last && !Reorder.isCheckMode()) {
            mdh.addToEvalInfoMask(MDH_LASTSCANINSLICE);
            mdh.deleteFromEvalInfoMask(MDH_FIRSTSCANINSLICE);
        } else {
            mdh.deleteFromEvalInfoMask(MDH_LASTSCANINSLICE);
        }
        const long line = Reorder.getLinNo(index);
        const long partition = Reorder.getParNo(index);
        setFlag(mdh, MDH_PATREFSCAN,
                Reorder.isPATRefScan(line, partition, Reorder.getKSCenterLin(), Reorder.getKSCenterPar()));
        setFlag(mdh, MDH_PATREFANDIMASCAN, Reorder.isPATRefAndImaScan(index));
        setFlag(mdh, MDH_LASTSCANINMEAS, c.lastScanInMeas && closing && !phaseStab);
        setFlag(mdh, MDH_LASTSCANINCONCAT, c.lastScanInConcat && closing && !phaseStab);
    }
    ZEBKernel.setbLastScanInMeas(c.lastScanInMeas && closing && phaseStab);
    ZEBKernel.setbLastScanInConcat(c.lastScanInConcat && closing && phaseStab);
}

// The reordering entry of segment i: the segments of a line side by side in 2D; in 3D the partitions of a line, or
// the elliptical table's own index.
bool reorderIndex(const Call& c, long i, long& index)
{
    switch (c.prot->kSpace().dimension) {
    case SEQ::DIM_2:
        index = c.line * c.segments + i;
        return true;
    case SEQ::DIM_3:
        index = c.prot->kSpace().ellipticalScanning
                    ? c.line
                    : c.line * retroPrepared.lPartitionsToMeasure + c.partition * c.segments + i;
        return true;
    default:
        return false;
    }
}

Status encode(Call& c, long i)
{
    for (long k = 0; k < c.prot->contrasts; ++k)
        ZEBKernel.ADC()[k].getMDH().setCseg(c.retro ? c.line : i);
    Reorder.setIsLastAcquisition(c.prot->averages == ZEBKernel.ADC()[0].getMDH().getCacq() + 1);
    if (c.has(centreBit)) {
        ZEBKernel.setlLineNumber(retroPrepared.lKSpaceCenterLine);
        ZEBKernel.setlPartNumber(retroPrepared.lKSpaceCenterPartition);
        return status::ok;
    }
    if (c.has(checkBit)) {
        ZEBKernel.setlLineNumber(c.line);
        ZEBKernel.setlPartNumber(c.partition);
        return status::ok;
    }
    long index = 0;
    if (!reorderIndex(c, i, index)) {
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", functionName,
                        static_cast<int>(c.prot->kSpace().dimension));
        return status::general;
    }
    if (c.has(dummyBit))
        index = state.lLastReorderIndex;
    else
        state.lLastReorderIndex = index;
    if (c.debug)
        SEQ_TRACE_INFO("%s: Reorder.getLinNo(lIndex) = %ld (lLine %ld lSegmentsInTR %ld; lSegmentCounter %ld)\n",
                       functionName, Reorder.getLinNo(index), c.line, c.segments, i);
    ZEBKernel.setlLineNumber(Reorder.getLinNo(index));
    ZEBKernel.setlPartNumber(Reorder.getParNo(index));
    writeReorderFlags(c, index, i);
    return status::ok;
}

Status runSaturations(Call& c, long i)
{
    const QuickPlans& q = quickPlans;
    const long fat = c.prot->preparations().fatSuppression;
    const long water = c.prot->preparations().waterSuppression;
    const double phase = state.dRFSpoilPhase;
    if (i == 0 && !MSat.run(c.prot, c.lim, c.expo, c.position()))
        return MSat.getNLSStatus();
    if (i == 0)
        for (int b = regionalSaturationCount - 1; b >= 0; --b) {
            const bool quick = RSat[b].isQuick(*c.prot);
            if (!quick || q.bands.everyCall || c.bandDue) {
                RSat[b].setPhaseInc(phase);
                if (!RSat[b].run(c.prot, c.lim, c.expo, c.position()))
                    return RSat[b].getNLSStatus();
            }
        }
    TSat.setPhaseInc(phase);
    if (!TSat.run(c.prot, c.lim, c.expo, c.position()))
        return TSat.getNLSStatus();
    if (i != 0)
        return status::ok;
    CSatFat.setPhaseInc(phase);
    CSatWater.setPhaseInc(phase);
    if ((fat == SEQ::FAT_SATURATION || (fat == SEQ::FAT_SATURATION_QUICK && c.fatDue)) &&
        !CSatFat.run(c.prot, c.lim, c.expo, c.position()))
        return CSatFat.getNLSStatus();
    if ((water == SEQ::WATER_SATURATION || (water == SEQ::WATER_SATURATION_QUICK && c.waterDue)) &&
        !CSatWater.run(c.prot, c.lim, c.expo, c.position()))
        return CSatWater.getNLSStatus();
    return status::ok;
}

bool spoilerDue(const Call& c, long i)
{
    const MrPreparations& p = c.prot->preparations();
    if (p.hasTSat())
        return true;
    if (i != 0)
        return false;
    const QuickPlans& q = quickPlans;
    return q.bands.everyCall || q.fat.everyCall || q.water.everyCall || (q.quickBands > 0 && c.bandDue) ||
           (p.fatSuppression == SEQ::FAT_SATURATION_QUICK && c.fatDue) ||
           (p.waterSuppression == SEQ::WATER_SATURATION_QUICK && c.waterDue) || q.normalBands > 0 ||
           p.fatSuppression == SEQ::FAT_SATURATION || p.waterSuppression == SEQ::WATER_SATURATION || p.mtc;
}

long spoilerDuration()
{
    double d = static_cast<double>(std::max(minSpoilerDuration_us, retroPrepared.spoilerDuration_us));
    if (static_cast<long>(d) % spoilerRaster_us != 0)
        d = std::round((d - 5.0) / spoilerRaster_us) * spoilerRaster_us;
    return static_cast<long>(std::clamp(d, 0.0, maxSpoilerDuration_us));
}

Status runSpoiler(Call& c, long i)
{
    if (!spoilerDue(c, i))
        return status::ok;
    const RetroPrepared& r = retroPrepared;
    const long k = state.lSpoilMomentCounter;
    const double third = r.spoilerFirstMoment + r.spoilerMomentStep * static_cast<double>(k);
    long next = k;
    if (r.quickPositions != 0) {
        next = k + 2;
        if (next == r.quickPositions)
            next = next % 2 == 0 ? 1 : 0;
        else if (next > r.quickPositions)
            next = r.quickPositions & 1;
        state.lSpoilMomentCounter = next;
    }
    SatSpoil.setMoments(0.0, r.spoilerMoment - r.spoilerMomentStep * static_cast<double>(next), third);
    SatSpoil.setlSpoilMode(0);
    SatSpoil.setDuration(spoilerDuration());
    (void)SatSpoil.prep(c.prot, c.lim, c.expo);
    return SatSpoil.run(c.prot, c.lim, c.expo, c.position()) ? status::ok : SatSpoil.getNLSStatus();
}

void traceAccepted(const Call& c)
{
    if (!c.orbuTrace)
        return;
    const bool acceptedBeat = fRTIsReadoutEnabled() && c.mode == kernelmode::imaging;
    if (acceptedBeat)
        ++state.lHeartBeatCounter;
    const long cacq = RunLoop.getCacq(c.longTerm);
    const double rr = static_cast<double>(ZEBKernel.getlRRPeriodForMdh()) * msPerTick;
    const double correction = static_cast<double>(ZEBKernel.getlTimestampCorrection()) * msPerTick;
    if (acceptedBeat)
        SEQ_TRACE_INFO("HB%2ld Lin%3ld Acq%1d ECG%9.3fms CPhs%3ld PrRR%8.3f TSCor%3.1f ADC%s%s\n",
                       state.lHeartBeatCounter, c.line, static_cast<int>(cacq), clockMs(), RunLoop.getlPhaseCounter(),
                       rr, correction, readoutState(), lastMark(c));
    else
        SEQ_TRACE_INFO("K%2.2lx Lin%3ld Acq%1d ECG%9.3fms CPhs%3ld PrRR%8.3f TSCor%3.1f ADC%s%s\n", c.mode, c.line,
                       static_cast<int>(cacq), clockMs(), RunLoop.getlPhaseCounter(), rr, correction, readoutState(),
                       lastMark(c));
}

void handleArrhythmia(Call& c, long i)
{
    CallbackState& s = state;
    long m = m_checkRetroUI.getArrhythmiaMode(c.prot);
    if (s.bRepeatPending) {
        m = card::arrhythmiaRepeat;
        s.bRepeatPending = false;
    } else if (m_checkRetroUI.dynamicWindow(c.prot) && ZEBKernel.isLateHB()) {
        m = card::arrhythmiaRepeat;
    }
    if (m == card::arrhythmiaIgnore) {
        s.bTriggerFound = false;
        RunLoop.setbTriggerFound(false);
        RunLoop.setbRepeatEntireSegment(false);
        ZEBKernel.incrementlArrhythmiaCounter();
        if (c.orbuTrace)
            SEQ_TRACE_INFO(
                "IGN K%2.2lx Lin%3ld ECG%9.3fms CPhs%3ld PrRR%8.3f TSCorr%8.3f ADC%s%s\n", c.mode, c.line, clockMs(),
                RunLoop.getlPhaseCounter(), static_cast<double>(ZEBKernel.getlRRPeriodForMdh()) * msPerTick,
                static_cast<double>(ZEBKernel.getlTimestampCorrection()) * msPerTick, readoutState(), lastMark(c));
        return;
    }
    if (m != card::arrhythmiaRepeat)
        return;
    s.bRepeatPending = s.bRepeatPrevHeartBeat = ZEBKernel.isEarlyHB() || ZEBKernel.isLateHB();
    if (c.orbuTrace && ZEBKernel.isEarlyHB())
        SEQ_TRACE_INFO("         [RR TOO SHORT]");
    if (c.orbuTrace && ZEBKernel.isLateHB())
        SEQ_TRACE_INFO("         [RR TOO LONG]");
    if (!s.bFirstHeartBeat)
        s.bTriggerFound = true;
    RunLoop.setbTriggerFound(s.bTriggerFound);
    RunLoop.setbRepeatEntireSegment(s.bTriggerFound);
    ZEBKernel.incrementlArrhythmiaCounter();
    ZEBKernel.clearlTimestampCorrection();
    s.bClearRRPeriodAfterKernel = true;
    if (fRTIsReadoutEnabled() && c.mode == kernelmode::imaging)
        ++s.lHeartBeatCounter;
    if (c.orbuTrace)
        SEQ_TRACE_INFO("REP HB%2ld Lin%3ld ECG%9.3fms CPhs%3ld PrRR%8.3f Seg %3ld %s\n", s.lHeartBeatCounter, c.line,
                       clockMs(), RunLoop.getlPhaseCounter(),
                       static_cast<double>(ZEBKernel.getlRRPeriodForMdh()) * msPerTick, i, lastMark(c));
}

void readMonitoringUnit(Call& c)
{
    CallbackState& s = state;
    if constexpr (build::isHost)
        return;
    if (retroPrepared.physioMethod1 != SEQ::METHOD_RETROGATING) {
        ZEBKernel.clearPMUTriggerFound();
        return;
    }
    s.bFirstHeartBeat = RunLoop.getbSteadyStateRunWasExecuted();
    if (s.bFirstHeartBeat) {
        if (c.orbuTrace)
            SEQ_TRACE_INFO("K%2.2lx FIRSTTIME %8.3f ms; ADC%s%s\n", c.mode, clockMs(), readoutState(), lastMark(c));
        ZEBKernel.presetlCurrentTimeStamp(firstStampAfterSteadyState);
    }
    ZEBKernel.setlCurrentTimeStamp(c.signal());
    ZEBKernel.setlCurrentRTClock();
}

void heartbeatEvent(Call& c, long i)
{
    CallbackState& s = state;
    ++s.lKernelsInHeartBeat;
    ZEBKernel.clearPMUTriggerFound();
    s.lLastCorrection = ZEBKernel.calclTimestampCorrection(c.prot, c.signal());
    if (s.bFirstHeartBeat) {
        s.lLastCorrection = msToTicks(m_checkRetroUI.getMinRR_ms(c.prot));
        ZEBKernel.clearlRRPeriodForMdh();
        ZEBKernel.clearlArrhythmiaCounter();
    }
    bool accepted = false;
    if (!s.bRepeatPending) {
        // The card's window is fixed (1) or dynamic (2); any other value leaves the decision to the detection.
        const checkRetroUI& ui = m_checkRetroUI;
        accepted = (ui.fixedWindow(c.prot) && (ZEBKernel.isRegularHB() || ZEBKernel.isLateHB())) ||
                   (ui.dynamicWindow(c.prot) && ZEBKernel.isRegularHB()) || !ui.isArrhythmiaModeActive(c.prot);
    }
    if (!accepted && !c.lastHB) {
        handleArrhythmia(c, i);
        return;
    }
    if (!s.bFirstHeartBeat) {
        s.bTriggerFound = true;
        RunLoop.setbTriggerFound(true);
    }
    ZEBKernel.clearlTimestampCorrection();
    s.bClearRRPeriodAfterKernel = true;
    traceAccepted(c);
}

void noHeartbeat(Call& c)
{
    CallbackState& s = state;
    s.bTriggerFound = false;
    ++s.lKernelsInHeartBeat;
    if (c.prot->specialCard().longs[card::arrhythmiaMode] != card::arrhythmiaNone &&
        !ZEBKernel.arrythmiaDetectionDisabled()) {
        s.lMaxRRTicks = msToTicks(m_checkRetroUI.getMaxRR_ms(c.prot));
        if (m_checkRetroUI.fixedWindow(c.prot) && !s.bRepeatPending) {
            s.bRepeatPending = s.bRepeatThisHeartBeat = ZEBKernel.getlCurrentTimeStamp() > s.lMaxRRTicks;
            if (s.bRepeatPending && c.orbuTrace)
                SEQ_TRACE_INFO("        [RR TOO LONG]");
        }
    }
    if (RunLoop.getbMaxPhasesExceeded())
        s.bRepeatPending = s.bRepeatThisHeartBeat = true;
    c.abort = c.retro && RunLoop.getlPhaseCounter() >= c.prot->phases() - 2;
    if (c.abort)
        SEQ_TRACE_ERROR("Aborting scan at [%9.3f] ms because cPhs %ld >= %ld MaxPhs", clockMs(),
                        RunLoop.getlPhaseCounter(), c.prot->phases() - 2);
}

void bookkeeping(Call& c, long i)
{
    if (!c.has(bookkeepingBits))
        return;
    readMonitoringUnit(c);
    if (state.bFirstHeartBeat || ZEBKernel.wasPMUTriggerFound())
        heartbeatEvent(c, i);
    else
        noHeartbeat(c);
}

Status playKernel(Call& c, long i)
{
    CallbackState& s = state;
    if (s.bTriggerFound)
        return status::ok;
    if (c.orbuTrace && c.lastHB && fRTIsReadoutEnabled())
        SEQ_TRACE_INFO("LAST SCAN: Running Kernel with Lin %3ld T %9.3f ms ADC%s%s", c.line, clockMs(), readoutState(),
                       lastMark(c));
    if (!ZEBKernel.run(c.prot, c.lim, c.expo, c.position())) {
        SEQ_TRACE_INFO("%s ZEBKernel.run(...) return NLS error!_NLS_0x%lx", functionName,
                       static_cast<unsigned long>(ZEBKernel.getNLSStatus()));
        return ZEBKernel.getNLSStatus();
    }
    if (s.bClearRRPeriodAfterKernel) {
        ZEBKernel.clearlRRPeriodForMdh();
        s.bClearRRPeriodAfterKernel = s.bRepeatThisHeartBeat = s.bRepeatPrevHeartBeat = false;
    }
    if (c.debug && !c.has(kernelmode::preparing | checkBit))
        SEQ_TRACE_ERROR("%3ld Seg %3ld Lin %3ld Phs %3ld RR %4ld Time %4ld (Prev %4ld)", s.lKernelsInHeartBeat, i,
                        ZEBKernel.getlLineNumber(), RunLoop.getlPhaseCounter(),
                        static_cast<long>(static_cast<double>(s.lLastCorrection) * msPerTick),
                        static_cast<long>(static_cast<double>(ZEBKernel.getlCurrentTimeStamp()) * msPerTick),
                        static_cast<long>(static_cast<double>(ZEBKernel.getlPreviousTimeStamp()) * msPerTick));
    if (!c.has(wakeUpBit) && retroPrepared.physioMethod1 == SEQ::METHOD_RETROGATING && c.wake)
        (void)fRTWaitForWakeup();
    return status::ok;
}

Status segment(Call& c, long i)
{
    c.wake = wakeUp(c, i);
    ZEBKernel.setbSendWakeUpBit(c.wake);
    Status s = spoilRF(c);
    if (s == status::ok)
        s = encode(c, i);
    if (s != status::ok)
        return s;
    ZEBKernel.setlTRFill(c.segments == 1 ? RunLoop.getlTRFill() : 0);
    ZEBKernel.setlTRFillEnd(0);
    s = runSaturations(c, i);
    if (s == status::ok)
        s = runSpoiler(c, i);
    if (s != status::ok)
        return s;
    bookkeeping(c, i);
    bool repeatThis = state.bRepeatThisHeartBeat || state.bRepeatPending;
    if (c.lastHB && !RunLoop.isLastAcquisition(c.longTerm))
        repeatThis = true;
    ZEBKernel.setADCFreeParameters(i, c.abort, c.lastHB, repeatThis, state.bRepeatPrevHeartBeat, c.breathHold);
    return playKernel(c, i);
}

} // namespace

Status fSEQRunKernel(MrProt* prot, SeqLim* lim, SeqExpo* expo, long lKernelMode, long lSlice, long lPartition,
                     long lLine)
{
    Call c{prot, lim, expo, lKernelMode, lSlice, lPartition, lLine};
    Status s = setUp(c);
    if (s == status::ok)
        s = runTagging(c);
    if (s != status::ok)
        return s;
    const long n = RunLoop.getlSliceNumber(lKernelMode);
    const QuickPlans& q = quickPlans;
    c.bandDue = due(n, q.bands.interval);
    c.fatDue = due(n, q.fat.interval);
    c.waterDue = due(n, q.water.interval);
    s = runPreScanDelay(c);
    if (s != status::ok)
        return s;
    for (long i = 0; i < c.segments;) {
        s = segment(c, i);
        if (s != status::ok)
            return s;
        if (c.lastHB) {
            RunLoop.setbTriggerFound(true);
            RunLoop.setbLastHeartBeat(true);
        } else {
            ++i;
        }
        if (state.bTriggerFound) {
            state.bTriggerFound = false;
            state.lKernelsInHeartBeat = 0;
            break;
        }
        if (c.lastHB)
            break;
    }
    if (c.lastHB)
        RunLoop.setbLastHeartBeat(false);
    return c.result == status::ok || status::isSuccess(c.result) ? status::ok : c.result;
}
