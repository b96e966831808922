// The readout block of one echo: columns and ADC, readout gradient, prephaser, and the timing inside the block.

#include "src/kernels/susceptibility/SBBReadOut.h"

#include "platform/blocks/BlockStatus.h"
#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/events/EventBlock.h"
#include "platform/events/GradientSolvers.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/BlockTrace.h"
#include "platform/system/HardwareProxies.h"
#include "src/common/PhaseWrap.h"

#include <cmath>

namespace {

constexpr const char* prepName = "SeqBuildBlockReadOut::prep";
constexpr double nsPerUs = 1000.0;
constexpr double phaseWrap = 360000.0;

long truncate(double value)
{
    return static_cast<long>(value);
}

} // namespace

SeqBuildBlockReadOut::SeqBuildBlockReadOut(SBBList* list) : SeqBuildBlock(list), m_ADC("ADC"), m_RO("PulRO")
{
    setIdent("SBBReadOut");
}

SeqBuildBlockReadOut::~SeqBuildBlockReadOut() = default;

// Restores the values of the header's member initialisers, so a new setting belongs in both
// places. The contrast returns to -1, which prep rejects, so the owner has to set it again after
// init.
void SeqBuildBlockReadOut::restoreDefaults()
{
    m_lStartTime = -1;
    m_lContrast = -1;
    m_lColumns = 0;
    m_dReadOutAsym = 0.5;
    m_dExactReadOutAsym = 0.5;
    m_dROMomentIn = 0.0;
    m_dROMomentOut = 0.0;
    m_dROMomentToKSpaceCenter = 0.0;
    m_dROMomentAfterKSpaceCenter = 0.0;
    m_dROMomentFlatTop = 0.0;
    m_bUseROP = false;
    m_bRampUpInSBB = true;
    m_lRampUpTime = 0;
    m_lRequestedRampUpTime = -1;
    m_bRampDownInSBB = true;
    m_lRampDownTime = 0;
    m_lRequestedRampDownTime = -1;
    m_bSymmetricTiming = false;
    m_lSymmetricShift = 0;
    m_lTimeToEcho = 0;
    m_eROPolarity = positive;
    m_dFactorForPixelSizeRO = 1.0;
    m_dFactorForUpperPixelSizeRO = 1.0;
    m_lTimeToADC = 0;
    m_lMinTimeBetweenADCs = 0;
    m_lADCFill = 0;
    m_lTimeBetweenADCsPreviousRO = 0;
    m_lStartTimeRO = 0;
    m_lStartTimeROP = 0;
}

bool SeqBuildBlockReadOut::init(MrProt*, SeqLim*, SeqExpo*)
{
    restoreDefaults();
    return true;
}

// Valid once prepColumnsAndADC has set columns and dwell time: 256 columns of 10020 ns last
// 2565.12 us.
double SeqBuildBlockReadOut::adcDuration() const
{
    return double(m_lColumns) * double(m_ADC.getDwellTime()) / nsPerUs;
}

long SeqBuildBlockReadOut::getlTimeAfterADC()
{
    return getDurationPerRequest() - truncate(adcDuration()) - m_lTimeToADC;
}

long SeqBuildBlockReadOut::getlROFlatToEcho() const
{
    // Of the e + 0.5 parts of the base resolution that are sampled, e lie before the echo. With e
    // = 0.25 the echo comes after a third of the ADC.
    const double e = m_dExactReadOutAsym;
    return truncate(adcDuration() * e / (e + 0.5) + double(m_lSymmetricShift));
}

bool SeqBuildBlockReadOut::fail(const char* text, Status s, bool traceInSearch, const SeqLim& lim)
{
    setNLSStatus(s);
    if (traceInSearch || !lim.isContextPrepForBinarySearch())
        blockTrace(traceInfo, "%s %s", prepName, text);
    return false;
}

bool SeqBuildBlockReadOut::updateGradPerf(SEQ::Gradients mode)
{
    m_ROP.setMinRiseTime(getMinRiseTime(mode, 0));
    m_ROP.setMaxMagnitude(getMaxMagnitude(mode, 0));
    m_RO.setMinRiseTime(getMinRiseTime(mode, 1));
    m_RO.setMaxMagnitude(getMaxMagnitude(mode, 1));
    return true;
}

bool SeqBuildBlockReadOut::prepColumnsAndADC(MrProt& prot, SeqLim& lim)
{
    static const RX4Proxy receiver;
    const long dwell_ns = prot.rxSpec().effDwellTime(static_cast<int>(m_lContrast));
    const long gap = truncate(receiver.getMinDurationBetweenReadoutAndReadout(double(dwell_ns) / nsPerUs));
    m_lMinTimeBetweenADCs = gap > 0 ? gap : 0;

    const long base = prot.kSpace().baseResolution;
    // An asymmetry of 0.35 at base 256 gives 217.6 columns, cut to 217 and then to the even 216.
    // The exact asymmetry recomputed from that is 0.34375 and the centre column 88, with 128
    // columns from there on. Later steps use the exact value, so that echo time, moments and
    // centre column agree.
    long columns = truncate((m_dReadOutAsym + 0.5) * double(base));
    columns = columns / 2 * 2;
    m_lColumns = columns;
    m_dExactReadOutAsym = std::max(0.0, double(columns) / double(base) - 0.5);
    m_ADC.getMDH().setKSpaceCentreColumn(truncate(double(base) * m_dExactReadOutAsym + 0.5));
    m_ADC.setDwellTime(truncate(lim.getReadoutOSFactor() * double(dwell_ns)));
    m_ADC.setColumns(columns);
    return true;
}

bool SeqBuildBlockReadOut::prepReadoutGradient(MrProt& prot, SeqLim& lim)
{
    const double T = adcDuration();
    // Moment and T both scale with the sampled columns, so an asymmetric readout keeps the
    // amplitude of a full one.
    const double amplitude = fGSLGetROMoment(&prot) * (m_dExactReadOutAsym + 0.5) * double(m_eROPolarity) / T;
    m_RO.setAmplitude(amplitude);
    if (std::fabs(amplitude) > m_RO.getMaxMagnitude())
        return fail("Readout gradient amplitude exceeded", block_status::badTrainSetting, false, lim);

    const double rise = m_RO.getMinRiseTime();
    const long fullRamp = RoundUpGRT(truncate(rise * m_RO.getMaxMagnitude()));
    // The ramp is sized for the amplitude times the pixel-size factor, capped at the ramp to full
    // amplitude. A rise time of 5, an amplitude of 12.5 and a factor of 1.2 give 75, raised to 80
    // us. A requested ramp of 0 or more replaces this value as it stands.
    const long neededRamp =
        std::min(fullRamp, RoundUpGRT(truncate(std::fabs(amplitude * rise * m_dFactorForPixelSizeRO))));
    const long rampUp = m_lRequestedRampUpTime >= 0 ? m_lRequestedRampUpTime : neededRamp;
    const long rampDown = m_lRequestedRampDownTime >= 0 ? m_lRequestedRampDownTime : neededRamp;
    m_lRampUpTime = rampUp;
    m_lRampDownTime = rampDown;
    const long duration = RoundUpGRT(truncate(T + double(rampUp)));
    if (!m_RO.prepAmplitude(rampUp, duration, rampDown, amplitude)) {
        setNLSStatus(m_RO.getNLSStatus());
        if (!lim.isContextPrepForBinarySearch())
            blockTrace(traceInfo, "%s Preparation of readout gradient failed.", prepName);
        return false;
    }
    m_lSymmetricShift = 0;
    // Raster rounding can leave the flat top longer than the ADC, and a full echo gets half the
    // surplus in front. With T = 2565.12 and a ramp of 80 the duration is 2650, so the shift is
    // (2570 - 2566) / 2 = 2.
    if (m_bSymmetricTiming && m_dReadOutAsym == 0.5)
        m_lSymmetricShift = std::max(0L, (duration - rampUp - truncate(std::ceil(T))) / 2);
    const double e = m_dExactReadOutAsym;
    // The linear ramp up counts half: T = 2560, e = 0.5, a ramp of 80, no shift and amplitude 10
    // give (1280 + 40) x 10 = 13200.
    m_dROMomentToKSpaceCenter = (T * e / (e + 0.5) + 0.5 * double(rampUp) + double(m_lSymmetricShift)) * amplitude;
    m_dROMomentAfterKSpaceCenter = m_RO.getMomentumTOT() - m_dROMomentToKSpaceCenter;
    m_dROMomentFlatTop = double(duration - rampUp) * amplitude;
    return true;
}

bool SeqBuildBlockReadOut::prepLobe(double moment, SeqLim& lim)
{
    if (m_lRequestedRampUpTime >= 0)
        return fail("ROP gradient must not be used in combination with a requested RO ramp up time",
                    block_status::badTrainSetting, false, lim);
    // The first call fixes the timing for the scaled worst-case moment, the second then sets the
    // moment really played. In the other order the lobe would keep the scaled one.
    m_ROP.prepSymmetricTOTShortestTime(moment * m_dFactorForPixelSizeRO);
    m_ROP.prepMomentumTOT(moment);
    m_bUseROP = true;
    return true;
}

bool SeqBuildBlockReadOut::prepPrephaser(SeqLim& lim)
{
    const double M = m_dROMomentToKSpaceCenter;
    const double I = m_dROMomentIn;
    m_bUseROP = false;
    m_ROP.prepAmplitude(0, 0, 0, 0.0);
    // The first echo gets no lobe here. Its outgoing moment presumes that -M was played before the
    // block, and the moment handed in is ignored.
    if (m_lContrast == 0) {
        m_dROMomentOut = m_RO.getMomentumTOT() - M;
        return true;
    }
    // Incoming moment, lobe and M have to add up to zero at the echo, so the lobe is -(M + I). For
    // opposite signs the other branch gives the same: I = 13000, M = -13200 and polarity -1 yield
    // +200. Equal magnitudes need no lobe.
    if (M * I > 0.0) {
        if (!prepLobe(-(M + I), lim))
            return false;
    } else {
        const double d = std::fabs(I) - std::fabs(M);
        if (d != 0.0 && !prepLobe(double(m_eROPolarity) * d, lim))
            return false;
    }
    m_dROMomentOut = (m_bUseROP ? m_ROP.getMomentumTOT() : 0.0) + m_RO.getMomentumTOT() + I;
    return true;
}

void SeqBuildBlockReadOut::placeEvents()
{
    const long lobe = m_bUseROP ? m_ROP.getTotalTime() : 0;
    const long adcStart = m_bRampUpInSBB ? lobe + m_lSymmetricShift + m_RO.getRampUpTime() : m_lSymmetricShift;
    m_lADCFill = 0;
    // With 30 us left after the previous ADC, this ADC at 80 and a required gap of 125, 15 us are
    // missing and the fill becomes 20. It delays lobe, gradient and ADC alike.
    if (m_lContrast > 0 && m_lTimeBetweenADCsPreviousRO + adcStart < m_lMinTimeBetweenADCs)
        m_lADCFill = RoundUpGRT(m_lMinTimeBetweenADCs - m_lTimeBetweenADCsPreviousRO - adcStart);
    m_lTimeToADC = adcStart + m_lADCFill;
    m_lStartTimeROP = m_lADCFill;
    // With the ramp up outside the block the flat top begins right after the fill, so the gradient
    // starts one ramp earlier, at a negative offset if there is no fill.
    m_lStartTimeRO = m_bRampUpInSBB ? lobe + m_lADCFill : m_lADCFill - m_RO.getRampUpTime();
    const double e = m_dExactReadOutAsym;
    m_lTimeToEcho = truncate(adcDuration() * e / (e + 0.5)) + m_lTimeToADC;
    long duration = m_bRampUpInSBB ? m_lADCFill + lobe + m_RO.getDuration()
                                   : m_lADCFill + m_RO.getDuration() - m_RO.getRampUpTime();
    if (m_bRampDownInSBB)
        duration += m_RO.getRampDownTime();
    setDurationPerRequest(duration);
}

bool SeqBuildBlockReadOut::prep(MrProt* prot, SeqLim* lim, SeqExpo*)
{
    if (!updateGradPerf(static_cast<SEQ::Gradients>(prot->gradSpec().mode)))
        return fail("Gradient performance values have not successfully been updated", block_status::badTrainSetting,
                    true, *lim);
    KernelCalculationLimits* limits = getPointerToCalculationLimits();
    m_dFactorForPixelSizeRO = limits != nullptr ? limits->getFactorForPixelSizeRO(prot) : 1.0;
    m_dFactorForUpperPixelSizeRO = limits != nullptr ? limits->getFactorForUpperPixelSizeRO(prot) : 1.0;
    if (m_lContrast < 0) {
        setNLSStatus(block_status::badTrainSetting);
        blockTrace(traceInfo, "%s Invalid contrast, must be larger than or equal zero: %ld", prepName, m_lContrast);
        return false;
    }
    // The order matters: the gradient needs columns and dwell time, the prephaser needs the
    // gradient's moments, and placeEvents needs the durations of both.
    if (!prepColumnsAndADC(*prot, *lim) || !prepReadoutGradient(*prot, *lim) || !prepPrephaser(*lim))
        return false;
    placeEvents();
    setPrepared(true);
    return true;
}

bool SeqBuildBlockReadOut::check(MrProt*, SeqLim*, SeqExpo*)
{
    if (m_ROP.check())
        return true;
    setNLSStatus(m_ROP.getNLSStatus());
    if (status::isFailure(m_ROP.getNLSStatus()))
        blockTrace(traceInfo, "%s _NLS_0x%lx", "m_ROP.check", static_cast<unsigned long>(m_ROP.getNLSStatus()));
    return false;
}

bool SeqBuildBlockReadOut::getROAmplitudeRange(double* first, double* second)
{
    if (!isPrepared()) {
        *first = 0.0;
        *second = 0.0;
        return false;
    }
    *first = m_RO.getAmplitude() * m_dFactorForUpperPixelSizeRO;
    *second = m_RO.getAmplitude() * m_dFactorForPixelSizeRO;
    return true;
}

bool SeqBuildBlockReadOut::updateFreqPhase(long line, long partition, sSLICE_POS* slice, double phase)
{
    // prepNeg works from the set prepared just before it, and the extra phase goes onto both
    // afterwards.
    m_ADCzSet.prepSet(*slice, m_ADC, m_RO, line, partition);
    m_ADCzNeg.prepNeg(m_ADCzSet, m_ADC);
    increaseADCPhase(phase);
    return true;
}

// The phase is added to one set and subtracted from the other, so the two changes cancel over the
// ADC. Repeated calls accumulate.
void SeqBuildBlockReadOut::increaseADCPhase(double phase)
{
    m_ADCzSet.setPhase(wrapToTurns(m_ADCzSet.getPhase() + phase, phaseWrap));
    m_ADCzNeg.setPhase(wrapToTurns(m_ADCzNeg.getPhase() - phase, phaseWrap));
}

bool SeqBuildBlockReadOut::run(MrProt*, SeqLim*, SeqExpo*, sSLICE_POS*)
{
    if (!isPrepared()) {
        setNLSStatus(block_status::badTrainSetting);
        blockTrace(traceInfo, "%s SBBReadOut not prepared, cannot execute", "");
        return false;
    }
    // The ADC's header outlives this call, so the flag must be removed for positive polarity as
    // well as added for negative.
    if (m_eROPolarity == positive)
        m_ADC.getMDH().deleteFromEvalInfoMask(MDH_REFLECT);
    else
        m_ADC.getMDH().addToEvalInfoMask(MDH_REFLECT);
    const long adcStart = m_lStartTime + m_lTimeToADC;
    fRTEI(adcStart, &m_ADCzSet, nullptr, &m_ADC);
    // The ADC length is rounded up so that the second phase event does not fall before the end of
    // sampling.
    fRTEI(adcStart + truncate(std::ceil(adcDuration())), &m_ADCzNeg);
    if (m_bUseROP)
        fRTEI(m_lStartTime + m_lStartTimeROP, nullptr, nullptr, nullptr, nullptr, &m_ROP);
    fRTEI(m_lStartTime + m_lStartTimeRO, nullptr, nullptr, nullptr, nullptr, &m_RO);
    return true;
}
