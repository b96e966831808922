#pragma once
// The flip angles of a binomial train and what the train does to two magnetisations: one on resonance (water) and one
// that precesses by the phase evolution between two sub-pulse starts (fat). No relaxation, no precession during a
// sub-pulse. Angles in degrees.

#include "platform/blocks/MatrixAndVector.h"
#include "platform/system/BlockTrace.h"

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

namespace binomial_detail {

inline void traceMatrix(const char* operation, const char* name, const Matrix& m)
{
    for (int r = 0; r < 3; ++r)
        blockTrace(traceInfo, "%s: %-4s[%d] = %11.6f %11.6f %11.6f", operation, name, r, m.at(r, 0), m.at(r, 1),
                   m.at(r, 2));
}

inline void traceVector(const char* operation, const char* name, const Vector& v)
{
    blockTrace(traceInfo, "%s: %-7s = %11.6f %11.6f %11.6f", operation, name, v.x, v.y, v.z);
}

inline void traceAngles(const char* format, const char* operation, const Vector& on, const Vector& off)
{
    blockTrace(traceInfo, format, operation, on.azimuth(), on.polarAngle(), off.azimuth(), off.polarAngle());
}

} // namespace binomial_detail

// Each sub-pulse rotates about the transverse axis at its phase: R = Rz(-p) Rx(alpha) Rz(p). Before each sub-pulse but
// the first the off-resonant magnetisation precesses by Rz(-phaseEvolution). With `traceOperation` every matrix and
// vector is traced as it is applied, under that operation's name.
inline TrainResult simulateTrain(const TrainPulse* pulses, long count, double phaseEvolution,
                                 const char* traceOperation = nullptr)
{
    using namespace binomial_detail;
    Vector on{0.0, 0.0, 1.0};
    Vector off{0.0, 0.0, 1.0};
    const Matrix precession = Matrix::rotationZ(-phaseEvolution);
    if (traceOperation)
        traceMatrix(traceOperation, "Doff", precession);
    for (long i = 0; i < count; ++i) {
        if (i > 0) {
            off = precession * off;
            if (traceOperation) {
                traceVector(traceOperation, "m_off", off);
                traceAngles("%s: ---> (aft OFF) onPhi:%8.3f onTheta:%8.3f offPhi:%8.3f offTheta%8.3f\n", traceOperation,
                            on, off);
            }
        }
        const TrainPulse& p = pulses[i];
        const Matrix toPhase = Matrix::rotationZ(p.phase);
        const Matrix tip = Matrix::rotationX(p.flipAngle);
        const Matrix back = Matrix::rotationZ(-p.phase);
        const Matrix rotation = back * tip * toPhase;
        on = rotation * on;
        off = rotation * off;
        if (traceOperation) {
            traceMatrix(traceOperation, "D1", toPhase);
            traceMatrix(traceOperation, "D2", tip);
            traceMatrix(traceOperation, "D3", back);
            traceMatrix(traceOperation, "R", rotation);
            traceVector(traceOperation, "m_on", on);
            traceVector(traceOperation, "m_off", off);
            traceAngles("%s:      (aft ROT) onPhi:%8.3f onTheta:%8.3f offPhi:%8.3f offTheta%8.3f\n", traceOperation, on,
                        off);
        }
    }
    return TrainResult{on.azimuth(), off.azimuth(), on.polarAngle(), off.polarAngle()};
}
