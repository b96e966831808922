/*
 * Configures the sub-pulses of the train and prepares them so that their angles, phases and
 * gradient polarities work as one excitation. Own pulses, rectangular or sinc, are entered into
 * m_apRF, while external ones are already registered there; from then on both kinds share
 * prepBinomialRFPulses. That method sets the individual values, turns the whole train to the
 * wanted phase, prepares the centre sub-pulse and lets its actual flip angle rescale the rest
 * before they are prepared. The bandwidth-time product of the sincs rests on the largest lobe
 * moment, which must be known beforehand.
 */
#pragma once
// The sub-pulses of the binomial train: their configuration, the bandwidth-time product and their preparation, own or
// handed in; included by BinomialPulsesImpl.h.

template <class Names> bool BinomialPulses<Names>::configBinomialRFPulses(MrProt*, SeqLim* lim, SeqExpo*)
{
    using namespace binomial_detail;
    const std::string operation = std::string(Names::className) + "::configBinomialRFPulses";
    if (traced(lim, traceRunning))
        blockTrace(traceInfo, "%s: %-8s -----------------------------------------", operation.c_str(), "running");
    if (m_bNonSelectiveExcitation) {
        // A rectangular pulse has a duration of its own and must fit on the flat top. A longer one
        // would also make the offset that centres it on the flat top too small.
        if (m_GSa.getFlatTopTime() < m_lRFDuration) {
            blockTrace(traceInfo, "%s: %-40s = %8ld", operation.c_str(), "m_lFixedBinomialRFDuration",
                       m_lFixedBinomialRFDuration);
            blockTrace(traceInfo, "%s: %-40s = %8ld", operation.c_str(), "m_GSa.getFlatTopTime()",
                       m_GSa.getFlatTopTime());
            blockTrace(traceInfo, "%s: %-40s = %8ld", operation.c_str(), "m_lRFDuration", m_lRFDuration);
            return failWithStatus(operation.c_str(), block_status::badTrainSetting,
                                  "duration of nonselective WE too long");
        }
        // The slots of m_apRF point into the array of rectangular pulses, which has to outlive
        // them.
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
        // The sincs fill the entire flat top. m_lRFDuration has to agree with it, because the
        // sub-pulse offset and the reset event are computed from that member.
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
    // Thickness, moment and Larmor constant multiply to the product the lobe can carry. For 5 mm,
    // a moment of 20000 and a constant of 42.5 this is 4.25: a wanted 6 is cut to 4.25, while a
    // wanted 2.7 stays.
    return std::min(m_dSincBTProductWanted, m_dThickness * m_dMaxPossibleBinomialGSMoment * m_dLarmorConst * perMega);
}

// Passes the product to the caller through the optional pointer even when the check then fails.
template <class Names> bool BinomialPulses<Names>::checkBandwidthTimeProduct(double* used)
{
    const double product = usedBandwidthTimeProduct();
    if (used)
        *used = product;
    // The deviation is relative, so the wanted product must not be zero. A wanted 4 with 3.8 used
    // deviates by 0.05.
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
        // Neighbouring sub-pulses differ by 180 degrees. When the on-resonant component is
        // excited, the phase evolved per spacing is added: an evolution of 170 gives 0, 350 and
        // 340 degrees.
        const double alternate = 180.0 * static_cast<double>(i % 2);
        rf[i]->setInitialPhase(m_bExciteOffResComp ? alternate
                                                   : static_cast<double>(i) * m_dPhaseEvolution + alternate);
        rf[i]->setFlipAngle(calcFlipAngle(i, prot, lim));
        // In a bipolar train the odd sub-pulses play under GS B and need the opposite polarity; in
        // a monopolar one they all lie under GS A and share one sign.
        const double polarity = signOf(m_dRequiredGSPolarity) * (m_bBipolar && i % 2 == 1 ? -1.0 : 1.0);
        rf[i]->setRequiredGSPolarity(polarity);
        // The centre sub-pulse stands for the train's excitation.
        if (i == m_lCenterWERF)
            rf[i]->setTypeExcitation();
        else
            rf[i]->setTypeNormal();
    }
    // Must come before checkAnglesWE, which has to see the final angles. Binary search passes go
    // on with the unadapted ones.
    if (!lim->isContextPrepForBinarySearch())
        adaptFlipAngle(prot, lim);

    double onPhi = 0.0;
    double offPhi = 0.0;
    checkAnglesWE(lim, &onPhi, &offPhi, nullptr, nullptr);
    // Turns the excited component to the common direction exciteAlong. Every sub-pulse gets the
    // same shift, so their relative phases, and with them the cancellation, stay as they are.
    const double correction = exciteAlong - (m_bExciteOffResComp ? offPhi : onPhi);
    if (correction != 0.0)
        for (long i = 0; i < n; ++i)
            rf[i]->setInitialPhase(rf[i]->getInitialPhase() + correction);

    // The centre sub-pulse goes first, because its actual flip angle is known only after
    // preparation and decides the angles with which the others are prepared.
    sRF_PULSE& centre = *rf[m_lCenterWERF];
    if (!centre.prep(prot, expo))
        return failWithStatus(operation.c_str(), centre.getNLSStatus(), "m_apRF[m_lCenterWERF]->prep");
    rescaleToActualFlipAngle(operation.c_str(), lim);
    // The centre is left out, since it is already prepared and a second pass would use the
    // rescaled angle as a new request.
    for (long i = 0; i < n; ++i)
        if (i != m_lCenterWERF && !rf[i]->prep(prot, expo))
            return failWithStatus(operation.c_str(), rf[i]->getNLSStatus(), "m_apRF[lI]->prep");
    // The energy of the whole train, read after any rescaling so that it is what the train plays.
    double energy = 0.0;
    for (long i = 0; i < n; ++i)
        energy += rf[i]->getEnergy();
    m_dEnergyPerRequest_Ws = energy;

    // Looking at the first sub-pulse is enough: configuration and the external path both give the
    // whole train one thickness. It differs from the protocol's for nonselective pulses, for
    // example.
    if (build::isHost && rf[0]->getThickness() != prot->sliceGroup().thickness)
        for (long i = 0; i < n; ++i)
            cSeqUT::setRFThicknessInfo(rf[i], rf[i]->getThickness());
    return true;
}

// When the prepared centre sub-pulse plays another angle than it was asked for, every sub-pulse's angle follows it by
// the same factor, so that the train keeps its binomial weights and still cancels the other component. The centre
// sub-pulse keeps its preparation: its new angle is the one it plays.
template <class Names> void BinomialPulses<Names>::rescaleToActualFlipAngle(const char* operation, SeqLim* lim)
{
    const sRF_PULSE& centre = *(*m_apRF)[m_lCenterWERF];
    const double asked = centre.getFlipAngle();
    const double actual = centre.getActualFlipAngle();
    using namespace binomial_detail;
    // Written as a negated comparison so that a NaN angle also leaves without rescaling. The
    // round-off allowance lets a difference lying just at the threshold count as reaching it.
    if (!(std::fabs(actual - asked) >= flipAngleRescaleThreshold_deg - flipAngleRoundOff_deg))
        return;
    // Asked for 40 degrees and playing 36, the centre gives 0.9, and angles of 20, 40, 20 become
    // 18, 36, 18.
    const double scale = actual / asked;
    // The condition limits the messages alone; the angles below are scaled either way.
    if (lim->getSeqBuffContext().word() == 0) {
        blockTrace(traceInfo, "%s: %-40s = %15.6f", operation, "WARNING: Binomial FlipAngles scaled by dScale", scale);
        blockTrace(traceInfo, "%s: %-40s = %15.6f", operation, "m_apRF[m_lCenterWERF]->getFlipAngle()", asked);
        blockTrace(traceInfo, "%s: %-40s = %15.6f", operation, "m_apRF[m_lCenterWERF]->getActualFlipAngle()", actual);
    }
    for (long i = 0; i < m_lNoOfWERFPulses; ++i)
        (*m_apRF)[i]->setFlipAngle((*m_apRF)[i]->getFlipAngle() * scale);
}

// Checks the registered pulses, prepares them and then verifies that they are alike enough to
// share the train's lobes and timing.
template <class Names>
bool BinomialPulses<Names>::prepExternalBinomialRFPulses(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    const std::string operation = std::string(Names::className) + "::prepExternalRFPulses";
    const long n = m_lNoOfWERFPulses;
    auto& rf = *m_apRF;
    // Each slot in use must be filled before the following loops dereference it.
    for (long i = 0; i < n; ++i) {
        if (!rf[i]) {
            blockTrace(traceInfo, "%s: %-40s = %8ld", operation.c_str(), "missing RF pulse, lI", i);
            return failWithStatus(operation.c_str(), status::general, "m_apRF[lI]==NULL");
        }
    }
    // One pulse object in two slots would have the phase, angle and polarity of the earlier slot
    // overwritten by the later one.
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
    // Yields a magnitude: the sign is dropped, so that +10 and -10 mT/m under the alternating
    // lobes of a bipolar train compare as equal.
    const auto signedAmplitude = [](const sRF_PULSE& p) {
        return std::fabs(p.getRequiredGSPolarity() * p.getGSAmplitude());
    };
    // Findings are collected and not returned at once, so one call traces all the mismatches of
    // the train.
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
        // The train has a single m_lRFDuration for its offsets and reset events, so unequal
        // durations cannot be played.
        if (rf[i]->getDuration() != rf[0]->getDuration())
            finding("m_apRF[lI] duration differs from m_apRF[0], lI");
        if (rf[i]->getSamples() != rf[0]->getSamples())
            finding("m_apRF[lI] samples differs from m_apRF[0], lI");
    }
    if (anErrorOccured)
        return failWithStatus(operation.c_str(), status::general, "bAnErrorOccured is true");
    return true;
}
