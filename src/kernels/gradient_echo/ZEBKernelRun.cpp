// One repetition of the kernel as one event block: the raw-data headers of the readouts, the oscillator of the current
// slice, line and partition, the RF-spoil phase, the encoding of the current line and partition, and the events.

#include "src/kernels/gradient_echo/SeqBuildBlockZEBKernel.h"

#include "platform/events/EventBlock.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SlicePos.h"
#include "src/kernels/gradient_echo/ZEBKernelTrace.h"

namespace {

// Plays one repetition. run first renews what changes between repetitions: headers, receiver and
// excitation phases, and table amplitudes. runTiming then opens the event block, has eventTimes
// derive the common reference points, lets the insert methods place their events against them and
// closes the block. Times are microseconds from the start of the block. Ramps and durations are
// used as they stand, so timing and prep must have succeeded before.
constexpr const char* runName = "SeqBuildBlockZEBKernel::run";
constexpr const char* runTimingName = "SeqBuildBlockZEBKernel::runTiming";
constexpr long maxContrasts = 2;
constexpr double nsPerUs = 1000.0;

// Duration of a readout in whole us, rounded up.
long occupied_us(const sREADOUT& adc)
{
    return adc.getRoundedDuration();
}

// A gradient's duration runs from the start of its ramp-up to the end of its flat top, so the
// ramp-down comes on top: 700 us with a ramp-down of 100 us occupies 800 us.
long total(const sGRAD_PULSE_BASE& gradient)
{
    return gradient.getDuration() + gradient.getRampDownTime();
}

// The flag, when `from` carries it, moves to `to`.
void moveFlag(MdhProxy& from, MdhProxy& to, MdhFlag flag)
{
    // Without the flag on the source nothing is touched, so a flag already set on the target
    // stays.
    if (!from.isInEvalInfoMask(flag))
        return;
    from.deleteFromEvalInfoMask(flag);
    to.addToEvalInfoMask(flag);
}

} // namespace

bool SeqBuildBlockZEBKernel::run(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo, sSLICE_POS* pSLC)
{
    const long lineOffset = m_lLineNumber - m_lKSpaceCenterLine;
    const long partOffset = m_lPartNumber - m_lKSpaceCenterPartition;
    const bool twoContrasts = m_lNumberOfContrasts == maxContrasts;
    const bool protocolTwoContrasts = pMrProt->contrasts == maxContrasts;

    // The second echo inherits every field and flag that the caller set on the first; the last readout of the kernel
    // carries the closing flags.
    if (twoContrasts)
        m_ADC[1].getMDH() = m_ADC[0].getMDH();
    // The header copy has to come first: made after the move, it would overwrite the second header
    // with one that no longer holds these flags.
    if (protocolTwoContrasts) {
        moveFlag(m_ADC[0].getMDH(), m_ADC[1].getMDH(), MDH_LASTSCANINCONCAT);
        moveFlag(m_ADC[0].getMDH(), m_ADC[1].getMDH(), MDH_LASTSCANINMEAS);
    }
    if (pMrProt->phaseStabilisation && protocolTwoContrasts)
        m_ADC[1].getMDH().deleteFromEvalInfoMask(MDH_PHASEFFT | MDH_D3FFT);
    m_PhaseStabScan.setbLastScanInConcat(m_bLastScanInConcat);
    m_PhaseStabScan.setbLastScanInMeas(m_bLastScanInMeas);

    // The reflect flags must follow the header copy as well, or the second readout would keep the
    // direction of the first.
    runSetMdh();
    for (long c = 0; c < m_lNumberOfContrasts; ++c) {
        MdhProxy& mdh = m_ADC[c].getMDH();
        mdh.addToEvalInfoMask(MDH_ONLINE);
        mdh.setClin(m_lLineNumber);
        mdh.setCpar(m_lPartNumber);
        runSetMdhCeco(c);
        runSetMdhCset(c);
        // Adding 0.5 before the cast rounds to the nearest column: 0.3 of 256 columns is 76.8,
        // which becomes 77.
        mdh.setKSpaceCentreColumn(static_cast<long>(m_adRelCenterCol[c] * pMrProt->kSpace().baseResolution + 0.5));
        runSetMdhCutOff(pMrProt, pSeqLim, c);
        mdh.setKSpaceCentreLineNo(m_lKSpaceCenterLine);
        mdh.setKSpaceCentrePartitionNo(m_lKSpaceCenterPartition);
        if (pMrProt->phaseStabilisation)
            mdh.setTimeSinceLastRF(pMrProt->te()[static_cast<std::size_t>(c)]);
        // The set event gets its frequency and phase from the slice position, the readout gradient
        // and the two offsets. The reset event is derived from it, so it has to come second.
        m_sADCSet[c].prepSet(*pSLC, m_ADC[c], m_sP_RO[c], lineOffset, partOffset);
        m_sADCNeg[c].prepNeg(m_sADCSet[c], m_ADC[c]);
    }

    if (m_pRF_WE == nullptr || m_pRF_Exc == nullptr) {
        setNLSStatus(status::general, runName, "m_pRF_WE == NULL or m_pRF_Exc == NULL \n");
        return false;
    }
    // RF spoiling: the excitation and every readout turn by the same phase.
    m_pRF_WE->setAdditionalPhase(m_dRFSpoilPhase);
    // The spoil phase is added after prepSet and prepNeg have worked out the phases for this
    // repetition. The reset event takes back what the set event added: with 50 degrees, one rises
    // by 50 and the other falls by 50.
    for (long c = 0; c < m_lNumberOfContrasts; ++c) {
        m_sADCSet[c].increasePhase(m_dRFSpoilPhase);
        m_sADCNeg[c].decreasePhase(m_dRFSpoilPhase);
    }
    runPhaseCycle();

    // Only the amplitude for the current line changes here; ramp times and duration stay as prep
    // left them after checking both ends of the table.
    if (!m_sTB_PE.prepPE(pMrProt, lineOffset))
        return failEvent(m_sTB_PE.getNLSStatus(), "m_sTB_PE.prepPE");
    if (!m_sTB_3D.prep3D(pMrProt, partOffset))
        return failEvent(m_sTB_3D.getNLSStatus(), "m_sTB_3D.prep3D");
    // With the rewinder off the event is still inserted later, so its amplitude is set to zero
    // instead of leaving the event out.
    const bool rewinderPrepared = m_bUseRewinder ? m_sTB_PER.prepPE(pMrProt, lineOffset) : m_sTB_PER.prepAmplitude(0.0);
    if (!rewinderPrepared)
        return failEvent(m_sTB_PER.getNLSStatus(), "m_sTB_PER.prepPE");
    const bool partitionRewinderPrepared =
        m_bUseRewinder ? m_sTB_3DR.prep3D(pMrProt, partOffset) : m_sTB_3DR.prepAmplitude(0.0);
    if (!partitionRewinderPrepared)
        return failEvent(m_sTB_3DR.getNLSStatus(), "m_sTB_3DR.prep3D");

    return runTiming(pMrProt, pSeqLim, pSeqExpo, pSLC, lineOffset, partOffset);
}

void SeqBuildBlockZEBKernel::runSetMdh()
{
    // A positive first readout is not reflected; the second echo runs the other way.
    const bool positive = m_eReadOutPolarity == Positive;
    // Both branches write the flag explicitly, because the header persists between repetitions and
    // would otherwise keep an earlier polarity.
    if (positive)
        m_ADC[0].getMDH().deleteFromEvalInfoMask(MDH_REFLECT);
    else
        m_ADC[0].getMDH().addToEvalInfoMask(MDH_REFLECT);
    if (m_lNumberOfContrasts != maxContrasts)
        return;
    if (positive)
        m_ADC[1].getMDH().addToEvalInfoMask(MDH_REFLECT);
    else
        m_ADC[1].getMDH().deleteFromEvalInfoMask(MDH_REFLECT);
}

void SeqBuildBlockZEBKernel::runSetMdhCeco(long lContrast)
{
    m_ADC[lContrast].getMDH().setCeco(lContrast);
}

void SeqBuildBlockZEBKernel::runSetMdhCset(long) {}

void SeqBuildBlockZEBKernel::runSetMdhCutOff(MrProt* pMrProt, SeqLim* pSeqLim, long lContrast)
{
    // Samples cut before and after the acquired window; the post-cut-off counts one more than the whole samples.
    const double sample_ns =
        pMrProt->rxSpec().effDwellTime(static_cast<int>(lContrast)) * pSeqLim->getReadoutOSFactor();
    MdhProxy& mdh = m_ADC[lContrast].getMDH();
    // The cut is in microseconds and the sample time in nanoseconds, hence the factor: 45 us at
    // 10000 ns per sample is 4.5, and the cast drops the fraction to give 4. With no cut behind
    // the window the post value below is 1.
    mdh.setPreCutOff(static_cast<long>(m_lADCZeroBefore[lContrast] / sample_ns * nsPerUs));
    mdh.setPostCutOff(static_cast<long>(m_lADCZeroAfter[lContrast] / sample_ns * nsPerUs) + 1);
}

void SeqBuildBlockZEBKernel::runPhaseCycle() {}

// Reports that no time was used, so t0 in runTiming stays 0. Code that plays events here has to
// return their length, because the kernel's other events are shifted by it.
bool SeqBuildBlockZEBKernel::runAdditionalTiming(MrProt*, SeqLim*, SeqExpo*, sSLICE_POS*, long* plDuration)
{
    *plDuration = 0;
    return true;
}

bool SeqBuildBlockZEBKernel::runTiming(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo, sSLICE_POS* pSLC, long,
                                       long)
{
    if (m_pRF_WE == nullptr) {
        setNLSStatus(status::general, runTimingName, "m_pRF_WE == NULL\n");
        return false;
    }
    // The matrix update is requested for this block and the flag is cleared at once, so later
    // repetitions go without it until the flag is set again.
    fRTEBInit(&pSLC->getROTMatrix(), m_bUpdateRotationMatrix ? 1 : 0);
    m_bUpdateRotationMatrix = false;

    long t0 = 0;
    if (!runAdditionalTiming(pMrProt, pSeqLim, pSeqExpo, pSLC, &t0)) {
        setNLSStatus(status::general, runTimingName, "Error during execution of ZEBKernel::runAdditionalTiming().");
        return false;
    }

    // Has to wait for runAdditionalTiming, which determines t0; the insert methods below all work
    // from this one set of times.
    const EventTimes times = eventTimes(t0);
    if (m_bSendOscBit)
        fRTEI(t0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &m_sOsc0);
    if (m_bSendWakeUpBit)
        fRTEI(t0 + m_lStartTimeWakeUp, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &m_sWakeUp);

    // excitationEnd includes the same lead time through m_lExcitationAllTime. With a lead of 100
    // us and a duration of 2600 us the pulse starts at t0 + 100 and ends at t0 + 2700, where the
    // excitation is taken to end.
    m_pRF_WE->setStartTimeInEventBlock(t0 + m_pRF_WE->getRequiredLeadTime());
    if (!m_pRF_WE->run(pMrProt, pSeqLim, pSeqExpo, pSLC)) {
        setNLSStatus(m_pRF_WE->getNLSStatus(), runTimingName, "Error in m_pRF_WE->run(...) at runtime");
        return false;
    }
    // Each event carries its own start time, so the calls need not follow the order in time: the
    // kernel's end is inserted before the readouts.
    insertEncoding(times);
    insertKernelEnd(times, pMrProt->phaseStabilisation);
    insertReadoutGradients(times);
    insertDephaser(times, pMrProt, pSeqLim, pSeqExpo, pSLC);
    insertReadouts(times);

    const Status finished = fRTEBFinish();
    // The status is stored before its severity is judged, so one that is not a failure is kept for
    // the caller too.
    setNLSStatus(finished);
    if (status::isFailure(finished)) {
        zeb_kernel::traceLine("%s : fRTEBFinish() [*0030*] returned with an error : NLS_CODE : 0x%lx", runTimingName,
                              static_cast<unsigned long>(finished));
        return false;
    }
    return true;
}

// Each point builds on the one before. With t0 = 0, an excitation of 2700 us, 1000 us of
// prephasing and a TE fill of 50 us, which counts twice, the first flat top starts at 3800; a
// readout span of 2560 us and one contrast put the last flat top's end at 6360. The terms of the
// second contrast are zero with a single one.
SeqBuildBlockZEBKernel::EventTimes SeqBuildBlockZEBKernel::eventTimes(long t0) const
{
    const bool twoContrasts = m_lNumberOfContrasts == maxContrasts;
    EventTimes times;
    times.fill0 = 2 * m_alTEFill[0];
    times.fill1 = twoContrasts ? 2 * m_alTEFill[1] : 0;
    times.interEchoGap = twoContrasts ? m_lInterEchoGap : 0;
    times.excitationEnd = t0 + m_lExcitationAllTime;
    times.firstFlatTop = times.excitationEnd + m_lPrephaseTime + times.fill0;
    times.lastFlatTopEnd = times.firstFlatTop + m_lReadOutSpan + times.fill1 + times.interEchoGap;
    return times;
}

void SeqBuildBlockZEBKernel::insertEncoding(const EventTimes& times)
{
    // The slice refocusing and the partition table follow the excitation's outside ramp at once; the phase table
    // ends with the prephase time behind the TE fill; the rewinders start at the end of the last flat top.
    const long rampOutside = m_pRF_WE->getRampTimeOutsideSBB();
    if (m_b3DFlowComp)
        fRTEI(times.excitationEnd + rampOutside, nullptr, nullptr, nullptr, nullptr, nullptr, &m_sP_3D_FC, nullptr);
    fRTEI(times.excitationEnd + times.fill0 + m_lPrephaseFillTimePhase, nullptr, nullptr, nullptr, &m_sTB_PE, nullptr,
          nullptr, nullptr);
    // The length of m_sP_3D_FC is added whether or not that lobe was inserted, so its times must
    // be zero without flow compensation, or the partition table would start late.
    fRTEI(times.excitationEnd + rampOutside + total(m_sP_3D_FC), nullptr, nullptr, nullptr, nullptr, nullptr, &m_sTB_3D,
          nullptr);
    fRTEI(times.lastFlatTopEnd, nullptr, nullptr, nullptr, &m_sTB_PER, nullptr, &m_sTB_3DR, nullptr);
}

void SeqBuildBlockZEBKernel::insertKernelEnd(const EventTimes& times, bool bPhaseStabilisation)
{
    // With phase stabilisation the scan and then the dephaser follow the rephase time, so the
    // lengths of both are added below.
    long kernelEnd = times.lastFlatTopEnd + m_lRephaseTime + m_lADCTailTime + m_lTRFill - m_lOverTime;
    if (bPhaseStabilisation)
        kernelEnd += m_PhaseStabScan.getDurationPerRequest() + total(m_sP_ROD);
    // An entry without events only marks a time, which keeps the block open up to that point. A
    // fill at the end gets a second mark, so the kernel's end and the block's end stay apart.
    fRTEI(kernelEnd, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (m_lTRFillEnd > 0)
        fRTEI(kernelEnd + m_lTRFillEnd, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void SeqBuildBlockZEBKernel::insertReadoutGradients(const EventTimes& times)
{
    const long prephaserStart = times.excitationEnd + times.fill0 + m_lPrephaseFillTimeRead;
    if (m_bROFlowComp)
        fRTEI(prephaserStart, nullptr, nullptr, nullptr, nullptr, &m_sP_ROP_FC, nullptr, nullptr);
    // The prephaser follows the flow compensation lobe. calculateROP clears that lobe when
    // compensation is off, so the offset is then zero.
    fRTEI(prephaserStart + total(m_sP_ROP_FC), nullptr, nullptr, nullptr, nullptr, &m_sP_ROP, nullptr, nullptr);
    // Start times refer to the ramp-up, so the ramp is subtracted to put the flat top in place: a
    // flat top at 3800 with a ramp of 100 us starts at 3700.
    const long firstReadoutStart = times.firstFlatTop - m_sP_RO[0].getRampUpTime();
    fRTEI(firstReadoutStart, nullptr, nullptr, nullptr, nullptr, &m_sP_RO[0], nullptr, nullptr);
    // The gap and the second fill also enter lastFlatTopEnd in eventTimes; changing them in one
    // place only would part the second readout from the rewinders and the dephaser.
    if (m_lNumberOfContrasts == maxContrasts)
        fRTEI(firstReadoutStart + total(m_sP_RO[0]) + times.interEchoGap + times.fill1, nullptr, nullptr, nullptr,
              nullptr, &m_sP_RO[1], nullptr, nullptr);
}

void SeqBuildBlockZEBKernel::insertDephaser(const EventTimes& times, MrProt* pMrProt, SeqLim* pSeqLim,
                                            SeqExpo* pSeqExpo, sSLICE_POS* pSLC)
{
    if (pMrProt->phaseStabilisation) {
        const long scanStart = times.lastFlatTopEnd + m_lRephaseTime;
        m_PhaseStabScan.setlStartTime(scanStart);
        // With no additional timing, the time from the centre of the excitation to the scan.
        m_PhaseStabScan.setlTimeFromRFToStartSBB(scanStart - m_lExcitationAllTime + m_lTEFromExcitation);
        // The scan gets the spoil phase of the excitation, and like its start time it must be set
        // before the scan runs.
        m_PhaseStabScan.setdRFSpoilPhase(m_dRFSpoilPhase);
        m_PhaseStabScan.run(pMrProt, pSeqLim, pSeqExpo, pSLC);
        // The dephaser moves behind the scan, whose readout gradient it continues, so the
        // placement further down does not apply.
        fRTEI(scanStart + m_PhaseStabScan.getDurationPerRequest(), nullptr, nullptr, nullptr, nullptr, &m_sP_ROD,
              nullptr, nullptr);
        return;
    }
    // A rewinding dephaser follows the ramp-down of the LAST readout: with two contrasts of different bandwidth the
    // first readout's ramp would start it too early, or let it pass the block's end.
    const bool rewinds = m_ReadOutGradType == Rewinder || m_ReadOutGradType == Symmetric_Rewinder;
    // Spoiler and constant gradients start right at the end of the flat top because calculateROD
    // gives them the readout's ramp-down time as their ramp-up: the two overlap as one transition.
    const long dephaserStart = times.lastFlatTopEnd + (rewinds ? m_sP_RO[lastContrast()].getRampDownTime() : 0);
    fRTEI(dephaserStart, nullptr, nullptr, nullptr, nullptr, &m_sP_ROD, nullptr, nullptr);
}

void SeqBuildBlockZEBKernel::insertReadouts(const EventTimes& times)
{
    // Each readout is framed by its frequency/phase set and reset events.
    long reference = times.excitationEnd;
    if (m_ReadOutGradType == Symmetric_Rewinder) {
        // The shift changes only the local reference, so the receiver events move while the
        // gradients keep their places.
        reference += m_lSymmetricRewinderShift;
        fRTEI(reference, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    // The first entry of m_lTimeToADC counts from the end of the excitation, later ones from the
    // end of the previous readout: a start at 3700, 2560 us of sampling and an entry of 400 us put
    // the second at 6660.
    long start = reference + m_lTimeToADC[0] + times.fill0;
    for (long c = 0; c < m_lNumberOfContrasts; ++c) {
        if (c > 0)
            start += occupied_us(m_ADC[c - 1]) + m_lTimeToADC[c];
        fRTEI(start, &m_sADCSet[c], nullptr, &m_ADC[c], nullptr, nullptr, nullptr, nullptr);
        // The reset waits for the duration rounded up to whole microseconds, so it cannot fall
        // inside the sampling window.
        fRTEI(start + occupied_us(m_ADC[c]), &m_sADCNeg[c], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
}
