// Concomitant-field coefficients of a velocity encoding: the gradients of the line with and without the encoding's
// lobes, sampled on the raster from the slice-selection ramp-down to the readout plateau, rotated into the magnet frame
// and compared.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFQKernel.h"

#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SlicePos.h"
#include "platform/system/HardwareProxies.h"
#include "src/common/Trace.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr long sample_us = 10;
constexpr double sampleTime_us = 10.0;
constexpr double toTesla = 1e-6;

// Three waveforms on the logical axes (phase, read, slice).
struct Waveforms
{
    // r and s are copies of the zeroed p, which works because p is declared first. The zeros
    // matter, as the loaders add to what is already there.
    explicit Waveforms(long n) : p(static_cast<std::size_t>(n)), r(p), s(p) {}
    std::vector<double> p, r, s;
};

// Sums of the squared and mixed magnet-frame gradients of one set.
struct MagnetSums
{
    double xy = 0.0, z = 0.0, xz = 0.0, yz = 0.0;
};

// The columns of R follow phase, read, slice. With R the identity, one sample of p = 3 and s = 4
// adds 9 to xy, 16 to z and 12 to xz.
MagnetSums sums(const Waveforms& w, const double (&R)[3][3])
{
    MagnetSums out;
    for (std::size_t k = 0; k < w.p.size(); ++k) {
        std::array<double, 3> m{};
        for (std::size_t row = 0; row < 3; ++row)
            m[row] = R[row][0] * w.p[k] + R[row][1] * w.r[k] + R[row][2] * w.s[k];
        out.xy += m[0] * m[0] + m[1] * m[1];
        out.z += m[2] * m[2];
        out.xz += m[0] * m[2];
        out.yz += m[1] * m[2];
    }
    return out;
}

} // namespace

// The trapezoid is taken as a copy, as the interface has it.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
bool SeqBuildBlockZEBFQKernel::loadGradIntoMaxwellVector(sGRAD_PULSE_TRAP g, double* v, long t0, long n)
{
    const long s = g.getStartTime() / sample_us;
    const long s0 = t0 / sample_us;
    // v[0] stands for t0, so an earlier start has no sample. Both range checks come before the
    // first write, and a refused pulse leaves v unchanged.
    if (s < s0)
        return false;
    const long u = g.getRampUpTime() / sample_us;
    // The duration covers ramp-up and flat top but not the ramp-down. Ramps of 200 us and a
    // duration of 600 give u = 20, f = 40, d = 20; starting 300 us after t0, the pulse fills
    // samples 30 to 109 and needs n of at least 110.
    const long f = (g.getDuration() - g.getRampUpTime()) / sample_us;
    const long d = g.getRampDownTime() / sample_us;
    const long k0 = s - s0;
    const long k1 = k0 + u + f;
    if (n < k1 + d)
        return false;
    const double a = g.getAmplitude();
    // Adding instead of assigning lets overlapping pulses sum. A ramp of zero samples skips its
    // loop and so never divides by zero.
    for (long j = 0; j < u; ++j)
        v[k0 + j] += a * static_cast<double>(j) / static_cast<double>(u);
    for (long j = 0; j < f; ++j)
        v[k0 + u + j] += a;
    for (long j = 0; j < d; ++j)
        v[k1 + j] += a * static_cast<double>(d - j) / static_cast<double>(d);
    return true;
}

bool SeqBuildBlockZEBFQKernel::loadRampIntoMaxwellVector(double* v, long t0, long tRamp, long rampTime,
                                                         double amplitude, long direction, long n)
{
    long b = tRamp / sample_us;
    const long s0 = t0 / sample_us;
    if (b < s0)
        return false;
    const long c = rampTime / sample_us;
    b -= s0;
    if (n < b + c)
        return false;
    for (long j = 0; j < c; ++j) {
        // For c = 4 a falling ramp gives 1, 3/4, 1/2, 1/4 of the amplitude, a rising one 0, 1/4,
        // 1/2, 3/4.
        const double step = direction < 0 ? static_cast<double>(c - j) : static_cast<double>(j);
        v[b + j] += amplitude * step / static_cast<double>(c);
    }
    return true;
}

bool SeqBuildBlockZEBFQKernel::calcMaxwellCoeff(sSLICE_POS slice, long i, SeqLim* lim, double larmor)
{
    // Reports success with the four coefficients left as they were.
    if (lim->isContextPrepForBinarySearch())
        return true;
    const long e = std::clamp(i, 0L, maxVelocityEncodings - 1);
    const GradAxisDataForSBBExcitation gs = m_SBBExcitation[0].getGSData();
    const long rampDown = gs.getLastRampDownTime();
    long t0 = m_SSRefoc.getStartTime() - rampDown;
    switch (getFlowDir(e)) {
    case SEQ::FLOW_DIR_PHASE:
        placeBefore(e, m_TABPE.getStartTime());
        // The negative lobe opens the pair, so its start decides whether the raster must begin
        // earlier; the loader refuses a lobe that starts ahead of t0.
        t0 = std::min(t0, m_FlowQuantNeg[e].getStartTime());
        break;
    case SEQ::FLOW_DIR_READ:
        placeBefore(e, m_RO.getStartTime());
        t0 = std::min(t0, m_FlowQuantNeg[e].getStartTime());
        break;
    case SEQ::FLOW_DIR_SLICE:
        placeSlicePair(e);
        break;
    default:
        SEQ_TRACE_INFO("SeqBuildBlockZEBFQKernel::calcMaxwellCoeff: Illegal velocity direction");
        return false;
    }
    // With t0 at 1000 us, the readout gradient at 3000 and a ramp of 200, n is 221. A pulse
    // reaching past the last sample makes the calculation fail.
    const long n = (m_RO.getStartTime() + m_RO.getRampUpTime() - t0) / sample_us + 1;
    if (n <= 0)
        return false;
    // a is the line without the encoding's lobes, b the line with them. Gradients common to both
    // go into both, because the total is squared: a lobe of 3 on top of a gradient of 5 changes
    // the square by 39, not by 9.
    Waveforms a(n);
    Waveforms b(n);
    auto load = [&](const sGRAD_PULSE_TRAP& g, std::vector<double>& v) {
        return loadGradIntoMaxwellVector(g, v.data(), t0, n);
    };
    const sGRAD_PULSE_TRAP& pos = m_FlowQuantPos[e];
    const sGRAD_PULSE_TRAP& neg = m_FlowQuantNeg[e];
    bool ok = load(m_SSRefoc, a.s) && load(m_SSComp, a.s) && load(m_RODephas, a.r) && load(m_ROComp, a.r);
    for (std::vector<double>* v : {&a.s, &b.s})
        ok = ok && loadRampIntoMaxwellVector(v->data(), t0, t0, rampDown, gs.getdLastAmplitude(), -1, n);
    for (std::vector<double>* v : {&a.r, &b.r})
        ok = ok && loadRampIntoMaxwellVector(v->data(), t0, m_RO.getStartTime(), m_RO.getRampUpTime(),
                                             m_RO.getAmplitude(), 1, n);
    switch (getFlowDir(e)) {
    case SEQ::FLOW_DIR_PHASE:
        ok = ok && load(pos, b.p) && load(neg, b.p) && load(m_RODephas, b.r) && load(m_ROComp, b.r) &&
             load(m_SSRefoc, b.s) && load(m_SSComp, b.s);
        break;
    case SEQ::FLOW_DIR_READ:
        ok = ok && load(pos, b.r) && load(neg, b.r) && load(m_SSRefoc, b.s) && load(m_SSComp, b.s);
        break;
    // Slice encoding is the one case left, since the first switch has already returned for an
    // illegal direction.
    default:
        ok = ok && load(pos, b.s) && load(neg, b.s) && load(m_RODephas, b.r) && load(m_ROComp, b.r);
        break;
    }
    if (!ok)
        return false;
    const double(&R)[3][3] = slice.getROT_MATRIX()->dMat;
    const MagnetSums sa = sums(a, R);
    const MagnetSums sb = sums(b, R);
    const MSUProxy msu;
    const double k = larmor / static_cast<double>(msu.getNominalB0()) * toTesla;
    // Divisors and signs are those of the lowest-order concomitant field. The names follow the
    // gradients, not the position: m_Cx2y2 holds the x and y gradient squares, which go with z
    // squared in space. For sa.z = 900 and sb.z = 1700, m_Cz2 is -1000 k.
    m_Cx2y2 = sampleTime_us * k * (sa.xy - sb.xy) / 2.0;
    m_Cz2 = sampleTime_us * k * (sa.z - sb.z) / 8.0;
    m_Cxz = -sampleTime_us * k * (sa.xz - sb.xz) / 2.0;
    m_Cyz = -sampleTime_us * k * (sa.yz - sb.yz) / 2.0;
    return true;
}
