#include "platform/events/GradientSolvers.h"

#include "platform/events/EventStatus.h"
#include "platform/events/Gamma.h"
#include "platform/events/GradientPulse.h"
#include "platform/events/LobeShape.h"
#include "platform/events/RecentResults.h"
#include "platform/protocol/MrProt.h"
#include "platform/system/MeasNucleus.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Moments (mT/m us) per cycle across one mm: 1e6 / gamma.
constexpr double momentPerCyclePerMillimetre = 1e6;
// Phase (cycles) = gamma [MHz/T] x M1 [mT/m us^2] x v [mm/s] x 1e-12 (1e6 Hz/T x 1e-15 T s^2/m x 1e-3 m/s); a venc
// winds half a cycle.
constexpr double vencPhaseScale = 1e-12;
constexpr double vencCycles = 0.5;

double encodingStep(const MrProt* prot, double fov)
{
    return fov > 0.0 ? momentPerCyclePerMillimetre / (protocolGamma(prot) * fov) : 0.0;
}

// What the readout contributes up to its echo: zeroth moment and first moment about the start of its ramp-up.
struct ReadoutMoments
{
    double m0;
    double m1;
};

ReadoutMoments readoutUpToEcho(double amplitude, double ramp, double echo)
{
    if (echo <= ramp) {
        // The echo on the ramp: a triangle's part.
        const double slope = ramp > 0.0 ? amplitude / ramp : 0.0;
        return {0.5 * slope * echo * echo, slope * echo * echo * echo / 3.0};
    }
    return {amplitude * (echo - 0.5 * ramp), amplitude * (ramp * ramp / 3.0 + 0.5 * (echo * echo - ramp * ramp))};
}

// The zeroth moments x1, x2 of two abutting lobes of total times t1 (earlier) and t2 that end at time 0, so that
// with the readout's moments the echo has zeroth moment 0 and first moment m1. A symmetric lobe's first moment is its
// zeroth moment times its centre.
struct LobeMoments
{
    double first;
    double second;
};

LobeMoments lobeMomentsFor(double t1, double t2, const ReadoutMoments& ro, double m1)
{
    const double c2 = -0.5 * t2;
    const double c1 = -t2 - 0.5 * t1;
    const double first = (m1 - ro.m1 + ro.m0 * c2) / (c1 - c2);
    return {first, -ro.m0 - first};
}

// Limits of one lobe.
struct LobeLimits
{
    double maxAmplitude;
    double minRiseTime;
};

LobeLimits limitsOf(const sGRAD_PULSE_TRAP& lobe)
{
    return {lobe.getMaxMagnitude(), lobe.getMinRiseTime()};
}

bool usableLimits(const LobeLimits& limits)
{
    return limits.maxAmplitude > 0.0 && limits.minRiseTime >= 0.0 && std::isfinite(limits.maxAmplitude) &&
           std::isfinite(limits.minRiseTime);
}

// The largest moment any lobe of exactly `total` carries: the ramp of full amplitude, or half the time when shorter.
double bestCapacity(long total, const LobeLimits& limits)
{
    const long half = roundDownToRaster(0.5 * total);
    const long full = roundDownToRaster(limits.maxAmplitude * limits.minRiseTime);
    double best = 0.0;
    for (long ramp : {full, full + gradientRaster_us}) {
        ramp = std::clamp(ramp, gradientRaster_us, half);
        best = std::max(best, lobeCapacity({ramp, total - 2 * ramp}, limits.maxAmplitude, limits.minRiseTime));
    }
    return best;
}

// One lobe of the pair: its limits, and the largest moment that a lobe of each total on the raster carries under them
// (bestCapacity, computed once each: the search asks for every total many times).
class LobeBudget
{
public:
    explicit LobeBudget(const LobeLimits& limits) : m_limits(limits) {}

    const LobeLimits& limits() const { return m_limits; }
    double capacity(long total) const { return m_capacities[static_cast<std::size_t>(total / gradientRaster_us)]; }
    // Makes capacity() answer for every total up to `total`.
    void extendTo(long total)
    {
        for (long t = static_cast<long>(m_capacities.size()) * gradientRaster_us; t <= total; t += gradientRaster_us)
            m_capacities.push_back(t >= shortestLobe ? bestCapacity(t, m_limits) : 0.0);
    }

private:
    static constexpr long shortestLobe = 2 * gradientRaster_us;
    LobeLimits m_limits;
    std::vector<double> m_capacities;
};

// The shortest-ramp lobe of exactly `total` that carries `moment`.
bool shapeIn(long total, double moment, const LobeLimits& limits, LobeShape& shape)
{
    return flattestSymmetricLobe(total, moment, limits.maxAmplitude, limits.minRiseTime, shape);
}

// How close to its limit a lobe plays: the larger of amplitude and slew as fractions of what is allowed.
double loadOf(const LobeShape& shape, double moment, const LobeLimits& limits)
{
    if (moment == 0.0)
        return 0.0;
    const double amplitude = std::fabs(moment) / shape.area();
    const double slew = shape.ramp > 0 ? amplitude * limits.minRiseTime / shape.ramp : 0.0;
    return std::max(amplitude / limits.maxAmplitude, slew);
}

struct LobePair
{
    LobeShape first;
    LobeShape second;
    LobeMoments moments;
    double load;
};

// Of the splits of `total` whose lobes fit, the one that loads its lobes least.
bool bestSplit(long total, const ReadoutMoments& ro, double m1, double factor, const LobeBudget& first,
               const LobeBudget& second, LobePair& pair)
{
    const LobeLimits& firstLimits = first.limits();
    const LobeLimits& secondLimits = second.limits();
    bool found = false;
    for (long t2 = 2 * gradientRaster_us; t2 + 2 * gradientRaster_us <= total; t2 += gradientRaster_us) {
        const long t1 = total - t2;
        const LobeMoments x = lobeMomentsFor(t1, t2, ro, m1);
        if (factor * std::fabs(x.first) > first.capacity(t1) || factor * std::fabs(x.second) > second.capacity(t2))
            continue;
        LobePair candidate{};
        if (!shapeIn(t1, factor * x.first, firstLimits, candidate.first) ||
            !shapeIn(t2, factor * x.second, secondLimits, candidate.second))
            continue;
        candidate.moments = x;
        candidate.load =
            std::max(loadOf(candidate.first, x.first, firstLimits), loadOf(candidate.second, x.second, secondLimits));
        if (!found || candidate.load < pair.load)
            pair = candidate;
        found = true;
    }
    return found;
}

// The shortest pair, if any, that carries the moments: of the shortest total that fits, the split that loads least.
struct FoundPair
{
    bool exists = false;
    LobePair pair{};
};

FoundPair searchShortestPair(const ReadoutMoments& ro, double m1, double factor, const LobeLimits& firstLimits,
                             const LobeLimits& secondLimits)
{
    FoundPair found;
    LobeBudget firstBudget(firstLimits);
    LobeBudget secondBudget(secondLimits);
    for (long total = 4 * gradientRaster_us; total <= maxFlowCompTime_us && !found.exists; total += gradientRaster_us) {
        firstBudget.extendTo(total);
        secondBudget.extendTo(total);
        found.exists = bestSplit(total, ro, m1, factor, firstBudget, secondBudget, found.pair);
    }
    return found;
}

// The search for the inputs it was last asked, remembered.
constexpr std::size_t pairsRemembered = 32;
FoundPair shortestPair(const ReadoutMoments& ro, double m1, double factor, const LobeLimits& firstLimits,
                       const LobeLimits& secondLimits)
{
    using Memo = RecentResults<8, FoundPair, pairsRemembered>;
    thread_local Memo memo;
    const Memo::Key key = {ro.m0,
                           ro.m1,
                           m1,
                           factor,
                           firstLimits.maxAmplitude,
                           firstLimits.minRiseTime,
                           secondLimits.maxAmplitude,
                           secondLimits.minRiseTime};
    return memo.answer(key, [&] { return searchShortestPair(ro, m1, factor, firstLimits, secondLimits); });
}

bool playLobe(sGRAD_PULSE_TRAP& lobe, const LobeShape& shape, double moment)
{
    const double amplitude = moment == 0.0 ? 0.0 : moment / shape.area();
    return lobe.prepAmplitude(shape.ramp, shape.ramp + shape.flat, shape.ramp, amplitude);
}

double gammaOf(const MeasNucleus& nucleus)
{
    const double gamma = std::fabs(nucleus.getLarmorConstMHz());
    return nucleus.isValid() && gamma > 0.0 ? gamma : scannerGamma();
}

// The smallest flat tops (on the raster) of two lobes with fixed ramps that carry x within the amplitude.
struct FixedRampPair
{
    long firstFlat;
    long secondFlat;
    LobeMoments moments;
};

bool fitFixedRamps(long ramp, const ReadoutMoments& ro, double m1, double maxAmplitude, FixedRampPair& pair)
{
    for (long flats = 0; 2 * (2 * ramp) + flats <= maxFlowCompTime_us; flats += gradientRaster_us) {
        for (long secondFlat = 0; secondFlat <= flats; secondFlat += gradientRaster_us) {
            const long firstFlat = flats - secondFlat;
            const LobeMoments x = lobeMomentsFor(2 * ramp + firstFlat, 2 * ramp + secondFlat, ro, m1);
            const bool fits = std::fabs(x.first) <= maxAmplitude * (ramp + firstFlat) &&
                              std::fabs(x.second) <= maxAmplitude * (ramp + secondFlat);
            if (fits) {
                pair = {firstFlat, secondFlat, x};
                return true;
            }
        }
    }
    return false;
}

} // namespace

double fGSLGetROMoment(const MrProt* prot)
{
    return prot->kSpace().baseResolution * encodingStep(prot, prot->sliceGroup().readoutFOV);
}

double fGSLGetPEDeltaMoment(const MrProt* prot)
{
    return encodingStep(prot, prot->sliceGroup().phaseFOV * (1.0 + prot->kSpace().phaseOversampling));
}

double fGSLGet3DDeltaMoment(const MrProt* prot)
{
    return encodingStep(prot, prot->sliceGroup().thickness * (1.0 + prot->kSpace().sliceOversampling));
}

Status fGSLGetShortestTabTiming(double deltaMoment, SEQ::Direction direction, double offsetMoment, long first,
                                long last, double maxAmplitude, double minRiseTime, long* rampTime, long* duration)
{
    if (rampTime == nullptr || duration == nullptr)
        return status::general;
    const double sign = direction == SEQ::DIR_DESCENDING ? -1.0 : 1.0;
    const double largest = std::max(std::fabs(offsetMoment + sign * first * deltaMoment),
                                    std::fabs(offsetMoment + sign * last * deltaMoment));
    LobeShape shape;
    if (!shortestSymmetricLobe(largest, maxAmplitude, minRiseTime, shape))
        return status::gradientNoShape;
    *rampTime = shape.ramp;
    *duration = shape.ramp + shape.flat;
    return status::ok;
}

double fSUVencToM1(const MeasNucleus& nucleus, double venc_mm_s)
{
    if (venc_mm_s == 0.0)
        return 0.0;
    return vencCycles / (gammaOf(nucleus) * vencPhaseScale * venc_mm_s);
}

Status fSUCalcShortestFlowComp(const MeasNucleus& nucleus, double venc_mm_s, const sGRAD_PULSE_BASE* ro, double r,
                               double factor, sGRAD_PULSE_TRAP* first, sGRAD_PULSE_TRAP* second)
{
    if (ro == nullptr || first == nullptr || second == nullptr || !(factor > 0.0))
        return status::general;
    const LobeLimits firstLimits = limitsOf(*first);
    const LobeLimits secondLimits = limitsOf(*second);
    if (!usableLimits(firstLimits) || !usableLimits(secondLimits))
        return status::flowCompLobe;
    const double ramp = ro->getRampUpTime();
    const double echo = ramp + r * ro->getFlatTopTime();
    const ReadoutMoments moments = readoutUpToEcho(ro->getAmplitude(), ramp, echo);
    const FoundPair found = shortestPair(moments, fSUVencToM1(nucleus, venc_mm_s), factor, firstLimits, secondLimits);
    if (!found.exists)
        return status::flowCompLobe;
    const LobePair& pair = found.pair;
    const bool played =
        playLobe(*first, pair.first, pair.moments.first) && playLobe(*second, pair.second, pair.moments.second);
    return played ? status::ok : status::flowCompLobe;
}

long fSUCalcShortestFlowComp(const MeasNucleus& nucleus, long roRampTime, long flatToEcho, double roAmplitude,
                             long lobeRampTime, double venc_mm_s, double maxAmplitude, long* firstFlatTop,
                             double* firstAmplitude, long* secondFlatTop, double* secondAmplitude)
{
    if (firstFlatTop == nullptr || firstAmplitude == nullptr || secondFlatTop == nullptr ||
        secondAmplitude == nullptr || lobeRampTime < 0 || !(maxAmplitude > 0.0))
        return 0;
    const double ramp = roRampTime;
    const ReadoutMoments moments = readoutUpToEcho(roAmplitude, ramp, ramp + flatToEcho);
    FixedRampPair pair{};
    if (!fitFixedRamps(lobeRampTime, moments, fSUVencToM1(nucleus, venc_mm_s), maxAmplitude, pair))
        return 0;
    const auto amplitude = [lobeRampTime](double moment, long flat) {
        const double area = lobeRampTime + flat;
        return moment == 0.0 ? 0.0 : moment / area;
    };
    *firstFlatTop = pair.firstFlat;
    *firstAmplitude = amplitude(pair.moments.first, pair.firstFlat);
    *secondFlatTop = pair.secondFlat;
    *secondAmplitude = amplitude(pair.moments.second, pair.secondFlat);
    return 1;
}
