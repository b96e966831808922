/*
 * Simulates what the train does to both components and tunes the sub-pulses to the nominal flip
 * angle. calcFlipAngle weights the nominal angle for one sub-pulse; checkAnglesWE reads angles and
 * phases back from the sub-pulses in m_apRF; adaptFlipAngle writes scaled angles into those same
 * sub-pulses and calls checkAnglesWE after each change. In binomial mode the sub-pulses must
 * therefore hold their angles and phases, and m_dPhaseEvolution must be set, before either of the
 * last two runs.
 */
#pragma once
// The flip angles of the binomial train's sub-pulses, the check of the angles on and off resonance and the adaptation
// of the flip angle; included by BinomialPulsesImpl.h.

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
    // The four outputs are optional: a null target is skipped.
    const auto put = [](double* target, double value) {
        if (target)
            *target = value;
    };
    // Plain excitation has one pulse and no train to simulate, so both components get the same
    // values. A pulse with initial phase 0 and flip angle 15 gives phase 90 and angle 15; with no
    // pulse set the result is 90 and 0.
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
    std::array<TrainPulse, maxSubPulses()> train{};
    for (long i = 0; i < m_lNoOfWERFPulses; ++i)
        train[i] = TrainPulse{rf[i]->getInitialPhase(), rf[i]->getFlipAngle()};
    // The simulation takes the phase evolution that the rounded spacing gives, not the wanted one,
    // so the result includes the deviation caused by the raster.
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
    // Each trial scales these saved angles and not those of the trial before; otherwise the
    // factors would compound.
    std::array<double, maxSubPulses()> saved{};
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
        // Only the component to be excited is held against the target; the tip of the other one
        // plays no part in the search.
        const double compared = m_bExciteOffResComp ? offTheta : onTheta;
        const double deviation = std::fabs(compared - target);
        // The search ends at the first factor that is not strictly closer. With a target of 20
        // degrees and tips of 19.5, 19.8, 20.1 and 20.4 for 0.95 to 0.98, the deviations are 0.5,
        // 0.2, 0.1 and 0.4, so 0.97 is kept and the loop stops at 0.98.
        better = deviation < bestDeviation;
        if (better) {
            bestDeviation = deviation;
            bestFactor = factor;
        }
        if (traced(lim, traceDetails))
            blockTrace(traceInfo, "%s: dPerc:%6.4f *pdTestFlipAngle=%11.6f bBetter=%ld\n", operation.c_str(), factor,
                       compared, static_cast<long>(better));
    }
    // The steps near 1.00 and 1.01 lie on either side of the threshold, so 1.01 is the smallest
    // step that changes the angles. A best factor of 0.97 gives 1.0 here.
    const double applied = bestFactor > adaptThreshold ? bestFactor : 1.0;
    for (long i = 0; i < m_lNoOfWERFPulses; ++i) {
        // Needed even for a factor of 1, because the sub-pulses still hold the angles of the last
        // trial, which is normally one step past the best.
        rf[i]->setFlipAngle(applied * saved[i]);
        if (applied != 1.0 && traced(lim, traceValues))
            blockTrace(traceInfo, "%s: %-40s = %15.6f", operation.c_str(), "m_apRF[lI]->getFlipAngle()",
                       rf[i]->getFlipAngle());
    }
    if (traced(lim, traceFinished))
        blockTrace(traceInfo, "%s: %-8s -----------------------------------------", operation.c_str(), "finished");
}
