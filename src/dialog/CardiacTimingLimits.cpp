/*
 * Turns RR interval, trigger delay, TR and the shared-phase factor into value grids and counts for
 * the dialog. The limit functions work out a lower and an upper end and hand them to interval or
 * fineInterval, which decide between a single value and a stepped range. PhaseShare supplies the
 * TRs per phase, so shared and unshared sequences go through the same formulas. The functions keep
 * no state, and protocol times arrive in us and are converted to ms here.
 */
#include "src/dialog/CardiacTimingLimits.h"

#include "src/common/Units.h"

#include <algorithm>
#include <cmath>

namespace cardiac_dialog {

namespace {

constexpr double fineTREnd_ms = 10.0;
constexpr double coarseTRStart_ms = 1000.0;
constexpr double fineTRStep_ms = 0.1;
constexpr double normalTRStep_ms = 1.0;
constexpr double coarseTRStep_ms = 10.0;
constexpr double rrReserve_ms = 10.0;

// From a to b in steps of d: the single value a when b - a < d, else trunc((b - a) / d) + 1 values.
template <class T> MrLimit<T> interval(T a, T b, T d)
{
    MrLimit<T> limit;
    // A span below one step, a negative one included, collapses to a, so b is then not offered.
    // From 3 to 10 in steps of 1 the count is 7 + 1 = 8.
    if (b - a < d)
        limit.setSingleValue(a);
    else
        limit.set(a, d, static_cast<unsigned long>(std::trunc(static_cast<double>(b - a) / static_cast<double>(d))) + 1,
                  limit_flags::rangeOfValues);
    return limit;
}

// The 0.1-ms interval counts 1 - trunc(-10 (b - a)): on the grid also where the quotient rounds below it.
MrLimit<double> fineInterval(double a, double b)
{
    MrLimit<double> limit = interval(a, b, fineTRStep_ms);
    // With a = 0 and b = 0.3 the quotient 0.3 / 0.1 falls just below 3 and would give 3 values;
    // -10 * 0.3 truncates to -3 and gives all 4.
    if (limit.isRange())
        limit.set(a, fineTRStep_ms, static_cast<unsigned long>(1.0 - std::trunc(-10.0 * (b - a))),
                  limit_flags::rangeOfValues);
    return limit;
}

} // namespace

double PhaseShare::trsPerPhase() const
{
    // With 8 segments there are 8 / 2 + 1 = 5 slots, so a phase takes 8 / 5 = 1.6 TRs. The casts
    // keep the fraction, which an integer division would drop.
    return sharedPhases ? static_cast<double>(segments) / static_cast<double>(sharedSlots()) : 1.0;
}

bool acquisitionWindowLimits(long triggerDelay_us, long tr_us, const PhaseShare& share,
                             mrstd::vector<MrLimit<long>>& limits, const TimingCeilings& ceilings)
{
    limits.resize(1);
    const double phase_us =
        share.sharedPhases ? std::trunc(share.trsPerPhase() * static_cast<double>(tr_us)) : static_cast<double>(tr_us);
    // Adding 1 before truncating gives the first whole ms above the sum: 80 ms of TRs and 20 ms of
    // delay give 101, and so does a sum of 100.5 ms.
    const long lo =
        static_cast<long>(std::trunc((phase_us + static_cast<double>(triggerDelay_us)) * units::ms_per_us + 1.0));
    // The vector already has its one entry here, so callers must go by the answer and not by the
    // size.
    if (lo > ceilings.acquisitionWindow_ms)
        return false;
    limits[0] = interval(lo, ceilings.acquisitionWindow_ms, 1L);
    return true;
}

bool triggerDelayLimits(long rr_ms, long tr_us, long tdMinimum_us, long tdMaximum_us, long tdIncrement_us,
                        const PhaseShare& share, mrstd::vector<MrLimit<long>>& limits)
{
    limits.resize(1);
    const long tr_ms = tr_us / units::us_per_ms;
    const long phase_ms =
        share.sharedPhases ? static_cast<long>(std::trunc(share.trsPerPhase() * static_cast<double>(tr_ms))) : tr_ms;
    // For an RR interval of 1000 ms, a TR of 50 ms and 1.6 TRs per phase, the delay may reach 1000
    // - 80 - 1 = 919 ms, unless the declared maximum is lower.
    const long hiA = rr_ms - phase_ms - 1;
    const long hi = std::min(tdMaximum_us / units::us_per_ms, hiA);
    const long lo = tdMinimum_us / units::us_per_ms;
    // An increment under 1 ms would become 0 in whole ms and make interval divide by zero.
    const long inc = std::max(1L, tdIncrement_us / units::us_per_ms);
    if (hi < lo)
        return false;
    limits[0] = interval(lo, hi, inc);
    return true;
}

void trIntervalLimits(double trMinimum_ms, bool physiology, long rr_ms, long triggerDelay_us, const PhaseShare& share,
                      mrstd::vector<MrLimit<double>>& limits, const TimingCeilings& ceilings)
{
    const double low = trMinimum_ms;
    double up = physiology ? static_cast<double>(rr_ms) - static_cast<double>(triggerDelay_us) * units::ms_per_us
                           : ceilings.untriggeredTR_ms;
    std::size_t entries = !physiology ? 3 : (up < fineTREnd_ms ? 1 : (up < coarseTRStart_ms ? 2 : 3));
    if (share.sharedPhases) {
        // The time left is shared among the TRs of a phase: 800 ms at 1.6 TRs allow a TR of 500
        // ms. The number of intervals is then chosen again, because the smaller value may fall
        // into a finer step range.
        up /= share.trsPerPhase();
        if (up > ceilings.sharedTR_ms) {
            up = ceilings.sharedTR_ms;
            entries = 3;
        } else {
            entries = up < fineTREnd_ms ? 1 : (up < coarseTRStart_ms ? 2 : 3);
        }
    }
    limits.assign(entries, MrLimit<double>(0.0, 1.0, 1, limit_flags::singleValue));
    if (up < fineTREnd_ms) {
        // When the minimum TR exceeds the time available, max keeps the interval from running
        // backwards and the minimum stays as the only value.
        limits[0] = fineInterval(low, std::max(up, low));
        return;
    }
    const double e1 = std::max(fineTREnd_ms, low);
    limits[0] = fineInterval(low, e1);
    // Starting one step after e1 avoids offering e1 twice. A minimum of 4.5 and an upper end of
    // 500 give 4.5 to 10 in 0.1 steps, then 11 to 500 in 1 steps.
    const double s2 = e1 + normalTRStep_ms;
    if (up < coarseTRStart_ms || entries < 3) {
        limits[1] = interval(s2, std::max(up, s2), normalTRStep_ms);
        return;
    }
    // A minimum beyond the coarse start shrinks the first two intervals to single values: from
    // 1200 they hold 1200 and 1201, and the 10-ms steps begin at 1211.
    const double e2 = std::max(coarseTRStart_ms, s2);
    limits[1] = interval(s2, e2, normalTRStep_ms);
    const double s3 = e2 + coarseTRStep_ms;
    limits[2] = interval(s3, std::max(up, s3), coarseTRStep_ms);
}

long fittingPhases(long rr_ms, long triggerDelay_us, long tr_us, const PhaseShare& share)
{
    const double available = static_cast<double>(rr_ms) - static_cast<double>(triggerDelay_us) * units::ms_per_us;
    const double tr = static_cast<double>(tr_us) * units::ms_per_us;
    if (tr <= 0.0)
        return 0;
    if (!share.sharedPhases)
        return static_cast<long>(std::trunc(available / tr));
    const double N = static_cast<double>(share.sharedSlots());
    // With 8 segments N is 5, so 0.8 of a TR is held back: 800 ms at a TR of 50 ms give 16 - 0.8 =
    // 15.2, hence 15 phases.
    return static_cast<long>(std::trunc(available / tr - (N - 1.0) / N));
}

long raisedRRInterval(long rr_ms, long triggerDelay_us, long tr_us, const PhaseShare& share)
{
    const double minimum = static_cast<double>(triggerDelay_us) * units::ms_per_us +
                           share.trsPerPhase() * static_cast<double>(tr_us) / units::us_per_ms;
    // The reserve is added only when the interval is too short. For a minimum of 1000 ms, 900
    // becomes 1010 while 1000 stays 1000.
    return static_cast<double>(rr_ms) < minimum ? static_cast<long>(std::trunc(minimum + rrReserve_ms)) : rr_ms;
}

long sliceCap(double oneSliceVolume_MB, double limit_MB)
{
    // The negated comparison also catches a NaN volume, which volume <= 0 would let through.
    if (!(oneSliceVolume_MB > 0.0))
        return -1;
    return static_cast<long>(std::trunc(limit_MB / oneSliceVolume_MB));
}

} // namespace cardiac_dialog
