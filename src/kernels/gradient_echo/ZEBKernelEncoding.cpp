// Phase and partition encoding, and the three phases of the kernel in time: what the axes need between the excitation
// and the first readout (prephase time), after the last readout (rephase time), and how much of the last ramps may run
// into the next kernel's excitation (over time).

#include "src/kernels/gradient_echo/SeqBuildBlockZEBKernel.h"

#include "platform/events/GradientSolvers.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/HardwareProxies.h"
#include "src/common/RasterRounding.h"
#include "src/kernels/gradient_echo/LobeShape.h"
#include "src/kernels/gradient_echo/ZEBKernelTrace.h"

#include <algorithm>

namespace {

constexpr const char* noExcitation = "m_pRF_WE == NULL or m_pRF_Exc == NULL \n";
// With 300 us of samples cut before the window, the prephase time is at least 340 us, even if all
// axes need less.
constexpr long cutOffMargin_us = 40; // the shortest prephase time beyond the samples cut before the window
constexpr double usPerNs = 0.001;

// Which axis determined the prephase time.
constexpr long axisPhase = 0;
// The values 0 to 2 are repeated in the result dump, which compares them with
// m_lPrephaseDeterminingAxis; change them in both places.
constexpr long axisRead = 1;
constexpr long axisSlice = 2;
constexpr long axisCutOff = 3;

// The duration counts from the start of the ramp-up to the start of the ramp-down, so only the
// ramp-down is added. A pulse with ramps of 100 us and a duration of 500 us has a flat top of 400
// us and takes 600 us in total.
long total(const sGRAD_PULSE_BASE& gradient)
{
    return gradient.getDuration() + gradient.getRampDownTime();
}

// Tables have equal ramps on both sides. Passing 0, 0 switches a table off: its total is then 0,
// and calculateRephaseTime recognises it by the zero ramp-down time and does not stretch it.
void setTableTiming(sGRAD_PULSE_BASE& table, long ramp, long duration)
{
    table.setRampUpTime(ramp);
    table.setDuration(duration);
    table.setRampDownTime(ramp);
}

} // namespace

// Sets the partition table before the readout and its rewinder after it. Both must be known before
// calculatePrephaseTime and calculateRephaseTime, which add up their times and may stretch them.
// On false the reason is in the NLS status.
bool SeqBuildBlockZEBKernel::calculate3DGradientTables(MrProt* pMrProt, SeqLim* pSeqLim)
{
    if (m_pRF_WE == nullptr) {
        setNLSStatus(status::general, "SeqBuildBlockZEBKernel::calculate3DGradientTables", noExcitation);
        return false;
    }
    if (m_b3DFlowComp) {
        // The slice refocusing becomes a flow-compensated pair; the partition table then carries its second lobe.
        sGRAD_PULSE_TRAP second;
        // The second lobe will be played by the partition table, so it is calculated within the
        // table's own limits for amplitude and rise time.
        second.setMaxMagnitude(m_sTB_3D.getMaxMagnitude());
        second.setMinRiseTime(m_sTB_3D.getMinRiseTime());
        if (!m_pRF_WE->calculateShortestFlowCompGradients(pMrProt, pSeqLim, &m_sP_3D_FC, &second, 0.0, SEQ::AXIS_SLICE,
                                                          m_dFactorForSliceThickness)) {
            // During a binary search only the bare status is passed on, without location or text.
            if (zeb_kernel::isBinarySearch(pSeqLim))
                setNLSStatus(m_pRF_WE->getNLSStatus());
            else
                setNLSStatus(m_pRF_WE->getNLSStatus(), "SeqBuildBlockZEBKernel::calculate3DGradientTables",
                             "m_pRF_WE->calculateShortestFlowCompGradients(...) for slice selection");
            return false;
        }
        lobe_shape::copy(m_sTB_3D, second);
        m_dMomentum_TB_3D = second.getMomentumTOT();
    } else {
        // calculatePrephaseTime adds m_sP_3D_FC to the slice axis in every case, so a lobe from an
        // earlier flow-compensated calculation must not remain.
        lobe_shape::clear(m_sP_3D_FC);
        m_dMomentum_TB_3D = m_pRF_WE->getGSData().getdRequiredRefocusingMoment();
        // The table carries the slice refocusing as a constant offset on top of the partition
        // steps, so its shortest timing has to cover both together.
        if (!shortestTableTiming(m_sTB_3D, fGSLGet3DDeltaMoment(pMrProt) * m_dFactorForPixelSize3D, SEQ::DIR_ASCENDING,
                                 m_dFactorForSliceThickness * m_dMomentum_TB_3D, m_lFirstPartToMeasure,
                                 m_lLastPartToMeasure, "fGSLGetShortestTabTiming for 3D"))
            return false;
    }

    if (!m_bUseRewinder) {
        setTableTiming(m_sTB_3DR, 0, 0);
        return true;
    }
    // With a slice factor of 1 and a moment of 2000, the balanced case uses an offset of 2000;
    // otherwise a relative dephasing of 0.5 gives -1000, the opposite sign. The rewinder runs
    // through the partitions in the descending direction, against the ascending table before the
    // readout.
    m_dMomentum_TB_3DR = m_bBalancedGradMomentSliceSelect
                             ? m_dFactorForSliceThickness * m_dMomentum_TB_3D
                             : -m_dRelSSDephasingMoment * m_dFactorForSliceThickness * m_dMomentum_TB_3D;
    return shortestTableTiming(m_sTB_3DR, fGSLGet3DDeltaMoment(pMrProt) * m_dFactorForPixelSize3D, SEQ::DIR_DESCENDING,
                               m_dMomentum_TB_3DR, m_lFirstPartToMeasure, m_lLastPartToMeasure,
                               "fGSLGetShortestTabTiming for 3D");
}

// The phase table has no offset moment. Its rewinder copies the timing as it stands here, so a
// later stretch of m_sTB_PE in calculatePrephaseTime does not reach m_sTB_PER.
bool SeqBuildBlockZEBKernel::calculatePEGradientTables(MrProt* pMrProt)
{
    if (!shortestTableTiming(m_sTB_PE, fGSLGetPEDeltaMoment(pMrProt) * m_dFactorForPixelSizePE, SEQ::DIR_ASCENDING, 0.0,
                             m_FirstLineToMeasure, m_lLastLineToMeasure, "fGSLGetShortestTabTiming for PE"))
        return false;
    if (m_bUseRewinder)
        setTableTiming(m_sTB_PER, m_sTB_PE.getRampUpTime(), m_sTB_PE.getDuration());
    else
        setTableTiming(m_sTB_PER, 0, 0);
    return true;
}

// Finds the shortest ramp and duration with which the table can play its steps from lFirst to
// lLast plus the offset, within the limits already set on the table. These limits must therefore
// be set first. On failure the table keeps its previous timing.
bool SeqBuildBlockZEBKernel::shortestTableTiming(sGRAD_PULSE_BASE& table, double dDeltaMoment,
                                                 SEQ::Direction eDirection, double dOffsetMoment, long lFirst,
                                                 long lLast, const char* failureText)
{
    long ramp = 0;
    long duration = 0;
    const Status result = fGSLGetShortestTabTiming(dDeltaMoment, eDirection, dOffsetMoment, lFirst, lLast,
                                                   table.getMaxMagnitude(), table.getMinRiseTime(), &ramp, &duration);
    setNLSStatus(result, "SeqBuildBlockZEBKernel::calculateTiming", failureText);
    if (status::isFailure(result))
        return false;
    setTableTiming(table, ramp, duration);
    return true;
}

// Takes the longest need of the three axes and the cut samples, rounds it up to the gradient
// raster and fits the shorter axes to it. It changes the durations of the gradients, so it relies
// on freshly calculated shapes.
bool SeqBuildBlockZEBKernel::calculatePrephaseTime(MrProt*, SeqLim*)
{
    if (m_pRF_WE == nullptr || m_pRF_Exc == nullptr) {
        setNLSStatus(status::general, "SeqBuildBlockZEBKernel::calculatePrephaseTime", noExcitation);
        return false;
    }
    const long slice = total(m_sTB_3D) + total(m_sP_3D_FC) + m_pRF_WE->getRampTimeOutsideSBB();
    const long phase = total(m_sTB_PE);
    // The ramp-up of the first readout gradient belongs to the prephase time, so its flat top
    // begins when this time ends.
    const long read = total(m_sP_ROP) + total(m_sP_ROP_FC) + m_sP_RO[0].getRampUpTime();
    // The determining axis is found by comparing with this unrounded maximum; after rounding, no
    // axis might match exactly.
    const long needed = std::max({slice, phase, read, m_lADCZeroBefore[0] + cutOffMargin_us});

    // Ties go to slice before phase before read.
    m_lPrephaseDeterminingAxis = slice == needed   ? axisSlice
                                 : phase == needed ? axisPhase
                                 : read == needed  ? axisRead
                                                   : axisCutOff;
    // Rounding can leave even the longest axis short: on a 10 us raster a need of 1234 us becomes
    // 1240 us, and that axis is then filled or stretched by 6 us too.
    m_lPrephaseTime = fRoundUpToGradientRaster(needed);
    // Never less than the cut-off margin, because the maximum above includes the cut samples plus
    // that margin.
    m_lTimeToADC[0] = m_lPrephaseTime - m_lADCZeroBefore[0];

    // The shorter axes end together with the longest: flow-compensated lobes keep their shape and wait, the others
    // are stretched.
    m_lPrephaseFillTimeRead = m_lPrephaseFillTimeSlice = m_lPrephaseFillTimePhase = 0;
    // Flow compensation on either read or slice switches all three axes from stretching to
    // waiting.
    const bool flowComp = m_bROFlowComp || m_b3DFlowComp;
    // The fill times and gradients are held by reference, so the loop writes straight into the
    // members although the array is const.
    const struct
    {
        long time;
        long& fill;
        sGRAD_PULSE_BASE& stretched;
    } axes[] = {{slice, m_lPrephaseFillTimeSlice, m_sTB_3D},
                {phase, m_lPrephaseFillTimePhase, m_sTB_PE},
                {read, m_lPrephaseFillTimeRead, m_sP_ROP}};
    for (const auto& axis : axes) {
        if (axis.time >= m_lPrephaseTime)
            continue;
        if (flowComp)
            axis.fill = m_lPrephaseTime - axis.time;
        else
            axis.stretched.setDuration(axis.stretched.getDuration() + m_lPrephaseTime - axis.time);
    }
    // The longer prephaser needs less amplitude for the same moment. With equal ramps the area is
    // amplitude times duration, since the duration already includes one ramp: a moment of 6000
    // over 600 us gives 10 mT/m.
    if (!flowComp)
        m_sP_ROP.setAmplitude(m_dMomentum_ROP / m_sP_ROP.getDuration());
    return true;
}

// Does for the time after the last readout what calculatePrephaseTime does before the first. It
// has to run before calculateOverTime, which uses m_lRephaseTime and the stretched gradients.
bool SeqBuildBlockZEBKernel::calculateRephaseTime(MrProt* pMrProt)
{
    if (m_pRF_WE == nullptr) {
        setNLSStatus(status::general, "SeqBuildBlockZEBKernel::calculateRephaseTime", "m_pRF_WE = NULL.\n");
        return false;
    }
    const bool phaseStab = pMrProt->phaseStabilisation;
    const bool rewinds = m_ReadOutGradType == Rewinder || m_ReadOutGradType == Symmetric_Rewinder;
    const long partition =
        total(m_sTB_3DR) + (m_ReadOutGradType == Symmetric_Rewinder ? m_pRF_WE->getRampTimeOutsideSBB() : 0);
    const long phase = total(m_sTB_PER);
    const long read = total(m_sP_ROD) + (rewinds ? m_sP_RO[lastContrast()].getRampDownTime() : 0);

    // With phase stabilisation the read axis neither sets the rephase time nor is stretched to it.
    long needed = std::max(partition, phase);
    if (!phaseStab)
        needed = std::max(needed, read);
    needed = std::max(needed, m_lADCZeroAfter[lastContrast()]);
    m_lRephaseTime = fRoundUpToGradientRaster(needed);

    // A ramp-down time of 0 means that the rewinder table is switched off; it must stay empty and
    // not become a pulse without ramps.
    if (partition < m_lRephaseTime && m_sTB_3DR.getRampDownTime() != 0)
        m_sTB_3DR.setDuration(m_sTB_3DR.getDuration() + m_lRephaseTime - partition);
    if (phase < m_lRephaseTime && m_sTB_PER.getRampDownTime() != 0)
        m_sTB_PER.setDuration(m_sTB_PER.getDuration() + m_lRephaseTime - phase);
    if (read < m_lRephaseTime && !phaseStab) {
        // A stretched spoiler or rewinder keeps its moment.
        const long stretch = m_lRephaseTime - read;
        if (m_ReadOutGradType == Spoiler || m_ReadOutGradType == Rewinder) {
            // The time a pulse of full amplitude without ramps would need for the same moment. It
            // must be taken before the duration changes: ramps of 100 us and a duration of 500 us
            // give 500, and a stretch of 250 us then scales the amplitude by 500/750.
            const long area = static_cast<long>((m_sP_ROD.getRampDownTime() + m_sP_ROD.getRampUpTime()) * 0.5 +
                                                (m_sP_ROD.getDuration() - m_sP_ROD.getRampUpTime()));
            m_sP_ROD.setAmplitude(m_sP_ROD.getAmplitude() * area / (stretch + area));
        }
        m_sP_ROD.setDuration(m_sP_ROD.getDuration() + stretch);
    }
    return true;
}

// Starts from the largest overlap the ramps permit and reduces it until enough time remains
// between the end of the readout and the next RF pulse. With no ramps outside the event block
// there is no overlap.
bool SeqBuildBlockZEBKernel::calculateOverTime(MrProt* pMrProt, SeqLim* pSeqLim)
{
    if (m_pRF_WE == nullptr || m_pRF_Exc == nullptr) {
        setNLSStatus(status::general, "SeqBuildBlockZEBKernel::calculateOverTime", noExcitation);
        return false;
    }
    if (!m_bRampsOutsideOfEventBlock) {
        m_lOverTime = 0;
        return true;
    }
    static RX4Proxy theRX;
    // What the next excitation's lead may hide: up to its time to the first flat top plus its lead time.
    const long hideable = m_pRF_WE->getGSData().getlTimeToFirstFlatTop() + m_pRF_WE->getRequiredLeadTime();
    const long dephaserEnd = total(m_sP_ROD);

    // Here the phase stabilisation scan is the last readout, so its dwell time counts and the time
    // is measured along m_sP_ROD instead of m_lRephaseTime.
    if (pMrProt->phaseStabilisation) {
        const double scanDwell_us =
            m_PhaseStabScan.getlEffectiveDwellTime_ns() / pSeqLim->getReadoutOSFactor() * usPerNs;
        const long gapToRF = static_cast<long>(theRX.getMinDurationBetweenReadoutAndRFPulse(scanDwell_us));
        const long rest = gapToRF - hideable - m_lADCTailTime;
        const long guard = rest < 1 ? 0 : fRoundUpToGradientRaster(rest);
        // Example: a guard of 200 us, a dephaser ending at 350 us and a permitted overlap of 200
        // us leave only 150 us, so the over time drops to 150 us.
        m_lOverTime = std::min(m_sP_ROD.getRampDownTime(), hideable);
        if (dephaserEnd - m_lOverTime < guard)
            m_lOverTime = dephaserEnd - guard;
        return true;
    }

    const double lastDwell_us = pMrProt->rxSpec().effDwellTime(static_cast<int>(lastContrast())) * usPerNs;
    const long gapToRF = static_cast<long>(theRX.getMinDurationBetweenReadoutAndRFPulse(lastDwell_us));
    const long rest = std::max(0L, gapToRF - hideable - m_lADCTailTime);
    // Samples cut after the window lengthen the guard: a rest of 100 us and 60 us of cut samples
    // require 160 us. With a rephase time of 300 us the over time is then at most 140 us.
    const long guard = fRoundUpToGradientRaster(rest + m_lADCZeroAfter[lastContrast()]);
    m_lOverTime = std::min(lastRampOfKernel(), hideable);
    if (m_lRephaseTime - m_lOverTime < guard)
        m_lOverTime = m_lRephaseTime - guard;
    return true;
}

// Returns the ramp-down time of the gradient whose ramp-down starts last, as only that ramp can
// reach into the next kernel. On equal times m_sP_ROD wins over both tables, and the phase table
// over the partition table.
long SeqBuildBlockZEBKernel::lastRampOfKernel() const
{
    const bool rewinds = m_ReadOutGradType == Rewinder || m_ReadOutGradType == Symmetric_Rewinder;
    if (m_sTB_3DR.getDuration() > m_sTB_PER.getDuration()) {
        const long readEnd = m_sP_ROD.getDuration() + (rewinds ? m_sP_RO[lastContrast()].getRampDownTime() : 0);
        return m_sTB_3DR.getDuration() > readEnd ? m_sTB_3DR.getRampDownTime() : m_sP_ROD.getRampDownTime();
    }
    return m_sTB_PER.getDuration() > m_sP_ROD.getDuration() ? m_sTB_PER.getRampDownTime() : m_sP_ROD.getRampDownTime();
}
