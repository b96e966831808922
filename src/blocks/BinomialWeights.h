#pragma once
// The flip angles of a binomial train and what the train does to two magnetisations: one on resonance (water) and one
// that precesses by the phase evolution between two sub-pulse starts (fat). No relaxation, no precession during a
// sub-pulse. Angles in degrees.

#include "platform/blocks/MatrixAndVector.h"

// The share of the nominal flip angle of sub-pulse n in a train of count: C(count-1, n) / 2^(count-1); 0 outside it.
inline double binomialWeight(long n, long count)
{
    if (count < 1 || n < 0 || n > count - 1)
        return 0.0;
    long coefficient = 1;
    for (long k = 1; k <= n; ++k)
        coefficient = coefficient * (count - k) / k;
    return static_cast<double>(coefficient) / static_cast<double>(1L << (count - 1));
}

struct TrainPulse
{
    double phase = 0.0;     // initial phase of the sub-pulse
    double flipAngle = 0.0; // its flip angle
};

struct TrainResult
{
    double onPhi = 0.0;    // azimuth of the on-resonant magnetisation
    double offPhi = 0.0;   // and of the off-resonant one
    double onTheta = 0.0;  // polar angle (tip) of the on-resonant magnetisation
    double offTheta = 0.0; // and of the off-resonant one
};

// Each sub-pulse rotates about the transverse axis at its phase: R = Rz(-p) Rx(alpha) Rz(p). Before each sub-pulse but
// the first the off-resonant magnetisation precesses by Rz(-phaseEvolution).
inline TrainResult simulateTrain(const TrainPulse* pulses, long count, double phaseEvolution)
{
    Vector on{0.0, 0.0, 1.0};
    Vector off{0.0, 0.0, 1.0};
    const Matrix precession = Matrix::rotationZ(-phaseEvolution);
    for (long i = 0; i < count; ++i) {
        if (i > 0)
            off = precession * off;
        const TrainPulse& p = pulses[i];
        const Matrix rotation =
            Matrix::rotationZ(-p.phase) * Matrix::rotationX(p.flipAngle) * Matrix::rotationZ(p.phase);
        on = rotation * on;
        off = rotation * off;
    }
    return TrainResult{on.azimuth(), off.azimuth(), on.polarAngle(), off.polarAngle()};
}
