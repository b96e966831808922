// The readout axis: the readouts of one or two contrasts with their acquired windows, the readout gradients
// (alternating in sign), the prephaser before the first readout and the gradient after the last one.

#include "src/kernels/gradient_echo/SeqBuildBlockZEBKernel.h"

#include "platform/events/GradientSolvers.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/MeasNucleus.h"
#include "src/common/RasterRounding.h"
#include "src/kernels/gradient_echo/LobeShape.h"
#include "src/kernels/gradient_echo/ZEBKernelTrace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double usPerNs = 0.001;
constexpr double longestTime_us = 3.6e9;
constexpr double rasterIncrement_us = 10.0;
constexpr double truncationGuard_us = 0.1;
constexpr long adcTail_us = 10; // the receiver's tail after a window with samples cut behind it
// The moments are sums of products of doubles: a delay of whole microseconds comes out a hair below them, and its
// integer part would be a microsecond short. The slack is far below the ADC's raster of 1 us.
constexpr double momentSumSlack_us = 1e-6;
constexpr const char* unknownReadoutType = "Unknown read out gradient type.";

long truncated(double value)
{
    return static_cast<long>(value);
}

// Half away from zero for the positive sample counts of a window.
double roundHalfUp(double value)
{
    return std::trunc(value + 0.5);
}

double adcDuration_us(const sREADOUT& adc)
{
    return adc.getDuration();
}

// Readout i alternates in sign: +1 for the first, -1 for the second.
double alternatingSign(long contrast)
{
    return contrast == 0 ? 1.0 : -1.0;
}

} // namespace

void SeqBuildBlockZEBKernel::calculatePrepADC(MrProt* pMrProt, SeqLim* pSeqLim)
{
    const double oversampling = pSeqLim->getReadoutOSFactor();
    for (long c = 0; c < m_lNumberOfContrasts; ++c) {
        const double protocolDwell_ns = pMrProt->rxSpec().effDwellTime(static_cast<int>(c));
        m_ADC[c].setColumns(pMrProt->kSpace().baseResolution);
        m_ADC[c].setDwellTime(static_cast<long>(oversampling * protocolDwell_ns));

        const double sample_us = oversampling * protocolDwell_ns * usPerNs;
        const double duration_us = adcDuration_us(m_ADC[c]);
        const double window_us = duration_us * m_adRelWinWidthCol[c];
        m_lADCDatTime[c] = fRoundUpToGradientRaster(window_us);
        // The echo falls on a whole sample from the start of the window, which is the start of the flat top.
        const double echoSamples = roundHalfUp(window_us * m_adRelWinAsymCol[c] / sample_us);
        m_lROFlatToEcho[c] = truncated(sample_us * echoSamples);
        // The cut is counted in whole samples from the untruncated echo sample, so that the samples cut and those up
        // to the echo add up to the header's centre column; the truncated time would round the cut one sample long.
        const double cutBefore_us = std::max(0.0, duration_us * m_adRelCenterCol[c] - sample_us * echoSamples);
        const double cutSamples = roundHalfUp(cutBefore_us / sample_us);
        // The readout starts the time of those samples before the echo: the cut is that time less the whole
        // microseconds to the echo, so that it is truncated once. Truncating the cut and the time to the echo each
        // would add their fractions and put the centre column up to two microseconds after the echo.
        m_lADCZeroBefore[c] =
            truncated(sample_us * (echoSamples + cutSamples) - static_cast<double>(m_lROFlatToEcho[c]));
        m_lADCZeroAfter[c] = 0;
        if (duration_us > m_lADCDatTime[c] + m_lADCZeroBefore[c])
            m_lADCZeroAfter[c] = std::max(0L, truncated(duration_us - (m_lADCZeroBefore[c] + m_lADCDatTime[c]) + 0.5));
    }
    m_lADCTailTime = (m_lADCZeroAfter[lastContrast()] != 0 || m_ReadOutGradType == Constant) ? adcTail_us : 0;
}

void SeqBuildBlockZEBKernel::calculateROAmplitude()
{
    for (long c = 0; c < m_lNumberOfContrasts; ++c)
        m_sP_RO[c].setAmplitude(alternatingSign(c) * m_eReadOutPolarity * m_dROMoment / adcDuration_us(m_ADC[c]));
}

bool SeqBuildBlockZEBKernel::calculateRORampUpTime(MrProt*)
{
    for (long c = 0; c < m_lNumberOfContrasts; ++c) {
        sGRAD_PULSE_RO& readout = m_sP_RO[c];
        const long fullRamp = fRoundUpToGradientRaster(readout.getMaxMagnitude() * readout.getMinRiseTime());
        const long ownRamp = fRoundUpToGradientRaster(
            std::fabs(readout.getAmplitude() * readout.getMinRiseTime() * m_dFactorForPixelSizeRO));
        readout.setRampUpTime(std::min(fullRamp, ownRamp));
    }
    return true;
}

bool SeqBuildBlockZEBKernel::calculateRORampDownTime(MrProt* pMrProt)
{
    for (long c = 0; c < lastContrast(); ++c)
        m_sP_RO[c].setRampDownTime(m_sP_RO[c].getRampUpTime());

    sGRAD_PULSE_RO& last = m_sP_RO[lastContrast()];
    if (pMrProt->phaseStabilisation) {
        last.setRampDownTime(last.getRampUpTime());
        return true;
    }
    switch (m_ReadOutGradType) {
    case Spoiler: {
        // The readout ramps straight into the spoiler, which runs in the direction of the last readout.
        const double sign = m_lNumberOfContrasts == 1 ? 1.0 : -1.0;
        const double riseTime = std::max(last.getMinRiseTime(), m_sP_ROD.getMinRiseTime());
        last.setRampDownTime(fRoundUpToGradientRaster(
            std::fabs(sign * m_sP_ROD.getMaxMagnitude() - last.getAmplitude() * m_dFactorForUpperPixelSizeRO) *
            riseTime));
        return true;
    }
    case Constant:
        last.setRampDownTime(0);
        return true;
    case Rewinder:
    case Symmetric_Rewinder:
        last.setRampDownTime(
            fRoundUpToGradientRaster(std::fabs(last.getAmplitude() * last.getMinRiseTime() * m_dFactorForPixelSizeRO)));
        return true;
    }
    setNLSStatus(status::general, "SeqBuildBlockZEBKernel::calculateRORampDownTime", unknownReadoutType);
    return false;
}

bool SeqBuildBlockZEBKernel::calculateROP(MrProt* pMrProt, SeqLim* pSeqLim)
{
    sGRAD_PULSE_RO& first = m_sP_RO[0];
    if (m_bROFlowComp) {
        // The two lobes null the zeroth and first moment up to the echo of the first readout.
        first.setDuration(first.getRampUpTime() + m_lROFlatToEcho[0]);
        const MeasNucleus nucleus(pMrProt->txSpec().nucleus.c_str());
        const Status result =
            fSUCalcShortestFlowComp(nucleus, 0.0, &first, 1.0, m_dFactorForPixelSizeRO, &m_sP_ROP_FC, &m_sP_ROP);
        // A status of failure severity is a failure too, not only 0: lobes that do not fit must not pass.
        if (result == 0 || status::isFailure(result)) {
            if (zeb_kernel::isBinarySearch(pSeqLim))
                setNLSStatus(status::general);
            else
                setNLSStatus(status::general, "SeqBuildBlockZEBKernel::calculateROP",
                             "Error in calculation of flow compensation (read out). \n");
            return false;
        }
        m_dMomentum_ROP = m_sP_ROP.getMomentumTOT();
        return true;
    }

    lobe_shape::clear(m_sP_ROP_FC);
    const double rampUp = first.getRampUpTime();
    // The prephaser cancels the readout's moment up to the echo, so k = 0 falls on the echo's column.
    const double momentTime =
        m_ReadOutGradType == Symmetric_Rewinder ? (m_lADCDatTime[0] + rampUp) * 0.5 : rampUp * 0.5 + m_lROFlatToEcho[0];
    m_dMomentum_ROP = -first.getAmplitude() * momentTime;
    m_sP_ROP.prepSymmetricTOTShortestTime(m_dMomentum_ROP * m_dFactorForPixelSizeRO);
    m_sP_ROP.prepMomentumTOT(m_dMomentum_ROP);
    return true;
}

bool SeqBuildBlockZEBKernel::calculateRODuration(MrProt*)
{
    sGRAD_PULSE_RO& first = m_sP_RO[0];
    first.setDuration(first.getRampUpTime() + m_lADCDatTime[0]);
    if (m_lNumberOfContrasts == 2) {
        sGRAD_PULSE_RO& second = m_sP_RO[1];
        // The second echo lies where the moment since the excitation returns to zero within the second readout.
        auto momentAfterFirst = [&] {
            return std::fabs(m_sP_ROP_FC.getMomentumTOT() + first.getMomentumTOT() + m_dMomentum_ROP);
        };
        const double needed = std::fabs((second.getRampUpTime() * 0.5 + m_lROFlatToEcho[1]) * second.getAmplitude());
        if (momentAfterFirst() < needed)
            first.setDuration(fRoundUpToGradientRaster((needed - momentAfterFirst()) / std::fabs(first.getAmplitude()) +
                                                       first.getDuration()));
        second.setDuration(second.getRampUpTime() + m_lADCDatTime[1]);
        const double surplus = momentAfterFirst();
        if (surplus > needed) {
            const long delay = truncated((surplus - needed) / std::fabs(second.getAmplitude()) + momentSumSlack_us);
            second.setDuration(fRoundUpToGradientRaster(delay + second.getDuration()));
            m_lROFlatToEcho[1] += delay;
        }
    }
    m_lReadOutSpan += first.getDuration() - first.getRampUpTime();
    if (m_lNumberOfContrasts == 2)
        m_lReadOutSpan = m_sP_RO[1].getDuration() + first.getRampDownTime() + m_lReadOutSpan;
    return true;
}

bool SeqBuildBlockZEBKernel::calculateROD(MrProt* pMrProt)
{
    const sGRAD_PULSE_RO& last = m_sP_RO[lastContrast()];
    const bool phaseStab = pMrProt->phaseStabilisation;
    const double sign = (m_lNumberOfContrasts == 1 ? 1.0 : -1.0) * (phaseStab ? -1.0 : 1.0);
    const double dephasingMoment = m_dRelRODephasingMoment * m_dFactorForPixelSizeRO * m_dROMoment;

    switch (m_ReadOutGradType) {
    case Spoiler: {
        const double amplitude = m_eReadOutPolarity * m_sP_ROD.getMaxMagnitude() * sign;
        const long rampUp = phaseStab ? m_PhaseStabScan.getRORampDownTime() : last.getRampDownTime();
        m_sP_ROD.setAmplitude(amplitude);
        m_sP_ROD.setRampUpTime(rampUp);
        m_sP_ROD.setDuration(rampUp + fRoundUpToGradientRaster(std::fabs(dephasingMoment / amplitude)));
        m_sP_ROD.setRampDownTime(fRoundUpToGradientRaster(std::fabs(amplitude) * m_sP_ROD.getMinRiseTime()));
        return true;
    }
    case Constant: {
        if (phaseStab) {
            const double amplitude = m_PhaseStabScan.getROAmplitude();
            m_sP_ROD.setAmplitude(amplitude);
            m_sP_ROD.setRampUpTime(m_PhaseStabScan.getRORampDownTime());
            m_sP_ROD.setDuration(fRoundUpToGradientRaster(std::fabs(dephasingMoment / amplitude)));
        } else {
            m_sP_ROD.setAmplitude(last.getAmplitude());
            m_sP_ROD.setRampUpTime(last.getRampDownTime());
            m_sP_ROD.setDuration(fRoundUpToGradientRaster(m_lADCZeroAfter[lastContrast()] + last.getRampDownTime()));
        }
        const double rampDown = fRoundUpToIncrementWithinLimits(
            0.0, longestTime_us,
            std::fabs(m_sP_ROD.getAmplitude() * m_dFactorForPixelSizeRO * m_sP_ROD.getMinRiseTime()),
            rasterIncrement_us);
        m_sP_ROD.setRampDownTime(static_cast<long>(rampDown + truncationGuard_us));
        return true;
    }
    case Rewinder: {
        // Cancels the whole readout-axis moment: both prephaser lobes and every readout, so that the next
        // excitation starts from k = 0 also with readout flow compensation (the lobe is empty without it).
        double moment = m_dMomentum_ROP + m_sP_ROP_FC.getMomentumTOT();
        for (long c = 0; c < m_lNumberOfContrasts; ++c)
            moment += m_sP_RO[c].getMomentumTOT();
        m_sP_ROD.prepSymmetricTOTShortestTime(-moment * m_dFactorForPixelSizeRO);
        m_sP_ROD.prepMomentumTOT(-moment);
        return true;
    }
    case Symmetric_Rewinder:
        lobe_shape::copy(m_sP_ROD, m_sP_ROP);
        return true;
    }
    setNLSStatus(status::general, "SeqBuildBlockZEBKernel::calculateROD", unknownReadoutType);
    return false;
}
