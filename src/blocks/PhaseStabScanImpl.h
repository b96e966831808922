/*
 * Plays one extra readout echo behind a kernel. prep sizes the ADC and the readout lobe, compares
 * the moment the kernel leaves with half the readout's own, and either puts a separate prephaser
 * in front or lengthens the readout at its front. The times it stores count from the start of the
 * block; run adds m_lStartTime, fills the raw-data header from the kernel's first ADC and inserts
 * the events. Moments, polarity and kernel timings must therefore be set before prep, while start
 * time, spoil phase and last-scan flags take effect in run.
 */
#pragma once
// Member definitions of PhaseStabScan; included by PhaseStabScan.h.

#include "platform/blocks/SeqBuildBlockExcitation.h"
#include "platform/events/EventBlock.h"
#include "platform/events/MdhProxy.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SlicePos.h"
#include "platform/system/BlockTrace.h"
#include "platform/system/HardwareProxies.h"
#include "src/common/PhaseWrap.h"
#include "src/common/RasterRounding.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace phase_stab_detail {

// Debug classes of the dumps.
constexpr unsigned long dumpImported = 0x80004;
constexpr unsigned long dumpIntermediate = 0x80020;
constexpr unsigned long dumpExported = 0x80008;

constexpr double limitTolerance = 0.001;  // rise times and magnitudes of the two lobes must agree this well
constexpr double minLobeAmplitude = 1e-4; // mT/m: below it the lobe shifts no echo
constexpr double momentRounding = 1e-9;   // relative: moments that differ by less are equal
constexpr double dwellRaster_ns = 100.0;  // the receiver's dwell raster per sample
// The reciprocal of dwellRaster_ns: effectiveDwellTime_ns goes to raster steps with this one and
// back with the other, so the two must change together.
constexpr double perHundred = 0.01;
constexpr long nanosecondsPerMicrosecond = 1000;
constexpr double phaseModulus = 360000.0;

// Every bit of the mask has to be set: 0x80004 needs both 0x80000 and 0x4, so 0x80000 alone dumps
// nothing. The binary search is kept quiet because it repeats prep many times.
inline bool dumped(const SeqLim& lim, unsigned long mask)
{
    return (lim.getDebugMaskRegistry() & mask) == mask && !lim.isContextPrepForBinarySearch();
}

// The moment of a trapezoid: amplitude x (duration - ramp-up / 2 + ramp-down / 2).
inline double trapezoidMoment(long rampUp, long duration, long rampDown, double amplitude)
{
    // The duration runs from the start of the ramp-up to the start of the ramp-down. Ramps of 100,
    // duration 500 and amplitude 2 give 2 x (500 - 50 + 50) = 1000.
    return amplitude *
           (static_cast<double>(duration) - 0.5 * static_cast<double>(rampUp) + 0.5 * static_cast<double>(rampDown));
}

// Returns a double so that std::min and std::max in prep see arguments of one type; 3845.5 becomes
// 3850.
inline double up10(double t)
{
    return static_cast<double>(fRoundUpToGradientRaster(t));
}

} // namespace phase_stab_detail

template <class Names> PhaseStabScan<Names>::PhaseStabScan(SBBList* list) : SeqBuildBlock(list)
{
    setIdent("SBBPhaseStabScan");
    m_sP_ROP.setIdent("PhaseStab ROP");
    m_sP_RO.setIdent("PhaseStab RO");
    m_sP_ROP.setAxis(SEQ::AXIS_READOUT);
    m_sP_RO.setAxis(SEQ::AXIS_READOUT);
}

// Has to be called before prep to have an effect there. No method of this class sets the flag
// back, so the fixed ramp-down stays for all later preps.
template <class Names> void PhaseStabScan<Names>::setRORampDownTime(long t)
{
    m_sP_RO.setRampDownTime(t);
    m_bRORampDownAsRampUp = false;
}

// The gradient checks run inside prep, so this adds none and returns true in any state.
template <class Names> bool PhaseStabScan<Names>::check(MrProt*, SeqLim*, SeqExpo*)
{
    return true;
}

template <class Names> bool PhaseStabScan<Names>::fail(const char* text, Status s)
{
    setNLSStatus(s, (std::string(Names::className) + "::prep").c_str(), text);
    return false;
}

// "<class>::prep <event>.<operation> _NLS_0x<status>" for a failure status; prep fails in any case.
template <class Names> bool PhaseStabScan<Names>::failEvent(const char* text, Status s, bool traceInSearch, SeqLim& lim)
{
    // A step that fails without a failure status still leaves an error behind: status::general
    // stands in for it, and nothing is traced in that case.
    m_NLSStatus = status::isFailure(s) ? s : status::general;
    if (status::isFailure(s) && (traceInSearch || !lim.isContextPrepForBinarySearch()))
        blockTrace(traceInfo, "%s::prep %s _NLS_0x%lx", Names::className, text, static_cast<unsigned long>(s));
    return false;
}

// The ADC lasts about its nominal duration: the dwell per sample is rounded up to the receiver's raster, so that a
// fine base resolution lengthens the ADC rather than shortening it.
template <class Names> long PhaseStabScan<Names>::effectiveDwellTime_ns(MrProt& prot, SeqLim& lim) const
{
    using namespace phase_stab_detail;
    // A base resolution of 0 counts as 1, which keeps the division below defined.
    const long base = std::max(1L, prot.kSpace().baseResolution);
    const long nominal_ns = m_lADCDuration_us * nanosecondsPerMicrosecond / base;
    const double oversampling = lim.getReadoutOSFactor();
    // Base 512, 3840 us and oversampling 2: 7500 ns nominal, 3750 ns per oversampled point, 37.5
    // raster steps rounded up to 38, hence 7600 ns.
    const double samples = std::ceil(static_cast<double>(nominal_ns) / oversampling * perHundred);
    return static_cast<long>(oversampling * samples * dwellRaster_ns);
}

// Opposite to the kernel's last readout; from the number of contrasts when that polarity is not given.
template <class Names> double PhaseStabScan<Names>::readoutSign(MrProt& prot) const
{
    // Fits a train that starts positive and alternates: with 3 contrasts the last readout is
    // positive, so this one is negative.
    if (m_ePolarity == fromContrasts)
        return prot.contrasts % 2 == 1 ? -1.0 : 1.0;
    return -static_cast<double>(m_ePolarity);
}

// The order matters: amplitude and ramps first, then the choice of prephaser, start times, echo
// shift, and only then the block duration and the final pulses, which use the shifted readout
// length. A failure returns false with the block left unprepared.
template <class Names> bool PhaseStabScan<Names>::prep(MrProt* protocol, SeqLim* limits, SeqExpo* expo)
{
    using namespace phase_stab_detail;
    const RX4Proxy receiver;
    MrProt& prot = *protocol;
    SeqLim& lim = *limits;
    // Keeps the index inside the protocol arrays: 0 contrasts reads entry 0, and too many read the
    // last entry.
    const long lastContrast = std::min(std::max(prot.contrasts, 1L), static_cast<long>(protocolArraySize)) - 1;
    const double lastDwell_us = static_cast<double>(prot.rxSpec().effDwellTime(static_cast<int>(lastContrast))) /
                                static_cast<double>(nanosecondsPerMicrosecond);
    const double gap = std::trunc(receiver.getMinDurationBetweenReadoutAndReadout(lastDwell_us));

    resetPrepared();
    dumpImports(lim);
    // Switched off is a success, but the block stays unprepared and its times and duration are not
    // computed.
    if (!prot.phaseStabilisation) {
        m_NLSStatus = status::ok;
        return true;
    }
    // Only the pointer is tested here; run reads and changes the header behind it, so the kernel's
    // ADC must outlive this block's use.
    if (!m_ps_First_Kernel_ADC)
        return fail("Member m_ps_First_Kernel_ADC has not been initialized.\n", status::general);
    // Each lobe's ramp is computed from its own limits, yet in the extended case the prephaser
    // ramps up for the readout, so both must obey the same ones.
    if (std::fabs(m_sP_RO.getMinRiseTime() - m_sP_ROP.getMinRiseTime()) > limitTolerance ||
        std::fabs(m_sP_RO.getMaxMagnitude() - m_sP_ROP.getMaxMagnitude()) > limitTolerance)
        return fail("MinRiseTime and/or MaxMagnitude of m_sP_RO and m_sP_ROP are not identical.\n", status::general);

    m_lEffectiveDwellTime_ns = effectiveDwellTime_ns(prot, lim);
    m_ADC.setDwellTime(m_lEffectiveDwellTime_ns);
    m_ADC.setColumns(prot.kSpace().baseResolution);

    const double sign = readoutSign(prot);
    m_sP_RO.prepRO(&prot, static_cast<double>(m_lEffectiveDwellTime_ns));
    const double a = sign * m_sP_RO.getAmplitude();
    // The shorter of the ramp to full magnitude and the ramp to this amplitude scaled by the
    // pixel-size factor. With 6 us per mT/m, a maximum of 20, a = -10 and factor 1: min(120, 60) =
    // 60 us.
    const auto rampFor = [&](const sGRAD_PULSE_BASE& lobe) {
        return std::min(up10(lobe.getMinRiseTime() * lobe.getMaxMagnitude()),
                        up10(std::fabs(a * lobe.getMinRiseTime() * m_dFactorForPixelSizeRO)));
    };
    long roRampUp = static_cast<long>(rampFor(m_sP_RO));
    long roRampDown = m_bRORampDownAsRampUp ? roRampUp : m_sP_RO.getRampDownTime();
    const double sampling_us = m_ADC.getDuration();
    long roDuration = static_cast<long>(up10(static_cast<double>(roRampUp) + sampling_us));

    // Half the duration is enough, as the ramp-up counts half: up to the middle of the sampling
    // the area is ramp / 2 + sampling / 2. Ramp 60, sampling 3840 and a = -10 give -5 x 3900 =
    // -19500.
    const double halfMoment = a * 0.5 * static_cast<double>(roDuration);
    // A kernel whose readout already leaves minus the scan's half moment needs no lobe: a difference that is only the
    // rounding of the two moments counts as none, whatever the compiler made of it.
    const double rawDifference = std::fabs(m_dROMomentBeforePhaseStabADC) - std::fabs(halfMoment);
    // Magnitudes are compared, which presumes that the kernel's moment has the opposite sign to a.
    // For a half moment of -19500, a moment before of 12000 gives -7500 (own lobe) and 22500 gives
    // 3000 (longer readout).
    const double difference =
        std::fabs(rawDifference) <= momentRounding * std::max(1.0, std::fabs(halfMoment)) ? 0.0 : rawDifference;
    const bool extended = difference > 0.0;

    // The prephaser: a lobe of its own that brings the moment to minus half the readout's, or, when the moment is
    // already beyond that, the ramp-up and first plateau of a longer readout.
    long lobeRampUp = 0;
    long lobeDuration = 0;
    long lobeRampDown = 0;
    double lobeAmplitude = 0.0;
    if (!extended) {
        // The first call gets the moment scaled by the pixel-size factor, the second the true one;
        // times and amplitude are read only after both. For a difference of -7500 and sign -1 the
        // lobe carries +7500, and 12000 + 7500 = 19500 is minus the half moment.
        m_sP_ROP.prepSymmetricTOTShortestTime(sign * difference * m_dFactorForPixelSizeRO);
        m_sP_ROP.prepMomentumTOT(sign * difference);
        lobeRampUp = m_sP_ROP.getRampUpTime();
        lobeDuration = m_sP_ROP.getDuration();
        lobeRampDown = m_sP_ROP.getRampDownTime();
        lobeAmplitude = m_sP_ROP.getAmplitude();
    } else {
        // The lobe takes over the ramp-up and ends at amplitude a without ramping down, so the
        // readout starts at full amplitude and must follow without a break.
        roDuration -= roRampUp;
        roRampUp = 0;
        lobeAmplitude = a;
        lobeRampUp = static_cast<long>(rampFor(m_sP_ROP));
        // Difference 3000 at a = -10 needs 300 us of plateau after the 60 us ramp: duration 360.
        // Rounding down leaves less than one raster step of moment, which the echo shift below
        // makes up.
        lobeDuration = lobeRampUp + fRoundDownToGradientRaster(std::fabs(difference / a));
    }

    const long rampInside = m_lLastKernelRORampDownTimeInsideSBB;
    const double lastADC = static_cast<double>(m_lTimeOfLastKernelADCInSBB);
    if (!extended) {
        m_lStartTimeROP = static_cast<long>(up10(static_cast<double>(rampInside)));
        // Behind the lobe, and its ADC at least the receiver's gap after the kernel's last ADC.
        m_lStartTimeRO =
            static_cast<long>(up10(std::max({static_cast<double>(m_lStartTimeROP + lobeDuration + lobeRampDown),
                                             gap + lastADC - static_cast<double>(roRampUp), 0.0})));
        m_lStartTimeADC = m_lStartTimeRO + roRampUp;
    } else {
        m_lStartTimeROP = static_cast<long>(
            up10(std::max(gap + lastADC - static_cast<double>(rampInside) - static_cast<double>(lobeRampUp), 0.0)));
        // Starts exactly where the lobe's plateau ends, and the ADC with it, since no ramp-up is
        // left to wait for.
        m_lStartTimeRO = static_cast<long>(up10(static_cast<double>(m_lStartTimeROP + lobeDuration)));
        m_lStartTimeADC = m_lStartTimeRO;
    }

    // Shift the ADC onto the echo: X is the moment left at the middle of the readout.
    const double lobeMoment = trapezoidMoment(lobeRampUp, lobeDuration, lobeRampDown, lobeAmplitude);
    const double x = m_dROMomentBeforePhaseStabADC + lobeMoment + 0.5 * a * static_cast<double>(roDuration);
    // A zero difference gives a lobe without amplitude: nothing to shift, and no division by zero.
    // Otherwise, for a moment before of 22555 in the extended example, x = 22555 - 3300 - 19200 =
    // 55, the shift is 5.5 us, the ADC moves by 5 and the readout grows from 3840 to 3850, so it
    // still covers the ADC.
    if (std::fabs(lobeAmplitude) > minLobeAmplitude) {
        const double shift = std::fabs(x / lobeAmplitude);
        m_lStartTimeADC += static_cast<long>(shift);
        roDuration = static_cast<long>(up10(static_cast<double>(roDuration) + shift));
    }

    // With the ramp-down outside, the owner must leave room for it after the block; the ramp time
    // reported here tells how much.
    if (m_bLastRampDownOutsideSBB) {
        setDurationPerRequest(m_lStartTimeRO + roDuration);
        setRampTimeOutsideSBB(roRampDown);
    } else {
        setDurationPerRequest(m_lStartTimeRO + roDuration + roRampDown);
        setRampTimeOutsideSBB(0);
    }
    // Includes the whole ramp-down even when that lies outside the block, so the owner must not
    // add it again.
    m_dROMomentAfterPhaseStabADC =
        m_dROMomentBeforePhaseStabADC + lobeMoment + trapezoidMoment(roRampUp, roDuration, roRampDown, a);

    if (!m_sP_ROP.prepAmplitude(lobeRampUp, lobeDuration, lobeRampDown, lobeAmplitude))
        return failEvent("m_sP_ROP.prepAmplitude", m_sP_ROP.getNLSStatus(), true, lim);
    // Joined lobes do not start or end at zero, so each check is given the amplitude of its
    // neighbour: a after the prephaser, lobeAmplitude before the readout.
    if (!(extended ? m_sP_ROP.check(0.0, a) : m_sP_ROP.check()))
        return failEvent("m_sP_ROP.check", m_sP_ROP.getNLSStatus(), true, lim);
    if (!m_sP_RO.prepAmplitude(roRampUp, roDuration, roRampDown, a))
        return failEvent("m_sP_RO.prepAmplitude", m_sP_RO.getNLSStatus(), true, lim);
    if (!(extended ? m_sP_RO.check(lobeAmplitude, 0.0) : m_sP_RO.check()))
        return failEvent("m_sP_RO.check", m_sP_RO.getNLSStatus(), false, lim);
    dumpResults(lim, halfMoment, difference);

    if (expo) {
        expo->setNoOfImagScanPerPhaseStabScan(prot.contrasts);
        expo->setPhaseStabScanPosition(1);
    }
    m_NLSStatus = status::ok;
    // Reached only when both pulses passed; the reset at the top keeps an earlier success from
    // surviving a failed prep.
    setPrepared(true);
    return true;
}

// Called before the switch is tested, so the imports are dumped even with phase stabilisation off.
template <class Names> void PhaseStabScan<Names>::dumpImports(SeqLim& lim) const
{
    using namespace phase_stab_detail;
    if (!dumped(lim, dumpImported))
        return;
    const std::string n = std::string(Names::className) + "::prep";
    const char* s = n.c_str();
    blockTrace(traceInfo, "\n\n");
    blockTrace(traceInfo, "%s * ------------------------------------------------------------------ *\n", s);
    blockTrace(traceInfo, "%s *                  Imported Parameter                                *\n", s);
    blockTrace(traceInfo, "%s * ------------------------------------------------------------------ *\n", s);
    blockTrace(traceInfo, "%s m_lStartTime                    = %8ld [us]\n", s, m_lStartTime);
    blockTrace(traceInfo, "%s m_lTimeOfLastKernelADCInSBB     = %8ld [us]\n", s, m_lTimeOfLastKernelADCInSBB);
    blockTrace(traceInfo, "%s m_dFactorForPixelSizeRO         = %11.6f \n", s, m_dFactorForPixelSizeRO);
    blockTrace(traceInfo, "%s m_dROMomentBeforePhaseStabADC   = %11.6f [mT/m * us]\n", s,
               m_dROMomentBeforePhaseStabADC);
    blockTrace(traceInfo, "%s * ------------------------------------------------------------------ *\n", s);
}

// Needs the final pulses, since it reads ramps and amplitudes back from them rather than from
// prep's local values.
template <class Names> void PhaseStabScan<Names>::dumpResults(SeqLim& lim, double halfMoment, double difference) const
{
    using namespace phase_stab_detail;
    const std::string n = std::string(Names::className) + "::prep";
    const char* s = n.c_str();
    const auto frame = [s](const char* title) {
        blockTrace(traceInfo, "\n\n");
        blockTrace(traceInfo, "%s * ------------------------------------------------------------------ *\n", s);
        blockTrace(traceInfo, "%s", title);
        blockTrace(traceInfo, "%s * ------------------------------------------------------------------ *\n", s);
    };
    const auto closing = [s]() {
        blockTrace(traceInfo, "%s * ------------------------------------------------------------------ *\n", s);
    };
    if (dumped(lim, dumpIntermediate)) {
        char title[traceTextSize];
        // Formatted beforehand because frame prints the title as an argument, not as a format; a
        // title longer than the buffer is cut.
        std::snprintf(title, sizeof title,
                      "%s *                  Intermediate Results                              *\n", s);
        frame(title);
        blockTrace(traceInfo, "%s dHalfROMoment                   = %11.6f \n", s, halfMoment);
        blockTrace(traceInfo, "%s dDifferenceInROMoments          = %11.6f \n", s, difference);
        closing();
    }
    if (!dumped(lim, dumpExported))
        return;
    char title[traceTextSize];
    std::snprintf(title, sizeof title, "%s *                  Exported Parameter                                *\n",
                  s);
    frame(title);
    const auto lobe = [s](const char* name, const sGRAD_PULSE_BASE& g) {
        const std::string event = name;
        blockTrace(traceInfo, "%s %-32s= %8ld [us] \n", s, (event + ".getRampUpTime()").c_str(), g.getRampUpTime());
        blockTrace(traceInfo, "%s %-32s= %8ld [us] \n", s, (event + ".getDuration()").c_str(), g.getDuration());
        blockTrace(traceInfo, "%s %-32s= %8ld [us] \n", s, (event + ".getRampDownTime()").c_str(), g.getRampDownTime());
        blockTrace(traceInfo, "%s %-32s= %11.6f[mT/m] \n\n", s, (event + ".getAmplitude()").c_str(), g.getAmplitude());
    };
    blockTrace(traceInfo, "%s m_ADC.getDuration()             = %11.6f [us] \n\n", s, m_ADC.getDuration());
    lobe("m_sP_ROP", m_sP_ROP);
    lobe("m_sP_RO", m_sP_RO);
    blockTrace(traceInfo, "%s m_lStartTimeROP                 = %8ld [us] \n", s, m_lStartTimeROP);
    blockTrace(traceInfo, "%s m_lStartTimeRO                  = %8ld [us] \n", s, m_lStartTimeRO);
    blockTrace(traceInfo, "%s m_lStartTimeADC                 = %8ld [us] \n", s, m_lStartTimeADC);
    blockTrace(traceInfo, "%s m_dROMomentAfterPhaseStabADC    = %11.6f [mT/m * us]\n", s, m_dROMomentAfterPhaseStabADC);
    blockTrace(traceInfo, "%s m_lSBBDurationPerRequest_us     = %8ld [us] \n", s, m_lSBBDurationPerRequest_us);
    closing();
}

// The raw-data header follows the kernel's first readout, marked as a phase-stabilisation scan; the flags that close
// a Fourier transform move from the imaging echo to this one, unless this is a reference scan.
template <class Names> void PhaseStabScan<Names>::copyKernelHeader(MrProt& prot)
{
    MdhProxy& kernel = m_ps_First_Kernel_ADC->getMDH();
    MdhProxy& own = m_ADC.getMDH();
    // Must come first: it overwrites whatever this header held, and it has to pick up the closing
    // flags before the loop below removes them from the kernel's header.
    own = kernel;
    own.addToEvalInfoMask(MDH_PHASESTABSCAN);
    // Measured to the middle of the ADC: 5000 us to the block, ADC start 420 and duration 3840
    // give 5000 + 420 + 1920 = 7340.
    own.setTimeSinceLastRF(m_lTimeFromRFToStartSBB + m_lStartTimeADC + static_cast<long>(0.5 * m_ADC.getDuration()));
    own.setKSpaceCentreColumn(static_cast<long>(static_cast<double>(prot.kSpace().baseResolution) * 0.5));
    own.setCutOffData(0, 0);
    if (kernel.isInEvalInfoMask(MDH_REFPHASESTABSCAN))
        own.deleteFromEvalInfoMask(MDH_PHASCOR);
    // This changes the kernel's own header, so the owner has to set the flags anew for each kernel
    // that closes a transform. On a reference scan the flag ends up in neither header.
    for (MdhFlag closing : {MDH_PHASEFFT, MDH_D3FFT}) {
        if (!kernel.isInEvalInfoMask(closing))
            continue;
        kernel.deleteFromEvalInfoMask(closing);
        if (own.isInEvalInfoMask(MDH_REFPHASESTABSCAN))
            own.deleteFromEvalInfoMask(closing);
    }
    // The copied header may already carry these flags, so they are removed explicitly when this
    // scan is not the last.
    if (m_bLastScanInConcat)
        own.addToEvalInfoMask(MDH_LASTSCANINCONCAT);
    else
        own.deleteFromEvalInfoMask(MDH_LASTSCANINCONCAT);
    if (m_bLastScanInMeas)
        own.addToEvalInfoMask(MDH_LASTSCANINMEAS);
    else
        own.deleteFromEvalInfoMask(MDH_LASTSCANINMEAS);
}

// Does not look at the prepared state; prot and slice must not be null, and the owner calls it
// only after a prep that prepared the gradients.
template <class Names> bool PhaseStabScan<Names>::run(MrProt* prot, SeqLim*, SeqExpo*, sSLICE_POS* slice)
{
    using namespace phase_stab_detail;
    if (m_ps_First_Kernel_ADC)
        copyKernelHeader(*prot);
    // prepNeg works from the set event before the spoil phase is added to it. The spoil phase then
    // goes in with opposite signs, so that the receiver follows the RF phase during the ADC and is
    // set back afterwards.
    m_ADCzSet.prepSet(*slice, m_ADC, m_sP_RO);
    m_ADCzNeg.prepNeg(m_ADCzSet, m_ADC);
    m_ADCzSet.setPhase(wrapToTurns(m_ADCzSet.getPhase() + m_dRFSpoilPhase, phaseModulus));
    m_ADCzNeg.setPhase(wrapToTurns(m_ADCzNeg.getPhase() - m_dRFSpoilPhase, phaseModulus));
    const long adcStart = m_lStartTime + m_lStartTimeADC;
    insertGradient(m_lStartTime + m_lStartTimeROP, m_sP_ROP);
    insertGradient(m_lStartTime + m_lStartTimeRO, m_sP_RO);
    fRTEI(adcStart, &m_ADCzSet, nullptr, &m_ADC);
    // Rounded up to a whole microsecond so that the phase is not reset while the ADC still
    // samples: 3891.2 us gives 3892.
    fRTEI(adcStart + static_cast<long>(std::ceil(m_ADC.getDuration())), &m_ADCzNeg);
    return true;
}
