#pragma once
// Moments of a trapezoidal gradient lobe over a time window, computed exactly piece by piece. The lobe ramps up from 0
// in `rampUp`, holds `amplitude` until `duration` (ramp-up plus flat top) and ramps down to 0 in `rampDown`; times
// count from the lobe's start.

#include <algorithm>

struct TrapezoidShape
{
    double rampUp = 0.0;
    double duration = 0.0;
    double rampDown = 0.0;
    double amplitude = 0.0;

    double totalTime() const { return duration + rampDown; }
    double amplitudeAt(double t) const;
    // Integral of G (zeroth moment) from `from` to `to`.
    double moment(double from, double to) const;
    // Integral of G (t - origin), the lobe starting at time 0.
    double firstMoment(double origin, double from, double to) const;
    // Integral of G squared.
    double maxwellIntegral(double from, double to) const;
};

namespace trapezoid_detail {

// Integrals over one linear piece G(t) = g0 + s (t - t0) on [a, b].
struct LinearPiece
{
    double t0;
    double g0;
    double slope;

    double value(double t) const { return g0 + slope * (t - t0); }
};

template <class Integrand> double overPieces(const TrapezoidShape& lobe, double from, double to, Integrand integrand)
{
    const double up = lobe.rampUp;
    const double flatEnd = lobe.duration;
    const double end = lobe.totalTime();
    const double a = lobe.amplitude;
    const LinearPiece pieces[] = {
        {0.0, 0.0, up > 0.0 ? a / up : 0.0},
        {up, a, 0.0},
        {flatEnd, a, lobe.rampDown > 0.0 ? -a / lobe.rampDown : 0.0},
    };
    const double bounds[] = {0.0, up, flatEnd, end};
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double lo = std::max(from, bounds[i]);
        const double hi = std::min(to, bounds[i + 1]);
        if (hi > lo)
            sum += integrand(pieces[i], lo, hi);
    }
    return sum;
}

} // namespace trapezoid_detail

inline double TrapezoidShape::amplitudeAt(double t) const
{
    if (t <= 0.0 || t >= totalTime())
        return 0.0;
    if (t < rampUp)
        return amplitude * t / rampUp;
    if (t <= duration)
        return amplitude;
    return amplitude * (totalTime() - t) / rampDown;
}

inline double TrapezoidShape::moment(double from, double to) const
{
    using trapezoid_detail::LinearPiece;
    return trapezoid_detail::overPieces(*this, from, to, [](const LinearPiece& p, double lo, double hi) {
        return 0.5 * (p.value(lo) + p.value(hi)) * (hi - lo);
    });
}

inline double TrapezoidShape::firstMoment(double origin, double from, double to) const
{
    using trapezoid_detail::LinearPiece;
    return trapezoid_detail::overPieces(*this, from, to, [origin](const LinearPiece& p, double lo, double hi) {
        // G(t) = c0 + c1 t with t measured from the origin.
        const double c1 = p.slope;
        const double c0 = p.g0 + p.slope * (origin - p.t0);
        const double u0 = lo - origin;
        const double u1 = hi - origin;
        return c0 * (u1 * u1 - u0 * u0) / 2.0 + c1 * (u1 * u1 * u1 - u0 * u0 * u0) / 3.0;
    });
}

inline double TrapezoidShape::maxwellIntegral(double from, double to) const
{
    using trapezoid_detail::LinearPiece;
    return trapezoid_detail::overPieces(*this, from, to, [](const LinearPiece& p, double lo, double hi) {
        const double g0 = p.value(lo);
        const double g1 = p.value(hi);
        return (g0 * g0 + g0 * g1 + g1 * g1) * (hi - lo) / 3.0;
    });
}
