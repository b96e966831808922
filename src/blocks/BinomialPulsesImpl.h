#pragma once
// Member definitions of BinomialPulses; included by BinomialPulses.h.

#include "platform/blocks/BlockStatus.h"
#include "platform/blocks/BlockTrace.h"
#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/blocks/MatrixAndVector.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/SeqUT.h"
#include "src/blocks/BinomialWeights.h"
#include "src/common/BuildTarget.h"
#include "src/common/RasterRounding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

namespace binomial_detail {

// Debug classes of the traces: each is written only when the debug mask holds all its bits, outside a limit search.
constexpr unsigned long traceRunning = 0x10001;
constexpr unsigned long traceFinished = 0x10002;
constexpr unsigned long traceSubPulses = 0x10004;
constexpr unsigned long traceValues = 0x10008;
constexpr unsigned long traceDetails = 0x10020;

constexpr double minPhaseEvolution = 10.0;
constexpr double maxPhaseEvolution = 360.0;
constexpr double defaultPhaseEvolution = 180.0;
constexpr double minBandwidthTimeProduct = 0.5;
constexpr long minRectDuration_us = 100;
constexpr long minRFSpacing_us = 100;
// 1e6 / 360: the time (us) in which a frequency of 1 Hz advances the phase by one degree.
constexpr double microsecondsPerDegreeHz = 2777.777777777778;
// 360 / 1e6: degrees a frequency of 1 Hz accumulates in 1 us.
constexpr double degreesPerHzMicrosecond = 0.00036;
constexpr double phaseModulus = 360000.0;
constexpr double nonSelectiveThickness_mm = 10000.0;
constexpr long samplesPerMicrosecond = 5; // one RF sample every 5 us
constexpr double btProductTolerance = 0.005;
constexpr double adaptStart = 0.95;
constexpr double adaptStep = 0.01;
constexpr double adaptEnd = 10.0;
constexpr double adaptThreshold = 1.005;
constexpr double adaptNoDeviation = 1e10;
constexpr double exciteAlong = 90.0; // the excited component ends along the 90 degree direction

inline bool traced(const SeqLim* lim, unsigned long mask)
{
    return lim && (lim->getDebugMaskRegistry() & mask) == mask && !lim->isContextPrepForBinarySearch();
}

inline double signOf(double value)
{
    return value >= 0.0 ? 1.0 : -1.0;
}

} // namespace binomial_detail

// ---- construction and configuration -----------------------------------------------------------------------------

template <class Names> BinomialPulses<Names>::BinomialPulses(SBBList* list) : SeqBuildBlockExcitationRFPulse(list)
{
    init();
}

template <class Names>
BinomialPulses<Names>::BinomialPulses(SBBList* list, bool bipolar, double phaseEvolution, long subPulses,
                                      const char* name)
    : SeqBuildBlockExcitationRFPulse(list)
{
    init();
    setProperties(bipolar, phaseEvolution, subPulses, name);
}

template <class Names> void BinomialPulses<Names>::init()
{
    m_GSa.setIdent("GS A");
    m_GSb.setIdent("GS B");
    m_dFlipAngle = -1.0;
    m_GSa.setAxis(m_eAxis);
    m_GSb.setAxis(m_eAxis);
    setDefaultGradientPerformance();
}

template <class Names>
void BinomialPulses<Names>::setProperties(bool bipolar, double phaseEvolution, long subPulses, const char* name)
{
    using namespace binomial_detail;
    setIdent(name ? name : "SBBBinomialPulses");
    m_bBipolar = bipolar;
    m_dPhaseEvolutionWanted = phaseEvolution >= minPhaseEvolution && phaseEvolution <= maxPhaseEvolution
                                  ? phaseEvolution
                                  : defaultPhaseEvolution;
    if (!m_apRF) {
        m_pSincRF.reset(new (std::nothrow) std::array<sRF_PULSE_SINC, maxSubPulses>());
        m_pRectRF.reset(new (std::nothrow) std::array<sRF_PULSE_RECT, maxSubPulses>());
        m_apRF.reset(new (std::nothrow) std::array<sRF_PULSE*, maxSubPulses>());
        if (!m_pSincRF || !m_pRectRF || !m_apRF) {
            blockTrace(traceInfo, "%s: ERROR: failed to get memory for MAX_NO_RF_PULSES=%d RF-pulses.\n",
                       (std::string(Names::className) + "::" + Names::className + "()").c_str(),
                       static_cast<int>(maxSubPulses));
            m_pSincRF.reset();
            m_pRectRF.reset();
            m_apRF.reset();
            m_lNoOfWERFPulses = 0;
            return;
        }
        m_apRF->fill(nullptr);
    }
    setNoOfWERFPulses(subPulses);
    nameSubPulses();
}

template <class Names> void BinomialPulses<Names>::nameSubPulses()
{
    char ident[sRF_PULSE::identSize + 16];
    for (long i = 0; i < maxSubPulses; ++i) {
        std::snprintf(ident, sizeof ident, "%.6sWEs%2ld", getIdent(), i);
        (*m_pSincRF)[i].setIdent(ident);
        std::snprintf(ident, sizeof ident, "%.6sWEns%2ld", getIdent(), i);
        (*m_pRectRF)[i].setIdent(ident);
    }
}

template <class Names> void BinomialPulses<Names>::setNoOfWERFPulses(long subPulses)
{
    const long count = std::min(std::max(subPulses, minSubPulses), maxSubPulses);
    if (count == m_lNoOfWERFPulses)
        return;
    resetPrepared();
    m_lNoOfWERFPulses = count;
    m_lCenterWERF = m_lNoOfWERFPulses / 2;
}

template <class Names> void BinomialPulses<Names>::setUseBipolarGradients(bool bipolar)
{
    if (bipolar != m_bBipolar) {
        m_bBipolar = bipolar;
        resetPrepared();
    }
}

template <class Names> void BinomialPulses<Names>::setChemicalShift(double ppm)
{
    if (ppm != m_dChemicalShift) {
        resetPrepared();
        m_dChemicalShift = ppm;
    }
}

template <class Names> void BinomialPulses<Names>::setPhaseEvolution(double degrees)
{
    using namespace binomial_detail;
    if (degrees == m_dPhaseEvolutionWanted)
        return;
    resetPrepared();
    m_dPhaseEvolutionWanted =
        degrees >= minPhaseEvolution && degrees <= maxPhaseEvolution ? degrees : defaultPhaseEvolution;
}

template <class Names> void BinomialPulses<Names>::setBandwidthTimeProduct(double product)
{
    if (product == m_dSincBTProductWanted)
        return;
    resetPrepared();
    m_dSincBTProductWanted = std::max(product, binomial_detail::minBandwidthTimeProduct);
}

template <class Names> void BinomialPulses<Names>::setUsePossibleBandwidthTimeProduct(bool use)
{
    if (use != m_bSincUsePossibleBTProduct) {
        m_bSincUsePossibleBTProduct = use;
        resetPrepared();
    }
}

template <class Names> void BinomialPulses<Names>::setNonSelectiveWERFDuration(long duration_us)
{
    m_lRectRFDuration = std::max(duration_us, binomial_detail::minRectDuration_us);
}

template <class Names> void BinomialPulses<Names>::setUseFlipAngleAdaption(bool adapt)
{
    m_bAdaptFlipAngle = adapt;
}

template <class Names> void BinomialPulses<Names>::setThickness(double thickness_mm)
{
    if (thickness_mm == m_dThickness)
        return;
    resetPrepared();
    if (thickness_mm > 0.0)
        m_dThickness = thickness_mm;
}

template <class Names> void BinomialPulses<Names>::setRequiredGSPolarity(double polarity)
{
    if (polarity * m_dRequiredGSPolarity < 0.0) {
        m_dRequiredGSPolarity = binomial_detail::signOf(polarity);
        resetPrepared();
    }
}

template <class Names> void BinomialPulses<Names>::setUseWEOffsetFrequency(bool use, double offset_Hz)
{
    m_bUseWEOffsetFrequency = use;
    m_dWEOffsetFrequency = use ? offset_Hz : 0.0;
}

template <class Names> bool BinomialPulses<Names>::registerBinomialRFPulse(long index, sRF_PULSE* pulse)
{
    const std::string operation = std::string(Names::className) + "::registerBinomialRFPulse";
    if (!pulse) {
        setNLSStatus(status::general, operation.c_str(), "pRFPulse==NULL");
        return false;
    }
    if (index < 0 || index > m_lNoOfWERFPulses - 1 || !m_apRF) {
        setNLSStatus(status::general, operation.c_str(), "lRFPulseNumber<0 || lRFPulseNumber>m_lNoOfWERFPulses-1");
        return false;
    }
    resetPrepared();
    (*m_apRF)[index] = pulse;
    char ident[sRF_PULSE::identSize + 16];
    std::snprintf(ident, sizeof ident, "%.6sWEex%2ld", getIdent(), index);
    pulse->setIdent(ident);
    m_bUseExternalBinomialRFPulses = true;
    return true;
}

template <class Names> void BinomialPulses<Names>::unregisterBinomialRFPulses()
{
    m_bUseExternalBinomialRFPulses = false;
    resetPrepared();
}

template <class Names>
bool BinomialPulses<Names>::setNonWEExcitationRFPulse(sRF_PULSE* pulse, MrProt* prot, SeqExpo* expo)
{
    return setExcitationRFPulse(pulse, prot, expo);
}

template <class Names> const sRF_PULSE* BinomialPulses<Names>::getSubPulse(long index) const
{
    return m_apRF && index >= 0 && index < m_lNoOfWERFPulses ? (*m_apRF)[index] : nullptr;
}

template <class Names> bool BinomialPulses<Names>::failStep(const char* operation, const char* text)
{
    blockTrace(traceInfo, "%s: %s", operation, text);
    return false;
}

template <class Names> bool BinomialPulses<Names>::failWithStatus(const char* operation, Status s, const char* text)
{
    setNLSStatus(s, operation, text);
    return false;
}

// ---- mode, spacing and sub-pulse duration ------------------------------------------------------------------------

template <class Names> void BinomialPulses<Names>::setPrepAndRunMode(MrProt* prot, SeqLim*)
{
    const MrPreparations& p = prot->preparations();
    const bool waterExcitation =
        p.fatSuppression == SEQ::WATER_EXCITATION || p.fatSuppression == SEQ::WATER_EXCITATION_FAST;
    if (waterExcitation) {
        m_bUseBinomialPulses = p.waterSuppression != SEQ::FAT_EXCITATION;
        m_bExciteOffResComp = false;
    } else if (p.waterSuppression == SEQ::FAT_EXCITATION) {
        m_bUseBinomialPulses = true;
        m_bExciteOffResComp = true;
    } else {
        m_bUseBinomialPulses = false;
        m_bExciteOffResComp = false;
    }
    m_bNonSelectiveExcitation = prot->txSpec().excitation == SEQ::EXCITATION_VOLUME_SELECTIVE;
}

// The sub-pulses follow each other at the time in which the chemical shift turns the off-resonant component by the
// wanted angle, rounded to the raster, halves upwards.
template <class Names> bool BinomialPulses<Names>::setRFSpacingAndPhaseEvolution(MrProt*, SeqLim*)
{
    using namespace binomial_detail;
    const double b0 = MSUProxy().getNominalB0();
    const double shift_Hz = m_dChemicalShift * b0 * m_dLarmorConst;
    const double t = shift_Hz != 0.0 ? m_dPhaseEvolutionWanted * microsecondsPerDegreeHz / shift_Hz : 0.0;
    m_lRFSpacing = fRoundDownToGradientRaster(std::fabs(t) + 0.5 * gradientRaster_us);
    if (m_lRFSpacing < minRFSpacing_us)
        return failWithStatus((std::string(Names::className) + "::setRFSpacingAndPhaseEvolution").c_str(),
                              block_status::badTrainSetting, "unexpected short RF-spacing, can't proceed");
    m_dPhaseEvolution =
        b0 * m_dChemicalShift * m_dLarmorConst * static_cast<double>(m_lRFSpacing) * degreesPerHzMicrosecond;
    return true;
}

template <class Names> bool BinomialPulses<Names>::setFixedBinomialRFDuration(MrProt*, SeqLim*)
{
    if (m_bUseExternalBinomialRFPulses) {
        m_lFixedBinomialRFDuration = (*m_apRF)[0]->getDuration();
        m_bFixedBinomialRFDurationSet = true;
    } else if (m_bNonSelectiveExcitation) {
        m_lFixedBinomialRFDuration = m_lRectRFDuration;
        m_bFixedBinomialRFDurationSet = true;
    } else {
        m_lFixedBinomialRFDuration = 0;
        m_bFixedBinomialRFDurationSet = false;
    }
    return true;
}

template <class Names> bool BinomialPulses<Names>::setBinomialRFDuration(MrProt*, SeqLim*)
{
    if (!m_bFixedBinomialRFDurationSet) {
        m_lRFDuration = m_GSa.getFlatTopTime();
        return true;
    }
    if (m_GSa.getFlatTopTime() < m_lFixedBinomialRFDuration) {
        const std::string operation = std::string(Names::className) + "::setBinomialRFDuration";
        blockTrace(traceInfo, "%s: %-40s = %8ld", operation.c_str(), "m_lFixedBinomialRFDuration",
                   m_lFixedBinomialRFDuration);
        blockTrace(traceInfo, "%s: %-40s = %8ld", operation.c_str(), "m_GSa.getFlatTopTime()", m_GSa.getFlatTopTime());
        return failWithStatus(operation.c_str(), block_status::badTrainSetting,
                              "lFixedBinomialRFDuration > m_GSa.getFlatTopTime()");
    }
    m_lRFDuration = m_lFixedBinomialRFDuration;
    return true;
}

// ---- sub-pulses ---------------------------------------------------------------------------------------------------

template <class Names> bool BinomialPulses<Names>::configBinomialRFPulses(MrProt*, SeqLim* lim, SeqExpo*)
{
    using namespace binomial_detail;
    const std::string operation = std::string(Names::className) + "::configBinomialRFPulses";
    if (traced(lim, traceRunning))
        blockTrace(traceInfo, "%s: %-8s -----------------------------------------", operation.c_str(), "running");
    if (m_bNonSelectiveExcitation) {
        if (m_GSa.getFlatTopTime() < m_lRFDuration) {
            blockTrace(traceInfo, "%s: %-40s = %8ld", operation.c_str(), "m_lFixedBinomialRFDuration",
                       m_lFixedBinomialRFDuration);
            blockTrace(traceInfo, "%s: %-40s = %8ld", operation.c_str(), "m_GSa.getFlatTopTime()",
                       m_GSa.getFlatTopTime());
            blockTrace(traceInfo, "%s: %-40s = %8ld", operation.c_str(), "m_lRFDuration", m_lRFDuration);
            return failWithStatus(operation.c_str(), block_status::badTrainSetting,
                                  "duration of nonselective WE too long");
        }
        for (long i = 0; i < m_lNoOfWERFPulses; ++i) {
            sRF_PULSE_RECT& pulse = (*m_pRectRF)[i];
            pulse.setThickness(nonSelectiveThickness_mm);
            pulse.setDuration(m_lRFDuration);
            pulse.setSamples(m_lRFDuration / samplesPerMicrosecond);
            (*m_apRF)[i] = &pulse;
        }
    } else {
        const double used = usedBandwidthTimeProduct();
        if (traced(lim, traceValues))
            blockTrace(traceInfo, "%s: %-40s = %15.6f", operation.c_str(), "dBTProduct (USED)", used);
        const long flatTop = m_GSa.getFlatTopTime();
        for (long i = 0; i < m_lNoOfWERFPulses; ++i) {
            sRF_PULSE_SINC& pulse = (*m_pSincRF)[i];
            pulse.setThickness(m_dThickness);
            pulse.setBandwidthTimeProduct(used);
            pulse.setDuration(flatTop);
            pulse.setSamples(flatTop / samplesPerMicrosecond);
            (*m_apRF)[i] = &pulse;
        }
    }
    if (traced(lim, traceFinished))
        blockTrace(traceInfo, "%s: %-8s -----------------------------------------", operation.c_str(), "finished");
    return true;
}

// The wanted product, or, when allowed, the one the lobe can still carry at its largest flat-top moment.
template <class Names> double BinomialPulses<Names>::usedBandwidthTimeProduct() const
{
    constexpr double perMega = 1e-6;
    if (!m_bSincUsePossibleBTProduct)
        return m_dSincBTProductWanted;
    return std::min(m_dSincBTProductWanted, m_dThickness * m_dMaxPossibleBinomialGSMoment * m_dLarmorConst * perMega);
}

template <class Names> bool BinomialPulses<Names>::checkBandwidthTimeProduct(double* used)
{
    const double product = usedBandwidthTimeProduct();
    if (used)
        *used = product;
    if (std::fabs(product - m_dSincBTProductWanted) / m_dSincBTProductWanted > binomial_detail::btProductTolerance)
        return failWithStatus((std::string(Names::className) + "::checkBandwidthTimeProduct").c_str(),
                              block_status::badTrainSetting, "actual BT-product not equal to wanted one");
    return true;
}

template <class Names> bool BinomialPulses<Names>::prepBinomialRFPulses(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    using namespace binomial_detail;
    const std::string operation = std::string(Names::className) + "::prepBinomialRFPulses";
    const long n = m_lNoOfWERFPulses;
    auto& rf = *m_apRF;
    for (long i = 0; i < n; ++i) {
        const double alternate = 180.0 * static_cast<double>(i % 2);
        rf[i]->setInitialPhase(m_bExciteOffResComp ? alternate
                                                   : static_cast<double>(i) * m_dPhaseEvolution + alternate);
        rf[i]->setFlipAngle(calcFlipAngle(i, prot, lim));
        const double polarity = signOf(m_dRequiredGSPolarity) * (m_bBipolar && i % 2 == 1 ? -1.0 : 1.0);
        rf[i]->setRequiredGSPolarity(polarity);
        rf[i]->setTypeExcitation();
    }
    if (!lim->isContextPrepForBinarySearch())
        adaptFlipAngle(prot, lim);

    double onPhi = 0.0;
    double offPhi = 0.0;
    checkAnglesWE(lim, &onPhi, &offPhi, nullptr, nullptr);
    const double correction = exciteAlong - (m_bExciteOffResComp ? offPhi : onPhi);
    if (correction != 0.0)
        for (long i = 0; i < n; ++i)
            rf[i]->setInitialPhase(rf[i]->getInitialPhase() + correction);

    sRF_PULSE& centre = *rf[m_lCenterWERF];
    if (!centre.prep(prot, expo))
        return failWithStatus(operation.c_str(), centre.getNLSStatus(), "m_apRF[m_lCenterWERF]->prep");
    for (long i = 0; i < n; ++i)
        if (i != m_lCenterWERF && !rf[i]->prep(prot, expo))
            return failWithStatus(operation.c_str(), rf[i]->getNLSStatus(), "m_apRF[lI]->prep");
    // The energy of the whole train, read after any rescaling so that it is what the train plays.
    double energy = 0.0;
    for (long i = 0; i < n; ++i)
        energy += rf[i]->getEnergy();
    m_dEnergyPerRequest_Ws = energy;

    if (build::isHost && rf[0]->getThickness() != prot->sliceGroup().thickness)
        for (long i = 0; i < n; ++i)
            cSeqUT::setRFThicknessInfo(rf[i], rf[i]->getThickness());
    return true;
}

template <class Names>
bool BinomialPulses<Names>::prepExternalBinomialRFPulses(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    const std::string operation = std::string(Names::className) + "::prepExternalRFPulses";
    const long n = m_lNoOfWERFPulses;
    auto& rf = *m_apRF;
    for (long i = 0; i < n; ++i) {
        if (!rf[i]) {
            blockTrace(traceInfo, "%s: %-40s = %8ld", operation.c_str(), "missing RF pulse, lI", i);
            return failWithStatus(operation.c_str(), status::general, "m_apRF[lI]==NULL");
        }
    }
    for (long i = 0; i < n; ++i) {
        for (long k = 0; k < n; ++k) {
            if (i != k && rf[i] == rf[k]) {
                blockTrace(traceInfo, "%s: %-40s = %8ld", operation.c_str(), "lI", i);
                blockTrace(traceInfo, "%s: %-40s = %8ld", operation.c_str(), "lK", k);
                return failWithStatus(operation.c_str(), status::general,
                                      "m_apRF[lK]==m_apRF[lI] => wrong RF-pulse registration");
            }
        }
    }
    for (long i = 0; i < n; ++i)
        rf[i]->setThickness(m_dThickness);
    if (!prepBinomialRFPulses(prot, lim, expo))
        return failStep(operation.c_str(), "prepBinomialRFPulses failed (m_bUseExternalBinomialRFPulses is true)!");

    constexpr double amplitudeTolerance_mTm = 0.001;
    const auto signedAmplitude = [](const sRF_PULSE& p) {
        return std::fabs(p.getRequiredGSPolarity() * p.getGSAmplitude());
    };
    bool anErrorOccured = false;
    for (long i = 0; i < n; ++i) {
        const auto finding = [&](const char* text) {
            blockTrace(traceInfo, "%s: %-40s = %8ld", operation.c_str(), text, i);
            anErrorOccured = true;
        };
        if (!rf[i]->isPrepared())
            finding("m_apRF[lI] is not prepared, lI");
        if (std::fabs(signedAmplitude(*rf[i]) - signedAmplitude(*rf[0])) > amplitudeTolerance_mTm)
            finding("m_apRF[lI] GS amplitude differs from m_apRF[0], lI");
        if (rf[i]->getDuration() != rf[0]->getDuration())
            finding("m_apRF[lI] duration differs from m_apRF[0], lI");
        if (rf[i]->getSamples() != rf[0]->getSamples())
            finding("m_apRF[lI] samples differs from m_apRF[0], lI");
    }
    if (anErrorOccured)
        return failWithStatus(operation.c_str(), status::general, "bAnErrorOccured is true");
    return true;
}

// ---- flip angles --------------------------------------------------------------------------------------------------

template <class Names> double BinomialPulses<Names>::calcFlipAngle(long n, MrProt* prot, SeqLim*)
{
    const double nominal = effectiveFlipAngle(*prot);
    return binomialWeight(n, m_lNoOfWERFPulses) * nominal;
}

template <class Names>
void BinomialPulses<Names>::checkAnglesWE(SeqLim* lim, double* onPhi, double* offPhi, double* onTheta, double* offTheta)
{
    using namespace binomial_detail;
    const std::string operation = std::string(Names::className) + "::checkAnglesWE";
    const auto put = [](double* target, double value) {
        if (target)
            *target = value;
    };
    if (!m_bUseBinomialPulses) {
        const double phase = m_pRF ? m_pRF->getInitialPhase() + exciteAlong : exciteAlong;
        const double flip = m_pRF ? m_pRF->getFlipAngle() : 0.0;
        put(onPhi, phase);
        put(offPhi, phase);
        put(onTheta, flip);
        put(offTheta, flip);
        if (traced(lim, traceDetails))
            blockTrace(traceInfo, "%s: %s", operation.c_str(), "!m_bUseBinomialPulses => nothing to do");
        return;
    }
    auto& rf = *m_apRF;
    if (traced(lim, traceSubPulses)) {
        blockTrace(traceInfo, "%s: %-40s = %15.6f", operation.c_str(), "m_dPhaseEvolutionWanted",
                   m_dPhaseEvolutionWanted);
        blockTrace(traceInfo, "%s: %-40s = %15.6f", operation.c_str(), "m_dPhaseEvolution", m_dPhaseEvolution);
        for (long i = 0; i < m_lNoOfWERFPulses; ++i)
            blockTrace(traceInfo, "%s: RF-No.=%2ld Phase=%8.3f FlipAngle%8.3f\n", operation.c_str(), i,
                       rf[i]->getInitialPhase(), rf[i]->getFlipAngle());
    }
    std::array<TrainPulse, maxSubPulses> train{};
    for (long i = 0; i < m_lNoOfWERFPulses; ++i)
        train[i] = TrainPulse{rf[i]->getInitialPhase(), rf[i]->getFlipAngle()};
    const TrainResult result = simulateTrain(train.data(), m_lNoOfWERFPulses, m_dPhaseEvolution,
                                             traced(lim, traceDetails) ? operation.c_str() : nullptr);
    if (traced(lim, traceValues))
        blockTrace(traceInfo, "%s: onPhi:%8.3f onTheta:%8.3f offPhi:%8.3f offTheta%8.3f\n", operation.c_str(),
                   result.onPhi, result.onTheta, result.offPhi, result.offTheta);
    put(onPhi, result.onPhi);
    put(offPhi, result.offPhi);
    put(onTheta, result.onTheta);
    put(offTheta, result.offTheta);
}

// Scales all sub-pulses until the simulated tip of the excited component meets the nominal flip angle: the first
// minimum of the deviation above 0.95, in steps of 0.01; the flip angles are raised only for a minimum above 1.005.
template <class Names> void BinomialPulses<Names>::adaptFlipAngle(MrProt* prot, SeqLim* lim)
{
    using namespace binomial_detail;
    const std::string operation = std::string(Names::className) + "::adaptFlipAngle";
    if (!m_bAdaptFlipAngle || !m_bUseBinomialPulses) {
        if (traced(lim, traceDetails))
            blockTrace(traceInfo, "%s: %s", operation.c_str(),
                       "!m_bAdaptFlipAngle || !m_bUseBinomialPulses => nothing to do");
        if (traced(lim, traceFinished))
            blockTrace(traceInfo, "%s: %-8s -----------------------------------------", operation.c_str(), "finished");
        return;
    }
    resetPrepared();
    auto& rf = *m_apRF;
    std::array<double, maxSubPulses> saved{};
    for (long i = 0; i < m_lNoOfWERFPulses; ++i)
        saved[i] = rf[i]->getFlipAngle();
    const double target = effectiveFlipAngle(*prot);

    double bestDeviation = adaptNoDeviation;
    double bestFactor = 1.0;
    bool better = true;
    // The factors are stepped by adding, as the search is defined; counting them would move their last bits and with
    // them the played flip angles.
    for (double factor = adaptStart; factor <= adaptEnd && better; factor += adaptStep) { // NOLINT(cert-flp30-c)
        for (long i = 0; i < m_lNoOfWERFPulses; ++i)
            rf[i]->setFlipAngle(factor * saved[i]);
        double onPhi = 0.0, offPhi = 0.0, onTheta = 0.0, offTheta = 0.0;
        checkAnglesWE(lim, &onPhi, &offPhi, &onTheta, &offTheta);
        const double compared = m_bExciteOffResComp ? offTheta : onTheta;
        const double deviation = std::fabs(compared - target);
        better = deviation < bestDeviation;
        if (better) {
            bestDeviation = deviation;
            bestFactor = factor;
        }
        if (traced(lim, traceDetails))
            blockTrace(traceInfo, "%s: dPerc:%6.4f *pdTestFlipAngle=%11.6f bBetter=%ld\n", operation.c_str(), factor,
                       compared, static_cast<long>(better));
    }
    const double applied = bestFactor > adaptThreshold ? bestFactor : 1.0;
    for (long i = 0; i < m_lNoOfWERFPulses; ++i) {
        rf[i]->setFlipAngle(applied * saved[i]);
        if (applied != 1.0 && traced(lim, traceValues))
            blockTrace(traceInfo, "%s: %-40s = %15.6f", operation.c_str(), "m_apRF[lI]->getFlipAngle()",
                       rf[i]->getFlipAngle());
    }
    if (traced(lim, traceFinished))
        blockTrace(traceInfo, "%s: %-8s -----------------------------------------", operation.c_str(), "finished");
}

#include "src/blocks/BinomialGradients.h"
#include "src/blocks/BinomialRun.h"
