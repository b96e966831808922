/*
 * Models a trapezoidal gradient lobe: it turns a wanted timing, amplitude or moment into a
 * prepared lobe, integrates it, tests it against amplitude and rise-time limits, and plays it on
 * its axis. Setters withdraw the prepared state, and the prep variants set their values and end in
 * the plain prep(), which grants it again. The limits steer the solver-based variants and check(),
 * but prep() itself does not look at them. The table classes compute a moment from step, index,
 * offset and direction and hand it to the same moment-based preps; the readout class derives an
 * amplitude from the protocol.
 */
#include "platform/events/GradientPulse.h"

#include "platform/events/EventBlock.h"
#include "platform/events/EventStatus.h"
#include "platform/events/Gamma.h"
#include "platform/events/GradientSolvers.h"
#include "platform/events/Ident.h"
#include "platform/events/LobeShape.h"
#include "platform/protocol/MrProt.h"
#include "platform/system/HardwareProxies.h"

#include <algorithm>
#include <cmath>

namespace {

// Integral over [a, b] of f, which is a polynomial of at most third degree there (Simpson's rule is exact).
template <class F> double integrateSegment(F f, double a, double b)
{
    // Segments that a window clips away arrive here with b at or below a and must count as 0, not
    // as a negative area.
    if (b <= a)
        return 0.0;
    return (b - a) / 6.0 * (f(a) + 4.0 * f(0.5 * (a + b)) + f(b));
}

} // namespace

// The limits start at the gradient system's values for fast mode; setMaxMagnitude and
// setMinRiseTime replace them for this lobe alone.
sGRAD_PULSE_BASE::sGRAD_PULSE_BASE(const char* ident)
    : m_dMaxMagnitude(GPAProxy().getGradMaxAmpl(SEQ::GRAD_FAST)),
      m_dMinRiseTime(GPAProxy().getGradMinRiseTime(SEQ::GRAD_FAST))
{
    setIdent(ident);
}

void sGRAD_PULSE_BASE::setIdent(const char* ident)
{
    copyIdent(m_acIdent, ident);
}

void sGRAD_PULSE_BASE::setRampUpTime(long t)
{
    m_lRampUpTime = t;
    timingChanged();
}

void sGRAD_PULSE_BASE::setDuration(long t)
{
    m_lDuration = t;
    timingChanged();
}

void sGRAD_PULSE_BASE::setRampDownTime(long t)
{
    m_lRampDownTime = t;
    timingChanged();
}

void sGRAD_PULSE_BASE::setAmplitude(double amplitude)
{
    // Unlike the ramp and duration setters, this leaves the kept raster answer alone, since the
    // amplitude has no bearing on it.
    m_dAmplitude = amplitude;
    clearPrepared();
}

void sGRAD_PULSE_BASE::setMaxMagnitude(double amplitude)
{
    m_dMaxMagnitude = amplitude;
    clearPrepared();
}

void sGRAD_PULSE_BASE::setMinRiseTime(double riseTime)
{
    m_dMinRiseTime = riseTime;
    clearPrepared();
}

// Stores the status and returns whether it is a success, so that a method can record its outcome
// and return it in one statement.
bool sGRAD_PULSE_BASE::setStatus(Status s)
{
    m_lStatus = s;
    return status::isSuccess(s);
}

// Time counts from the lobe's own start, and the duration includes the ramp-up. With ramps of 100
// and a duration of 500, t = 550 lies halfway down the ramp and gives half the amplitude. A ramp
// of 0 is never divided by, because the flat-top test catches its corner first.
double sGRAD_PULSE_BASE::amplitudeAt(double t) const
{
    const double up = m_lRampUpTime;
    const double flatEnd = m_lDuration;
    const double end = getTotalTime();
    if (t < 0.0 || t > end)
        return 0.0;
    if (t < up)
        return m_dAmplitude * t / up;
    if (t <= flatEnd)
        return m_dAmplitude;
    return m_dAmplitude * (end - t) / m_lRampDownTime;
}

// Each segment of the trapezoid (ramp-up, flat top, ramp-down) is linear, so each integral is exact segment by segment.
template <class F> static double integrateLobe(const sGRAD_PULSE_BASE& lobe, long from, long to, F integrand)
{
    const double a = std::max(0L, from);
    const double b = std::min(lobe.getTotalTime(), to);
    const double corners[] = {0.0, double(lobe.getRampUpTime()), double(lobe.getDuration()),
                              double(lobe.getTotalTime())};
    double sum = 0.0;
    // Splitting at the corners keeps Simpson's rule exact, which it would not be across a kink.
    // For ramps of 100 and a duration of 500, a window from 50 to 300 gives the pieces 50 to 100
    // and 100 to 300, and an empty ramp-down.
    for (int i = 0; i < 3; ++i)
        sum += integrateSegment(integrand, std::max(a, corners[i]), std::min(b, corners[i + 1]));
    return sum;
}

double sGRAD_PULSE_BASE::getMomentumTOT() const
{
    // A ramp counts half its length, and the duration already holds the whole ramp-up. Ramps of
    // 100 and 200 with a duration of 500 give 500 - 50 + 100 = 550 times the amplitude.
    return m_dAmplitude * (m_lDuration - 0.5 * m_lRampUpTime + 0.5 * m_lRampDownTime);
}

double sGRAD_PULSE_BASE::getMomentum(long from, long to) const
{
    return integrateLobe(*this, from, to, [this](double t) { return amplitudeAt(t); });
}

double sGRAD_PULSE_BASE::getFirstMomentum(long lobeStart) const
{
    return getFirstMomentum(lobeStart, 0, getTotalTime());
}

// The window is relative to the lobe, while lobeStart moves the origin from which the time weight
// is measured. Linear amplitude times linear time is quadratic, still within the exact range of
// the integration.
double sGRAD_PULSE_BASE::getFirstMomentum(long lobeStart, long from, long to) const
{
    const double origin = lobeStart;
    return integrateLobe(*this, from, to, [this, origin](double t) { return amplitudeAt(t) * (origin + t); });
}

double sGRAD_PULSE_BASE::getMaxwellIntegral() const
{
    return getMaxwellIntegral(0, getTotalTime());
}

double sGRAD_PULSE_BASE::getMaxwellIntegral(long from, long to) const
{
    return integrateLobe(*this, from, to, [this](double t) {
        const double g = amplitudeAt(t);
        return g * g;
    });
}

bool sGRAD_PULSE_BASE::prep()
{
    // A duration equal to the ramp-up is allowed: it is a lobe without a flat top.
    const bool timingValid = m_lRampUpTime >= 0 && m_lRampDownTime >= 0 && m_lDuration >= m_lRampUpTime;
    if (!timingValid || !std::isfinite(m_dAmplitude))
        return setStatus(status::gradientTiming);
    if (!timingOnRaster())
        return setStatus(status::gradientRaster);
    m_bPrepared = true;
    return setStatus(status::ok);
}

// The answer is kept until a ramp or the duration is set again: an encoding table prepares the amplitude of each
// repetition's entry on one timing.
bool sGRAD_PULSE_BASE::timingOnRaster()
{
    // Only a positive answer is reused; a negative one is worked out again on the next call.
    if (!m_bTimingOnRaster)
        m_bTimingOnRaster =
            onGradientRaster(m_lRampUpTime) && onGradientRaster(m_lDuration) && onGradientRaster(m_lRampDownTime);
    return m_bTimingOnRaster;
}

bool sGRAD_PULSE_BASE::prep(long rampUp, long duration, long rampDown)
{
    setRampUpTime(rampUp);
    setDuration(duration);
    setRampDownTime(rampDown);
    return prep();
}

bool sGRAD_PULSE_BASE::prepAmplitude(double amplitude)
{
    setAmplitude(amplitude);
    return prep();
}

bool sGRAD_PULSE_BASE::prepAmplitude(long rampUp, long duration, long rampDown, double amplitude)
{
    setAmplitude(amplitude);
    return prep(rampUp, duration, rampDown);
}

bool sGRAD_PULSE_BASE::check(double fromLevel, double toLevel)
{
    // prep() serves here only to validate, so the flag is put back: checking a lobe must not make
    // it count as prepared.
    const bool wasPrepared = m_bPrepared;
    if (!prep())
        return false;
    m_bPrepared = wasPrepared;
    if (std::fabs(m_dAmplitude) > m_dMaxMagnitude * (1.0 + amplitudeTolerance))
        return setStatus(status::gradientAmplitude);
    // The levels are what the gradient holds before and after the lobe, so only the difference has
    // to be ramped. Going from 10 to 20 mT/m at 5 us per mT/m needs 50 us, where a start from 0
    // would need 100.
    const auto rampTooSteep = [this](double step, long ramp) {
        return std::fabs(step) * m_dMinRiseTime > ramp + rampTolerance_us;
    };
    if (rampTooSteep(m_dAmplitude - fromLevel, m_lRampUpTime) || rampTooSteep(m_dAmplitude - toLevel, m_lRampDownTime))
        return setStatus(status::gradientSlewRate);
    return setStatus(status::ok);
}

bool sGRAD_PULSE_BASE::prepSymmetricTOTShortestTime(double moment)
{
    LobeShape shape;
    if (!shortestSymmetricLobe(moment, m_dMaxMagnitude, m_dMinRiseTime, shape))
        return setStatus(status::gradientNoShape);
    // Dividing by the area of the shape found makes the lobe carry the requested moment with its
    // sign; a shape without area gets amplitude 0 instead of a division by 0.
    const double amplitude = shape.area() == 0.0 ? 0.0 : moment / shape.area();
    return prepAmplitude(shape.ramp, shape.ramp + shape.flat, shape.ramp, amplitude);
}

bool sGRAD_PULSE_BASE::prepMomentumTOT(double moment)
{
    const double area = m_lDuration - 0.5 * m_lRampUpTime + 0.5 * m_lRampDownTime;
    // A zero moment is answered before the area test, since even a lobe without area can carry it.
    if (moment == 0.0)
        return prepAmplitude(0.0);
    if (area <= 0.0)
        return setStatus(status::gradientNoShape);
    return prepAmplitude(moment / area);
}

bool sGRAD_PULSE_BASE::prepSymmetricTOTMaxMomentum(long totalTime, double factor)
{
    if (totalTime <= 0)
        return setStatus(status::gradientTotalTime);
    LobeShape shape;
    const double maxAmplitude = m_dMaxMagnitude * factor;
    if (!strongestSymmetricLobe(totalTime, maxAmplitude, m_dMinRiseTime, shape))
        return setStatus(totalTime % gradientRaster_us == 0 ? status::gradientTotalTime : status::gradientRaster);
    // The ramp may be too short to reach the maximum: 100 us at 5 us per mT/m allows 20 mT/m. A
    // rise time of 0 sets no such bound and must not be divided by.
    const double amplitude = m_dMinRiseTime > 0.0 ? std::fmin(maxAmplitude, shape.ramp / m_dMinRiseTime) : maxAmplitude;
    return prepAmplitude(shape.ramp, shape.ramp + shape.flat, shape.ramp, amplitude);
}

// The moment goes on the flat top, where the caller plays its pulse.
bool sGRAD_PULSE_BASE::prepSymmetricFLTExactMomentum(double moment, long totalTime)
{
    if (totalTime <= 0)
        return setStatus(status::gradientTotalTime);
    LobeShape shape;
    // Only the flat top counts here, so the ramps add area beyond the moment: 4000 on a flat top
    // of 400 gives amplitude 10.
    if (flatTopLobe(totalTime, moment, m_dMaxMagnitude, m_dMinRiseTime, shape))
        return prepAmplitude(shape.ramp, shape.ramp + shape.flat, shape.ramp, moment / shape.flat);
    // No flat top carries it: leave the lobe whose flat top carries the most, signed as asked, and say so.
    if (!strongestFlatTopLobe(totalTime, m_dMaxMagnitude, m_dMinRiseTime, shape))
        return setStatus(totalTime % gradientRaster_us == 0 ? status::gradientTotalTime : status::gradientRaster);
    const double strongest =
        m_dMinRiseTime > 0.0 ? std::fmin(m_dMaxMagnitude, shape.ramp / m_dMinRiseTime) : m_dMaxMagnitude;
    if (!prepAmplitude(shape.ramp, shape.ramp + shape.flat, shape.ramp, moment < 0.0 ? -strongest : strongest))
        return false;
    // This replaces the ok left by the preparation, while the fallback lobe stays prepared.
    // Callers have to read the status to tell this case from a lobe that could not be built.
    return setStatus(status::gradientExactMomentum);
}

bool sGRAD_PULSE_BASE::run(long t)
{
    // The lobe's own start time is added to t. The axis then selects the argument slot of fRTEI,
    // with any other axis value played as readout. The outcome is returned but not stored in the
    // lobe's status.
    const long start = t + m_lStartTime;
    switch (m_eAxis) {
    case SEQ::AXIS_PHASE:
        return status::isSuccess(fRTEI(start, nullptr, nullptr, nullptr, this));
    case SEQ::AXIS_SLICE:
        return status::isSuccess(fRTEI(start, nullptr, nullptr, nullptr, nullptr, nullptr, this));
    case SEQ::AXIS_READOUT:
    default:
        return status::isSuccess(fRTEI(start, nullptr, nullptr, nullptr, nullptr, this));
    }
}

// Encoding tables.

sGRAD_PULSE_TAB::sGRAD_PULSE_TAB(const char* ident, SEQ::GradientAxis axis) : sGRAD_PULSE_BASE(ident)
{
    setAxis(axis);
}

// With offset 100 and step 10, index 3 gives 130 ascending and 70 descending.
double sGRAD_PULSE_TAB::momentOfIndex(long index) const
{
    const double step = index * m_dDeltaMoment;
    return m_eDirection == SEQ::DIR_DESCENDING ? m_dOffsetMoment - step : m_dOffsetMoment + step;
}

bool sGRAD_PULSE_TAB::prepTable(long rampUp, long duration, long rampDown, double step, SEQ::Direction direction,
                                double offset, long index)
{
    m_eDirection = direction;
    m_dOffsetMoment = offset;
    // The timing has to be in place first, because the entry's amplitude is its moment divided by
    // the area of that timing.
    if (!prep(rampUp, duration, rampDown))
        return false;
    return prepTableEntry(step, index);
}

// Reuses the timing, direction and offset already set, so only the amplitude changes from entry to
// entry.
bool sGRAD_PULSE_TAB::prepTableEntry(double step, long index)
{
    m_dDeltaMoment = step;
    return prepMomentumTOT(momentOfIndex(index));
}

bool sGRAD_PULSE_TAB::prepTableShortestTime(double step, SEQ::Direction direction, double offset, long index)
{
    m_eDirection = direction;
    m_dOffsetMoment = offset;
    m_dDeltaMoment = step;
    // The timing is the shortest for this index only. A later prepTableEntry keeps it, and an
    // entry with a larger moment then gets a larger amplitude, which is compared with the limits
    // only in check().
    return prepSymmetricTOTShortestTime(momentOfIndex(index));
}

bool sGRAD_PULSE_PE::prepPE(long rampUp, long duration, long rampDown, MrProt* prot, SEQ::Direction direction,
                            double offset, long index)
{
    return prepTable(rampUp, duration, rampDown, fGSLGetPEDeltaMoment(prot), direction, offset, index);
}

bool sGRAD_PULSE_PE::prepPE(MrProt* prot, long index)
{
    return prepTableEntry(fGSLGetPEDeltaMoment(prot), index);
}

bool sGRAD_PULSE_PE::prepPEShortestTime(MrProt* prot, SEQ::Direction direction, double offset, long index)
{
    return prepTableShortestTime(fGSLGetPEDeltaMoment(prot), direction, offset, index);
}

bool sGRAD_PULSE_3D::prep3D(long rampUp, long duration, long rampDown, MrProt* prot, SEQ::Direction direction,
                            double offset, long index)
{
    return prepTable(rampUp, duration, rampDown, fGSLGet3DDeltaMoment(prot), direction, offset, index);
}

bool sGRAD_PULSE_3D::prep3D(MrProt* prot, long index)
{
    return prepTableEntry(fGSLGet3DDeltaMoment(prot), index);
}

bool sGRAD_PULSE_3D::prep3DShortestTime(MrProt* prot, SEQ::Direction direction, double offset, long index)
{
    return prepTableShortestTime(fGSLGet3DDeltaMoment(prot), direction, offset, index);
}

bool sGRAD_PULSE_RO::prepRO(MrProt* prot, double columnTime_ns)
{
    const double fov = prot != nullptr ? prot->sliceGroup().readoutFOV : 0.0;
    // Written as negated comparisons so that NaN is refused too; a null protocol ends here through
    // its field of view of 0.
    if (!(fov > 0.0) || !(columnTime_ns > 0.0))
        return setStatus(status::gradientNoShape);
    // The amplitude falls as the field of view or the column time grows: doubling either halves
    // it. Ramps and duration stay as previously set.
    return prepAmplitude(1e9 / (protocolGamma(prot) * fov * columnTime_ns));
}
