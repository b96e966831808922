// The encoding block: timing of the table, amplitudes per line, and the lobes in the owner's event block.

#include "src/kernels/susceptibility/SBBPhaseEncode.h"

#include "platform/blocks/BlockStatus.h"
#include "platform/events/EventBlock.h"
#include "platform/events/GradientSolvers.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/BlockTrace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* prepName = "SBBPhaseEncode::prep";
constexpr const char* updateName = "SBBPhaseEncode::updateAmplitude";

long truncate(double value)
{
    return static_cast<long>(value);
}

void traceFailure(const char* operation, const char* text, Status s)
{
    blockTrace(traceInfo, "%s %s:_NLS_0x%lx", operation, text, static_cast<unsigned long>(s));
}

} // namespace

SBBPhaseEncode::SBBPhaseEncode(SBBList* list)
    : SeqBuildBlock(list), m_sTB("phase encoding gradient"), m_sTB_FC("phase encoding gradient flow compensated")
{
    setIdent("SBBPhaseEncode");
}

// Both lobes take the limits of axis index 0, whether the block encodes lines or partitions. prep
// calls this before any timing, because both timing paths read the limits back from the lobes.
void SBBPhaseEncode::updateGradientPerformance(SEQ::Gradients mode)
{
    for (sGRAD_PULSE_TRAP* lobe : {&m_sTB, &m_sTB_FC}) {
        lobe->setMinRiseTime(getMinRiseTime(mode, 0));
        lobe->setMaxMagnitude(getMaxMagnitude(mode, 0));
    }
}

// Stores the status and returns false, so a caller can leave with one return. Failing trials are
// routine during a binary search and stay out of the trace unless traceInSearch is set.
bool SBBPhaseEncode::fail(const char* text, Status s, bool traceInSearch, const SeqLim& lim)
{
    setNLSStatus(s);
    if (traceInSearch || !lim.isContextPrepForBinarySearch())
        traceFailure(prepName, text, s);
    return false;
}

void SBBPhaseEncode::updateDuration()
{
    setDurationPerRequest(m_sTB.getTotalTime() + m_sTB_FC.getTotalTime());
}

bool SBBPhaseEncode::prepPlain(const SeqLim& lim)
{
    long ramp = 0;
    long duration = 0;
    // The direction is ascending for both table directions, because prep has already put a
    // descending table's sign into the step.
    const Status s = fGSLGetShortestTabTiming(m_dDeltaMoment * m_dFactorForPixelSize, SEQ::DIR_ASCENDING,
                                              m_dOffsetMoment * m_dFactorForOffsetMoment, m_lFirstLinParToMeasure,
                                              m_lLastLinParToMeasure, m_sTB.getMaxMagnitude(), m_sTB.getMinRiseTime(),
                                              &ramp, &duration);
    if (status::isFailure(s))
        return fail("Calculate of non-flow compensated encoding table failed", s, true, lim);
    m_lRampDuration = ramp;
    if (!m_sTB.prepAmplitude(ramp, duration, ramp, m_sTB.getMaxMagnitude()) || !m_sTB_FC.prepAmplitude(0, 0, 0, 0.0))
        return fail("Preparation of phase encoding gradient failed.\n", status::general, false, lim);
    return true;
}

// Two lobes of common ramps r and durations d1, d2 whose first moment vanishes at the echo, TE after the block's end,
// sized for the larger end moment of the table at the smaller of the two amplitude limits.
bool SBBPhaseEncode::prepFlowCompensated(double first, double last, const SeqLim& lim)
{
    // One ramp serves both lobes, long enough for the slower one to reach its full amplitude, on
    // the 10 us raster.
    const double r = double(RoundUpGRT(truncate(std::max(m_sTB.getMaxMagnitude() * m_sTB.getMinRiseTime(),
                                                         m_sTB_FC.getMaxMagnitude() * m_sTB_FC.getMinRiseTime()))));
    m_lRampDuration = truncate(r);
    const double E = std::min(m_sTB.getMaxMagnitude(), m_sTB_FC.getMaxMagnitude());
    if (std::fabs(E) < m_dEpsilon)
        return fail("Invalid maximum gradient amplitude encountered", block_status::badTrainSetting, false, lim);
    // The larger END moment by magnitude: the table usually reaches further on its negative side.
    const double G = -std::fabs(std::max(std::fabs(first), std::fabs(last)) / E);
    const double TE = double(m_lTimeToEcho);
    // With amplitudes -E and +E the lobes must give d2 - d1 = -G and a first moment of zero at the
    // echo, which leaves d1^2 + r d1 = G^2/2 - G (TE + r/2). U is the discriminant of that
    // quadratic. For r = 100, TE = 1000 and G = -100 it is 450000, so t1 = 285.41 and t2 = 385.41,
    // and the lobes get 290 and 390 us.
    const double U = 2.0 * G * G + r * r - 2.0 * r * G - 4.0 * TE * G;
    if (U < 0.0)
        return fail("Invalid arguennt for sqrt encountered", block_status::badTrainSetting, false, lim);
    const double t1 = (std::sqrt(U) - r) / 2.0;
    const double X = (2.0 * t1 - 2.0 * TE - r) / 2.0;
    const double S = std::sqrt(r * r + 4.0 * r * TE + 8.0 * r * t1 + 4.0 * TE * TE + 8.0 * t1 * t1) / 2.0;
    const double t2 = X > S ? X - S : X + S;
    const long d1 = RoundUpGRT(truncate(t1));
    const long d2 = RoundUpGRT(truncate(t2));
    long ramp = m_lRampDuration;
    // A lobe's duration includes its ramp up, so it cannot be shorter than the common ramp. Two
    // empty lobes are the one exception: the table then asks for practically no moment, and the
    // block takes no time.
    if (d1 < ramp || d2 < ramp) {
        if (std::fabs(double(d1)) < m_dEpsilon && std::fabs(double(d2)) < m_dEpsilon)
            ramp = 0;
        else
            return fail("Pulse duration shorter than ramp time.\n", status::general, false, lim);
    }
    m_lRampDuration = ramp;
    // Just the timing is fixed here; updateAmplitude sets the amplitudes line by line.
    if (!m_sTB.prepAmplitude(ramp, d1, ramp, 0.0) || !m_sTB_FC.prepAmplitude(ramp, d2, ramp, 0.0))
        return fail("Preparation of phase encoding gradient failed.\n", status::general, false, lim);
    return true;
}

bool SBBPhaseEncode::prep(MrProt* prot, SeqLim* lim, SeqExpo*)
{
    // Axis and table ends have to be set before prep, and with flow compensation the time to echo
    // too. The ends carry flags of their own since 0 is a valid index.
    if (m_eGradientAxis == undefinedAxis)
        return fail("No valid gradient axis has been defined.", block_status::badTrainSetting, false, *lim);
    if (m_bFlowComp && m_lTimeToEcho == -1)
        return fail("Time to echo has not been defined.", block_status::badTrainSetting, false, *lim);
    if (!m_bFirstDefined)
        return fail("First line or partition has not been defined.", block_status::badTrainSetting, false, *lim);
    if (!m_bLastDefined)
        return fail("Last line or partition has not been defined.", block_status::badTrainSetting, false, *lim);
    m_eDimension = prot->kSpace().dimension;
    updateGradientPerformance(static_cast<SEQ::Gradients>(prot->gradSpec().mode));
    m_dDeltaMoment = m_eGradientAxis == lines ? fGSLGetPEDeltaMoment(prot) : fGSLGet3DDeltaMoment(prot);
    if (m_eTableDirection == SEQ::DIR_DESCENDING)
        m_dDeltaMoment = -m_dDeltaMoment;
    const double offset = m_dOffsetMoment * m_dFactorForOffsetMoment;
    const double first = m_dDeltaMoment * m_dFactorForPixelSize * double(m_lFirstLinParToMeasure) + offset;
    const double last = m_dDeltaMoment * m_dFactorForPixelSize * double(m_lLastLinParToMeasure) + offset;
    if (!(m_bFlowComp ? prepFlowCompensated(first, last, *lim) : prepPlain(*lim)))
        return false;
    updateDuration();
    setPrepared(true);
    return true;
}

// Flow-compensated lobes keep their length, which is tied to the echo condition, and the call
// still reports success. Otherwise a request of 443 becomes 450, and a shorter one than the
// present length changes nothing. The moment grows with the duration, so updateAmplitude has to
// follow.
bool SBBPhaseEncode::resize(long duration)
{
    if (m_bFlowComp)
        return true;
    const long wanted = RoundUpGRT(duration);
    if (m_sTB.getDuration() < wanted) {
        m_sTB.setDuration(wanted);
        updateDuration();
    }
    return true;
}

// Takes amplitude and time out of both lobes but leaves the block's requested duration as it was.
bool SBBPhaseEncode::disable()
{
    if (!m_sTB.prepAmplitude(0, 0, 0, 0.0)) {
        setNLSStatus(m_sTB.getNLSStatus());
        if (status::isFailure(m_sTB.getNLSStatus()))
            traceFailure("SBBPhaseEncode::disable", "Disabling gradient m_sTB failed", m_sTB.getNLSStatus());
        return false;
    }
    if (!m_sTB_FC.prepAmplitude(0, 0, 0, 0.0)) {
        setNLSStatus(m_sTB_FC.getNLSStatus(), "SBBPhaseEncode::disable", "Disabling gradient m_sTB_FC failed");
        return false;
    }
    return true;
}

bool SBBPhaseEncode::check()
{
    if (!m_sTB.check()) {
        setNLSStatus(m_sTB.getNLSStatus());
        if (status::isFailure(m_sTB.getNLSStatus()))
            traceFailure("SBBPhaseEncode::check", "m_sTB.check failed", m_sTB.getNLSStatus());
        return false;
    }
    if (m_bFlowComp && !m_sTB_FC.check()) {
        setNLSStatus(m_sTB_FC.getNLSStatus(), "SBBPhaseEncode::check", "m_sTB_FC.check failed");
        return false;
    }
    return true;
}

bool SBBPhaseEncode::checkLobe(sGRAD_PULSE_TRAP& lobe, const char* name)
{
    if (lobe.check())
        return true;
    setNLSStatus(lobe.getNLSStatus(), name, "");
    return false;
}

// Solves two conditions for fixed durations: the lobe moments A1 d1 and A2 d2 add up to M, and
// weighted by the distance of each lobe's centre from the echo they cancel. For r = 100, d1 = d2 =
// 200 and TE = 1000 the centres lie 1450 and 1150 us before the echo, and A1 = -6900 M / 360000
// and A2 = 8700 M / 360000 give moments of -3.83 M and 4.83 M.
bool SBBPhaseEncode::setFlowCompensatedAmplitudes(double M)
{
    const double d1 = double(m_sTB.getDuration());
    const double d2 = double(m_sTB_FC.getDuration());
    const double r = double(m_lRampDuration);
    const double TE = double(m_lTimeToEcho);
    const double f = -6.0 * r * d1 - 3.0 * d2 * d1 - 3.0 * d1 * d1;
    if (std::fabs(f) <= m_dEpsilon) {
        setNLSStatus(block_status::badTrainSetting, updateName, "Invalid divisor.");
        return false;
    }
    m_sTB.setAmplitude((3.0 * (r + d2) + 6.0 * TE) * M / f);
    if (!checkLobe(m_sTB, "m_sTB.check"))
        return false;
    const double h = d2 * (3.0 * (d2 + d1) + 6.0 * r);
    if (std::fabs(h) <= m_dEpsilon) {
        setNLSStatus(block_status::badTrainSetting, updateName, "Invalid divisor.");
        return false;
    }
    m_sTB_FC.setAmplitude((6.0 * (TE + d2) + 9.0 * r + 3.0 * d1) * M / h);
    return checkLobe(m_sTB_FC, "m_sTB_FC.check");
}

bool SBBPhaseEncode::updateAmplitude(long index)
{
    if (m_eDimension == SEQ::DIM_2 && m_eGradientAxis == partitions && index != 0) {
        setNLSStatus(block_status::badTrainSetting);
        traceFailure(updateName, "Partition index must be 0 for 2D imaging.", block_status::badTrainSetting);
        return false;
    }
    if (index < m_lFirstLinParToMeasure || index > m_lLastLinParToMeasure) {
        setNLSStatus(block_status::badTrainSetting);
        traceFailure(updateName, "Line / partition index out of range.", block_status::badTrainSetting);
        return false;
    }
    // The step already carries the sign of the table direction, so prep must have run before.
    const double M = double(index) * m_dDeltaMoment + m_dOffsetMoment;
    // A zero moment is settled before the flow-compensation divisors are reached, which would be
    // zero for lobes without duration.
    if (std::fabs(M) <= m_dEpsilon) {
        m_sTB.setAmplitude(0.0);
        m_sTB_FC.setAmplitude(0.0);
        return checkLobe(m_sTB, "m_sTB.check") && checkLobe(m_sTB_FC, "m_sTB_FC.check");
    }
    if (!m_bFlowComp) {
        m_sTB.prepMomentumTOT(M);
        return checkLobe(m_sTB, "m_sTB.check");
    }
    return setFlowCompensatedAmplitudes(M);
}

bool SBBPhaseEncode::run(MrProt*, SeqLim* lim, SeqExpo*, sSLICE_POS*)
{
    if (!isPrepared()) {
        setNLSStatus(block_status::badTrainSetting);
        blockTrace(traceInfo, "%s SBBReadOut not prepared, cannot execute", "");
        return false;
    }
    // -1 marks a start time that has not been set; 0 is a valid start.
    if (m_lStartTime == -1) {
        setNLSStatus(block_status::badTrainSetting);
        if (lim == nullptr || !lim->isContextPrepForBinarySearch())
            blockTrace(traceInfo, "%s No valid start time has been defined.", "");
        return false;
    }
    // The second lobe follows without a gap, as the flow-compensation formulas assume.
    const long second = m_lStartTime + m_sTB.getTotalTime();
    // Lines use the fifth argument of the event call and partitions the seventh; the readout block
    // puts its gradients into the sixth.
    if (m_eGradientAxis == lines) {
        fRTEI(m_lStartTime, nullptr, nullptr, nullptr, &m_sTB);
        if (m_bFlowComp)
            fRTEI(second, nullptr, nullptr, nullptr, &m_sTB_FC);
    } else {
        fRTEI(m_lStartTime, nullptr, nullptr, nullptr, nullptr, nullptr, &m_sTB);
        if (m_bFlowComp)
            fRTEI(second, nullptr, nullptr, nullptr, nullptr, nullptr, &m_sTB_FC);
    }
    return true;
}
