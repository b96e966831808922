// Event timing of one line of the flow-compensated kernel, the phase-stabilisation placement, and the duration and
// energy of one kernel call.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"

#include "platform/blocks/SeqBuildBlockCSat.h"
#include "platform/blocks/SeqBuildBlockMSat.h"
#include "platform/blocks/SeqBuildBlockRSat.h"
#include "platform/blocks/SeqBuildBlockSpoilGrad.h"
#include "platform/blocks/SeqBuildBlockTSat.h"
#include "platform/protocol/MrProt.h"
#include "platform/system/HardwareProxies.h"
#include "src/common/RasterRounding.h"
#include "src/common/Trace.h"
#include "src/kernels/flow_compensated/FCKernelConstants.h"

#include <algorithm>
#include <cmath>
#include <iostream>

using namespace fc_kernel;

namespace {

// Lays out one line on the event block's clock, starting from the excitation and the requested
// echo times. The readouts are fixed first; lobes before them are placed backwards from the
// readout, and rewinders, spoiler and phase stabilization follow it. From the latest of these ends
// come m_RFSpacing, the step from one line to the next, and m_KernelTimeBasic, the full length of
// a line, which together give the duration of a call. The gradients must already be prepared, and
// m_MaxBPGradDuration must hold the longest bipolar pair per axis, because placement reserves room
// for it. A layout that doesn't fit sets a status and returns false.
constexpr long readoutEarly_us = 10; // the readout starts up to this much before its echo position asks

long R10(double t)
{
    return fRoundUpToGradientRaster(t);
}
long endOf(const sGRAD_PULSE_BASE& g)
{
    return g.getStartTime() + g.getTotalTime();
}
// Duration covers ramp-up and flat top, and total time adds the ramp-down. A pulse starting at 100
// with duration 500 and ramp-down 80 leaves its flat top at 600 and ends at 680.
long flatTopEnd(const sGRAD_PULSE_BASE& g)
{
    return g.getStartTime() + g.getDuration();
}
double endOf(const sREADOUT& r)
{
    return static_cast<double>(r.getStartTime()) + r.getDuration();
}
void endAt(sGRAD_PULSE_BASE& g, long t)
{
    g.setStartTime(t - g.getTotalTime());
}
// A zero amplitude on either side counts as not the same sign.
bool sameSign(const sGRAD_PULSE_BASE& a, const sGRAD_PULSE_BASE& b)
{
    return a.getAmplitude() * b.getAmplitude() > 0.0;
}

// Places a readout so that its echo column falls at `echo`, with its frequency/phase events around it.
void placeReadout(sREADOUT& adc, sFREQ_PHASE& set, sFREQ_PHASE& neg, long echo, double asymmetry)
{
    // Asymmetry is the fraction of the readout lying before the echo. For an echo at 5004,
    // duration 2560 and asymmetry 0.5, the sum is 5004 - 1280 - 10 = 3714, which a 10 us raster
    // rounds up to 3720.
    adc.setStartTime(
        R10(static_cast<double>(echo - static_cast<long>(adc.getDuration() * asymmetry) - readoutEarly_us)));
    set.setStartTime(adc.getStartTime());
    neg.setStartTime(adc.getStartTime() + adc.getRoundedDuration());
}

// No gradient but the readout's may start before this time.
long readoutWindowEnd(const sREADOUT& adc, long echo)
{
    // With an early echo the window closes before the readout does. For an echo at 5000, duration
    // 2560 and asymmetry 0.25, the readout runs from 4350 to 6910, but the window ends at 5000 +
    // 1280 - 10 = 6270. Other gradients may then overlap the readout's tail.
    const double halfWindow = static_cast<double>(echo + static_cast<long>(adc.getDuration() / 2) - readoutEarly_us);
    return R10(std::min(halfWindow, endOf(adc)));
}

} // namespace

// Works in dependency order, since later placements read the start times set by earlier ones. It
// also changes some pulses: the helpers may shorten m_RO and prepare the dephaser or the spoiler
// again. On false, the members keep a partly updated layout.
bool SeqBuildBlockZEBFCKernel::prepTiming(MrProt* prot)
{
    SeqBuildBlockHadamard& E = m_SBBExcitation[0];
    const long S = E.getlStartTimeInEventBlock();
    const long C = E.getlRFCenterTime();
    const long K = E.getlRFLockTime();
    const GradAxisDataForSBBExcitation G = E.getGSData();
    const bool twoContrasts = m_Contrasts == 2;
    const long dimension = prot->kSpace().dimension;

    m_SSRefoc.setStartTime(S + G.getlBusyTime());
    m_SSComp.setStartTime(endOf(m_SSRefoc));

    m_echostart = S + C + firstEchoTime(prot);
    placeReadout(m_Readout, m_ADC01zSet, m_ADC01zNeg, m_echostart, m_Asymmetry);
    m_ADCEndNoOS = readoutWindowEnd(m_Readout, m_echostart);

    endAt(m_TAB3D, m_Readout.getStartTime());
    // The slice bipolar pair shares the time after the refocusing lobe's start, so the partition
    // table may not begin until the longest pair would have ended.
    if (m_TAB3D.getStartTime() < m_SSRefoc.getStartTime() + m_MaxBPGradDuration[DIR_SLICE]) {
        setNLSStatus(status::flowCompLobe);
        return false;
    }
    if (twoContrasts) {
        m_echostart2 = S + C + prot->te()[1];
        placeReadout(m_Readout2, m_ADC02zSet, m_ADC02zNeg, m_echostart2, m_Asymmetry);
        // The second echo time is too short if the first readout is still running when the second
        // has to start.
        if (endOf(m_Readout) > static_cast<double>(m_Readout2.getStartTime())) {
            setNLSStatus(status::flowCompLobe);
            return false;
        }
    }

    // The ramp ends as the readout opens, so data is taken on the flat top. Compensation and
    // dephaser are then chained backwards without gaps.
    m_RO.setStartTime(m_Readout.getStartTime() - m_RO.getRampUpTime());
    endAt(m_ROComp, m_RO.getStartTime());
    endAt(m_RODephas, m_ROComp.getStartTime());
    // Between the end of the RF lock time and the readout there must be room for the longest read
    // pair plus the ramp.
    if (m_Readout.getStartTime() - K - S < m_MaxBPGradDuration[DIR_READOUT] + m_RO.getRampUpTime()) {
        setNLSStatus(status::flowCompLobe);
        return false;
    }
    if (twoContrasts) {
        m_RO2.setStartTime(m_Readout2.getStartTime() - m_RO2.getRampUpTime());
        // Four lobes fill the gap between the two read gradients: two are chained forwards from
        // the first, two backwards from the second. They fit when the inner two don't overlap;
        // touching is allowed.
        m_ROComp2.setStartTime(endOf(m_RO));
        m_ROComp2a.setStartTime(endOf(m_ROComp2));
        endAt(m_ROComp2c, m_RO2.getStartTime());
        endAt(m_ROComp2b, m_ROComp2c.getStartTime());
        if (m_ROComp2b.getStartTime() < endOf(m_ROComp2a)) {
            setNLSStatus(status::flowCompLobe);
            if (!m_ContextPrepForDialog)
                SEQ_TRACE_INFO("cannot fit: %ld in %ld", endOf(m_ROComp2a), m_ROComp2b.getStartTime());
            return false;
        }
    }

    endAt(m_TABPE, m_RO.getStartTime());
    // The longest phase pair has to fit between the end of the RF lock time and the start of the
    // phase table.
    if (m_TABPE.getStartTime() - m_MaxBPGradDuration[DIR_PHASE] < K + S) {
        setNLSStatus(status::flowCompLobe);
        return false;
    }
    m_TABPERefoc.setStartTime(twoContrasts ? R10(endOf(m_Readout2)) : m_ADCEndNoOS);

    if (!placeRewindersAndSpoiler(prot))
        return false;
    // Needs the start times of spoiler and rewinders, so it follows their placement. It comes
    // before the late phase stabilization, which may only move its own gradient.
    if (!checkReadoutWindows(prot))
        return false;
    if (m_PhaseStabilization && !placePhaseStabilization(K + S))
        return false;

    m_SSpoil.setStartTime(std::max(m_SSpoil.getStartTime(), flatTopEnd(m_PhaseStabRO)));
    // On a shared axis the spoiler's flat top waits until the stabilization gradient has ramped
    // down; the two ramps may overlap.
    if (m_PhaseStabilization && m_SSpoil.getAxis() == SEQ::AXIS_READOUT)
        m_SSpoil.setStartTime(std::max(m_SSpoil.getStartTime(), endOf(m_PhaseStabRO) - m_SSpoil.getRampUpTime()));

    m_RFSpacing = dimension == SEQ::DIM_3 ? flatTopEnd(m_TAB3DRefoc) : 0;
    m_RFSpacing = std::max({m_RFSpacing, flatTopEnd(m_SSpoil), flatTopEnd(m_PhaseStabRO), flatTopEnd(m_TABPERefoc)});
    // The receiver needs a pause before the next RF pulse, counted from whichever readout comes
    // last: the stabilization readout if it was placed late, otherwise the last imaging readout.
    sREADOUT& last = m_PhaseStabilization && !m_PhaseStabilizationBeforeROSelected ? m_PhaseStabReadout : lastReadout();
    m_RFSpacing = prepEndTiming(m_RFSpacing, last);

    // In segmented 2D the spoiler is tied to the next excitation instead of to the readout, so it
    // is placed again from m_RFSpacing and the slice rewinder is moved to end where it begins.
    if (dimension == SEQ::DIM_2 && m_Segments > 1) {
        // The slice spoiler ends its flat top at the next excitation, whose slice gradient it leads into.
        m_SSpoil.setStartTime(R10(static_cast<double>(m_RFSpacing - m_SSpoil.getDuration())));
        endAt(m_TAB3DRefoc, m_SSpoil.getStartTime());
        moveUpEndTime(m_SSpoil, lastReadoutGradient(), END_RAMP_DOWN);
        moveUpEndTime(m_SSpoil, m_TABPERefoc, END_RAMP_DOWN);
        moveUpEndTime(m_SSpoil, m_PhaseStabRO, END_RAMP_DOWN);
        m_RFSpacing = std::max(m_RFSpacing, flatTopEnd(m_SSpoil));
        m_KernelTimeBasic = endOf(m_SSpoil);
    } else {
        m_KernelTimeBasic =
            std::max({endOf(m_SSpoil), endOf(m_TABPERefoc), m_RFSpacing, endOf(m_TAB3DRefoc), endOf(m_PhaseStabRO)});
    }
    // The next line may overlap this one by at most the excitation's start offset and first ramp.
    // With a kernel time of 8000, offset 20 and ramp-up 100, the spacing is at least 7880.
    m_RFSpacing = std::max(m_RFSpacing, m_KernelTimeBasic - S - G.getlFirstRampUpTime());
    // A saturation pulse between the lines rules out that overlap, so the spacing becomes the
    // whole kernel time.
    if (isSatPulseInKernel())
        m_RFSpacing = m_KernelTimeBasic;
    calcDurationPerRequest();
    return true;
}

bool SeqBuildBlockZEBFCKernel::placeRewindersAndSpoiler(MrProt* prot)
{
    const bool twoContrasts = m_Contrasts == 2;
    switch (prot->kSpace().dimension) {
    case SEQ::DIM_2:
        if (twoContrasts) {
            // A single segment lets the spoiler begin on the read gradient's ramp-down; with
            // several it may start as soon as the second readout has ended.
            m_SSpoil.setStartTime(m_Segments < 2 ? flatTopEnd(m_RO2) : R10(endOf(m_Readout2)));
            prepPhaseStabTiming(endOf(m_RO2), m_Readout2);
        } else if (!placeSingleContrastSpoiler()) {
            return false;
        }
        moveUpEndTime(m_SSpoil, lastReadoutGradient(), END_BOTH);
        moveUpEndTime(m_SSpoil, m_TABPERefoc, END_BOTH);
        m_TAB3DRefoc.setStartTime(m_SSpoil.getStartTime());
        return true;
    case SEQ::DIM_3:
        // If the dephaser opposes the read gradient, wait for the full ramp-down; otherwise follow
        // directly from the flat top. A zero product takes the second way.
        m_SSpoil.setStartTime(m_RO.getAmplitude() * m_PhaseStabDephase.getAmplitude() < 0.0 ? endOf(m_RO)
                                                                                            : flatTopEnd(m_RO));
        prepPhaseStabTiming(m_SSpoil.getStartTime(), m_Readout);
        m_TAB3DRefoc.setStartTime(R10(static_cast<double>(m_ADCEndNoOS)));
        return true;
    default:
        setNLSStatus(status::general, "SeqBuildBlockZEBFCKernel::prepTiming", "Dimension not allowed");
        return false;
    }
}

bool SeqBuildBlockZEBFCKernel::placeSingleContrastSpoiler()
{
    m_SSpoil.setStartTime(m_Segments < 2 ? flatTopEnd(m_RO) : m_ADCEndNoOS);
    long t = 0;
    if (sameSign(m_RO, m_PhaseStabDephase)) {
        // The readout flat top is cut at the end of the readout window; the dephaser takes up the moment cut off.
        const long cut = flatTopEnd(m_RO) - m_ADCEndNoOS;
        // With a flat top ending at 6400 and a window ending at 6270, the cut is 130. At 10 mT/m
        // the dephaser then gains 1300 in moment, so the total on the read axis is kept.
        m_RO.setDuration(m_RO.getDuration() - cut);
        if (!checked(m_RO, m_RO.prep()))
            return false;
        const double moment = m_PhaseStabDephase.getMomentumTOT() + m_RO.getAmplitude() * static_cast<double>(cut);
        if (!checked(m_PhaseStabDephase, m_PhaseStabDephase.prepSymmetricTOTShortestTime(moment)))
            return false;
        // Delays the dephaser by the part of its duration that exceeds the time from the spoiler's
        // start to the end of the read gradient. A spoiler start of 6270, a read end of 6350 and a
        // duration of 300 give 6270 + 220 = 6490.
        t = m_SSpoil.getStartTime() +
            std::max(0L, m_PhaseStabDephase.getDuration() - (endOf(m_RO) - m_SSpoil.getStartTime()));
    } else {
        t = m_PhaseStabilization ? endOf(m_RO) : flatTopEnd(m_RO);
    }
    prepPhaseStabTiming(t, m_Readout);
    // A dephaser whose flat top would end before the read gradient is over is moved later, so that
    // both times coincide.
    if (m_PhaseStabilization && m_PhaseStabDephase.getStartTime() + m_PhaseStabDephase.getDuration() < endOf(m_RO))
        prepPhaseStabTiming(endOf(m_RO) - m_PhaseStabDephase.getDuration(), m_Readout);
    if (m_Segments == 1)
        m_SSpoil.setStartTime(std::max(m_SSpoil.getStartTime(), endOf(m_RO) - m_SSpoil.getRampUpTime()));
    return true;
}

// Rejects a layout in which another gradient starts inside the readout window. Otherwise it turns
// the part of the readout after that start into columns to discard, and leaves the usable length
// in m_duration, where a second contrast overwrites the first.
bool SeqBuildBlockZEBFCKernel::checkReadoutWindow(MrProt* prot, sREADOUT& adc, long windowEnd, long nonReadoutStart,
                                                  const char* label)
{
    if (nonReadoutStart < windowEnd) {
        setNLSStatus(status::general);
        if (!m_ContextPrepForDialog) {
            SEQ_TRACE_INFO("Non-RO pulses start too early during ADC Period. ");
            SEQ_TRACE_INFO("This is an internal design error, reload with default protocol.");
            SEQ_TRACE_INFO("Duration: %ld and %s: %ld", nonReadoutStart, label, windowEnd);
        }
        return false;
    }
    m_duration = nonReadoutStart - adc.getStartTime();
    const double resolution = static_cast<double>(prot->kSpace().baseResolution);
    // With 256 columns, a readout of 2560 and 1920 usable, 256 * (1 - 0.75) = 64 columns are cut.
    // A gradient starting after the readout's end gives a negative number, which is raised to zero
    // below.
    const long cut = static_cast<long>(resolution * (1.0 - static_cast<double>(m_duration) / adc.getDuration()));
    adc.getMDH().setPostCutOff(std::max(0L, cut));
    return true;
}

bool SeqBuildBlockZEBFCKernel::checkReadoutWindows(MrProt* prot)
{
    const long firstNonReadout =
        std::min({m_SSpoil.getStartTime(), m_TABPERefoc.getStartTime(), m_TAB3DRefoc.getStartTime()});
    if (m_Contrasts != 2)
        return checkReadoutWindow(prot, m_Readout, m_ADCEndNoOS, firstNonReadout, "ADCEndNoOS");
    // For two contrasts the rewinders follow the second readout, so the first is measured against
    // its own rounded end.
    if (!checkReadoutWindow(prot, m_Readout, m_ADCEndNoOS, R10(endOf(m_Readout)), "ADCEndNoOS"))
        return false;
    m_ADCEndNoOS2 = readoutWindowEnd(m_Readout2, m_echostart2);
    return checkReadoutWindow(prot, m_Readout2, m_ADCEndNoOS2, firstNonReadout, "ADCEndNoOS2");
}

// Tries to fit the stabilization readout in front of the read dephaser and falls back to a place
// behind the imaging readout. The late branch relies on prepPhaseStabTiming having set a first
// start time for m_PhaseStabRO.
bool SeqBuildBlockZEBFCKernel::placePhaseStabilization(long lockTime)
{
    const long Q =
        m_PhaseStabEarlyPre.getTotalTime() + m_PhaseStabEarlyRO.getTotalTime() + m_PhaseStabEarlyPost.getTotalTime();
    const long dephaserStart = m_RODephas.getStartTime();
    // The three early lobes end at the dephaser. With lengths 300, 700 and 300 and a dephaser at
    // 3000, they start at 1700, 2000 and 2700. The RF lock must then be over before 1700 and the
    // slice compensation before 2000, when the early read gradient begins.
    const bool early = m_PhaseStabilizationBeforeROAllowed && lockTime < dephaserStart - Q &&
                       endOf(m_SSComp) < dephaserStart + m_PhaseStabEarlyPre.getTotalTime() - Q;
    sREADOUT* reference = nullptr;
    if (early) {
        if (isDebug(debugPhaseStab))
            std::cout << sourcePath << ".cpp: PhaseStab before ReadOut" << std::endl;
        m_PhaseStabilizationBeforeROSelected = true;
        m_PhaseStabEarlyPre.setStartTime(dephaserStart - Q);
        m_PhaseStabEarlyRO.setStartTime(dephaserStart - m_PhaseStabEarlyRO.getTotalTime() -
                                        m_PhaseStabEarlyPost.getTotalTime());
        m_PhaseStabEarlyPost.setStartTime(dephaserStart - m_PhaseStabEarlyPost.getTotalTime());
        m_PhaseStabEarlyReadout.setStartTime(m_PhaseStabEarlyRO.getStartTime() + m_PhaseStabEarlyRO.getRampUpTime());
        if (m_SSpoil.getAxis() == SEQ::AXIS_READOUT) {
            // Keeps the size of the spoiler's moment but gives it the sign of the read gradient,
            // so that the two add up on that axis instead of cancelling.
            const double moment = std::copysign(m_SSpoil.getMomentumTOT(), m_RO.getAmplitude());
            if (!checked(m_SSpoil, m_SSpoil.prepSymmetricTOTShortestTime(moment)))
                return false;
        }
        reference = &m_PhaseStabEarlyReadout;
    } else {
        if (isDebug(debugPhaseStab))
            std::cout << sourcePath << ".cpp: PhaseStab after ReadOut" << std::endl;
        m_PhaseStabilizationBeforeROSelected = false;
        // The stabilization flat top waits for both rewinders to end. Its earlier position is part
        // of the maximum, so this step can delay it but not bring it forward.
        const long t = std::max(
            {endOf(m_TABPERefoc), endOf(m_TAB3DRefoc), m_PhaseStabRO.getStartTime() + m_PhaseStabRO.getRampUpTime()});
        m_PhaseStabRO.setStartTime(t - m_PhaseStabRO.getRampUpTime());
        m_PhaseStabReadout.setStartTime(t);
        reference = &m_PhaseStabReadout;
    }
    m_PhasStabzSet.setStartTime(reference->getStartTime());
    m_PhasStabzNeg.setStartTime(reference->getStartTime() + reference->getRoundedDuration());
    return true;
}

// Places dephaser, stabilization gradient and readout from time t, keeping the receiver's minimum
// pause after the previous readout. Returns the end of the stabilization gradient.
long SeqBuildBlockZEBFCKernel::prepPhaseStabTiming(long t, sREADOUT& previous)
{
    const long start = R10(static_cast<double>(t));
    // Without stabilization the objects still get a common start, because prepTiming reads their
    // times whether or not they are used.
    if (!m_PhaseStabilization) {
        m_PhaseStabReadout.setStartTime(start);
        m_PhaseStabRO.setStartTime(start);
        m_PhaseStabDephase.setStartTime(start);
        m_PhasStabzSet.setStartTime(start);
        m_PhasStabzNeg.setStartTime(start);
        return start;
    }
    m_PhaseStabDephase.setStartTime(start);
    long h = 0;
    if (m_PhaseStabDephase.getAmplitude() * m_PhaseStabRO.getAmplitude() >= 0.0) {
        // The readout gradient may begin on the dephaser's ramp-down.
        h = std::max(start + m_PhaseStabDephase.getDuration() +
                         std::max(m_PhaseStabDephase.getRampDownTime(), m_PhaseStabRO.getRampUpTime()),
                     start + m_PhaseStabDephase.getRampUpTime());
    } else {
        // Opposite signs must not overlap. For a start at 6000, duration 400, ramp-down 80 and
        // ramp-up 100, the flat top begins at 6580, against 6500 when the ramps may overlap.
        h = endOf(m_PhaseStabDephase) + m_PhaseStabRO.getRampUpTime();
    }
    static const RX4Proxy receiver;
    const double dwell_us = static_cast<double>(previous.getDwellTime()) * 1e-3 / m_ADCOSFactor;
    const double gap = receiver.getMinDurationBetweenReadoutAndReadout(dwell_us);
    // Adds just the missing part of the pause: if 50 is required and 20 is already there, the
    // readout moves by 30, then up to the raster. A longer pause gives a negative value and no
    // shift.
    const double wanted = gap - (static_cast<double>(h) - endOf(previous));
    h += R10(std::max(wanted, 0.0));
    m_PhaseStabReadout.setStartTime(h);
    m_PhaseStabRO.setStartTime(h - m_PhaseStabRO.getRampUpTime());
    m_PhasStabzSet.setStartTime(h);
    m_PhasStabzNeg.setStartTime(h + m_PhaseStabReadout.getRoundedDuration());
    return endOf(m_PhaseStabRO);
}

long SeqBuildBlockZEBFCKernel::prepEndTiming(long t, sREADOUT& last)
{
    static const RX4Proxy receiver;
    const long lastEnd = static_cast<long>(endOf(last));
    const double gap = static_cast<double>(t - lastEnd);
    const double minimum =
        receiver.getMinDurationBetweenReadoutAndRFPulse(static_cast<double>(last.getDwellTime()) * 1e-3);
    // Rounded a second time because the readout's end may lie off the raster. For t = 7000, an end
    // at 6995 and a minimum of 30, the sum 7025 becomes 7030. The result is never earlier than t.
    return R10(static_cast<double>(lastEnd + R10(std::max(gap, minimum))));
}

long SeqBuildBlockZEBFCKernel::inKernelSaturationDuration() const
{
    long perLine = 0;
    if (m_RegularSat) {
        for (int i = 0; m_pRSat && i < m_NoOfRSats; ++i)
            perLine += m_pRSat[i].getDurationPerRequest();
        for (SeqBuildBlock* block : {static_cast<SeqBuildBlock*>(m_pMSat), static_cast<SeqBuildBlock*>(m_pCSatWat),
                                     static_cast<SeqBuildBlock*>(m_pCSatFat)})
            if (block)
                perLine += block->getDurationPerRequest();
    }
    if (m_TSatRequired && m_pTSat)
        perLine += m_pTSat->getDurationPerRequest();
    // The spoiler gradient counts once per line, even when regular and travelling saturation are
    // both on.
    if ((m_RegularSat || m_TSatRequired) && m_pSpoilGrad)
        perLine += m_pSpoilGrad->getDurationPerRequest();
    return perLine;
}

long SeqBuildBlockZEBFCKernel::firstEchoTime(const MrProt* prot) const
{
    return prot->te()[0];
}

void SeqBuildBlockZEBFCKernel::calcDurationPerRequest()
{
    // One call plays each segment and preparation line once per encoding: 4 segments, 1
    // preparation and 2 encodings make 10 lines. Nine of them count with the spacing and one with
    // the full kernel time, so 8000 and 7880 give 78920 before saturation is added.
    const long n = (m_Segments + m_PrepScans) * m_NoOfVenc;
    setDurationPerRequest(m_KernelTimeBasic + (n - 1) * m_RFSpacing + n * inKernelSaturationDuration());
}

void SeqBuildBlockZEBFCKernel::setdEnergyPerRequest_Ws()
{
    double energy = 0.0;
    // Preparation lines have negative indices and use the first excitation's energy. One
    // preparation and 4 segments read the entries 0, 0, 1, 2 and 3.
    for (long i = -m_PrepScans; i < m_Segments; ++i)
        energy += static_cast<double>(m_NoOfVenc) * m_SBBExcitation[std::max(i, 0L)].getEnergyPerRequest();
    setEnergyPerRequest(energy);
}
