// The kernel's timing chain: settings check, gradient performance, and the TE and TR arithmetic that joins the
// excitation, readout and encoding steps.

#include "src/kernels/gradient_echo/SeqBuildBlockZEBKernel.h"

#include "platform/events/GradientSolvers.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/HardwareProxies.h"
#include "src/common/EncodingCounts.h"
#include "src/common/RasterRounding.h"
#include "src/kernels/gradient_echo/ZEBKernelTrace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* calculateTimingName = "SeqBuildBlockZEBKernel::calculateTiming";
constexpr long maxContrasts = 2;
constexpr double longestTime_us = 3.6e9;
constexpr double rasterIncrement_us = 10.0;
constexpr double usPerNs = 0.001;
constexpr double truncationGuard_us = 0.1;

// Roles of the gradient-performance table.
constexpr long roleSliceFlowComp = 0;
constexpr long roleExcitation = 1;
constexpr long rolePhaseTable = 2;
constexpr long rolePartitionTable = 3;
constexpr long roleReadoutPrephaser = 4;
constexpr long roleReadout = 5;
constexpr long roleReadoutDephaser = 6;

bool usesReadoutFlowComp(long mode)
{
    return mode == SEQ::FLOW_COMPENSATION_READ_SLICE || mode == SEQ::FLOW_COMPENSATION_READ;
}

bool usesSliceFlowComp(long mode)
{
    return mode == SEQ::FLOW_COMPENSATION_READ_SLICE || mode == SEQ::FLOW_COMPENSATION_SLICE;
}

// A time in us on the 10 us raster, as the second echo's minimum TE takes it.
long roundUpOnRaster(double dTime_us)
{
    return static_cast<long>(fRoundUpToIncrementWithinLimits(0.0, longestTime_us, dTime_us, rasterIncrement_us) +
                             truncationGuard_us);
}

// Duration of a readout in us, not rounded.
double adcDuration_us(const sREADOUT& adc)
{
    return adc.getDuration();
}

void setPerformance(sGRAD_PULSE_BASE& gradient, const SeqBuildBlock& block, SEQ::Gradients mode, long role)
{
    gradient.setMaxMagnitude(block.getMaxMagnitude(mode, role));
    gradient.setMinRiseTime(block.getMinRiseTime(mode, role));
}

} // namespace

bool SeqBuildBlockZEBKernel::calculateTiming(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo)
{
    m_bTimingCalculated = false;
    static RX4Proxy theRX;
    const double dwellTime0_us = pMrProt->rxSpec().effDwellTime(0) * usPerNs;
    // Whole microseconds, rounded up: the receiver is checked against its gap as it is, and the readouts start on the
    // microsecond raster.
    m_lMinInterADCTime = static_cast<long>(std::ceil(theRX.getMinDurationBetweenReadoutAndReadout(dwellTime0_us)));

    if (zeb_kernel::isGateOpen(pSeqLim, zeb_kernel::gateRunning))
        zeb_kernel::traceLine("%s running\n", calculateTimingName);
    printImports(pMrProt, pSeqLim, calculateTimingName);

    calculateInit(pMrProt, pSeqLim, pSeqExpo);
    if (!calculateCheckSetting(pMrProt, pSeqLim))
        return false;

    const long flowComp = pMrProt->flowCompensation()[0];
    m_bROFlowComp = usesReadoutFlowComp(flowComp);
    m_b3DFlowComp = usesSliceFlowComp(flowComp);
    takeCalculationLimitFactors(pMrProt);

    calculatePrepADC(pMrProt, pSeqLim);
    if (!calculateSelectWEPulse(pMrProt, pSeqLim, pSeqExpo) ||
        !updateGradPerf(static_cast<SEQ::Gradients>(pMrProt->gradSpec().mode)) ||
        !calculatePrepWEPulse(pMrProt, pSeqLim, pSeqExpo) || !calculate3DGradientTables(pMrProt, pSeqLim) ||
        !calculatePEGradientTables(pMrProt))
        return false;

    m_dROMoment = fGSLGetROMoment(pMrProt);
    calculateROAmplitude();
    if (!calculateRORampUpTime(pMrProt) || !calculateRORampDownTime(pMrProt) || !calculateROP(pMrProt, pSeqLim) ||
        !calculateRODuration(pMrProt))
        return false;

    m_lSymmetricRewinderShift = m_ReadOutGradType == Symmetric_Rewinder ? symmetricWindowShift() : 0;
    if (!calculatePrephaseTime(pMrProt, pSeqLim))
        return false;

    if (pMrProt->phaseStabilisation && !configurePhaseStabScan(pMrProt))
        return false;
    if (!m_PhaseStabScan.prep(pMrProt, pSeqLim, pSeqExpo)) {
        setNLSStatus(m_PhaseStabScan.getNLSStatus());
        return false;
    }

    if (!calculateROD(pMrProt) || !calculateRephaseTime(pMrProt) || !calculateOverTime(pMrProt, pSeqLim) ||
        !calculateAddOn(pMrProt, pSeqLim, pSeqExpo) || !calculateTEMin() || !calculateTEFill(pMrProt) ||
        !calculateTimeToADC1(pMrProt) || !calculateTRMin(pMrProt))
        return false;

    m_lStartTimeWakeUp = std::min(m_lStartTimeWakeUp, m_lTRMin);

    if (m_bPerformNegativeTEFillCheck && !isProtocolTEReachable(pMrProt)) {
        if (zeb_kernel::isBinarySearch(pSeqLim) || m_bSuppressTraces)
            setNLSStatus(status::negativeTEFill);
        else
            setNLSStatus(status::negativeTEFill, calculateTimingName, "Negative TE fill time");
        return false;
    }

    if (zeb_kernel::isGateOpen(pSeqLim, zeb_kernel::gateIntermediate))
        printIntermediateResults(pSeqLim, calculateTimingName);
    printResults(pSeqLim, calculateTimingName);

    m_bTimingCalculated = true;
    if (zeb_kernel::isGateOpen(pSeqLim, zeb_kernel::gateFinished))
        zeb_kernel::traceLine("%s finished\n", calculateTimingName);
    return true;
}

void SeqBuildBlockZEBKernel::takeCalculationLimitFactors(MrProt* pMrProt)
{
    KernelCalculationLimits* limits = getPointerToCalculationLimits();
    if (limits == nullptr)
        return;
    m_dFactorForPixelSizeRO = limits->getFactorForPixelSizeRO(pMrProt);
    m_dFactorForUpperPixelSizeRO = limits->getFactorForUpperPixelSizeRO(pMrProt);
    m_dFactorForPixelSizePE = limits->getFactorForPixelSizePE(pMrProt);
    if (pMrProt->is3D()) // a 2D protocol keeps the last 3D factor
        m_dFactorForPixelSize3D = limits->getFactorForPixelSize3D(pMrProt);
    m_dFactorForSliceThickness = limits->getFactorForSliceThickness(pMrProt);
}

long SeqBuildBlockZEBKernel::symmetricWindowShift() const
{
    // The ADC sits in the middle of the first flat top, which the raster makes longer than the window.
    const double window_us = std::ceil(adcDuration_us(m_ADC[0]));
    return static_cast<long>(std::fabs(window_us - m_sP_RO[0].getFlatTopTime()) / 2);
}

bool SeqBuildBlockZEBKernel::isProtocolTEReachable(const MrProt* pMrProt) const
{
    if (m_alTEMin[0] > pMrProt->te()[0])
        return false;
    return pMrProt->contrasts != maxContrasts || m_alTEMin[1] + 2 * m_alTEFill[0] <= pMrProt->te()[1];
}

bool SeqBuildBlockZEBKernel::calculateInit(MrProt*, SeqLim*, SeqExpo*)
{
    m_lReadOutSpan = 0;
    return true;
}

bool SeqBuildBlockZEBKernel::calculateCheckSetting(MrProt* pMrProt, SeqLim* pSeqLim)
{
    const long flowComp = pMrProt->flowCompensation()[0];
    const char* countRefusal = encoding_counts::refusal(*pMrProt);
    const struct
    {
        bool violated;
        const char* text;
        bool silentInSearch;
    } rules[] = {
        {!m_bAllocationOK, "Can't allocate dynamic memory in SBBZEBKernel\n", false},
        {m_pRF_Exc == nullptr, "No valid rf-pulse defined.\n", false},
        {m_bPrepareBelvanePreScan && m_pRF_Pre == nullptr, "No valid pre rf-pulse defined for Belvane.\n", false},
        {pMrProt->is3D() && usesSliceFlowComp(flowComp),
         "Flow compensation in slice direction supported for 3D imaging. \n", true},
        {m_bBalancedGradMomentSliceSelect && m_dRelSSDephasingMoment != 0.0,
         "Slice select axis: No spoiler possible in case of a balanced gradient scheme. \n", false},
        {!m_bUseRewinder && m_dRelSSDephasingMoment != 0.0,
         "Slice select axis: No spoiler possible if gradient pulse has been switched off.\n", false},
        {m_ReadOutGradType == Symmetric_Rewinder && m_bAllocationOK &&
             !(m_adRelWinWidthCol[0] == 1.0 && m_adRelWinAsymCol[0] == 0.5 && m_adRelCenterCol[0] == 0.5),
         "Error: No symmetric ADC timing.\n", false},
        // Fewer than one contrast would index the readouts below their first element.
        {pMrProt->contrasts > maxContrasts || pMrProt->contrasts < 1, "Number of contrasts to large\n", false},
        {countRefusal != nullptr, countRefusal, true},
        {m_eReadOutPolarity != Positive && pMrProt->phaseStabilisation,
         "Phase stabilization does not support negative readout polarity\n", false},
    };
    for (const auto& rule : rules) {
        if (!rule.violated)
            continue;
        if (rule.silentInSearch && zeb_kernel::isBinarySearch(pSeqLim))
            setNLSStatus(status::general);
        else
            setNLSStatus(status::general, "SeqBuildBlockZEBKernel::calculateCheckSetting", rule.text);
        return false;
    }
    m_lNumberOfContrasts = pMrProt->contrasts;
    return true;
}

bool SeqBuildBlockZEBKernel::updateGradPerf(SEQ::Gradients eGradientMode)
{
    if (m_pRF_WE == nullptr) {
        setNLSStatus(status::general, "SeqBuildBlockZEBKernel::updateGradPerf", "m_pRF_WE == NULL");
        return false;
    }
    for (long role : {roleSliceFlowComp, roleExcitation}) {
        m_pRF_WE->setMinRiseTimes(getMinRiseTime(SEQ::GRAD_FAST, role), getMinRiseTime(SEQ::GRAD_NORMAL, role),
                                  getMinRiseTime(SEQ::GRAD_WHISPER, role), role);
        m_pRF_WE->setMaxMagnitudes(getMaxMagnitude(SEQ::GRAD_FAST, role), getMaxMagnitude(SEQ::GRAD_NORMAL, role),
                                   getMaxMagnitude(SEQ::GRAD_WHISPER, role), role);
        m_pRF_WE->setMinRiseTimeGSWD(getMinRiseTime(SEQ::GRAD_FAST_GSWD_RISETIME, role), role);
        m_pRF_WE->setMaxMagnitudeGSWD(getMaxMagnitude(SEQ::GRAD_FAST_GSWD_RISETIME, role), role);
    }
    setPerformance(m_sP_3D_FC, *this, eGradientMode, roleSliceFlowComp);
    setPerformance(m_sTB_PE, *this, eGradientMode, rolePhaseTable);
    setPerformance(m_sTB_PER, *this, eGradientMode, rolePhaseTable);
    setPerformance(m_sTB_3D, *this, eGradientMode, rolePartitionTable);
    setPerformance(m_sTB_3DR, *this, eGradientMode, rolePartitionTable);
    setPerformance(m_sP_ROP, *this, eGradientMode, roleReadoutPrephaser);
    setPerformance(m_sP_ROP_FC, *this, eGradientMode, roleReadoutPrephaser);
    for (long c = 0; c < maxContrasts; ++c)
        setPerformance(m_sP_RO[c], *this, eGradientMode, roleReadout);
    setPerformance(m_sP_ROD, *this, eGradientMode, roleReadoutDephaser);
    return true;
}

bool SeqBuildBlockZEBKernel::configurePhaseStabScan(MrProt* pMrProt)
{
    const long last = lastContrast();
    m_PhaseStabScan.setps_First_Kernel_ADC(&m_ADC[0]);
    m_PhaseStabScan.setlLastKernelRORampDownTimeInsideSBB(m_sP_RO[last].getRampDownTime());
    m_PhaseStabScan.setdFactorForPixelSizeRO(m_dFactorForPixelSizeRO);
    double readoutMoment = m_sP_ROP_FC.getMomentumTOT() + m_sP_ROP.getMomentumTOT() + m_sP_RO[0].getMomentumTOT();
    if (pMrProt->contrasts == maxContrasts)
        readoutMoment += m_sP_RO[1].getMomentumTOT();
    m_PhaseStabScan.setdROMomentBeforePhaseStabADC(readoutMoment);
    m_PhaseStabScan.setlTimeOfLastKernelADCInSBB(m_lADCZeroAfter[last]);

    switch (m_ReadOutGradType) {
    case Spoiler: {
        // The scan's readout ramps down as steeply as the steeper of its own and the dephaser's ramps allows.
        const double scanRamp = m_PhaseStabScan.getROMaxMagnitude() * m_PhaseStabScan.getROMinRiseTime();
        const double dephaserRamp = m_sP_ROD.getMaxMagnitude() * m_sP_ROD.getMinRiseTime();
        m_PhaseStabScan.setRORampDownTime(fRoundUpToGradientRaster(std::max(scanRamp, dephaserRamp)));
        break;
    }
    case Constant:
    case Rewinder:
    case Symmetric_Rewinder:
        break;
    default:
        setNLSStatus(status::general, calculateTimingName, "Unknown read out gradient type.");
        return false;
    }
    m_PhaseStabScan.setLastRampDownOutsideSBB(true);
    return true;
}

bool SeqBuildBlockZEBKernel::calculateTEMin()
{
    m_alTEMin[0] = fRoundUpToGradientRaster(m_lROFlatToEcho[0] + m_lPrephaseTime + m_lTEFromExcitation);
    if (m_lNumberOfContrasts == 1) {
        m_lInterEchoGap = 0;
        return true;
    }
    // The echo that the gradients form right behind the first readout, and the echo of a second readout that starts
    // the receiver's gap after the first one ends. The second readout is placed on the echo that the gradients form,
    // so the gap between the readout gradients alone keeps the readouts apart: it is taken between the two echoes as
    // they are, not as rounded to the raster, which would let the played echo fall up to a raster step before the
    // one kept apart.
    const sGRAD_PULSE_RO& first = m_sP_RO[0];
    const long adjacentEcho = m_lTEFromExcitation + m_lPrephaseTime + first.getFlatTopTime() + first.getRampDownTime() +
                              m_sP_RO[1].getRampUpTime() + m_lROFlatToEcho[1];
    const double apartEcho = static_cast<double>(m_lTEFromExcitation + m_lSymmetricRewinderShift + m_lTimeToADC[0] +
                                                 m_lMinInterADCTime + secondReadoutToEcho()) +
                             adcDuration_us(m_ADC[0]);
    const double shortOfApart = apartEcho - static_cast<double>(adjacentEcho);
    m_lInterEchoGap = shortOfApart > 0.0 ? roundUpOnRaster(shortOfApart) : 0;
    m_alTEMin[1] = fRoundUpToGradientRaster(static_cast<double>(adjacentEcho + m_lInterEchoGap));
    return true;
}

long SeqBuildBlockZEBKernel::secondReadoutToEcho() const
{
    return static_cast<long>(adcDuration_us(m_ADC[1]) * m_adRelCenterCol[1]);
}

bool SeqBuildBlockZEBKernel::calculateTEFill(MrProt* pMrProt)
{
    m_alTEFill[0] = static_cast<long>((pMrProt->te()[0] - m_alTEMin[0]) * 0.5);
    m_alTEFill[1] = 0;
    if (m_lNumberOfContrasts == maxContrasts)
        m_alTEFill[1] = static_cast<long>((pMrProt->te()[1] - m_alTEMin[1] - 2 * m_alTEFill[0]) * 0.5);
    return true;
}

bool SeqBuildBlockZEBKernel::calculateTimeToADC1(MrProt*)
{
    if (m_lNumberOfContrasts != maxContrasts)
        return true;
    // The second readout is placed on the echo that the gradients form, as the first one is: its centre column falls
    // where the second readout gradient brings the moment back to zero. Counted from the protocol's TE[1] instead, it
    // would miss that echo by the raster rounding of the second minimum TE, up to 10 us: more than half a sample at a
    // high bandwidth.
    const sGRAD_PULSE_RO& first = m_sP_RO[0];
    const long secondFlatTop = m_lPrephaseTime + 2 * m_alTEFill[0] + first.getFlatTopTime() + first.getRampDownTime() +
                               m_lInterEchoGap + 2 * m_alTEFill[1] + m_sP_RO[1].getRampUpTime();
    const long secondEcho = secondFlatTop + m_lROFlatToEcho[1];
    const long firstReadoutEnd =
        m_lSymmetricRewinderShift + m_lTimeToADC[0] + 2 * m_alTEFill[0] + m_ADC[0].getRoundedDuration();
    m_lTimeToADC[1] = secondEcho - secondReadoutToEcho() - firstReadoutEnd;
    return true;
}

bool SeqBuildBlockZEBKernel::calculateTRMin(MrProt* pMrProt)
{
    m_lTRMin = m_lExcitationAllTime + m_lPrephaseTime + m_lReadOutSpan + m_lRephaseTime + m_lADCTailTime +
               2 * m_alTEFill[0] - m_lOverTime;
    if (pMrProt->phaseStabilisation)
        m_lTRMin += m_PhaseStabScan.getDurationPerRequest() + m_sP_ROD.getDuration() + m_sP_ROD.getRampDownTime();
    if (m_lNumberOfContrasts == maxContrasts)
        m_lTRMin += m_lInterEchoGap + 2 * m_alTEFill[1];
    return true;
}
