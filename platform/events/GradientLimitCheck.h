#pragma once
// The gradient system's limits hold per magnet axis: each logical lobe of a block is rotated onto the three magnet
// axes, lobes on one axis add, and the sum must stay within the absolute amplitude and rise time. Lobes that outlast
// their block are carried into the next one and summed there.

#include "platform/events/BlockStore.h"
#include "platform/protocol/RotationMatrix.h"

#include <algorithm>
#include <array>
#include <cstdint>

constexpr int magnetAxes = 3;

// A lobe on the magnet axes, in absolute time (us since the start of the run): its timing and its amplitude on each
// axis. What names it in a refusal (its ident and logical axis) stays with its event.
struct MagnetLobe
{
    std::int64_t start;
    long rampUp;
    long duration; // ramp-up + flat top
    long rampDown;
    std::array<double, magnetAxes> amplitude;

    std::int64_t end() const { return start + duration + rampDown; }
    // A lobe that reaches a magnet axis and ramps in no time at one of its ends steps the sum there. Most lobes ramp at
    // both ends, and for them the amplitudes are not looked at.
    bool stepsAnAxis() const
    {
        const bool rampsAtBothEnds = rampUp > 0 && rampDown > 0;
        return !rampsAtBothEnds && std::any_of(amplitude.begin(), amplitude.end(), [](double a) { return a != 0.0; });
    }
    // The lobe's value on a magnet axis just before and just after absolute time t (they differ where a ramp of 0
    // steps the amplitude).
    double valueBefore(int axis, std::int64_t t) const;
    double valueAfter(int axis, std::int64_t t) const;
    // Both at once: inside a ramp or the flat top the two sides agree, and the value is computed once.
    void valuesAround(int axis, std::int64_t t, double& before, double& after) const;
};

// Defined here so that the per-breakpoint sums inline them.
inline double MagnetLobe::valueAfter(int axis, std::int64_t t) const
{
    const std::int64_t tau = t - start;
    const std::int64_t total = duration + rampDown;
    const double a = amplitude[axis];
    if (tau < 0 || tau >= total)
        return 0.0;
    if (tau < rampUp)
        return a * tau / rampUp;
    if (tau < duration)
        return a;
    return a * (total - tau) / rampDown;
}

inline double MagnetLobe::valueBefore(int axis, std::int64_t t) const
{
    const std::int64_t tau = t - start;
    const std::int64_t total = duration + rampDown;
    const double a = amplitude[axis];
    if (tau <= 0 || tau > total)
        return 0.0;
    if (tau <= rampUp)
        return a * tau / rampUp;
    if (tau <= duration)
        return a;
    return a * (total - tau) / rampDown;
}

inline void MagnetLobe::valuesAround(int axis, std::int64_t t, double& before, double& after) const
{
    const std::int64_t tau = t - start;
    const std::int64_t total = duration + rampDown;
    // A ramp starts and ends at 0: there the value is known without dividing (its sign does not matter to a sum).
    if (tau == 0 && rampUp > 0) {
        before = after = 0.0;
        return;
    }
    if (tau == total && rampDown > 0) {
        before = after = 0.0;
        return;
    }
    const bool atCorner = tau <= 0 || tau >= total || tau == rampUp || tau == duration;
    if (atCorner) {
        before = valueBefore(axis, t);
        after = valueAfter(axis, t);
        return;
    }
    const double a = amplitude[axis];
    if (tau < rampUp)
        before = a * tau / rampUp;
    else if (tau < duration)
        before = a;
    else
        before = a * (total - tau) / rampDown;
    after = before;
}

struct GradientLimits
{
    double maxAmplitude; // mT/m
    double minRiseTime;  // us per mT/m
};

class MagnetAxisCheck
{
public:
    using BlockGradients = EventArray<events::GradientEvent, maxGradientsPerBlock>;

    // Rotates the block's gradients onto the magnet axes and checks them, with the lobes carried from the previous
    // block, from the block's start to the end of its last lobe. On success the lobes that outlast the block are kept
    // for the next one; a block that more lobes outlast than a block holds is refused.
    Status check(const BlockGradients& gradients, const sROT_MATRIX& rotation, std::int64_t blockStart,
                 std::int64_t blockEnd, const GradientLimits& limits, RefusalText& text);
    // Forgets the carried lobes (a new run).
    void reset() { m_carried = 0; }

private:
    // Lets the tests judge a block by the bound and by the breakpoints apart.
    friend struct MagnetAxisCheckProbe;

    static constexpr int maxLobes = 2 * maxGradientsPerBlock;
    static constexpr int maxBreakpoints = 4 * maxLobes + 2;
    using AxisSums = std::array<double, maxBreakpoints>;

    void collect(const BlockGradients& gradients, const sROT_MATRIX& rotation, std::int64_t blockStart);
    // Whether the block is within the limits by a margin that the breakpoints' test cannot miss (see the definition).
    bool clearlyWithinLimits(const GradientLimits& limits);
    // The lobes with each step that one hands over to the next joined, and each step of a carried lobe before the
    // block taken as a ramp, for the bound; false where a step remains.
    bool joinHandOvers(double minRiseTime);
    static MagnetLobe risenBefore(const MagnetLobe& lobe, double minRiseTime);
    void joinInOrder(const MagnetLobe& lobe);
    MagnetLobe* handingOverTo(const MagnetLobe& lobe);
    // The test at every corner of every lobe, from the block's start to the end of its last lobe.
    Status checkAtBreakpoints(const BlockGradients& gradients, std::int64_t blockStart, std::int64_t blockEnd,
                              const GradientLimits& limits, RefusalText& text);
    void findAxesReached();
    void findBreakpoints(std::int64_t blockStart, std::int64_t blockEnd);
    // One pass over the sums with the tests of the two checks below; only a block that fails one of them is walked
    // again, by the check that names the first fault.
    bool withinLimits(const GradientLimits& limits) const;
    Status checkAmplitudes(const BlockGradients& gradients, std::int64_t blockStart, const GradientLimits& limits,
                           RefusalText& text) const;
    Status checkSlewRates(const BlockGradients& gradients, std::int64_t blockStart, const GradientLimits& limits,
                          RefusalText& text) const;
    // The sums on each axis just before and just after every breakpoint.
    void sumAtBreakpoints();
    // The lobe that contributes most to an axis at t, or to its change between t1 and t2 (its index).
    int dominantAt(int axis, std::int64_t t) const;
    int dominantChange(int axis, std::int64_t t1, std::int64_t t2) const;
    // The event that a lobe was played as, which names it: kept here for a carried lobe, in the block for its own.
    const events::GradientEvent& eventOf(int lobe, const BlockGradients& gradients) const;
    Status refuse(Status s, RefusalText& text, const char* format, ...) const;
    int outlasting(std::int64_t blockEnd) const;
    void keepOutlasting(const BlockGradients& gradients, std::int64_t blockEnd);

    std::array<MagnetLobe, maxLobes> m_lobes{};
    int m_lobeCount = 0;
    int m_carried = 0; // the first m_carried lobes came from earlier blocks
    std::int64_t m_blockStart = 0;
    std::int64_t m_lastEnd = 0; // where the last of the lobes ends
    // Only a carried lobe's event is copied: the block's own stay in the block while it is checked.
    std::array<events::GradientEvent, maxGradientsPerBlock> m_carriedEvents{};
    // Whether any lobe reaches a magnet axis: the sums of an axis that none reaches are 0 and are not kept.
    std::array<bool, magnetAxes> m_axisReached{};
    // Whether a lobe steps an axis (ramps in no time there); then the bound takes the lobes as joinHandOvers leaves
    // them.
    bool m_stepping = false;
    std::array<MagnetLobe, maxLobes> m_joined{};
    int m_joinedCount = 0;
    std::array<std::int64_t, maxBreakpoints> m_breakpoints{};
    int m_breakpointCount = 0;
    // Per magnet axis, so that the tests of an axis run over its sums in a row.
    std::array<AxisSums, magnetAxes> m_sumBefore{};
    std::array<AxisSums, magnetAxes> m_sumAfter{};
};
