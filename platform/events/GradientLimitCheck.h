#pragma once
// The gradient system's limits hold per magnet axis: each logical lobe of a block is rotated onto the three magnet
// axes, lobes on one axis add, and the sum must stay within the absolute amplitude and rise time. Lobes that outlast
// their block are carried into the next one and summed there.

#include "platform/events/BlockStore.h"
#include "platform/protocol/RotationMatrix.h"

#include <array>
#include <cstdint>

constexpr int magnetAxes = 3;

// A lobe on the magnet axes, in absolute time (us since the start of the run).
struct MagnetLobe
{
    events::GradientEvent event;
    std::int64_t start;
    std::array<double, magnetAxes> amplitude;

    std::int64_t end() const { return start + event.duration + event.rampDown; }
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
    const std::int64_t total = event.duration + event.rampDown;
    const double a = amplitude[axis];
    if (tau < 0 || tau >= total)
        return 0.0;
    if (tau < event.rampUp)
        return a * tau / event.rampUp;
    if (tau < event.duration)
        return a;
    return a * (total - tau) / event.rampDown;
}

inline double MagnetLobe::valueBefore(int axis, std::int64_t t) const
{
    const std::int64_t tau = t - start;
    const std::int64_t total = event.duration + event.rampDown;
    const double a = amplitude[axis];
    if (tau <= 0 || tau > total)
        return 0.0;
    if (tau <= event.rampUp)
        return a * tau / event.rampUp;
    if (tau <= event.duration)
        return a;
    return a * (total - tau) / event.rampDown;
}

inline void MagnetLobe::valuesAround(int axis, std::int64_t t, double& before, double& after) const
{
    const std::int64_t tau = t - start;
    const std::int64_t total = event.duration + event.rampDown;
    // A ramp starts and ends at 0: there the value is known without dividing (its sign does not matter to a sum).
    if (tau == 0 && event.rampUp > 0) {
        before = after = 0.0;
        return;
    }
    if (tau == total && event.rampDown > 0) {
        before = after = 0.0;
        return;
    }
    const bool atCorner = tau <= 0 || tau >= total || tau == event.rampUp || tau == event.duration;
    if (atCorner) {
        before = valueBefore(axis, t);
        after = valueAfter(axis, t);
        return;
    }
    const double a = amplitude[axis];
    if (tau < event.rampUp)
        before = a * tau / event.rampUp;
    else if (tau < event.duration)
        before = a;
    else
        before = a * (total - tau) / event.rampDown;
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
    // Rotates the block's gradients onto the magnet axes and checks them, with the lobes carried from the previous
    // block, from the block's start to the end of its last lobe. On success the lobes that outlast the block are kept
    // for the next one; a block that more lobes outlast than a block holds is refused.
    Status check(const EventArray<events::GradientEvent, maxGradientsPerBlock>& gradients, const sROT_MATRIX& rotation,
                 std::int64_t blockStart, std::int64_t blockEnd, const GradientLimits& limits, RefusalText& text);
    // Forgets the carried lobes (a new run).
    void reset() { m_carried = 0; }

private:
    static constexpr int maxLobes = 2 * maxGradientsPerBlock;
    static constexpr int maxBreakpoints = 4 * maxLobes + 2;
    using AxisSums = std::array<double, maxBreakpoints>;

    void collect(const EventArray<events::GradientEvent, maxGradientsPerBlock>& gradients, const sROT_MATRIX& rotation,
                 std::int64_t blockStart);
    // Whether the block is within the limits by a margin that the breakpoints' test cannot miss (see the definition).
    bool clearlyWithinLimits(const GradientLimits& limits);
    bool axisClearlyWithinLimits(int axis, const MagnetLobe* lobes, int count, const GradientLimits& limits) const;
    // The bound of a group of lobes on an axis that overlap one another (their indices, in order of their start).
    bool groupClearlyWithinLimits(int axis, const MagnetLobe* lobes, const int* group, int count,
                                  const GradientLimits& limits) const;
    // The lobes with each step that one hands over to the next joined, for the bound; false where a step remains.
    bool joinHandOvers();
    MagnetLobe* handingOverTo(const MagnetLobe& lobe);
    // The test at every corner of every lobe, from the block's start to the end of its last lobe.
    Status checkAtBreakpoints(std::int64_t blockStart, std::int64_t blockEnd, const GradientLimits& limits,
                              RefusalText& text);
    void findBreakpoints(std::int64_t blockStart, std::int64_t blockEnd);
    // One pass over the sums with the tests of the two checks below; only a block that fails one of them is walked
    // again, by the check that names the first fault.
    bool withinLimits(const GradientLimits& limits) const;
    Status checkAmplitudes(std::int64_t blockStart, const GradientLimits& limits, RefusalText& text) const;
    Status checkSlewRates(std::int64_t blockStart, const GradientLimits& limits, RefusalText& text) const;
    // The sums on each axis just before and just after every breakpoint.
    void sumAtBreakpoints();
    // The lobe that contributes most to an axis at t, or to its change between t1 and t2.
    const MagnetLobe& dominantAt(int axis, std::int64_t t) const;
    const MagnetLobe& dominantChange(int axis, std::int64_t t1, std::int64_t t2) const;
    Status refuse(Status s, RefusalText& text, const char* format, ...) const;
    int outlasting(std::int64_t blockEnd) const;
    void keepOutlasting(std::int64_t blockEnd);

    std::array<MagnetLobe, maxLobes> m_lobes{};
    int m_lobeCount = 0;
    int m_carried = 0; // the first m_carried lobes came from earlier blocks
    // Whether any lobe reaches a magnet axis: the sums of an axis that none reaches are 0 and are not kept.
    std::array<bool, magnetAxes> m_axisReached{};
    // Whether a lobe that reaches an axis steps it (ramps in no time): the bound leaves such a block to the
    // breakpoints.
    bool m_stepping = false;
    // The lobes as the bound takes them when one steps: see joinHandOvers.
    std::array<MagnetLobe, maxLobes> m_joined{};
    int m_joinedCount = 0;
    std::array<std::int64_t, maxBreakpoints> m_breakpoints{};
    int m_breakpointCount = 0;
    // Per magnet axis, so that the tests of an axis run over its sums in a row.
    std::array<AxisSums, magnetAxes> m_sumBefore{};
    std::array<AxisSums, magnetAxes> m_sumAfter{};
};
