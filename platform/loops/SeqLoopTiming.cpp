// The loop's time budget: whether the preparation pulses interleave with the kernels of other slices, how the slices
// spread over concatenations and inner slice loops, every TR and TI fill, and the measurement time that follows.

#include "platform/blocks/BlockTrace.h"
#include "platform/loops/LoopStatus.h"
#include "platform/loops/SeqLoop.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"

#include <algorithm>

namespace {

constexpr long fillRaster_us = 10;
constexpr long maxTRMin_us = 2147483647L; // 3.6e9 us would pass the 32-bit long of the targets
// A needed TI is rounded up to whole milliseconds, from one second on to ten.
constexpr long tiRoundingShort_us = 1000;
constexpr long tiRoundingLong_us = 10000;
constexpr long tiRoundingSwitch_us = 1000000;

long ceilDiv(long a, long b)
{
    return b > 0 ? (a + b - 1) / b : 0;
}
long roundUp(long value, long raster)
{
    return ceilDiv(value, raster) * raster;
}
long onRaster(long value)
{
    return (value / fillRaster_us) * fillRaster_us;
}

} // namespace

bool SeqLoop::handleTRConflict()
{
    m_NLSStatus = status::loopTRConflict;
    if (!m_bHandleTRTIConflict)
        return false;
    m_lTRneeded = m_lTRMin;
    m_lActualTR = m_lTRMin;
    return true;
}

bool SeqLoop::handleTIConflict(long& lTI, const long& lTIMin)
{
    m_NLSStatus = status::loopTIConflict;
    if (!m_bHandleTRTIConflict)
        return false;
    const long lRaster = lTIMin >= tiRoundingSwitch_us ? tiRoundingLong_us : tiRoundingShort_us;
    m_lTIneeded = roundUp(lTIMin, lRaster);
    lTI = m_lTIneeded;
    return true;
}

bool SeqLoop::TrTiFillTimes(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, long lScanTime, long lMultiplier,
                            long lTIMinAdd1, long lTIMinAdd2, long lDummyScanTime, long lDummySBBTime,
                            long* plNegativeFill)
{
    long lDummy = 0;
    long* plNeg = plNegativeFill ? plNegativeFill : &lDummy;
    *plNeg = 0;
    if (!pProt || !pLim || !pExpo)
        return failWith(status::loopFailed, "SeqLoop::TrTiFillTimes");
    m_pLim = pLim;
    m_NLSStatus = status::loopOk;
    m_lTRneeded = 0;
    m_lTIneeded = 0;
    lMultiplier = std::max(1L, lMultiplier);

    const long lSpoilAfterKernel = getSpoilGradTime();
    const long lActualDB = getScanTimeDB();
    const long lScanTimeIR = getScanTimeRecovery();
    m_lActualTR = pProt->tr()[0];
    m_lEffScanTime = lScanTime + lSpoilAfterKernel;

    *plNeg = m_SlicesToMeasure - m_lConcatenations;
    if (*plNeg < 0)
        return failWith(status::loopConcatenations, "SeqLoop::TrTiFillTimes");
    const bool bPreparationPulse = m_lInversion != SEQ::INVERSION_OFF || m_lSatRecovery != SEQ::SATREC_NONE;
    if (m_lQuickSatTimeInsideTR > 0 && (m_lMultiSliceMode != SEQ::MSM_INTERLEAVED || bPreparationPulse))
        return failWith(status::loopFailed, "SeqLoop::TrTiFillTimes");

    long lActualTI = 0;
    long lTIMin = 0;
    if (bPreparationPulse) {
        lTIMin = lScanTimeIR + (m_bInterleavedIR ? lTIMinAdd2 : lTIMinAdd1);
        lActualTI = pProt->ti()[0];
        *plNeg = lActualTI - lTIMin;
        if (*plNeg < 0 && !handleTIConflict(lActualTI, lTIMin))
            return false;
    }

    long lMaxInner = 1;
    long lMaxOuter = 1;
    if (!decideInterleaving(lActualTI, lScanTimeIR, lDummyScanTime, lDummySBBTime, lSpoilAfterKernel, lTIMinAdd1, plNeg,
                            lMaxInner, lMaxOuter))
        return false;
    if (!distributeSlices(lMaxInner, lMaxOuter, plNeg))
        return false;
    const long g = lScanTimeIR - lDummyScanTime - lSpoilAfterKernel;
    const long lExtra = m_bInterleavedIR && g > 0 ? g : 0;
    if (!calcFillTimes(lActualTI, lTIMin, lTIMinAdd1, lActualDB, lMultiplier, lExtra, plNeg))
        return false;
    if (bPreparationPulse && !calcDummyTimes(lScanTimeIR, lDummyScanTime, lDummySBBTime, lSpoilAfterKernel))
        return false;

    calcMeasurementTimeUsec(pProt, pLim);
    calcNoOfRelevantADCs();
    exportTRFillTimeAndPosition(pProt, pExpo);
    return !(m_bHandleTRTIConflict && (m_lTRneeded != 0 || m_lTIneeded != 0));
}

// Preparation pulses interleave with the kernels of other slices only when the TI holds at least two kernels and
// nothing forbids it.
bool SeqLoop::decideInterleaving(long lActualTI, long lScanTimeIR, long lDummyScanTime, long lDummySBBTime,
                                 long lSpoilAfterKernel, long lTIMinAdd1, long* plNegativeFill, long& lMaxInner,
                                 long& lMaxOuter)
{
    const long g = lScanTimeIR - lDummyScanTime - lSpoilAfterKernel;
    const bool bNotInterleaved = 2 * m_lEffScanTime >= lActualTI || !m_bInterleavedIRAllowed ||
                                 m_lInversion == SEQ::VOLUME_SELECTIVE || m_bDarkBlood ||
                                 m_lSatRecovery == SEQ::SATREC_VOLUME_SELECTIVE ||
                                 m_lPhysioMethod1 != SEQ::METHOD_NONE || g >= lDummySBBTime;
    const long lSlicesPerConcat = ceilDiv(m_SlicesToMeasure, m_lConcatenations);
    const bool bSingleShot = m_lSliceMode == seqloop::sliceLoopSequential;
    const long lOsc = getScanTimeOscBit();
    if (bNotInterleaved) {
        m_lTRMin = lActualTI < 1 ? lOsc + m_lEffScanTime + getScanTimeDB() + m_lQuickSatTimeInsideTR
                                 : lOsc + m_lEffScanTime + lActualTI + getScanTimeDB() - lTIMinAdd1;
        *plNegativeFill = m_lActualTR - m_lTRMin;
        if (*plNegativeFill < 0 && !handleTRConflict())
            return false;
        m_bInterleavedIR = false;
        if (bSingleShot) {
            lMaxInner = lSlicesPerConcat;
        } else {
            const long q = m_lNoOfSlicesPerQuickSat > 0 ? ceilDiv(lSlicesPerConcat, m_lNoOfSlicesPerQuickSat) : 1;
            const long lPerSlice = m_lTRMin - m_lQuickSatTimeInsideTR;
            lMaxInner = lPerSlice > 0 ? (m_lActualTR - m_lQuickSatTimeInsideTR * q) / lPerSlice : lSlicesPerConcat;
        }
        lMaxOuter = 1;
    } else {
        m_lTRMin = std::clamp(roundUp(lActualTI + m_lEffScanTime + lOsc, fillRaster_us), 0L, maxTRMin_us);
        *plNegativeFill = m_lActualTR - m_lTRMin;
        if (*plNegativeFill < 0 && !handleTRConflict())
            return false;
        m_bInterleavedIR = true;
        lMaxInner = m_lEffScanTime > 0 ? lActualTI / m_lEffScanTime : lSlicesPerConcat;
        lMaxOuter = bSingleShot ? ceilDiv(lSlicesPerConcat, std::max(1L, lMaxInner))
                                : std::max(1L, m_lTRMin > 0 ? m_lActualTR / m_lTRMin : 1L);
    }
    lMaxInner = std::max(1L, lMaxInner);
    return true;
}

// Slices go to the concatenations in runs of nearly equal size, each run into outer loops of nearly equal size; the
// loops with one slice less form the second group.
bool SeqLoop::distributeSlices(long lMaxInner, long lMaxOuter, long* plNegativeFill)
{
    const bool bSingleShot = m_lSliceMode == seqloop::sliceLoopSequential;
    const long lCapacity = m_bInterleavedIR ? lMaxInner * lMaxOuter : lMaxInner;
    if (m_SlicesToMeasure > 1 && ceilDiv(m_SlicesToMeasure, lCapacity) > m_lConcatenations) {
        *plNegativeFill = m_SlicesToMeasure - lCapacity * ceilDiv(m_SlicesToMeasure, lCapacity);
        m_lTRneeded = 0;
        m_lTIneeded = 0;
        if (!m_bHandleTRTIConflict)
            return failWith(status::loopConcatenations, "SeqLoop::TrTiFillTimes");
        m_NLSStatus = status::loopTRConflict;
    }

    m_SeqConcat.assign(static_cast<std::size_t>(m_lConcatenations), SeqConcat{});
    long lRemainingSlices = m_SlicesToMeasure;
    m_lTotalInnerLoops = 0;
    for (long c = 0; c < m_lConcatenations; ++c) {
        SeqConcat& concat = m_SeqConcat[static_cast<std::size_t>(c)];
        const long n = ceilDiv(lRemainingSlices, m_lConcatenations - c);
        lRemainingSlices -= n;
        long lOuter = lMaxOuter;
        if (bSingleShot) {
            lOuter = ceilDiv(n, lMaxInner);
            if (lOuter == 1 && m_bInterleavedIR && m_lConcatenations == 1 && m_SlicesToMeasure > 1)
                lOuter = 2;
        } else if (m_bInterleavedIR) {
            lOuter = ceilDiv(n, lMaxInner);
        }
        concat.m_PreparingScans = m_lPreparingScans;
        long lLeft = n;
        for (long k = 0; k < lOuter; ++k) {
            const long s = ceilDiv(lLeft, lOuter - k);
            const bool bSecondGroup = concat.m_LoopOuterSwitch < k || (k > 0 && s < concat.m_alLoopsInner[0]);
            if (bSecondGroup)
                concat.m_alLoopsInner[1] = s;
            else {
                concat.m_alLoopsInner[0] = s;
                ++concat.m_LoopOuterSwitch;
            }
            lLeft -= s;
            concat.m_Slices += s;
            ++concat.m_LoopsOuter;
            ++m_lTotalInnerLoops;
        }
    }
    return true;
}

bool SeqLoop::calcFillTimes(long lActualTI, long lTIMin, long lTIMinAdd1, long lActualDB, long lMultiplier, long lExtra,
                            long* plNegativeFill)
{
    const bool bSingleShot = m_lSliceMode == seqloop::sliceLoopSequential;
    const long lOsc = getScanTimeOscBit();
    for (SeqConcat& concat : m_SeqConcat) {
        m_lTRMin = 0;
        if (m_bInterleavedIR) {
            for (int group = 0; group < 2; ++group) {
                const long lSlices = concat.m_alLoopsInner[group];
                if (lSlices <= 0)
                    continue;
                const long c = (m_lEffScanTime + lExtra) * lSlices;
                const long d = lActualTI - c;
                concat.m_TIFill[group] = onRaster(d);
                const long r = d % fillRaster_us;
                *plNegativeFill = concat.m_TIFill[group];
                if (concat.m_TIFill[group] < 0) {
                    m_lTRneeded = m_lTIneeded = 0;
                    return failWith(status::loopNegativeTIFill, "SeqLoop::TrTiFillTimes");
                }
                const long lLoops =
                    group == 0 ? concat.m_LoopOuterSwitch : concat.m_LoopsOuter - concat.m_LoopOuterSwitch;
                // Each slot of the inversion train lasts a kernel and the extra time, so that the pass holds the TI
                // and the kernels once: the extra time of every slice comes off, not that of two.
                if (bSingleShot)
                    m_lTRMin = lActualTI + m_lEffScanTime + lOsc;
                else
                    m_lTRMin += (lActualTI + c - r - lSlices * lExtra) * lLoops + (group == 0 ? lOsc : 0);
            }
            if (bSingleShot) {
                concat.m_TRFill = m_lActualTR - m_lTRMin;
                concat.m_TRFillEnd = 0;
            } else {
                const long f = (m_lActualTR - m_lTRMin) / std::max(1L, concat.m_LoopsOuter);
                concat.m_TRFill = onRaster(f);
                concat.m_TRFillEnd = m_lActualTR - concat.m_TRFill * concat.m_LoopsOuter - m_lTRMin;
            }
        } else if (concat.m_alLoopsInner[0] <= 0) {
            concat.m_TRFill = concat.m_TRFillEnd = concat.m_TIFill[0] = concat.m_TIFill[1] = 0;
        } else {
            const long lSlices = concat.m_alLoopsInner[0];
            long r = 0;
            if (lActualTI < 1) {
                concat.m_TIFill[0] = 0;
                const long q = m_lNoOfSlicesPerQuickSat > 0 ? ceilDiv(lSlices, m_lNoOfSlicesPerQuickSat) : 1;
                m_lTRMin = bSingleShot ? lOsc + m_lEffScanTime + lActualDB
                                       : (lOsc + m_lEffScanTime + lActualDB) * lSlices + m_lQuickSatTimeInsideTR * q;
            } else {
                concat.m_TIFill[0] = onRaster(lActualTI - lTIMin);
                r = (lActualTI - lTIMin) % fillRaster_us;
                const long lPerSlice = lOsc + m_lEffScanTime + lActualDB + lActualTI - lTIMinAdd1 - r;
                m_lTRMin = bSingleShot ? lPerSlice : lPerSlice * lSlices;
            }
            const long lDivisor = bSingleShot ? lMultiplier : lMultiplier * lSlices;
            concat.m_TRFill = onRaster((m_lActualTR - m_lTRMin) / lDivisor);
            concat.m_TRFillEnd = m_lActualTR - lDivisor * concat.m_TRFill - m_lTRMin;
            if (concat.m_TIFill[0] < 0) {
                m_lTRneeded = m_lTIneeded = 0;
                return failWith(status::loopNegativeTIFill, "SeqLoop::TrTiFillTimes");
            }
        }
        *plNegativeFill = concat.m_TRFill;
        if (*plNegativeFill >= 0)
            *plNegativeFill = concat.m_TRFillEnd;
        if (*plNegativeFill < 0 && !handleTRConflict())
            return false;
    }
    return true;
}

// With interleaved preparation pulses the kernels that fill the TI must be as long as the pulse they replace.
bool SeqLoop::calcDummyTimes(long lScanTimeIR, long lDummyScanTime, long lDummySBBTime, long lSpoilAfterKernel)
{
    m_DummyScanTime = 0;
    m_DummySatTime = 0;
    if (m_bInterleavedIR) {
        if (lScanTimeIR < lDummyScanTime + lSpoilAfterKernel) {
            m_DummyScanTime = lDummyScanTime + lSpoilAfterKernel - lScanTimeIR;
            m_DummySatTime = lDummySBBTime;
        } else if (lScanTimeIR - lDummyScanTime - lSpoilAfterKernel >= lDummySBBTime) {
            m_lTRneeded = m_lTIneeded = 0;
            return failWith(status::loopFailed, "SeqLoop::TrTiFillTimes");
        } else {
            m_DummySatTime = lDummySBBTime + lDummyScanTime + lSpoilAfterKernel - lScanTimeIR;
        }
    }
    m_DummyIRTime = lScanTimeIR;
    return true;
}

// The measurement time as the run plays it, waits for triggers left out: preparing scans, reference passes, halts and
// the imaging passes of every concatenation.
void SeqLoop::calcMeasurementTimeUsec(MrProt* pProt, SeqLim* /*pLim*/)
{
    const double H = m_lHadamardLength;
    const double E = echoFactor();
    const double TR = m_lActualTR;
    const double F = m_lFurtherLoopLength;
    const double averages = m_lAverages;
    const double LP = m_l3dELength > 0 ? m_l3dELength : m_LinesToMeasure * m_PartitionsToMeasure;
    const double referencePasses = (m_bPhaseCorrection ? 1 : 0) + ((pProt && pProt->phaseStabilisation) ? 1 : 0);
    const bool bTriggerSignal = MrPhysiology::indexOf(m_lPhysioSignal1) >= 0;
    const bool bTriggered = bTriggerSignal && m_lPhysioMethod1 == SEQ::METHOD_TRIGGERING;
    // Retrospective gating waits for a beat before the passes at line 0 only, never per slice or in a reference pass.
    const bool bRetro = bTriggerSignal && m_lPhysioMethod1 == SEQ::METHOD_RETROGATING && !m_bTriggerPerSlice;
    const double lineZeroPasses = averages * F * (m_l3dELength > 0 ? 1 : m_PartitionsToMeasure);
    const double dDivisor = m_lTriggerDivisor;
    const double concatenations = m_lConcatenations;

    m_dPrepareTimeUsec = 0.0;
    m_dPhaseCorTimeUsec = 0.0;
    m_dImageScanningTimeUsec = 0.0;
    double dImagingTriggers = 0.0; // imaging and reference passes of one measurement
    double dPrepTriggers = 0.0;    // the preparing scans of one measurement
    const bool bSingleShot = m_lSliceMode == seqloop::sliceLoopSequential;
    const double dOsc = getScanTimeOscBit();
    const double P = m_PhasesToMeasure;
    for (const SeqConcat& concat : m_SeqConcat) {
        const double inner0 = concat.m_alLoopsInner[0];
        const double prepScans = concat.m_PreparingScans;
        if (bSingleShot && m_bInterleavedIR) {
            const double dTRMin = m_lTRMin;
            const double dEff = m_lEffScanTime;
            const double dFill = concat.m_TRFill;
            const double inner1 = concat.m_alLoopsInner[1];
            double u =
                (dTRMin + (inner0 - 1.0) * dEff + dFill - dOsc) * concat.m_LoopOuterSwitch +
                (dTRMin + (inner1 - 1.0) * dEff + dFill - dOsc) * (concat.m_LoopsOuter - concat.m_LoopOuterSwitch) +
                dOsc;
            u *= H * E;
            // Every pass plays all its phases and Hadamard steps; the reference passes have one phase.
            m_dPrepareTimeUsec += prepScans * P * u;
            m_dPhaseCorTimeUsec += referencePasses * u;
            m_dImageScanningTimeUsec += averages * LP * F * P * u;
        } else if (bSingleShot) {
            m_dPrepareTimeUsec += TR * prepScans * inner0 * P * H * E;
            m_dPhaseCorTimeUsec += referencePasses * TR * inner0 * H * E;
            m_dImageScanningTimeUsec += averages * LP * F * TR * inner0 * P * H * E;
        } else {
            m_dPrepareTimeUsec += prepScans * m_PhasesToMeasure * TR * H * E;
            m_dImageScanningTimeUsec += averages * LP * H * m_PhasesToMeasure * F * TR * E;
        }
        if (bTriggered || bRetro) {
            // A trigger per Hadamard step of every outer slice loop, or per slice when so placed.
            const double perPass = H * (m_bTriggerPerSlice ? concat.m_Slices : concat.m_LoopsOuter) * E / dDivisor;
            dImagingTriggers += (bTriggered ? averages * LP * F + referencePasses : lineZeroPasses) * perPass;
            dPrepTriggers += prepScans * perPass;
        }
    }
    if (!bSingleShot)
        // A reference pass plays every Hadamard step, like the imaging passes.
        m_dPhaseCorTimeUsec = referencePasses * TR * concatenations * H * E;

    // Further measurements play the preparing scans by the preparing-scan mode.
    double triggers[2] = {0.0, 0.0};
    triggers[0] = dImagingTriggers + (m_lPreparingScanMode == seqloop::preparingNever ? 0.0 : dPrepTriggers);
    triggers[1] =
        m_bSecondMeasurement
            ? dImagingTriggers + (m_lPreparingScanMode == seqloop::preparingEveryMeasurement ? dPrepTriggers : 0.0)
            : 0.0;
    const double TH = getTrigHaltDuration();
    m_dTriggers[0] = triggers[0];
    m_dTriggers[1] = triggers[1];
    m_dTrigHaltTimeUsec[0] = triggers[0] * TH;
    m_dTrigHaltTimeUsec[1] = triggers[1] * TH;

    const double dTD = (concatenations - 1.0) * m_TDFillTime;
    const double base = m_dImageScanningTimeUsec + m_dPhaseCorTimeUsec + dTD;
    const double prepareFirst = m_lPreparingScanMode == seqloop::preparingNever ? 0.0 : m_dPrepareTimeUsec;
    const double prepareFurther = m_lPreparingScanMode == seqloop::preparingEveryMeasurement ? m_dPrepareTimeUsec : 0.0;
    m_dMeasureTimeUsec[0] = base + prepareFirst + m_dTrigHaltTimeUsec[0];
    m_dMeasureTimeUsec[1] = m_bSecondMeasurement ? base + prepareFurther + m_dTrigHaltTimeUsec[1] : 0.0;
}

// Readouts that mark a trigger for the measurement-time display: one after each halt.
void SeqLoop::calcNoOfRelevantADCs()
{
    const bool bHalts = getTrigHaltDuration() > 0;
    const double dAll = m_dTriggers[0] + m_dTriggers[1] * m_lRepetitions;
    m_lRelevantADCs = bHalts && !m_bADCCounting ? static_cast<long>(dAll + 0.5) : 0;
}

void SeqLoop::exportTRFillTimeAndPosition(MrProt* /*pProt*/, SeqExpo* pExpo)
{
    if (pExpo)
        pExpo->setRelevantReadoutsForMeasTime(m_lRelevantADCs);
}
