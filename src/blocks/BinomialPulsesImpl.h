/*
 * Configures the binomial train and settles its mode, sub-pulse spacing and sub-pulse duration.
 * setProperties creates the sub-pulse arrays that the other steps index through m_apRF, and
 * setters that change the train call resetPrepared so that an old preparation is not played. For a
 * preparation, setPrepAndRunMode sets the flags the later steps read, setFixedBinomialRFDuration
 * must precede the lobe calculation, and setBinomialRFDuration must follow it because it reads the
 * flat top of GS A. The includes at the end use the constants and helpers defined here, so they
 * must stay below them.
 */
#pragma once
// Member definitions of BinomialPulses; included by BinomialPulses.h.

#include "platform/blocks/BlockStatus.h"
#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/blocks/MatrixAndVector.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/BlockTrace.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/SeqUT.h"
#include "src/blocks/BinomialWeights.h"
#include "src/common/BuildTarget.h"
#include "src/common/PhaseWrap.h"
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

// A wanted phase evolution outside these two bounds, in degrees, is replaced by the default and
// not moved to the nearer bound.
constexpr double minPhaseEvolution = 10.0;
constexpr double maxPhaseEvolution = 360.0;
constexpr double defaultPhaseEvolution = 180.0;
constexpr double minBandwidthTimeProduct = 0.5;
constexpr long minRectDuration_us = 100;
// setRFSpacingAndPhaseEvolution refuses a shorter spacing, which also catches a chemical shift of
// zero.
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
// Bounds the search when the deviation keeps shrinking, for instance when the target can't be
// reached.
constexpr double adaptEnd = 10.0;
constexpr double adaptThreshold = 1.005;
// Larger than any real difference of two flip angles, so the first factor tried is accepted as the
// best so far.
constexpr double adaptNoDeviation = 1e10;
constexpr double exciteAlong = 90.0; // the excited component ends along the 90 degree direction
// A centre sub-pulse that plays an angle this far from the asked one rescales the whole train.
constexpr double flipAngleRescaleThreshold_deg = 0.1;
// The difference of two angles carries their round-off: 10.1 - 10 is a little less than 0.1.
constexpr double flipAngleRoundOff_deg = 1e-9;

// A null lim means no trace. All masks share the bit 0x10000, so without it in the registry none
// of these classes is written, whatever the lower bits say.
inline bool traced(const SeqLim* lim, unsigned long mask)
{
    return lim && (lim->getDebugMaskRegistry() & mask) == mask && !lim->isContextPrepForBinarySearch();
}

// Zero counts as positive, so the result is 1 or -1 and can be used as a factor.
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
    // Both lobes take the axis of the base class, since GS B must act on the same axis to rephase
    // or alternate with GS A.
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
    // The arrays are created once and kept by later calls, so pointers to the owned sub-pulses
    // stay valid when the properties change.
    if (!m_apRF) {
        m_pSincRF.reset(new (std::nothrow) std::array<sRF_PULSE_SINC, maxSubPulses()>());
        m_pRectRF.reset(new (std::nothrow) std::array<sRF_PULSE_RECT, maxSubPulses()>());
        m_apRF.reset(new (std::nothrow) std::array<sRF_PULSE*, maxSubPulses()>());
        if (!m_pSincRF || !m_pRectRF || !m_apRF) {
            blockTrace(traceInfo, "%s: ERROR: failed to get memory for MAX_NO_RF_PULSES=%d RF-pulses.\n",
                       (std::string(Names::className) + "::" + Names::className + "()").c_str(),
                       static_cast<int>(maxSubPulses()));
            // All three arrays exist or none does, so a test of m_apRF alone is enough elsewhere.
            // With the count at 0, registerBinomialRFPulse refuses every index and getSubPulse
            // returns null.
            m_pSincRF.reset();
            m_pRectRF.reset();
            m_apRF.reset();
            m_lNoOfWERFPulses = 0;
            return;
        }
        m_apRF->fill(nullptr);
    }
    setNoOfWERFPulses(subPulses);
    // Done on each call and not only on creation, because the identifiers are built from the
    // block's name, which may just have changed.
    nameSubPulses();
}

template <class Names> void BinomialPulses<Names>::nameSubPulses()
{
    char ident[sRF_PULSE::identSize + 16];
    for (long i = 0; i < maxSubPulses(); ++i) {
        // Only six characters of the block's name are used, which leaves room for the suffix and
        // the index. For "SBBBinomialPulses" and index 3 the names are "SBBBinWEs 3" for the sinc
        // and "SBBBinWEns 3" for the rectangular sub-pulse.
        std::snprintf(ident, sizeof ident, "%.6sWEs%2ld", getIdent(), i);
        (*m_pSincRF)[i].setIdent(ident);
        std::snprintf(ident, sizeof ident, "%.6sWEns%2ld", getIdent(), i);
        (*m_pRectRF)[i].setIdent(ident);
    }
}

template <class Names> void BinomialPulses<Names>::setNoOfWERFPulses(long subPulses)
{
    // A count out of range is clamped, so 1 becomes 2 and 12 becomes 10. The comparison below uses
    // the clamped count, so asking for 12 when 10 are set keeps the preparation.
    const long count = std::clamp(subPulses, minSubPulses(), maxSubPulses());
    if (count == m_lNoOfWERFPulses)
        return;
    resetPrepared();
    m_lNoOfWERFPulses = count;
    resetSubPulseTypes();
    // Zero-based index of the centre sub-pulse: 1 for a train of three, and 2, the later of the
    // two middle ones, for a train of four.
    m_lCenterWERF = m_lNoOfWERFPulses / 2;
}

// The owned sub-pulses go back to the normal type; the preparation makes the centre one the excitation.
template <class Names> void BinomialPulses<Names>::resetSubPulseTypes()
{
    // The count can be set on a block built without properties, which has no arrays yet.
    if (!m_pSincRF || !m_pRectRF)
        return;
    for (long i = 0; i < maxSubPulses(); ++i) {
        (*m_pSincRF)[i].setTypeNormal();
        (*m_pRectRF)[i].setTypeNormal();
    }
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
    // For example, 5 and 400 both give 180, while 10 and 360 are accepted.
    m_dPhaseEvolutionWanted =
        degrees >= minPhaseEvolution && degrees <= maxPhaseEvolution ? degrees : defaultPhaseEvolution;
}

template <class Names> void BinomialPulses<Names>::setBandwidthTimeProduct(double product)
{
    if (product == m_dSincBTProductWanted)
        return;
    resetPrepared();
    // A product below 0.5 is raised to 0.5. In setRequiredBinomialGSMoment the product scales the
    // slice moment, so the floor also keeps that moment above zero.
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
    // A thickness of zero or less leaves the stored one as it is, because the required slice
    // moment is divided by it.
    if (thickness_mm > 0.0)
        m_dThickness = thickness_mm;
}

template <class Names> void BinomialPulses<Names>::setRequiredGSPolarity(double polarity)
{
    // Only the sign matters. The stored polarity is 1 or -1, so the product is negative just when
    // the sign flips: -0.3 on a stored 1 stores -1, and 0 changes nothing.
    if (polarity * m_dRequiredGSPolarity < 0.0) {
        m_dRequiredGSPolarity = binomial_detail::signOf(polarity);
        resetPrepared();
    }
}

template <class Names> void BinomialPulses<Names>::setUseWEOffsetFrequency(bool use, double offset_Hz)
{
    m_bUseWEOffsetFrequency = use;
    // The offset is cleared when unused, so a value from an earlier call can't linger.
    m_dWEOffsetFrequency = use ? offset_Hz : 0.0;
}

template <class Names> bool BinomialPulses<Names>::registerBinomialRFPulse(long index, sRF_PULSE* pulse)
{
    const std::string operation = std::string(Names::className) + "::registerBinomialRFPulse";
    if (!pulse) {
        setNLSStatus(status::general, operation.c_str(), "pRFPulse==NULL");
        return false;
    }
    // The index is checked against the current number of sub-pulses, so the number must be set
    // before pulses are registered.
    if (index < 0 || index > m_lNoOfWERFPulses - 1 || !m_apRF) {
        setNLSStatus(status::general, operation.c_str(), "lRFPulseNumber<0 || lRFPulseNumber>m_lNoOfWERFPulses-1");
        return false;
    }
    resetPrepared();
    (*m_apRF)[index] = pulse;
    char ident[sRF_PULSE::identSize + 16];
    std::snprintf(ident, sizeof ident, "%.6sWEex%2ld", getIdent(), index);
    pulse->setIdent(ident);
    // One registered pulse switches the whole train to external sub-pulses. The duration and the
    // slice moment are then taken from sub-pulse 0, so that one must be registered too.
    m_bUseExternalBinomialRFPulses = true;
    return true;
}

template <class Names> void BinomialPulses<Names>::unregisterBinomialRFPulses()
{
    // With the flag off, setFixedBinomialRFDuration and setRequiredBinomialGSMoment go back to the
    // block's own settings.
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
    // Only traces and leaves the block's status alone, unlike failWithStatus, which sets it. Both
    // return false so that a caller can leave in one statement.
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
        // Water and fat excitation asked for together cancel each other: the block falls back to
        // the plain excitation.
        m_bUseBinomialPulses = p.waterSuppression != SEQ::FAT_EXCITATION;
        m_bExciteOffResComp = false;
    } else if (p.waterSuppression == SEQ::FAT_EXCITATION) {
        m_bUseBinomialPulses = true;
        m_bExciteOffResComp = true;
    } else {
        m_bUseBinomialPulses = false;
        m_bExciteOffResComp = false;
    }
    // Read by setFixedBinomialRFDuration and setRequiredBinomialGSMoment: the sub-pulses become
    // rectangular with a set duration and, unless external ones are registered, the slice moment
    // is 0.
    m_bNonSelectiveExcitation = prot->txSpec().excitation == SEQ::EXCITATION_VOLUME_SELECTIVE;
}

// The sub-pulses follow each other at the time in which the chemical shift turns the off-resonant component by the
// wanted angle, rounded to the raster, halves upwards.
template <class Names> bool BinomialPulses<Names>::setRFSpacingAndPhaseEvolution(MrProt*, SeqLim*)
{
    using namespace binomial_detail;
    const double b0 = MSUProxy().getNominalB0();
    const double shift_Hz = m_dChemicalShift * b0 * m_dLarmorConst;
    // The time carries the sign of the shift, hence the absolute value below. A shift of zero
    // gives a time of 0 instead of a division by zero, and the spacing check then fails.
    const double t = shift_Hz != 0.0 ? m_dPhaseEvolutionWanted * microsecondsPerDegreeHz / shift_Hz : 0.0;
    // Adding half a raster step before rounding down rounds to the nearest step. With a shift of
    // -220 Hz, 180 degrees and a raster of 10 us, the time is 2272.7 us and the spacing becomes
    // 2270 us.
    m_lRFSpacing = fRoundDownToGradientRaster(std::fabs(t) + 0.5 * gradientRaster_us);
    if (m_lRFSpacing < minRFSpacing_us)
        return failWithStatus((std::string(Names::className) + "::setRFSpacingAndPhaseEvolution").c_str(),
                              block_status::badTrainSetting, "unexpected short RF-spacing, can't proceed");
    // Recalculated from the rounded spacing and signed like the shift: -220 Hz over 2270 us gives
    // -179.78 degrees instead of 180. checkAnglesWE simulates with this value.
    m_dPhaseEvolution =
        b0 * m_dChemicalShift * m_dLarmorConst * static_cast<double>(m_lRFSpacing) * degreesPerHzMicrosecond;
    return true;
}

template <class Names> bool BinomialPulses<Names>::setFixedBinomialRFDuration(MrProt*, SeqLim*)
{
    // Registered pulses take precedence over the non-selective setting, and the first one's
    // duration stands for the whole train.
    if (m_bUseExternalBinomialRFPulses) {
        m_lFixedBinomialRFDuration = (*m_apRF)[0]->getDuration();
        m_bFixedBinomialRFDurationSet = true;
    } else if (m_bNonSelectiveExcitation) {
        m_lFixedBinomialRFDuration = m_lRectRFDuration;
        m_bFixedBinomialRFDurationSet = true;
    } else {
        // A selective train has no duration yet: the lobe calculation finds the flat top from the
        // slice moment, and setBinomialRFDuration then takes it over.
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
    // The flat top is the fixed duration rounded up to the raster, so it normally fits. A duration
    // of 305 us on a raster of 10 us gets a flat top of 310 us, and the sub-pulse still lasts 305
    // us.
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

#include "src/blocks/BinomialFlipAngles.h"
#include "src/blocks/BinomialGradients.h"
#include "src/blocks/BinomialRun.h"
#include "src/blocks/BinomialSubPulses.h"
