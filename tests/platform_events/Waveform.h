#pragma once
// Independent integration of played gradients: the trapezoid is sampled from its four timing values and summed
// numerically, so that a test does not lean on the event's own moment formulas.

#include "platform/events/GradientPulse.h"

#include <cmath>
#include <vector>

namespace waveform {

constexpr double step_us = 0.05;

// One lobe placed at `start` on a common time axis.
struct Placed
{
    const sGRAD_PULSE_BASE* lobe;
    double start;
};

inline double valueOf(const sGRAD_PULSE_BASE& g, double tau)
{
    const double up = static_cast<double>(g.getRampUpTime());
    const double flatEnd = static_cast<double>(g.getDuration());
    const double end = flatEnd + static_cast<double>(g.getRampDownTime());
    if (tau < 0.0 || tau > end)
        return 0.0;
    if (tau < up)
        return g.getAmplitude() * tau / up;
    if (tau <= flatEnd)
        return g.getAmplitude();
    return g.getAmplitude() * (end - tau) / (end - flatEnd);
}

inline double sum(const std::vector<Placed>& lobes, double t)
{
    double s = 0.0;
    for (const Placed& p : lobes)
        s += valueOf(*p.lobe, t - p.start);
    return s;
}

// Zeroth and first moment of the lobes from `from` to `to`, the first moment about `origin`.
struct Moments
{
    double m0 = 0.0;
    double m1 = 0.0;
};

inline Moments integrate(const std::vector<Placed>& lobes, double from, double to, double origin = 0.0)
{
    Moments m;
    for (long k = 0; from + (static_cast<double>(k) + 0.5) * step_us < to; ++k) {
        const double t = from + (static_cast<double>(k) + 0.5) * step_us;
        const double g = sum(lobes, t);
        m.m0 += g * step_us;
        m.m1 += g * (t - origin) * step_us;
    }
    return m;
}

inline Moments integrate(const sGRAD_PULSE_BASE& g, double from, double to, double origin = 0.0)
{
    return integrate({{&g, 0.0}}, from, to, origin);
}

inline double totalMoment(const sGRAD_PULSE_BASE& g)
{
    return integrate(g, 0.0, static_cast<double>(g.getTotalTime())).m0;
}

inline bool onRaster(long t)
{
    return t % 10 == 0;
}

inline bool timingOnRaster(const sGRAD_PULSE_BASE& g)
{
    return onRaster(g.getRampUpTime()) && onRaster(g.getDuration()) && onRaster(g.getRampDownTime());
}

// Within the lobe's own limits, from and to zero.
inline bool withinLimits(const sGRAD_PULSE_BASE& g)
{
    const double a = std::fabs(g.getAmplitude());
    return a <= g.getMaxMagnitude() * 1.000001 &&
           a * g.getMinRiseTime() <= static_cast<double>(g.getRampUpTime()) + 1e-6 &&
           a * g.getMinRiseTime() <= static_cast<double>(g.getRampDownTime()) + 1e-6;
}

} // namespace waveform
