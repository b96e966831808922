// The loop's time budget: whether the preparation pulses interleave with the kernels of other slices, how the slices
// spread over concatenations and inner slice loops, every TR and TI fill, and the measurement time that follows.

#include "platform/loops/LoopStatus.h"
#include "platform/loops/LoopTrace.h"
#include "platform/loops/SeqLoop.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/BlockTrace.h"

#include <algorithm>

namespace {

// Fills are played in multiples of 10 us; what the rounding cuts off is carried into the minimum
// TR or the end fill, so that the total still matches the TR.
constexpr long fillRaster_us = 10;
constexpr long maxTRMin_us = 2147483647L; // 3.6e9 us would pass the 32-bit long of the targets
// A needed TI is rounded up to whole milliseconds, from one second on to ten.
constexpr long tiRoundingShort_us = 1000;
constexpr long tiRoundingLong_us = 10000;
constexpr long tiRoundingSwitch_us = 1000000;

// Counts how many portions of size b cover a, so 7 slices in portions of 3 need 3. A divisor of
// zero or below gives 0 instead of a division fault, and callers that use the result as a loop
// count would then get no loops.
long ceilDiv(long a, long b)
{
    return b > 0 ? (a + b - 1) / b : 0;
}
long roundUp(long value, long raster)
{
    return ceilDiv(value, raster) * raster;
}
// Integer division cuts toward zero: 1237 becomes 1230, and a negative value moves up, -15 to -10
// and -5 to 0. A shortfall below one raster step therefore disappears here and has to be caught
// from the remainder.
long onRaster(long value)
{
    return (value / fillRaster_us) * fillRaster_us;
}

constexpr long usPerMs = 1000;
} // namespace

// The array length is part of the type, so each call states its entry count explicitly. The trace
// test comes once before the loop, which keeps a closed trace cheap.
template <std::size_t N> void SeqLoop::traceValues(const NamedValue (&values)[N]) const
{
    if (!looptrace::isOpen(m_pLim, looptrace::values))
        return;
    for (const NamedValue& v : values)
        looptrace::write(traceDebug, "%s: %-40s = %8ld", traceNames().fillTimes, v.label, v.value);
}

// Lets a caller set the status and leave with false in one statement. No trace is written here;
// callers that want a message write it beforehand.
bool SeqLoop::failFillTimes(Status s)
{
    m_NLSStatus = s;
    return false;
}

// Expects m_lTRMin to hold the minimum just computed. The status records the conflict even when it
// is resolved; with conflict handling on, the calculation goes on with the TR raised to that
// minimum, and m_lTRneeded keeps it for the caller.
bool SeqLoop::handleTRConflict()
{
    m_NLSStatus = status::loopTRConflict;
    if (!m_bHandleTRTIConflict)
        return false;
    m_lTRneeded = m_lTRMin;
    m_lActualTR = m_lTRMin;
    return true;
}

// Works like the TR case, but also rewrites the caller's lTI so that the following steps fill the
// raised TI. A minimum of 123400 us gives 124000, one of 1234567 us gives 1240000.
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

// Runs the whole budget in a fixed order: check the protocol, settle the TI, decide on
// interleaving, distribute the slices, compute fills, dummy times and measurement time. Each step
// reads members the one before has set, among them m_lTRMin, m_lActualTR, m_bInterleavedIR and
// m_SeqConcat. On a failed limit, plNegativeFill tells how much is lacking.
bool SeqLoop::TrTiFillTimes(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, long lScanTime, long lMultiplier,
                            long lTIMinAdd1, long lTIMinAdd2, long lDummyScanTime, long lDummySBBTime,
                            long* plNegativeFill)
{
    long lDummy = 0;
    // A null plNegativeFill is replaced by a local, so the helpers can write through the pointer
    // without testing it.
    long* plNeg = plNegativeFill ? plNegativeFill : &lDummy;
    *plNeg = 0;
    const char* name = traceNames().fillTimes;
    if (!pProt || !pLim || !pExpo)
        return failWith(status::loopFailed, name);
    // The helpers trace through m_pLim, so it must be set before the first of them runs.
    m_pLim = pLim;
    looptrace::traceRunning(pLim, name);
    m_NLSStatus = status::loopOk;
    // Zero means that no longer TR or TI is needed; the return value at the end relies on both
    // being cleared for each call.
    m_lTRneeded = 0;
    m_lTIneeded = 0;
    // The multiplier becomes a divisor of the TR fill, so it may not fall below one.
    lMultiplier = std::max(1L, lMultiplier);

    const long lSpoilAfterKernel = getSpoilGradTime();
    const long lActualDB = getScanTimeDB();
    const long lScanTimeIR = getScanTimeRecovery();
    // This is a working copy of the first TR. A conflict raises the copy, while the protocol's own
    // value stays as it is.
    m_lActualTR = pProt->tr()[0];
    // The spoiler belongs to every kernel, so all later slot and capacity calculations use this
    // sum and not the bare scan time.
    m_lEffScanTime = lScanTime + lSpoilAfterKernel;
    traceValues<14>({{"lConcatenations", m_lConcatenations},
                     {"lScanTime", lScanTime},
                     {"m_lEffScanTime", m_lEffScanTime},
                     {"lMultiplier", lMultiplier},
                     {"lScanTimeIR", lScanTimeIR},
                     {"lTIMinAdd1", lTIMinAdd1},
                     {"lTIMinAdd2", lTIMinAdd2},
                     {"lDummyScanTime", lDummyScanTime},
                     {"lDummySBBTime", lDummySBBTime},
                     {"lActualDB", lActualDB},
                     {"lSpoilAfterKernel", lSpoilAfterKernel},
                     {"lQuickSatTimeInsideTR", m_lQuickSatTimeInsideTR},
                     {"lNoOfSlicesPerQuickSat", m_lNoOfSlicesPerQuickSat},
                     {"pMrProt->tr()[0]", m_lActualTR}});

    *plNeg = m_SlicesToMeasure - m_lConcatenations;
    // Each concatenation has to receive at least one slice. With 5 slices and 8 concatenations the
    // fill reports -3, and conflict handling cannot help because a longer TR does not add slices.
    if (*plNeg < 0) {
        if (looptrace::isOpen(pLim, looptrace::errors))
            looptrace::write(traceError, "%s: More concatenations (%3ld) as slices (%3ld) selected in the protocol\n",
                             name, m_lConcatenations, m_SlicesToMeasure);
        return failFillTimes(status::loopConcatenations);
    }
    const bool bPreparationPulse = m_lInversion != SEQ::INVERSION_OFF || m_lSatRecovery != SEQ::SATREC_NONE;
    // Refusing Quick Sat together with a preparation pulse here allows decideInterleaving and
    // calcFillTimes to leave the Quick Sat time out of their formulas with a TI.
    if (m_lQuickSatTimeInsideTR > 0 && (m_lMultiSliceMode != SEQ::MSM_INTERLEAVED || bPreparationPulse)) {
        if (looptrace::isOpen(pLim, looptrace::errors))
            looptrace::write(traceError,
                             "%s: Quick Sat mode are only allowed with interleaved multi slice mode and without "
                             "inversion pulses.\n",
                             name);
        return failFillTimes(status::loopFailed);
    }

    // Without a preparation pulse the TI stays 0, and the later steps take a TI below 1 as the
    // sign that there is none.
    long lActualTI = 0;
    long lTIMin = 0;
    if (bPreparationPulse) {
        // The add-on is chosen by m_bInterleavedIR as it stands before decideInterleaving sets it
        // for this call.
        lTIMin = lScanTimeIR + (m_bInterleavedIR ? lTIMinAdd2 : lTIMinAdd1);
        lActualTI = pProt->ti()[0];
        *plNeg = lActualTI - lTIMin;
        if (*plNeg < 0) {
            if (looptrace::isOpen(pLim, looptrace::steps))
                looptrace::write(traceError, "%s: pMrProt->ti()[0] = %3ld not allowed; using %ld slices\n", name,
                                 lActualTI, m_SlicesToMeasure);
            // After a handled conflict lActualTI is the raised, rounded value, and everything
            // below works with it instead of the protocol's TI.
            if (!handleTIConflict(lActualTI, lTIMin))
                return false;
        }
    }
    traceValues<1>({{"lActualTI", lActualTI}});

    long lMaxInner = 1;
    long lMaxOuter = 1;
    // This has to precede the distribution: it fixes m_bInterleavedIR, may raise m_lActualTR, and
    // supplies the limits on slices per inner loop and on outer loops.
    if (!decideInterleaving(lActualTI, lScanTimeIR, lDummyScanTime, lDummySBBTime, lSpoilAfterKernel, lTIMinAdd1, plNeg,
                            lMaxInner, lMaxOuter))
        return false;
    if (!distributeSlices(lMaxInner, lMaxOuter, lActualTI, plNeg))
        return false;
    // By this amount the preparation pulse outlasts the dummy scan with its spoiler. If positive,
    // each interleaved slot grows by it: a pulse of 30000 us against 25000 plus 2000 makes every
    // slot 3000 us longer.
    const long g = lScanTimeIR - lDummyScanTime - lSpoilAfterKernel;
    const long lExtra = m_bInterleavedIR && g > 0 ? g : 0;
    if (!calcFillTimes(lActualTI, lTIMin, lTIMinAdd1, lActualDB, lMultiplier, lExtra, plNeg))
        return false;
    if (bPreparationPulse && !calcDummyTimes(lScanTimeIR, lDummyScanTime, lDummySBBTime, lSpoilAfterKernel))
        return false;
    traceValues<3>(
        {{"m_DummyScanTime", m_DummyScanTime}, {"m_DummySatTime", m_DummySatTime}, {"m_DummyIRTime", m_DummyIRTime}});

    // The measurement time needs the finished fills, the readout count needs the triggers found
    // with it, and the export hands on that count, so these three calls keep this order.
    calcMeasurementTimeUsec(pProt, pLim);
    calcNoOfRelevantADCs();
    exportTRFillTimeAndPosition(pProt, pExpo);
    looptrace::traceFinished(pLim, name);
    // With conflict handling on, a raised TR or TI still gives false although all times were
    // computed: the protocol as given does not fit, and m_lTRneeded and m_lTIneeded say what
    // would.
    return !(m_bHandleTRTIConflict && (m_lTRneeded != 0 || m_lTIneeded != 0));
}

// Preparation pulses interleave with the kernels of other slices only when the TI holds at least two kernels and
// nothing forbids it.
bool SeqLoop::decideInterleaving(long lActualTI, long lScanTimeIR, long lDummyScanTime, long lDummySBBTime,
                                 long lSpoilAfterKernel, long lTIMinAdd1, long* plNegativeFill, long& lMaxInner,
                                 long& lMaxOuter)
{
    const long g = lScanTimeIR - lDummyScanTime - lSpoilAfterKernel;
    // The TI must be strictly longer than two kernels: at 50000 us per kernel a TI of 100000 us is
    // still played without interleaving. A TI of 0 ends up here as well. The last condition rules
    // out a pulse so long that calcDummyTimes could not even it out by shortening the dummy
    // saturation.
    const bool bNotInterleaved = 2 * m_lEffScanTime >= lActualTI || !m_bInterleavedIRAllowed ||
                                 m_lInversion == SEQ::VOLUME_SELECTIVE || m_bDarkBlood ||
                                 m_lSatRecovery == SEQ::SATREC_VOLUME_SELECTIVE ||
                                 m_lPhysioMethod1 != SEQ::METHOD_NONE || g >= lDummySBBTime;
    const long lSlicesPerConcat = ceilDiv(m_SlicesToMeasure, m_lConcatenations);
    const bool bSingleShot = m_lSliceMode == seqloop::sliceLoopSequential;
    const long lOsc = getScanTimeOscBit();
    if (bNotInterleaved) {
        // This is the time of one slice. With a TI, the part of the pulse block given by
        // lTIMinAdd1 is subtracted, since the TI already covers it.
        m_lTRMin = lActualTI < 1 ? lOsc + m_lEffScanTime + getScanTimeDB() + m_lQuickSatTimeInsideTR
                                 : lOsc + m_lEffScanTime + lActualTI + getScanTimeDB() - lTIMinAdd1;
        *plNegativeFill = m_lActualTR - m_lTRMin;
        if (*plNegativeFill < 0) {
            traceTRConflict(false, lActualTI);
            if (!handleTRConflict())
                return false;
        }
        m_bInterleavedIR = false;
        // In sequential mode each slice has a TR of its own, so the TR does not limit the slice
        // count and the inner loop takes the whole concatenation.
        if (bSingleShot) {
            lMaxInner = lSlicesPerConcat;
        } else {
            // Here all slices share one TR, and each started group of lNoOfSlicesPerQuickSat
            // slices costs one Quick Sat. With 10 slices in groups of 2 and 20000 us per Quick
            // Sat, a TR of 500000 us leaves 400000, enough for 10 slices of 40000 us. The minimum
            // TR contains one Quick Sat, which is taken out to get the time per slice.
            const long q = m_lNoOfSlicesPerQuickSat > 0 ? ceilDiv(lSlicesPerConcat, m_lNoOfSlicesPerQuickSat) : 1;
            const long lPerSlice = m_lTRMin - m_lQuickSatTimeInsideTR;
            lMaxInner = lPerSlice > 0 ? (m_lActualTR - m_lQuickSatTimeInsideTR * q) / lPerSlice : lSlicesPerConcat;
        }
        lMaxOuter = 1;
    } else {
        // One interleaved pass needs at least the TI, the kernel that ends it and the oscillation
        // bit. Rounding goes up, because rounding down would allow a TR that is too short.
        m_lTRMin = std::clamp(roundUp(lActualTI + m_lEffScanTime + lOsc, fillRaster_us), 0L, maxTRMin_us);
        *plNegativeFill = m_lActualTR - m_lTRMin;
        if (*plNegativeFill < 0) {
            traceTRConflict(true, lActualTI);
            if (!handleTRConflict())
                return false;
        }
        m_bInterleavedIR = true;
        // As many slices interleave as there are whole kernels in the TI: 300000 us hold 6 kernels
        // of 45000 us.
        lMaxInner = m_lEffScanTime > 0 ? lActualTI / m_lEffScanTime : lSlicesPerConcat;
        // Sequential mode takes as many outer loops as the slices need, so 20 slices at 6 per loop
        // give 4. Otherwise the TR sets the limit: 2000000 us hold 5 passes of 350000 us.
        lMaxOuter = bSingleShot ? ceilDiv(lSlicesPerConcat, std::max(1L, lMaxInner))
                                : std::max(1L, m_lTRMin > 0 ? m_lActualTR / m_lTRMin : 1L);
    }
    traceLoopSizes(!bNotInterleaved, lMaxInner, lMaxOuter);
    // A TR too short for even one slice could give 0, which distributeSlices would turn into zero
    // capacity and no outer loops. The trace above still shows the raw value.
    lMaxInner = std::max(1L, lMaxInner);
    return true;
}

// Each message spells out the formula that produced m_lTRMin, so the texts must follow
// decideInterleaving when its formulas change.
void SeqLoop::traceTRConflict(bool bInterleaved, long lActualTI) const
{
    if (!looptrace::isOpen(m_pLim, looptrace::steps))
        return;
    const char* name = traceNames().fillTimes;
    if (bInterleaved)
        looptrace::write(traceError,
                         "\n%s: >>>>Interleaved: m_lTRMin (lActualTI + m_lEffScanTime + getScanTimeOscBit()) = %ld > / "
                         "pMrProt->tr()[0] =  %ld;\n",
                         name, m_lTRMin, m_lActualTR);
    else if (lActualTI < 1)
        looptrace::write(traceError,
                         "\n%s: >>>>None Interleaved: m_lTRMin (m_lEffScanTime + getScanTimeOscBit() + lActualDB) = "
                         "%ld > pMrProt->tr()[0] =  %ld;\n",
                         name, m_lTRMin, m_lActualTR);
    else
        looptrace::write(traceError,
                         "\n%s: >>>>None Interleaved: m_lTRMin (m_lEffScanTime + getScanTimeOscBit() + lActualTI - "
                         "lTIMinAdd1 + lActualDB) = %ld > pMrProt->tr()[0] =  %ld;\n",
                         name, m_lTRMin, m_lActualTR);
}

// How many slices one TR holds, and in how many outer loops.
void SeqLoop::traceLoopSizes(bool bInterleaved, long lMaxInner, long lMaxOuter) const
{
    // Called before the inner limit is raised to at least one, so a 0 in this trace means that not
    // a single slice fitted into the TR.
    if (!looptrace::isOpen(m_pLim, looptrace::steps))
        return;
    const char* name = traceNames().fillTimes;
    const bool bSingleShot = m_lSliceMode == seqloop::sliceLoopSequential;
    if (!bInterleaved && bSingleShot)
        looptrace::write(traceError,
                         "\n%s: >>>>NOT Interleaved: inner loops: (m_SlicesToMeasure + m_lConcatenations - 1) / "
                         "m_lConcatenations(%ld / %ld) = %ld; max outer loops always 1!\n",
                         name, m_SlicesToMeasure, m_lConcatenations, lMaxInner);
    else if (!bInterleaved)
        looptrace::write(
            traceError,
            "\n%s: >>>>NOT Interleaved: max inner loops: m_lActualTR / m_lTRMin(%ld / %ld) = %ld; max outer "
            "loops always 1!\n",
            name, m_lActualTR, m_lTRMin, lMaxInner);
    if (!bInterleaved)
        return;
    looptrace::write(traceError, "\n%s: >>>>Interleaved: lActualTI / m_lEffScanTime(max inner loop) =  %ld; \n", name,
                     lMaxInner);
    if (bSingleShot)
        looptrace::write(traceError,
                         "\n%s:(lSlicesPerConcat + alMaxLoopsTR[0] - 1) / alMaxLoopsTR[0](outer loops needed) = %ld;\n",
                         name, lMaxOuter);
    else
        looptrace::write(traceError, "\n%s:max(1,pMrProt->tr()[0] / m_lTRMin)(max outer loop) = %ld;\n", name,
                         lMaxOuter);
}

// Slices go to the concatenations in runs of nearly equal size, each run into outer loops of nearly equal size; the
// loops with one slice less form the second group.
bool SeqLoop::distributeSlices(long lMaxInner, long lMaxOuter, long lActualTI, long* plNegativeFill)
{
    const bool bSingleShot = m_lSliceMode == seqloop::sliceLoopSequential;
    // This is what one concatenation can hold in one TR. In sequential mode the limits were
    // derived from the slice count itself, so in practice the check below matters for the other
    // slice modes.
    const long lCapacity = m_bInterleavedIR ? lMaxInner * lMaxOuter : lMaxInner;
    // With 20 slices and a capacity of 6, four concatenations are needed; if fewer are set, the
    // fill reports 20 - 24 = -4.
    if (m_SlicesToMeasure > 1 && ceilDiv(m_SlicesToMeasure, lCapacity) > m_lConcatenations) {
        *plNegativeFill = m_SlicesToMeasure - lCapacity * ceilDiv(m_SlicesToMeasure, lCapacity);
        if (looptrace::isOpen(m_pLim, looptrace::steps))
            looptrace::write(
                traceError, "%s: TR = %ld [msec], TRMin = %ld, m_SlicesToMeasure = %3ld not allowed; using TI=%ld ms\n",
                traceNames().fillTimes, m_lActualTR / usPerMs, m_lTRMin / usPerMs, m_SlicesToMeasure,
                lActualTI / usPerMs);
        // A TR or TI found earlier is dropped, because it does not solve the shortage of
        // concatenations.
        m_lTRneeded = 0;
        m_lTIneeded = 0;
        if (!m_bHandleTRTIConflict)
            return failFillTimes(status::loopConcatenations);
        m_NLSStatus = status::loopTRConflict;
    }

    // All entries are rebuilt, since the loop below adds to their slice and loop counters and
    // would otherwise count on from the previous call.
    m_SeqConcat.assign(static_cast<std::size_t>(m_lConcatenations), SeqConcat{});
    long lRemainingSlices = m_SlicesToMeasure;
    m_lTotalInnerLoops = 0;
    for (long c = 0; c < m_lConcatenations; ++c) {
        SeqConcat& concat = m_SeqConcat[static_cast<std::size_t>(c)];
        // Dividing what is left by the concatenations still to serve keeps the runs within one
        // slice of each other and uses up all slices: 10 slices on 4 concatenations give 3, 3, 2,
        // 2.
        const long n = ceilDiv(lRemainingSlices, m_lConcatenations - c);
        lRemainingSlices -= n;
        long lOuter = lMaxOuter;
        if (bSingleShot) {
            lOuter = ceilDiv(n, lMaxInner);
            // A single interleaved concatenation is split even if one outer loop would hold it, so
            // 5 slices become loops of 3 and 2.
            if (lOuter == 1 && m_bInterleavedIR && m_lConcatenations == 1 && m_SlicesToMeasure > 1)
                lOuter = 2;
        } else if (m_bInterleavedIR) {
            lOuter = ceilDiv(n, lMaxInner);
        }
        concat.m_PreparingScans = m_lPreparingScans;
        long lLeft = n;
        for (long k = 0; k < lOuter; ++k) {
            const long s = ceilDiv(lLeft, lOuter - k);
            // For 11 slices in 3 loops the sizes are 4, 4, 3: two loops join the first group, the
            // third is smaller and opens the second, leaving m_LoopOuterSwitch at 2. Once a loop
            // has gone to the second group the switch lags behind k, so all later ones follow it
            // there.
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
            // Counts outer loops over all concatenations, as each of them plays one inner slice
            // loop.
            ++m_lTotalInnerLoops;
            if (lOuter > 1 && looptrace::isOpen(m_pLim, looptrace::steps))
                looptrace::write(traceInfo, "%s: Inner slice loop %ld has %ld slices\n", traceNames().fillTimes, k, s);
        }
    }
    return true;
}

// Gives each concatenation its TI and TR fills from the slice groups made by distributeSlices.
// m_lTRMin is recomputed for every concatenation, and the value of the last one stays in the
// member for the measurement time.
bool SeqLoop::calcFillTimes(long lActualTI, long lTIMin, long lTIMinAdd1, long lActualDB, long lMultiplier, long lExtra,
                            long* plNegativeFill)
{
    const bool bSingleShot = m_lSliceMode == seqloop::sliceLoopSequential;
    const long lOsc = getScanTimeOscBit();
    for (std::size_t ll = 0; ll < m_SeqConcat.size(); ++ll) {
        SeqConcat& concat = m_SeqConcat[ll];
        m_lTRMin = 0;
        if (m_bInterleavedIR) {
            for (int group = 0; group < 2; ++group) {
                const long lSlices = concat.m_alLoopsInner[group];
                if (lSlices <= 0)
                    continue;
                // The slots of the group are set against the TI: 6 slots of 45000 us in a TI of
                // 300005 us leave 30005, split into a fill of 30000 and a remainder of 5. The
                // remainder is not played, so it also comes off the minimum TR.
                const long c = (m_lEffScanTime + lExtra) * lSlices;
                const long d = lActualTI - c;
                concat.m_TIFill[group] = onRaster(d);
                const long r = d % fillRaster_us;
                *plNegativeFill = concat.m_TIFill[group];
                // Too many slots for the TI cannot be cured by a longer TR, so this fails even
                // with conflict handling on and clears the suggested values.
                if (concat.m_TIFill[group] < 0) {
                    m_lTRneeded = m_lTIneeded = 0;
                    return failFillTimes(status::loopNegativeTIFill);
                }
                // The first group runs m_LoopOuterSwitch times, the second takes the remaining
                // outer loops. Outside sequential mode their durations add up, with the
                // oscillation bit counted once for the concatenation.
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
                // The slack is shared by the outer loops and the rest goes to the end. For 59990
                // us and 3 loops each gets 19990, and the end fill takes the last 20.
                const long f = (m_lActualTR - m_lTRMin) / std::max(1L, concat.m_LoopsOuter);
                concat.m_TRFill = onRaster(f);
                concat.m_TRFillEnd = m_lActualTR - concat.m_TRFill * concat.m_LoopsOuter - m_lTRMin;
            }
        } else if (concat.m_alLoopsInner[0] <= 0) {
            // An empty concatenation gets zero fills, which also keeps its slice count out of the
            // divisor below.
            concat.m_TRFill = concat.m_TRFillEnd = concat.m_TIFill[0] = concat.m_TIFill[1] = 0;
        } else {
            const long lSlices = concat.m_alLoopsInner[0];
            long r = 0;
            if (lActualTI < 1) {
                concat.m_TIFill[0] = 0;
                // The Quick Sat count uses the slices really placed in this concatenation, while
                // decideInterleaving had to estimate it from the average share.
                const long q = m_lNoOfSlicesPerQuickSat > 0 ? ceilDiv(lSlices, m_lNoOfSlicesPerQuickSat) : 1;
                m_lTRMin = bSingleShot ? lOsc + m_lEffScanTime + lActualDB
                                       : (lOsc + m_lEffScanTime + lActualDB) * lSlices + m_lQuickSatTimeInsideTR * q;
            } else {
                // Only whole raster steps are played as TI fill, so each slice is shorter by the
                // remainder, which the line for the time per slice subtracts.
                concat.m_TIFill[0] = onRaster(lActualTI - lTIMin);
                r = (lActualTI - lTIMin) % fillRaster_us;
                const long lPerSlice = lOsc + m_lEffScanTime + lActualDB + lActualTI - lTIMinAdd1 - r;
                m_lTRMin = bSingleShot ? lPerSlice : lPerSlice * lSlices;
            }
            // The fill follows each slice, and each repeat given by the multiplier. A slack of
            // 100000 us over 3 slices gives 33330 each and 10 at the end. Sequential mode has one
            // slice per TR, so only the multiplier divides.
            const long lDivisor = bSingleShot ? lMultiplier : lMultiplier * lSlices;
            concat.m_TRFill = onRaster((m_lActualTR - m_lTRMin) / lDivisor);
            concat.m_TRFillEnd = m_lActualTR - lDivisor * concat.m_TRFill - m_lTRMin;
            if (concat.m_TIFill[0] < 0) {
                m_lTRneeded = m_lTIneeded = 0;
                return failFillTimes(status::loopNegativeTIFill);
            }
        }
        traceConcatFills(static_cast<long>(ll), concat, lActualTI, lTIMin);
        *plNegativeFill = concat.m_TRFill;
        // Both fills must be tested: a TR 5 us too short rounds to a TR fill of 0, and the -5
        // shows up only in the end fill.
        if (*plNegativeFill >= 0)
            *plNegativeFill = concat.m_TRFillEnd;
        // A handled conflict raises m_lActualTR, so the concatenations that follow are filled
        // against the longer TR.
        if (*plNegativeFill < 0 && !handleTRConflict())
            return false;
    }
    return true;
}

// The TI and TR fills of one concatenation, a group of outer loops after the other.
void SeqLoop::traceConcatFills(long lConcat, const SeqConcat& concat, long lActualTI, long lTIMin) const
{
    if (!looptrace::isOpen(m_pLim, looptrace::steps))
        return;
    // Groups without slices or loops are skipped below. With interleaving the TR fill belongs to
    // the concatenation as a whole and is therefore printed once, after the groups.
    const long loops[2] = {concat.m_LoopOuterSwitch, concat.m_LoopsOuter - concat.m_LoopOuterSwitch};
    for (long group = 0; group < 2; ++group) {
        const long lSlices = concat.m_alLoopsInner[group];
        if (lSlices <= 0 || loops[group] <= 0)
            continue;
        if (lActualTI > 0)
            looptrace::write(traceInfo, "Conc %3ld. (%1ld) TI %8ld; TIMin %8ld; TIFill %8ld;\n", lConcat, group,
                             lActualTI, lTIMin, concat.m_TIFill[group]);
        looptrace::write(traceInfo, " %3ld outer loop(s) with %3ld slices each\n", loops[group], lSlices);
        if (m_bInterleavedIR)
            looptrace::write(traceInfo, "Conc %3ld. (%1ld) TR %8ld; TRMin %8ld;\n", lConcat, group, m_lActualTR,
                             m_lTRMin);
        else
            looptrace::write(traceInfo, "Conc %3ld. (%1ld) TR %8ld; TRMin %8ld; TRFill %8ld; TRFillEnd %8ld;\n",
                             lConcat, group, m_lActualTR, m_lTRMin, concat.m_TRFill, concat.m_TRFillEnd);
    }
    if (m_bInterleavedIR)
        looptrace::write(traceInfo, "Conc %3ld.     TR %8ld; TRMin %8ld; TRFill %8ld; TRFillEnd %8ld\n", lConcat,
                         m_lActualTR, m_lTRMin, concat.m_TRFill, concat.m_TRFillEnd);
}

// With interleaved preparation pulses the kernels that fill the TI must be as long as the pulse they replace. Where
// the dummy scan covers the pulse, a slice's slot lasts one kernel call, as the TI and TR fills count it: the wait
// after the pulse makes up the call, also when the call holds several kernels (segments) and the dummy scan only one.
bool SeqLoop::calcDummyTimes(long lScanTimeIR, long lDummyScanTime, long lDummySBBTime, long lSpoilAfterKernel)
{
    // Both stay 0 without interleaving, where no dummy scans stand in for the pulse.
    m_DummyScanTime = 0;
    m_DummySatTime = 0;
    if (m_bInterleavedIR) {
        // Pulse, dummy saturation and wait together must last exactly one kernel. With a kernel of
        // 50000, a pulse of 15000 and a saturation of 5000 us the wait is 30000. A negative wait
        // means that the pulse and saturation exceed the kernel, which no fill can repair.
        if (lScanTimeIR < lDummyScanTime + lSpoilAfterKernel) {
            m_DummyScanTime = m_lEffScanTime - lDummySBBTime - lScanTimeIR;
            m_DummySatTime = lDummySBBTime;
            if (m_DummyScanTime < 0) {
                m_lTRneeded = m_lTIneeded = 0;
                return failWith(status::loopFailed, traceNames().fillTimes);
            }
        } else if (lScanTimeIR - lDummyScanTime - lSpoilAfterKernel >= lDummySBBTime) {
            // Repeats the limit that decideInterleaving applies, so a change there has to be made
            // here too.
            m_lTRneeded = m_lTIneeded = 0;
            return failWith(status::loopFailed, traceNames().fillTimes);
        } else {
            // The pulse is slightly longer than the dummy scan with spoiler, so the saturation
            // gives up the difference: 5000 us less an excess of 3000 leaves 2000. The condition
            // above keeps the result positive, and m_DummyScanTime remains 0.
            m_DummySatTime = lDummySBBTime + lDummyScanTime + lSpoilAfterKernel - lScanTimeIR;
        }
    }
    m_DummyIRTime = lScanTimeIR;
    return true;
}

// The measurement time as the run plays it, waits for triggers left out: preparing scans, reference passes, halts and
// the imaging passes of every concatenation.
void SeqLoop::calcMeasurementTimeUsec(MrProt* pProt, SeqLim* pLim)
{
    // A caller may pass no limits; the trace then goes through those stored by the last
    // TrTiFillTimes call.
    const SeqLim* pTraceLim = pLim != nullptr ? pLim : m_pLim;
    // The factors are held as double because their products in microseconds soon pass 32 bits; an
    // hour is already 3.6e9 us.
    const double H = m_lHadamardLength;
    const double E = echoFactor();
    const double TR = m_lActualTR;
    const double F = m_lFurtherLoopLength;
    const double averages = m_lAverages;
    // A set m_l3dELength replaces the product of lines and partitions as the number of passes. It
    // then also covers the partitions, so lineZeroPasses stops counting them.
    const double LP = m_l3dELength > 0 ? m_l3dELength : m_LinesToMeasure * m_PartitionsToMeasure;
    // Phase correction and phase stabilisation each add one reference pass, so this is 0, 1 or 2.
    const double referencePasses = (m_bPhaseCorrection ? 1 : 0) + ((pProt && pProt->phaseStabilisation) ? 1 : 0);
    const bool bTriggerSignal = MrPhysiology::indexOf(m_lPhysioSignal1) >= 0;
    const bool bTriggered = bTriggerSignal && m_lPhysioMethod1 == SEQ::METHOD_TRIGGERING;
    // Retrospective gating waits for a beat before the passes at line 0 only, never per slice or in a reference pass.
    const bool bRetro = bTriggerSignal && m_lPhysioMethod1 == SEQ::METHOD_RETROGATING && !m_bTriggerPerSlice;
    const double lineZeroPasses = averages * F * (m_l3dELength > 0 ? 1 : m_PartitionsToMeasure);
    const double dDivisor = m_lTriggerDivisor;
    const double concatenations = m_lConcatenations;

    // The sums are built up over the concatenations and must start from zero on every call.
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
            // m_lTRMin already holds the TI, one kernel and the oscillation bit, so each outer
            // loop adds inner minus one kernels and its fill. The bit is taken out of every loop
            // and added back once. With a TI of 300000, kernels of 45000 and 4 slices, a loop
            // lasts 435000 us. An absent second group is multiplied by zero loops.
            double u =
                (dTRMin + (inner0 - 1.0) * dEff + dFill - dOsc) * concat.m_LoopOuterSwitch +
                (dTRMin + (inner1 - 1.0) * dEff + dFill - dOsc) * (concat.m_LoopsOuter - concat.m_LoopOuterSwitch) +
                dOsc;
            u *= H * E;
            // Every pass plays all its phases and Hadamard steps; the reference passes have one phase.
            m_dPrepareTimeUsec += prepScans * P * u;
            m_dPhaseCorTimeUsec += referencePasses * u;
            m_dImageScanningTimeUsec += averages * LP * F * P * u;
            if (looptrace::isOpen(pTraceLim, looptrace::values))
                traceSingleShotTime(concat, u);
        } else if (bSingleShot) {
            // Each slice takes a full TR in this mode, hence the factor inner0. One group is
            // enough because without interleaving there is a single outer loop.
            m_dPrepareTimeUsec += TR * prepScans * inner0 * P * H * E;
            m_dPhaseCorTimeUsec += referencePasses * TR * inner0 * H * E;
            const double dImaging = averages * LP * F * TR * inner0 * P * H * E;
            m_dImageScanningTimeUsec += dImaging;
            if (looptrace::isOpen(pTraceLim, looptrace::values)) {
                const char* name = traceNames().measurementTime;
                looptrace::write(traceDebug, "%s:m_SeqConcat[ll].m_alLoopsInner[0]  = %ld\n", name,
                                 concat.m_alLoopsInner[0]);
                looptrace::write(traceDebug, "%s:MeasureTimeUsec                    = %f\n\n", name, dImaging);
            }
        } else {
            // All slices of the concatenation share one TR, so the slice count does not enter. The
            // reference passes of this mode are added up after the loop.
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
    // Sequential mode has summed this inside the loop, so the assignment must stay limited to the
    // other modes or it would overwrite that sum.
    if (!bSingleShot)
        // A reference pass plays every Hadamard step, like the imaging passes.
        m_dPhaseCorTimeUsec = referencePasses * TR * concatenations * H * E;

    // Further measurements play the preparing scans by the preparing-scan mode.
    double triggers[2] = {0.0, 0.0};
    // Index 0 is the first measurement, index 1 stands for each further one. A mode that is
    // neither never nor every measurement plays the preparing scans in the first one only.
    triggers[0] = dImagingTriggers + (m_lPreparingScanMode == seqloop::preparingNever ? 0.0 : dPrepTriggers);
    triggers[1] =
        m_bSecondMeasurement
            ? dImagingTriggers + (m_lPreparingScanMode == seqloop::preparingEveryMeasurement ? dPrepTriggers : 0.0)
            : 0.0;
    const double TH = getTrigHaltDuration();
    // calcNoOfRelevantADCs reads these counts later, so they are kept as well as the halt times
    // derived from them.
    m_dTriggers[0] = triggers[0];
    m_dTriggers[1] = triggers[1];
    m_dTrigHaltTimeUsec[0] = triggers[0] * TH;
    m_dTrigHaltTimeUsec[1] = triggers[1] * TH;

    // The TD fill lies between concatenations, so three of them have two such gaps and a single
    // one has none.
    const double dTD = (concatenations - 1.0) * m_TDFillTime;
    const double base = m_dImageScanningTimeUsec + m_dPhaseCorTimeUsec + dTD;
    // The preparation time follows the same mode rule as the triggers above; the two have to
    // change together, or time and trigger count would describe different runs.
    const double prepareFirst = m_lPreparingScanMode == seqloop::preparingNever ? 0.0 : m_dPrepareTimeUsec;
    const double prepareFurther = m_lPreparingScanMode == seqloop::preparingEveryMeasurement ? m_dPrepareTimeUsec : 0.0;
    m_dMeasureTimeUsec[0] = base + prepareFirst + m_dTrigHaltTimeUsec[0];
    m_dMeasureTimeUsec[1] = m_bSecondMeasurement ? base + prepareFurther + m_dTrigHaltTimeUsec[1] : 0.0;
    if (looptrace::isOpen(pTraceLim, looptrace::values))
        traceMeasurementTime(dTD);
}

// The structure of one single-shot concatenation with interleaved preparation pulses and the time of its pass.
void SeqLoop::traceSingleShotTime(const SeqConcat& concat, double dTime) const
{
    // The time shown is that of one pass including Hadamard steps and echo factor, before
    // averages, lines and phases multiply it.
    const char* name = traceNames().measurementTime;
    looptrace::write(traceDebug, "%s:m_lTRMin        = %ld\n", name, m_lTRMin);
    looptrace::write(traceDebug, "%s:m_lEffScanTime  = %ld\n", name, m_lEffScanTime);
    looptrace::write(traceDebug, "%s:m_SeqConcat[ll].m_alLoopsInner[0]        = %ld\n", name, concat.m_alLoopsInner[0]);
    looptrace::write(traceDebug, "%s:m_SeqConcat[ll].m_alLoopsInner[1]        = %ld\n", name, concat.m_alLoopsInner[1]);
    looptrace::write(traceDebug, "%s:m_SeqConcat[ll].m_TRFill                 = %ld\n", name, concat.m_TRFill);
    looptrace::write(traceDebug, "%s:m_SeqConcat[ll].m_LoopOuterSwitch        = %ld\n", name, concat.m_LoopOuterSwitch);
    looptrace::write(traceDebug, "%s:m_SeqConcat[ll].m_LoopsOuter             = %ld\n", name, concat.m_LoopsOuter);
    looptrace::write(traceDebug, "%s:MeasureTimeUsec                          = %f\n\n", name, dTime);
}

// The TD share is passed in because no member keeps it; the other values come from the members
// just filled.
void SeqLoop::traceMeasurementTime(double dTDFill) const
{
    const char* name = traceNames().measurementTime;
    looptrace::write(traceDebug, "%s:PrepareTimeUsec              = %12.1f\n", name, m_dPrepareTimeUsec);
    looptrace::write(traceDebug, "%s:PhaseCorTimeUsec             = %12.1f\n", name, m_dPhaseCorTimeUsec);
    looptrace::write(traceDebug, "%s:TrigHaltTimeInFirstMeasUsec  = %12.1f\n", name, m_dTrigHaltTimeUsec[0]);
    looptrace::write(traceDebug, "%s:TrigHaltTimeInSecondMeasUsec = %12.1f\n", name, m_dTrigHaltTimeUsec[1]);
    looptrace::write(traceDebug, "%s:ImageScanningTimeUsec       = %12.1f\n", name, m_dImageScanningTimeUsec);
    looptrace::write(traceDebug, "%s:TD FillTime                 = %12.1f\n", name, dTDFill);
    looptrace::write(traceDebug, "%s:                           ---------------\n", name);
    looptrace::write(traceDebug, "%s:MeasureTimeInFirstMeasUsec  = %12.1f\n\n", name, m_dMeasureTimeUsec[0]);
    looptrace::write(traceDebug, "%s:MeasureTimeInSecondMeasUsec = %12.1f\n\n", name, m_dMeasureTimeUsec[1]);
}

// Readouts that mark a trigger for the measurement-time display: one after each halt.
void SeqLoop::calcNoOfRelevantADCs()
{
    // Without a halt duration there is nothing to mark, and the count is 0.
    const bool bHalts = getTrigHaltDuration() > 0;
    // The first measurement counts once, the further one once per repetition: 12 triggers and then
    // 10 with 3 repetitions give 42. The trigger divisor can leave fractions, so the sum is
    // rounded to the nearest whole number, 7.5 to 8.
    const double dAll = m_dTriggers[0] + m_dTriggers[1] * m_lRepetitions;
    m_lRelevantADCs = bHalts && !m_bADCCounting ? static_cast<long>(dAll + 0.5) : 0;
}

// Only hands on the stored count, so it depends on calcNoOfRelevantADCs having run for the current
// protocol. A null pExpo is skipped.
void SeqLoop::exportTRFillTimeAndPosition(MrProt* /*pProt*/, SeqExpo* pExpo)
{
    if (pExpo)
        pExpo->setRelevantReadoutsForMeasTime(m_lRelevantADCs);
}
