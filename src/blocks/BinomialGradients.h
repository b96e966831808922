#pragma once
// The slice-selection gradients of the binomial train; included by BinomialPulsesImpl.h.
//
// Two trapezoids are played once per sub-pulse period: bipolar, the even sub-pulses lie on GS A and the odd ones on
// GS B, of the same timing and opposite sign; monopolar, every sub-pulse lies on GS A and GS B, of the other sign,
// rephases the whole of GS A before the next one, so that every sub-pulse starts from zero slice moment. Each sub-pulse
// is centred on the flat top of its lobe.

template <class Names> bool BinomialPulses<Names>::setRequiredBinomialGSMoment(MrProt*, SeqLim*)
{
    constexpr double perMega = 1e6;
    if (m_bUseExternalBinomialRFPulses) {
        const sRF_PULSE& first = *(*m_apRF)[0];
        m_dRequiredBinomialGSMoment = std::fabs(static_cast<double>(first.getDuration()) *
                                                first.getRequiredGSPolarity() * first.getGSAmplitude());
    } else if (m_bNonSelectiveExcitation) {
        m_dRequiredBinomialGSMoment = 0.0;
    } else {
        // The flat-top moment that gives a sinc of this bandwidth-time product the slice thickness.
        m_dRequiredBinomialGSMoment = m_dSincBTProductWanted * perMega / (m_dThickness * m_dLarmorConst);
    }
    m_bRequiredBinomialGSMomentSet = true;
    return true;
}

namespace binomial_detail {

// The amplitude a ramp of `ramp` allows, limited to `amplitude`.
inline double rampLimitedAmplitude(double amplitude, long ramp, double minRiseTime)
{
    const double reachable = minRiseTime > 0.0 ? static_cast<double>(ramp) / minRiseTime : amplitude;
    return std::min(amplitude, reachable);
}

} // namespace binomial_detail

// With a fixed sub-pulse duration (registered or rectangular sub-pulses): the flat top is that duration on the raster,
// the ramps as long as the spacing and the limits allow.
template <class Names>
bool fixedDurationLobes(BinomialPulses<Names>& block, sGRAD_PULSE_TRAP& gsA, sGRAD_PULSE_TRAP& gsB, bool bipolar,
                        long spacing, long fixedDuration, bool momentSet, double moment, double factor,
                        const char* operation);

// The common start of both lobe calculations: the trace, the refusal of a train with neither a required moment nor a
// fixed sub-pulse duration, and the slice-thickness factor of the calculation limits.
template <class Names>
bool BinomialPulses<Names>::startLobeCalculation(const char* operation, MrProt* prot, SeqLim* lim, double& factor)
{
    using namespace binomial_detail;
    if (traced(lim, traceRunning))
        blockTrace(traceInfo, "%s: %-8s -----------------------------------------", operation, "running");
    if (!m_bRequiredBinomialGSMomentSet && !m_bFixedBinomialRFDurationSet)
        return failWithStatus(
            operation, status::general,
            "not supported combination of m_bRequiredBinomialGSMomentSet and m_bFixedBinomialRFDurationSet");
    factor = m_pCalcLimits ? m_pCalcLimits->getFactorForSliceThickness(prot) : 1.0;
    return true;
}

// GS A of `totalTime` whose flat top carries `moment`; a moment that does not fit leaves the best shape in the lobe,
// which is then prepared as it is.
template <class Names>
bool BinomialPulses<Names>::prepExactMomentLobe(const char* operation, double moment, long totalTime)
{
    if (m_GSa.prepSymmetricFLTExactMomentum(moment, totalTime))
        return true;
    if (m_GSa.getNLSStatus() != status::gradientExactMomentum)
        return failWithStatus(operation, m_GSa.getNLSStatus(), "m_GSa.prepSymmetricFLTExactMomentum failed");
    if (!m_GSa.prep())
        return failWithStatus(operation, m_GSa.getNLSStatus(), "m_GSa.prep failed");
    return true;
}

// Ramps of GS A of at least one raster step together with `otherTime`, taken from the flat top; GS A must keep a
// flat top.
template <class Names> bool BinomialPulses<Names>::widenShortRamps(const char* operation, long otherTime)
{
    while (otherTime + 2 * m_GSa.getRampUpTime() < gradientRaster_us) {
        const long ramp = m_GSa.getRampUpTime() + gradientRaster_us;
        m_GSa.prepAmplitude(ramp, m_GSa.getDuration() - 2 * gradientRaster_us, ramp, m_GSa.getAmplitude());
    }
    if (m_GSa.getDuration() < m_GSa.getRampUpTime())
        return failWithStatus(operation, m_GSa.getNLSStatus(), "FATAL: m_GSa.getDuration() < m_GSa.getRampUpTime()");
    return true;
}

template <class Names> bool BinomialPulses<Names>::calcBipolarGradients(MrProt* prot, SeqLim* lim)
{
    using namespace binomial_detail;
    const std::string operation = std::string(Names::className) + "::calcBipolarGradients";
    double factor = 1.0;
    if (!startLobeCalculation(operation.c_str(), prot, lim, factor))
        return false;
    if (m_bFixedBinomialRFDurationSet) {
        if (!fixedDurationLobes(*this, m_GSa, m_GSb, true, m_lRFSpacing, m_lFixedBinomialRFDuration,
                                m_bRequiredBinomialGSMomentSet, m_dRequiredBinomialGSMoment, factor, operation.c_str()))
            return false;
    } else if (!prepExactMomentLobe(operation.c_str(), factor * m_dRequiredBinomialGSMoment, m_lRFSpacing) ||
               !widenShortRamps(operation.c_str(), 0)) {
        return false;
    }
    // GS B has GS A's shape; its sign comes with the sub-pulses' amplitudes.
    if (!m_GSb.prepAmplitude(m_GSa.getRampUpTime(), m_GSa.getDuration(), m_GSa.getRampUpTime(), m_GSa.getAmplitude()))
        return failWithStatus(operation.c_str(), m_GSb.getNLSStatus(), "m_GSb.prep failed");
    if (traced(lim, traceFinished))
        blockTrace(traceInfo, "%s: %-8s -----------------------------------------", operation.c_str(), "finished");
    return true;
}

template <class Names> bool BinomialPulses<Names>::calcMonopolarGradients(MrProt* prot, SeqLim* lim)
{
    using namespace binomial_detail;
    const std::string operation = std::string(Names::className) + "::calcMonopolarGradients";
    double factor = 1.0;
    if (!startLobeCalculation(operation.c_str(), prot, lim, factor))
        return false;
    if (m_bFixedBinomialRFDurationSet) {
        if (!fixedDurationLobes(*this, m_GSa, m_GSb, false, m_lRFSpacing, m_lFixedBinomialRFDuration,
                                m_bRequiredBinomialGSMomentSet, m_dRequiredBinomialGSMoment, factor, operation.c_str()))
            return false;
    } else {
        // Time moves from GS A to GS B in raster steps until GS B can rephase GS A; the search ends when GS A no longer
        // fits (its total time reaches 0 and its preparation fails).
        constexpr long firstRephaserTime = 2 * gradientRaster_us;
        for (long timeA = m_lRFSpacing - firstRephaserTime, timeB = firstRephaserTime;;
             timeA -= gradientRaster_us, timeB += gradientRaster_us) {
            if (!prepExactMomentLobe(operation.c_str(), factor * m_dRequiredBinomialGSMoment, timeA))
                return false;
            if (!m_GSb.prepSymmetricTOTMaxMomentum(timeB, 1.0))
                return failWithStatus(operation.c_str(), m_GSb.getNLSStatus(),
                                      "m_GSb.prepSymmetricTOTMaxMomentum failed");
            if (m_GSb.getMomentumTOT() < m_GSa.getMomentumTOT())
                continue;
            if (!widenShortRamps(operation.c_str(), m_GSb.getTotalTime()))
                return false;
            break;
        }
    }
    if (traced(lim, traceFinished))
        blockTrace(traceInfo, "%s: %-8s -----------------------------------------", operation.c_str(), "finished");
    return true;
}

template <class Names>
bool fixedDurationLobes(BinomialPulses<Names>& block, sGRAD_PULSE_TRAP& gsA, sGRAD_PULSE_TRAP& gsB, bool bipolar,
                        long spacing, long fixedDuration, bool momentSet, double moment, double factor,
                        const char* operation)
{
    using namespace binomial_detail;
    if (spacing - fixedDuration < BinomialPulses<Names>::minRFGap_us()) {
        block.setNLSStatus(status::general, operation, "m_lRFSpacing-m_lFixedBinomialRFDuration < MIN_RF_SPACING");
        return false;
    }
    const long flatTop = fRoundUpToGradientRaster(static_cast<double>(fixedDuration));
    const double maxAmplitude = gsA.getMaxMagnitude();
    const double riseTime = gsA.getMinRiseTime();
    double amplitude = maxAmplitude;
    if (momentSet)
        amplitude = std::min(factor * moment / static_cast<double>(fixedDuration), maxAmplitude);
    const long ramp =
        std::min({fRoundDownToGradientRaster(static_cast<double>((spacing - flatTop) / 2)),
                  fRoundUpToGradientRaster(amplitude * riseTime), fRoundUpToGradientRaster(maxAmplitude * riseTime)});
    const auto prepareA = [&](long r) {
        if (gsA.prepAmplitude(r, r + flatTop, r, rampLimitedAmplitude(amplitude, r, riseTime)))
            return true;
        block.setNLSStatus(gsA.getNLSStatus(), operation, "m_GSa.prepAmplitude failed");
        return false;
    };
    if (bipolar)
        return prepareA(ramp);
    // Shorter ramps of GS A leave GS B more time, until GS B can rephase GS A or the ramps are gone.
    for (long r = ramp;; r -= gradientRaster_us) {
        if (!prepareA(r))
            return false;
        if (!gsB.prepSymmetricTOTMaxMomentum(spacing - gsA.getTotalTime(), 1.0)) {
            block.setNLSStatus(gsB.getNLSStatus(), operation, "m_GSb.prepSymmetricTOTMaxMomentum failed");
            return false;
        }
        if (gsB.getMomentumTOT() >= gsA.getMomentumTOT() || r < gradientRaster_us)
            return true;
    }
}

template <class Names> bool BinomialPulses<Names>::prepBipolarGradients(MrProt*, SeqLim*, SeqExpo*)
{
    const std::string operation = std::string(Names::className) + "::prepBipolarGradients";
    const sRF_PULSE& even = *(*m_apRF)[0];
    const sRF_PULSE& odd = *(*m_apRF)[1];
    if (!m_GSa.prepAmplitude(even.getRequiredGSPolarity() * even.getGSAmplitude()))
        return failWithStatus(operation.c_str(), m_GSa.getNLSStatus(), "m_GSa.prepAmplitude");
    if (!m_GSb.prepAmplitude(odd.getRequiredGSPolarity() * odd.getGSAmplitude()))
        return failWithStatus(operation.c_str(), m_GSb.getNLSStatus(), "m_GSb.prepAmplitude");
    return true;
}

template <class Names> bool BinomialPulses<Names>::prepMonopolarGradients(MrProt*, SeqLim*, SeqExpo*)
{
    const std::string operation = std::string(Names::className) + "::prepMonopolarGradients";
    const sRF_PULSE& first = *(*m_apRF)[0];
    if (!m_GSa.prepAmplitude(first.getRequiredGSPolarity() * first.getGSAmplitude()))
        return failWithStatus(operation.c_str(), m_GSa.getNLSStatus(), "m_GSa.prepAmplitude");
    if (!m_GSb.prepMomentumTOT(-m_GSa.getMomentumTOT()))
        return failWithStatus(operation.c_str(), m_GSb.getNLSStatus(), "m_GSb.prepMomentumTOT");
    return true;
}

template <class Names> bool BinomialPulses<Names>::checkGradients(MrProt* prot, SeqLim* lim)
{
    if (!m_bUseBinomialPulses)
        return SeqBuildBlockExcitationRFPulse::checkGradients(prot, lim);
    const std::string operation = std::string(Names::className) + "::checkGradients";
    for (sGRAD_PULSE_TRAP* lobe : {&m_GSa, &m_GSb}) {
        if (lobe->check())
            continue;
        if (lim && lim->isContextPrepForBinarySearch()) {
            setNLSStatus(lobe->getNLSStatus());
            return false;
        }
        setNLSStatus(lobe->getNLSStatus(), operation.c_str(),
                     lobe == &m_GSa ? "m_GSa.check() failed." : "m_GSb.check() failed.");
        blockTrace(traceError, "%s: %s ramp-up %ld duration %ld ramp-down %ld amplitude %.6f [mT/m]", operation.c_str(),
                   lobe->getIdent(), lobe->getRampUpTime(), lobe->getDuration(), lobe->getRampDownTime(),
                   lobe->getAmplitude());
        return false;
    }
    return true;
}

template <class Names> void BinomialPulses<Names>::updateGradientPerformance(SEQ::Gradients mode)
{
    SeqBuildBlockExcitationRFPulse::updateGradientPerformance(mode);
    for (sGRAD_PULSE_TRAP* lobe : {&m_GSa, &m_GSb}) {
        lobe->setMinRiseTime(getMinRiseTime(mode, sliceSelectionRole));
        lobe->setMaxMagnitude(getMaxMagnitude(mode, sliceSelectionRole));
    }
}

namespace binomial_detail {

// How far GS A's amplitude could still rise within its ramps; not a number for a lobe of amplitude 0.
inline double gradientReserve(const sGRAD_PULSE_TRAP& gsA)
{
    const double reachable = gsA.getMinRiseTime() > 0.0
                                 ? static_cast<double>(gsA.getRampUpTime()) / gsA.getMinRiseTime()
                                 : gsA.getMaxMagnitude();
    return std::fabs(std::min(gsA.getMaxMagnitude(), reachable) / gsA.getAmplitude());
}

} // namespace binomial_detail

template <class Names> double BinomialPulses<Names>::getEffectiveFactorForSliceThickness(MrProt* prot)
{
    if (!m_bUseBinomialPulses)
        return SeqBuildBlockExcitationRFPulse::getEffectiveFactorForSliceThickness(prot);
    const double f = m_pCalcLimits ? m_pCalcLimits->getFactorForSliceThickness(prot) : 1.0;
    if (!isPrepared())
        return f;
    const double r = binomial_detail::gradientReserve(m_GSa);
    return std::isnan(r) ? f : std::min(f, r);
}

template <class Names> double BinomialPulses<Names>::getFirstMoment() const
{
    return isPrepared() ? -m_GSData.getdFirstMoment() : 0.0;
}

template <class Names> double BinomialPulses<Names>::getGSRefocusingMoment() const
{
    return isPrepared() ? m_GSData.getdRequiredRefocusingMoment() : 0.0;
}

template <class Names> long BinomialPulses<Names>::getTimeToFlatTop() const
{
    return isPrepared() ? m_GSData.getlTimeToFirstFlatTop() : 0;
}

template <class Names> long BinomialPulses<Names>::getTimeToRampUp() const
{
    return isPrepared() ? m_GSData.getlTimeToFirstFlatTop() - m_GSData.getlFirstRampUpTime() : 0;
}

template <class Names> double BinomialPulses<Names>::getFirstGSAmplitude() const
{
    return isPrepared() ? m_GSData.getdFirstAmplitude() : 0.0;
}

template <class Names> double BinomialPulses<Names>::getLastGSAmplitude() const
{
    return isPrepared() ? m_GSData.getdLastAmplitude() : 0.0;
}
