/*
 * Prepares a binomial pulse train as one excitation block and plays it: several RF sub-pulses,
 * spaced by m_lRFSpacing, take the place of the base class's single pulse. Preparation is a chain
 * in which later steps read members set by earlier ones: spacing and phase evolution, lobe timing,
 * sub-pulse duration, sub-pulses, lobe preparation, then the times and moments reported to the
 * base, and last the start times. The run adds period starts to those offsets and sets the phases
 * for the slice at hand. With m_bUseBinomialPulses off, preparation and run both pass straight to
 * the base class.
 */
#pragma once
// Preparation order, the values handed to the excitation base, and the run of the binomial train; included by
// BinomialPulsesImpl.h.

template <class Names> bool BinomialPulses<Names>::prep_insertEvents(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    using namespace binomial_detail;
    const std::string operation = std::string(Names::className) + "::prep_insertEvents";
    const char* name = operation.c_str();
    if (traced(lim, traceRunning))
        blockTrace(traceInfo, "%s: %-8s -----------------------------------------", name, "running");
    // Called ahead of the test of m_bUseBinomialPulses, so it runs for the plain excitation as
    // well as for the train.
    setPrepAndRunMode(prot, lim);
    if (!m_bUseBinomialPulses)
        return SeqBuildBlockExcitationRFPulse::prep_insertEvents(prot, lim, expo);
    // A train needs at least two sub-pulses, because cancelling one component takes the phase
    // evolution between them.
    if (!m_apRF || m_lNoOfWERFPulses <= 1)
        return failWithStatus(name, block_status::missingSubPulses, "missing RF pulses for WE excitation");
    if (m_dThickness <= 0.0)
        return failWithStatus(name, block_status::badTrainSetting,
                              "missing slice thickness for WE RF pulses => use setThickness first");
    m_GSa.setAxis(m_eAxis);
    m_GSb.setAxis(m_eAxis);
    if (!setRFSpacingAndPhaseEvolution(prot, lim))
        return failStep(name, "setRFSpacingAndPhaseEvolution failed!");
    // External sub-pulses are prepared here, before the lobes are calculated, whereas own ones
    // wait until the lobes have given them a flat top. The phase evolution must already be known,
    // since it enters the sub-pulses' initial phases.
    if (m_bUseExternalBinomialRFPulses && !prepExternalBinomialRFPulses(prot, lim, expo))
        return failStep(name, "prepExternalRFPulses failed (m_bUseExternalBinomialRFPulses is true)!");
    if (!setRequiredBinomialGSMoment(prot, lim))
        return failStep(name, "setRequiredBinomialGSMoment failed!");
    if (!setFixedBinomialRFDuration(prot, lim))
        return failStep(name, "setFixedBinomialRFDuration failed!");
    if (m_bBipolar ? !calcBipolarGradients(prot, lim) : !calcMonopolarGradients(prot, lim))
        return failStep(name, m_bBipolar ? "calcBipolarGradients failed!" : "calcMonopolarGradients failed!");
    if (m_pCalcLimits) {
        // A lobe of amplitude 0 (rectangular sub-pulses) has all of its performance in reserve: no restriction.
        const double reserve = gradientReserve(m_GSa);
        m_pCalcLimits->setGSGradPerfLimitFactor(std::isfinite(reserve) ? reserve : 1.0, prot);
    }
    // Largest moment the flat top can carry, as time multiplied by magnitude: 1000 us at 20 mT/m
    // gives 20000. It needs the calculated flat-top time and must be set before
    // configBinomialRFPulses, which derives the usable bandwidth-time product from it.
    m_dMaxPossibleBinomialGSMoment = static_cast<double>(m_GSa.getFlatTopTime()) * m_GSa.getMaxMagnitude();
    if (!setBinomialRFDuration(prot, lim))
        return failStep(name, "setBinomialRFDuration failed!");
    // The RF centre is found by integer halving of the duration, so an odd value would shift it:
    // 1001 / 2 gives 500 and loses half a microsecond.
    if (m_lRFDuration % 2 != 0)
        return failWithStatus(name, block_status::badTrainSetting, "m_lRFDuration%2!=0 not supported.");
    // Zero and negative even durations pass the parity test above and are stopped here.
    if (m_lRFDuration < 1)
        return failWithStatus(name, block_status::badTrainSetting, "m_lRFDuration < 1 not supported.");
    // External sub-pulses have already been through prepBinomialRFPulses inside
    // prepExternalBinomialRFPulses, so configuring and preparing are left to the train's own
    // pulses.
    if (!m_bUseExternalBinomialRFPulses) {
        if (!configBinomialRFPulses(prot, lim, expo))
            return failStep(name, "configBinomialRFPulses failed!");
        if (!prepBinomialRFPulses(prot, lim, expo))
            return failStep(name, "prepBinomialRFPulses failed!");
    }
    // The sub-pulses are prepared by now on either path, own or external, and the lobes follow
    // them.
    if (m_bBipolar ? !prepBipolarGradients(prot, lim, expo) : !prepMonopolarGradients(prot, lim, expo))
        return failStep(name, m_bBipolar ? "prepBipolarGradients failed!" : "prepMonopolarGradients failed!");
    // Reads amplitudes and moments from the prepared lobes and amplitude integrals from the
    // prepared sub-pulses, so it has to come after both.
    if (!setExcitationBaseClassMembersBinomialPulses(prot, lim))
        return failStep(name, "setExcitationBaseClassMembersBinomialPulses failed!");
    // Depends on m_lSubPulseOffset, which the previous step sets.
    if (!setBinomialRTEStartTimes(prot, lim))
        return failStep(name, "setBinomialRTEStartTimes failed!");
    if (traced(lim, traceFinished))
        blockTrace(traceInfo, "%s: %-8s -----------------------------------------", name, "finished");
    return true;
}

// What the excitation base reports for a single pulse, computed for the whole train. Times count from the block's
// start, where GS A of the first sub-pulse begins; moments have their origin at the centre of the centre sub-pulse.
template <class Names> bool BinomialPulses<Names>::setExcitationBaseClassMembersBinomialPulses(MrProt*, SeqLim*)
{
    const long n = m_lNoOfWERFPulses;
    const long spacing = m_lRFSpacing;
    // Centres the sub-pulse on the flat top of GS A. With a ramp of 200, a flat top of 1000 and an
    // RF duration of 800, s0 is 200 + 100 = 300.
    const long s0 = m_GSa.getRampUpTime() + (m_GSa.getFlatTopTime() - m_lRFDuration) / 2;
    const long lastStart = (n - 1) * spacing;
    m_lSubPulseOffset = s0;
    m_lRequiredLeadTime = 0;
    m_lRFStartTime = s0;
    // End of the last sub-pulse. With s0 = 300, three sub-pulses of 800 and a spacing of 2300 this
    // is 300 + 4600 + 800 = 5700.
    m_lRFLockTime = s0 + lastStart + m_lRFDuration;
    // The train's excitation counts as happening in the middle of the centre sub-pulse. In the
    // same example, with centre index 1, that is 2300 + 300 + 400 = 3000.
    m_lRFCenterTime = m_lCenterWERF * spacing + s0 + m_lRFDuration / 2;
    // Pure transmit time without the gaps between the sub-pulses, 2400 in the example, not the
    // length of the train.
    m_lTotalRFTime = n * m_lRFDuration;
    auto& rf = *m_apRF;
    // The base class gets a pointer to the train's own centre sub-pulse, not a copy, so that pulse
    // has to stay alive as long as the base uses it.
    m_pExcitingRF = rf[m_lCenterWERF];
    m_dRFValuePerPulse = m_pExcitingRF->getAmplitudeIntegral();
    m_dRFValueOfTrain = 0.0;
    for (long i = 0; i < n; ++i)
        m_dRFValueOfTrain += rf[i]->getAmplitudeIntegral();

    // In a bipolar train the odd indices lie under GS B. Two sub-pulses therefore end on GS B and
    // three on GS A; a monopolar train ends on GS A whatever the count.
    const sGRAD_PULSE_TRAP& lastLobe = m_bBipolar && (n - 1) % 2 == 1 ? m_GSb : m_GSa;
    const sGRAD_PULSE_TRAP& centreLobe = m_bBipolar && m_lCenterWERF % 2 == 1 ? m_GSb : m_GSa;

    // First moment and Maxwell integral from the centre of the centre sub-pulse to the end of the train.
    const long l = centreLobe.getTotalTime();
    // The centre lobe is placed at -l/2 so that its middle falls on the origin, and just its
    // second half counts, because spins are excited from the centre onwards.
    double g = centreLobe.getFirstMomentum(-l / 2, l / 2, l);
    double maxwell = centreLobe.getMaxwellIntegral(l / 2, l);
    // Start of the current lobe relative to that origin; the loop moves it forward lobe by lobe.
    long m = -l / 2;
    for (long i = m_lCenterWERF + 1; i < n; ++i) {
        if (m_bBipolar) {
            // Bipolar lobes begin one spacing apart. With l = 1200 and a spacing of 1200 the
            // starts run -600, 600, 1800.
            m += spacing;
            const sGRAD_PULSE_TRAP& lobe = i % 2 == 1 ? m_GSb : m_GSa;
            g += lobe.getFirstMomentum(m);
            maxwell += lobe.getMaxwellIntegral();
        } else {
            // Monopolar periods hold two lobes: GS B follows directly on GS A, and the next GS A
            // directly on GS B. The walk matches the played train when the spacing equals the
            // total times of both lobes together.
            m += m_GSa.getTotalTime();
            g += m_GSb.getFirstMomentum(m);
            m += m_GSb.getTotalTime();
            g += m_GSa.getFirstMomentum(m);
            maxwell += m_GSb.getMaxwellIntegral() + m_GSa.getMaxwellIntegral();
        }
    }

    GradAxisDataForSBBExcitation& data = m_GSData;
    // Clears values of an earlier preparation before the set is declared valid and filled again.
    data.reset();
    data.setValid(true);
    // getDuration() covers the ramp-up and the flat top but not the ramp-down, so it marks the end
    // of the flat top; the busy time below adds the ramp-down.
    data.setlTimeToLastFlatTopEnd(m_GSa.getDuration() + lastStart);
    data.setlBusyTime(m_GSa.getDuration() + m_GSa.getRampDownTime() + lastStart);
    data.setdHalfMomentOfFirstLobe(0.5 * m_GSa.getMomentumTOT());
    // What remains to be rewound after the train. If the lobes cancel in pairs, as with moments of
    // +20 and -20, half a centre lobe (-10) plus a last lobe (+20) leaves +10, so -10 is required.
    // Taking the last lobe keeps the sign right when a bipolar train ends on GS B.
    data.setdRequiredRefocusingMoment(-0.5 * lastLobe.getMomentumTOT());
    // Negated like the refocusing moment, so that it is the moment to be added and not the one
    // accumulated.
    data.setdFirstMoment(-g);
    data.setdMaxwellIntegral(maxwell);
    data.setdFirstAmplitude(m_GSa.getAmplitude());
    data.setdLastAmplitude(lastLobe.getAmplitude());
    data.setlFirstRampUpTime(m_GSa.getRampUpTime());
    data.setlTimeToFirstFlatTop(m_GSa.getRampUpTime());
    // The duration less the ramp-up is the flat top, halved here in whole microseconds.
    data.setlHalfFlatTop((m_GSa.getDuration() - m_GSa.getRampUpTime()) / 2);
    return true;
}

// Offsets within one sub-pulse period: GS A at 0, GS B at 0 (bipolar) or behind GS A (monopolar), each sub-pulse s0.
template <class Names> bool BinomialPulses<Names>::setBinomialRTEStartTimes(MrProt*, SeqLim*)
{
    // The same lobe objects are played in several periods, so they hold just their offset in the
    // period; the insert methods pass the start of each period to run().
    m_GSa.setStartTime(0);
    m_GSb.setStartTime(m_bBipolar ? 0 : m_GSa.getTotalTime());
    for (long i = 0; i < m_lNoOfWERFPulses; ++i)
        (*m_apRF)[i]->setStartTime(m_lSubPulseOffset);
    return true;
}

// The plain excitation is handed on before anything of the train's is set up: most protocols play it every repetition.
template <class Names>
bool BinomialPulses<Names>::run_insertEvents(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    // Preparation branched on the same flag. It must not change between preparing and running, or
    // the path being played would not be the one that was prepared.
    if (!m_bUseBinomialPulses)
        return SeqBuildBlockExcitationRFPulse::run_insertEvents(prot, lim, expo, slice);
    return insertBinomialEvents(prot, lim, expo, slice);
}

// Inserts the lobes first and then the RF, and skips the RF if the lobes fail. The operation's
// name is put together on failure alone, which spares the normal run a string allocation.
template <class Names>
bool BinomialPulses<Names>::insertBinomialEvents(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    const char* failure = nullptr;
    if (m_bBipolar ? !insertBipolarGradients(prot, lim, expo, slice)
                   : !insertMonopolarGradients(prot, lim, expo, slice))
        failure = m_bBipolar ? "insertBipolarGradients failed!" : "insertMonopolarGradients failed!";
    else if (!insertBinomialRFPulses(prot, lim, expo, slice))
        failure = "insertBinomialRF failed!";
    if (failure)
        return failStep((std::string(Names::className) + ":run_insertEvents").c_str(), failure);
    return true;
}

namespace binomial_detail {

// "running" and "finished" around an insertion, formatted only when traced.
struct InsertionTrace
{
    // Keeps the pointers without copying what they point to, so lim and both strings must outlive
    // the object.
    InsertionTrace(const SeqLim* lim, const char* className, const char* what)
        : m_lim(lim), m_className(className), m_what(what)
    {
        if (traced(m_lim, traceRunning))
            blockTrace(traceInfo, "%s:%s: %-8s -----------------------------------------", m_className, m_what,
                       "running");
    }
    // Runs on leaving the scope, so "finished" appears on whichever return the method takes.
    ~InsertionTrace()
    {
        if (traced(m_lim, traceFinished))
            blockTrace(traceInfo, "%s:%s: %-8s -----------------------------------------", m_className, m_what,
                       "finished");
    }
    // A copy would report "finished" a second time from its own destructor.
    InsertionTrace(const InsertionTrace&) = delete;
    InsertionTrace& operator=(const InsertionTrace&) = delete;

private:
    const SeqLim* m_lim;
    const char* m_className;
    const char* m_what;
};

} // namespace binomial_detail

// Plays one lobe per period, GS A for even and GS B for odd indices: three sub-pulses give A, B,
// A. GS B needs start time 0 for this, as set in setBinomialRTEStartTimes.
template <class Names> bool BinomialPulses<Names>::insertBipolarGradients(MrProt*, SeqLim* lim, SeqExpo*, sSLICE_POS*)
{
    const binomial_detail::InsertionTrace trace(lim, Names::className, "insertBipolarGradients");
    const long t0 = eventBlockStart();
    for (long i = 0; i < m_lNoOfWERFPulses; ++i)
        (i % 2 == 0 ? m_GSa : m_GSb).run(t0 + i * m_lRFSpacing);
    return true;
}

// Plays each sub-pulse under GS A and puts GS B between neighbours: three sub-pulses give A, B, A,
// B, A.
template <class Names> bool BinomialPulses<Names>::insertMonopolarGradients(MrProt*, SeqLim* lim, SeqExpo*, sSLICE_POS*)
{
    const binomial_detail::InsertionTrace trace(lim, Names::className, "insertMonopolarGradients");
    const long t0 = eventBlockStart();
    for (long i = 0; i < m_lNoOfWERFPulses - 1; ++i) {
        m_GSa.run(t0 + i * m_lRFSpacing);
        // Takes the same period start as GS A; its own start time, the total time of GS A, moves
        // it behind that lobe.
        m_GSb.run(t0 + i * m_lRFSpacing);
    }
    // The last GS A stands alone, as no further sub-pulse follows for which GS B would have to
    // rewind.
    m_GSa.run(t0 + (m_lNoOfWERFPulses - 1) * m_lRFSpacing);
    return true;
}

// Every sub-pulse starts s0 into its period, framed by its frequency/phase set and reset events. The set phase
// carries the excitation's initial and additional phase and, with the frequency offset on, the phase that offset
// accumulates up to the sub-pulse.
template <class Names>
bool BinomialPulses<Names>::insertBinomialRFPulses(MrProt*, SeqLim* lim, SeqExpo*, sSLICE_POS* slice)
{
    using namespace binomial_detail;
    const InsertionTrace trace(lim, Names::className, "insertBinomialRFPulses");
    const long t0 = eventBlockStart();
    const double addedPhase = m_dInitialPhase + m_dAdditionalPhase;
    auto& rf = *m_apRF;
    for (long i = 0; i < m_lNoOfWERFPulses; ++i) {
        m_aRFSet[i].prepSet(*slice, *rf[i]);
        // Derived from the set event while that still holds its own phase, before the additions
        // below are written back.
        m_aRFNeg[i].prepNeg(m_aRFSet[i], *rf[i]);
        // Whatever is added to the set phase is taken off the reset phase, so the added part is
        // undone after the sub-pulse: +30 degrees here means -30 there.
        double setPhase = wrapToTurns(m_aRFSet[i].getPhase() + addedPhase, phaseModulus);
        double negPhase = wrapToTurns(m_aRFNeg[i].getPhase() - addedPhase, phaseModulus);
        if (m_bUseWEOffsetFrequency) {
            // Phase gathered over i spacings. At 100 Hz and a spacing of 1000 us it grows by a
            // tenth of a turn per sub-pulse, so 0, 36 and 72 degrees.
            const double offsetPhase = static_cast<double>(m_lRFSpacing) * m_dWEOffsetFrequency *
                                       static_cast<double>(i) * degreesPerHzMicrosecond;
            setPhase = wrapToTurns(setPhase + offsetPhase, phaseModulus);
            negPhase = wrapToTurns(negPhase - offsetPhase, phaseModulus);
        }
        m_aRFSet[i].setPhase(setPhase);
        m_aRFNeg[i].setPhase(negPhase);
        // The set event shares the start of the sub-pulse and the reset event begins at its end.
        m_aRFSet[i].setStartTime(m_lSubPulseOffset);
        m_aRFNeg[i].setStartTime(m_lSubPulseOffset + m_lRFDuration);
    }
    // Playing starts after the phases and start times of the whole train are in place.
    for (long i = 0; i < m_lNoOfWERFPulses; ++i) {
        const long periodStart = t0 + i * m_lRFSpacing;
        rf[i]->run(periodStart);
        m_aRFSet[i].run(periodStart);
        m_aRFNeg[i].run(periodStart);
    }
    return true;
}

// Nothing to do here: the train's times are worked out during prep_insertEvents.
template <class Names> bool BinomialPulses<Names>::calculateTiming(MrProt*, SeqLim*)
{
    return true;
}

// Prints without asking traced(), so the caller decides when the output is wanted.
template <class Names> void BinomialPulses<Names>::printDebugInformation()
{
    const std::string operation = std::string(Names::className) + "::printDebugInformation";
    const char* name = operation.c_str();
    // Flags go through here too and appear as 0 or 1.
    const auto longValue = [name](const char* label, long value) {
        blockTrace(traceInfo, "%s: %-40s = %8ld", name, label, value);
    };
    const auto doubleValue = [name](const char* label, double value) {
        blockTrace(traceInfo, "%s: %-40s = %15.6f", name, label, value);
    };
    // The printed duration includes the ramp-up but not the ramp-down.
    const auto lobe = [name](const sGRAD_PULSE_TRAP& g) {
        blockTrace(traceInfo, "%s: %s ramp-up %ld duration %ld ramp-down %ld amplitude %.6f [mT/m]", name, g.getIdent(),
                   g.getRampUpTime(), g.getDuration(), g.getRampDownTime(), g.getAmplitude());
    };
    blockTrace(traceError, "---------------------------------------------- ");
    longValue("m_bBipolar", m_bBipolar);
    longValue("m_lNoOfWERFPulses", m_lNoOfWERFPulses);
    longValue("m_lCenterWERF", m_lCenterWERF);
    doubleValue("m_dChemicalShift", m_dChemicalShift);
    longValue("m_lRFSpacing", m_lRFSpacing);
    longValue("m_lRFDuration", m_lRFDuration);
    longValue("m_bExciteOffResComp", m_bExciteOffResComp);
    longValue("m_bNonSelectiveExcitation", m_bNonSelectiveExcitation);
    longValue("m_bAdaptFlipAngle", m_bAdaptFlipAngle);
    doubleValue("m_dPhaseEvolutionWanted", m_dPhaseEvolutionWanted);
    doubleValue("m_dPhaseEvolution", m_dPhaseEvolution);
    doubleValue("m_dSincBTProductWanted", m_dSincBTProductWanted);
    longValue("m_lRectRFDuration", m_lRectRFDuration);
    longValue("m_bUseExternalBinomialRFPulses", m_bUseExternalBinomialRFPulses);
    doubleValue("m_dRequiredBinomialGSMoment", m_dRequiredBinomialGSMoment);
    longValue("m_bRequiredBinomialGSMomentSet", m_bRequiredBinomialGSMomentSet);
    doubleValue("m_dMaxPossibleBinomialGSMoment", m_dMaxPossibleBinomialGSMoment);
    longValue("m_lFixedBinomialRFDuration", m_lFixedBinomialRFDuration);
    longValue("m_bFixedBinomialRFDurationSet", m_bFixedBinomialRFDurationSet);
    doubleValue("m_dThickness", m_dThickness);
    doubleValue("m_dRequiredGSPolarity", m_dRequiredGSPolarity);
    longValue("m_bSincUsePossibleBTProduct", m_bSincUsePossibleBTProduct);
    longValue("m_bUseWEOffsetFrequency", m_bUseWEOffsetFrequency);
    doubleValue("m_dWEOffsetFrequency", m_dWEOffsetFrequency);
    longValue("m_bUseBinomialPulses", m_bUseBinomialPulses);
    lobe(m_GSa);
    lobe(m_GSb);
    printExcitationDebugInformation(name);
}
