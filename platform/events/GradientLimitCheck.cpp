#include "platform/events/GradientLimitCheck.h"

#include "platform/events/EventStatus.h"
#include "platform/events/GradientPulse.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

namespace {

const char* const magnetAxisNames[magnetAxes] = {"x", "y", "z"}; // sagittal, coronal, transverse

// The larger of two magnitudes, as std::fmax gives it (a NaN yields to the other value), without the library call.
double largerMagnitude(double a, double b)
{
    return a > b || std::isnan(b) ? a : b;
}

// The bound below keeps this much of each limit in reserve for the rounding of its own sums and of the breakpoints' (a
// few units in the last place of some tens of mT/m).
constexpr double boundMargin = 1e-9;
// Beyond this many lobes that overlap one another the bound's pairs cost more than the breakpoints.
constexpr int mostLobesBounded = 32;

// A ramp on one magnet axis: its span, taken as open, the magnitude of its slope (mT/m per us), and that slope with the
// slopes of the ramps that overlap it added.
struct Ramp
{
    std::int64_t start, end;
    double slope;
    double withOverlapping;

    bool overlaps(const Ramp& other) const { return start < other.end && other.start < end; }
};

// Most blocks keep far from the limits, and a bound shows it without summing at breakpoints. On a magnet axis, the sum
// at any time is at most the magnitudes of the lobes that are on at that time; its slope, wherever it is not flat, is
// at most the slopes of the ramps that overlap one ramp, and the breakpoints' test measures it over an interval
// within that ramp, so with at least the tolerance that the ramp's own length gives. A lobe that steps (a ramp of 0)
// is left to the breakpoints. When every such sum keeps its limit with the margin to spare, every test at the
// breakpoints passes; otherwise the breakpoints decide, as they do for every block that breaks a limit.
//
// The limits as the bound holds its sums to them, the margin taken off once a block.
struct BoundLimits
{
    double amplitude; // mT/m
    double riseTime;  // us per mT/m

    explicit BoundLimits(const GradientLimits& limits)
        : amplitude(limits.maxAmplitude * (1.0 + amplitudeTolerance) * (1.0 - boundMargin)),
          riseTime(limits.minRiseTime)
    {
    }
    // A rise of so many mT/m over a ramp of so many us, the tolerance added to its length; taken as a product, so that
    // a lone lobe is bounded without dividing.
    bool rampWithin(double rise, double length) const
    {
        return rise * riseTime <= (length + rampTolerance_us) * (1.0 - boundMargin);
    }
    // A slope (mT/m per us) that keeps the rise time on a ramp of any length.
    bool slopeWithin(double slope) const { return slope * riseTime <= 1.0 - boundMargin; }
    // A lone lobe keeps the limits by its own amplitude and its shorter ramp, the steeper of the two.
    bool keepLone(const MagnetLobe& lobe, int axis) const
    {
        const double magnitude = std::fabs(lobe.amplitude[axis]);
        return magnitude <= amplitude && rampWithin(magnitude, double(std::min(lobe.rampUp, lobe.rampDown)));
    }
};

// The sum of a group's lobes is largest just after one of them starts, with those before it that have not yet ended
// (a lobe with ramps is 0 at its ends, so one that ends where another starts adds nothing to it). Where all of them
// together keep the limit, so does each such sum, and the pairs are not looked at.
bool amplitudesClearlyWithinLimits(int axis, const MagnetLobe* lobes, const int* group, int count,
                                   const BoundLimits& bound)
{
    double total = 0.0;
    for (int i = 0; i < count; ++i)
        total += std::fabs(lobes[group[i]].amplitude[axis]);
    if (total <= bound.amplitude)
        return true;
    for (int i = 0; i < count; ++i) {
        const MagnetLobe& lobe = lobes[group[i]];
        double sumAtStart = std::fabs(lobe.amplitude[axis]);
        for (int j = 0; j < i; ++j) {
            const MagnetLobe& earlier = lobes[group[j]];
            if (earlier.end() > lobe.start)
                sumAtStart += std::fabs(earlier.amplitude[axis]);
        }
        if (!(sumAtStart <= bound.amplitude))
            return false;
    }
    return true;
}

// The slopes that add to a ramp's are those of the ramps that overlap it. Between two corners the sum's slope is at
// most the slopes of the ramps on there, at most one of each lobe (its ramp-down starts after its ramp-up has ended);
// where the steeper ramps of all the group's lobes together keep the rise time, the pairs are not looked at.
bool rampsClearlyWithinLimits(int axis, const MagnetLobe* lobes, const int* group, int count, const BoundLimits& bound)
{
    std::array<Ramp, 2 * mostLobesBounded> ramps;
    double total = 0.0;
    for (int i = 0; i < count; ++i) {
        const MagnetLobe& lobe = lobes[group[i]];
        const double magnitude = std::fabs(lobe.amplitude[axis]);
        const std::int64_t flatEnd = lobe.start + lobe.duration;
        const double upSlope = magnitude / double(lobe.rampUp);
        const double downSlope = magnitude / double(lobe.rampDown);
        ramps[2 * i] = {lobe.start, lobe.start + lobe.rampUp, upSlope, upSlope};
        ramps[2 * i + 1] = {flatEnd, lobe.end(), downSlope, downSlope};
        total += lobe.duration >= lobe.rampUp ? std::max(upSlope, downSlope) : upSlope + downSlope;
    }
    if (bound.slopeWithin(total))
        return true;
    // Each pair of ramps is looked at once, and each ramp's sum still takes the others in their order.
    for (int r = 0; r < 2 * count; ++r) {
        Ramp& ramp = ramps[r];
        for (int q = r + 1; q < 2 * count; ++q) {
            if (!ramps[q].overlaps(ramp))
                continue;
            ramp.withOverlapping += ramps[q].slope;
            ramps[q].withOverlapping += ramp.slope;
        }
        const double length = double(ramp.end - ramp.start);
        if (!bound.rampWithin(ramp.withOverlapping * length, length))
            return false;
    }
    return true;
}

bool groupClearlyWithinLimits(int axis, const MagnetLobe* lobes, const int* group, int count, const BoundLimits& bound)
{
    return amplitudesClearlyWithinLimits(axis, lobes, group, count, bound) &&
           rampsClearlyWithinLimits(axis, lobes, group, count, bound);
}

// The lobes on one magnet axis that overlap one another, directly or through others (their indices, in order of their
// start), and the end of the last of them.
struct Group
{
    std::array<int, mostLobesBounded> members;
    int size;
    std::int64_t end;

    bool keepsLimits(int axis, const MagnetLobe* lobes, const BoundLimits& bound) const
    {
        return size == 1 ? bound.keepLone(lobes[members[0]], axis)
                         : groupClearlyWithinLimits(axis, lobes, members.data(), size, bound);
    }
};

// Lobes overlap only within a group; the sums of one group never meet those of another. So each axis is bounded group
// by group: most groups are a single lobe or two that hand over while they ramp, and the bound of a few lobes needs no
// sorting. The groups of the three axes are found in one pass over the lobes in order of their start (the carried
// ones first, then the block's, sorted); lobes out of that order are left to the breakpoints. This is most of every
// block's check.
bool lobesClearlyWithinLimits(const MagnetLobe* lobes, int count, const BoundLimits& bound)
{
    std::array<Group, magnetAxes> groups;
    for (Group& group : groups)
        group.size = 0;
    for (int i = 0; i < count; ++i) {
        const MagnetLobe& lobe = lobes[i];
        if (i > 0 && lobe.start < lobes[i - 1].start)
            return false;
        for (int axis = 0; axis < magnetAxes; ++axis) {
            Group& group = groups[axis];
            if (lobe.amplitude[axis] == 0.0)
                continue;
            if (group.size > 0 && lobe.start >= group.end) {
                if (!group.keepsLimits(axis, lobes, bound))
                    return false;
                group.size = 0;
            }
            if (group.size == mostLobesBounded)
                return false;
            group.end = group.size == 0 ? lobe.end() : std::max(group.end, lobe.end());
            group.members[group.size++] = i;
        }
    }
    for (int axis = 0; axis < magnetAxes; ++axis) {
        if (groups[axis].size > 0 && !groups[axis].keepsLimits(axis, lobes, bound))
            return false;
    }
    return true;
}

int logicalColumn(events::LogicalAxis axis)
{
    return static_cast<int>(axis); // phase, read, slice: the columns of the rotation
}

MagnetLobe onMagnetAxes(const events::GradientEvent& event, const sROT_MATRIX& rotation, std::int64_t blockStart)
{
    MagnetLobe lobe;
    lobe.start = blockStart + event.start;
    lobe.rampUp = event.rampUp;
    lobe.duration = event.duration;
    lobe.rampDown = event.rampDown;
    const int column = logicalColumn(event.axis);
    for (int axis = 0; axis < magnetAxes; ++axis)
        lobe.amplitude[axis] = rotation.dMat[axis][column] * event.amplitude;
    return lobe;
}

} // namespace

Status MagnetAxisCheck::refuse(Status s, RefusalText& text, const char* format, ...) const
{
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, refusalTextSize, format, args);
    va_end(args);
    return s;
}

void MagnetAxisCheck::collect(const BlockGradients& gradients, const sROT_MATRIX& rotation, std::int64_t blockStart)
{
    m_blockStart = blockStart;
    bool stepping = false;
    std::int64_t lastEnd = std::numeric_limits<std::int64_t>::min();
    const auto note = [&stepping, &lastEnd](const MagnetLobe& lobe) {
        stepping = stepping || lobe.stepsAnAxis();
        lastEnd = std::max(lastEnd, lobe.end());
    };
    std::for_each(m_lobes.begin(), m_lobes.begin() + m_carried, note);
    int count = m_carried;
    for (const events::GradientEvent& event : gradients)
        note(m_lobes[count++] = onMagnetAxes(event, rotation, blockStart));
    m_lobeCount = count;
    m_stepping = stepping;
    m_lastEnd = lastEnd;
}

void MagnetAxisCheck::findAxesReached()
{
    m_axisReached.fill(false);
    for (int i = 0; i < m_lobeCount; ++i) {
        for (int axis = 0; axis < magnetAxes; ++axis)
            m_axisReached[axis] = m_axisReached[axis] || m_lobes[i].amplitude[axis] != 0.0;
    }
}

// The corners are gathered first and sorted once: they come nearly in order (the block's lobes are sorted by start, a
// lobe's corners follow each other), so the insertion sort moves few of them. Only a lobe carried from an earlier block
// has corners before the block's start; none ends after the window.
void MagnetAxisCheck::findBreakpoints(std::int64_t blockStart, std::int64_t blockEnd)
{
    std::int64_t* const first = m_breakpoints.data();
    std::int64_t* last = first;
    *last++ = blockStart;
    for (int i = 0; i < m_lobeCount; ++i) {
        const MagnetLobe& lobe = m_lobes[i];
        const std::int64_t corners[] = {lobe.start, lobe.start + lobe.rampUp, lobe.start + lobe.duration, lobe.end()};
        for (std::int64_t t : corners) {
            if (i >= m_carried || t >= blockStart)
                *last++ = t;
        }
    }
    *last++ = blockEnd;
    for (std::int64_t* i = first + 1; i < last; ++i) {
        const std::int64_t t = *i;
        std::int64_t* j = i;
        for (; j > first && *(j - 1) > t; --j)
            *j = *(j - 1);
        *j = t;
    }
    m_breakpointCount = static_cast<int>(std::unique(first, last) - first);
}

// Each lobe adds to the breakpoints within its span, on the axes it reaches; every sum is taken in the order of the
// lobes.
void MagnetAxisCheck::sumAtBreakpoints()
{
    const std::int64_t* const first = m_breakpoints.data();
    const std::int64_t* const last = first + m_breakpointCount;
    for (int axis = 0; axis < magnetAxes; ++axis) {
        if (!m_axisReached[axis])
            continue;
        std::fill_n(m_sumBefore[axis].begin(), m_breakpointCount, 0.0);
        std::fill_n(m_sumAfter[axis].begin(), m_breakpointCount, 0.0);
    }
    for (int i = 0; i < m_lobeCount; ++i) {
        const MagnetLobe& lobe = m_lobes[i];
        // A ramp starts and ends at 0: its first and last breakpoints add nothing.
        const std::int64_t from = lobe.rampUp > 0 ? lobe.start + 1 : lobe.start;
        const std::int64_t to = lobe.rampDown > 0 ? lobe.end() - 1 : lobe.end();
        const int fromIndex = static_cast<int>(std::lower_bound(first, last, from) - first);
        for (int axis = 0; axis < magnetAxes; ++axis) {
            if (lobe.amplitude[axis] == 0.0)
                continue;
            double* const before = m_sumBefore[axis].data();
            double* const after = m_sumAfter[axis].data();
            for (int b = fromIndex; b < m_breakpointCount && first[b] <= to; ++b) {
                double valueBefore = 0.0;
                double valueAfter = 0.0;
                lobe.valuesAround(axis, first[b], valueBefore, valueAfter);
                before[b] += valueBefore;
                after[b] += valueAfter;
            }
        }
    }
}

int MagnetAxisCheck::dominantAt(int axis, std::int64_t t) const
{
    int best = 0;
    for (int i = 1; i < m_lobeCount; ++i) {
        const MagnetLobe& lobe = m_lobes[i];
        const MagnetLobe& leader = m_lobes[best];
        if (largerMagnitude(std::fabs(lobe.valueBefore(axis, t)), std::fabs(lobe.valueAfter(axis, t))) >
            largerMagnitude(std::fabs(leader.valueBefore(axis, t)), std::fabs(leader.valueAfter(axis, t))))
            best = i;
    }
    return best;
}

int MagnetAxisCheck::dominantChange(int axis, std::int64_t t1, std::int64_t t2) const
{
    const auto change = [&](int i) {
        const MagnetLobe& lobe = m_lobes[i];
        return std::fabs(lobe.valueBefore(axis, t2) - lobe.valueAfter(axis, t1));
    };
    int best = 0;
    for (int i = 1; i < m_lobeCount; ++i) {
        if (change(i) > change(best))
            best = i;
    }
    return best;
}

const events::GradientEvent& MagnetAxisCheck::eventOf(int lobe, const BlockGradients& gradients) const
{
    return lobe < m_carried ? m_carriedEvents[lobe] : gradients[lobe - m_carried];
}

// An axis that no lobe reaches stays at 0 and keeps every limit.
bool MagnetAxisCheck::withinLimits(const GradientLimits& limits) const
{
    const double limit = limits.maxAmplitude * (1.0 + amplitudeTolerance);
    for (int b = 0; b < m_breakpointCount; ++b) {
        const std::int64_t interval = b > 0 ? m_breakpoints[b] - m_breakpoints[b - 1] : 0;
        for (int axis = 0; axis < magnetAxes; ++axis) {
            if (!m_axisReached[axis])
                continue;
            const double before = m_sumBefore[axis][b];
            const double after = m_sumAfter[axis][b];
            const double ramp = b > 0 ? std::fabs(before - m_sumAfter[axis][b - 1]) : 0.0;
            const bool amplitudeOk = largerMagnitude(std::fabs(before), std::fabs(after)) <= limit;
            const bool rampOk = !(ramp * limits.minRiseTime > interval + rampTolerance_us);
            const bool stepOk = !(std::fabs(after - before) * limits.minRiseTime > rampTolerance_us);
            if (!amplitudeOk || !rampOk || !stepOk)
                return false;
        }
    }
    return true;
}

Status MagnetAxisCheck::checkAmplitudes(const BlockGradients& gradients, std::int64_t blockStart,
                                        const GradientLimits& limits, RefusalText& text) const
{
    const double limit = limits.maxAmplitude * (1.0 + amplitudeTolerance);
    for (int b = 0; b < m_breakpointCount; ++b) {
        const std::int64_t t = m_breakpoints[b];
        for (int axis = 0; axis < magnetAxes; ++axis) {
            if (!m_axisReached[axis])
                continue;
            const double value = largerMagnitude(std::fabs(m_sumBefore[axis][b]), std::fabs(m_sumAfter[axis][b]));
            if (value <= limit)
                continue;
            const int lobe = dominantAt(axis, t);
            const events::GradientEvent& named = eventOf(lobe, gradients);
            return refuse(
                status::blockAmplitude, text,
                "gradient '%s' (%s, from %ld us): magnet axis %s reaches %.3f mT/m at %lld us, limit %.3f mT/m",
                named.id, events::axisName(named.axis), static_cast<long>(m_lobes[lobe].start - blockStart),
                magnetAxisNames[axis], value, static_cast<long long>(t - blockStart), limits.maxAmplitude);
        }
    }
    return status::ok;
}

// Between corners the sum is linear; at a corner a lobe that ramps in no time steps it. A step counts as a ramp of 0.
Status MagnetAxisCheck::checkSlewRates(const BlockGradients& gradients, std::int64_t blockStart,
                                       const GradientLimits& limits, RefusalText& text) const
{
    for (int b = 0; b < m_breakpointCount; ++b) {
        const std::int64_t t2 = m_breakpoints[b];
        const std::int64_t t1 = b > 0 ? m_breakpoints[b - 1] : t2;
        for (int axis = 0; axis < magnetAxes; ++axis) {
            if (!m_axisReached[axis])
                continue;
            const double before = m_sumBefore[axis][b];
            const double ramp = b > 0 ? std::fabs(before - m_sumAfter[axis][b - 1]) : 0.0;
            const double step = std::fabs(m_sumAfter[axis][b] - before);
            const bool rampTooSteep = ramp * limits.minRiseTime > t2 - t1 + rampTolerance_us;
            const bool stepTooHigh = step * limits.minRiseTime > rampTolerance_us;
            if (!rampTooSteep && !stepTooHigh)
                continue;
            const std::int64_t from = rampTooSteep ? t1 : t2;
            const double change = rampTooSteep ? ramp : step;
            const int lobe = rampTooSteep ? dominantChange(axis, t1, t2) : dominantAt(axis, t2);
            const events::GradientEvent& named = eventOf(lobe, gradients);
            return refuse(status::blockSlewRate, text,
                          "gradient '%s' (%s, from %ld us): magnet axis %s ramps at %.3f us per mT/m at %lld us, "
                          "limit %.3f us per mT/m",
                          named.id, events::axisName(named.axis), static_cast<long>(m_lobes[lobe].start - blockStart),
                          magnetAxisNames[axis], (t2 - from) / change, static_cast<long long>(from - blockStart),
                          limits.minRiseTime);
        }
    }
    return status::ok;
}

// A lobe that ends in a step (a ramp-down of 0) where another starts with the same step on every magnet axis hands
// its amplitude over to it, as a readout does to the dephaser that runs on from it: the sum does not step there, and
// to the bound the two are one lobe, from the first's ramp-up to the second's ramp-down. A carried lobe whose step lay
// before the block is taken as risen before it (see risenBefore). Any other step is left to the breakpoints. The lobes
// keep their order of start, and the breakpoints still see them as they are.
bool MagnetAxisCheck::joinHandOvers(double minRiseTime)
{
    m_joinedCount = 0;
    for (int i = 0; i < m_lobeCount; ++i) {
        const MagnetLobe& lobe = m_lobes[i];
        MagnetLobe* const handing = lobe.rampUp == 0 ? handingOverTo(lobe) : nullptr;
        if (handing != nullptr) {
            handing->duration = lobe.start + lobe.duration - handing->start;
            handing->rampDown = lobe.rampDown;
            continue;
        }
        const bool steppedBefore = i < m_carried && lobe.rampUp == 0 && lobe.start < m_blockStart;
        if (steppedBefore)
            joinInOrder(risenBefore(lobe, minRiseTime));
        else
            m_joined[m_joinedCount++] = lobe;
    }
    for (int i = 0; i < m_joinedCount; ++i) {
        if (m_joined[i].stepsAnAxis())
            return false;
    }
    return true;
}

// A lobe carried from an earlier block that steps at its start stepped there, before this block, whose breakpoints
// (like the bound's sums) are only asked from its start on: that block's check saw the step. From this block's start
// on the lobe is the same as one that had ramped up before its start, and the bound takes it so, with a ramp-up long
// enough to keep the rise time, ending where the step was.
MagnetLobe MagnetAxisCheck::risenBefore(const MagnetLobe& lobe, double minRiseTime)
{
    double largest = 0.0;
    for (double a : lobe.amplitude)
        largest = std::max(largest, std::fabs(a));
    const auto ramp = static_cast<std::int64_t>(std::ceil(largest * minRiseTime)) + gradientRaster_us;
    MagnetLobe risen = lobe;
    risen.start -= ramp;
    risen.rampUp = ramp;
    risen.duration += ramp;
    return risen;
}

// The bound takes the lobes in order of their start; a lobe risen before its start may come before others carried.
void MagnetAxisCheck::joinInOrder(const MagnetLobe& lobe)
{
    int slot = m_joinedCount++;
    for (; slot > 0 && m_joined[slot - 1].start > lobe.start; --slot)
        m_joined[slot] = m_joined[slot - 1];
    m_joined[slot] = lobe;
}

MagnetLobe* MagnetAxisCheck::handingOverTo(const MagnetLobe& lobe)
{
    for (int i = m_joinedCount - 1; i >= 0; --i) {
        MagnetLobe& earlier = m_joined[i];
        if (earlier.rampDown == 0 && earlier.end() == lobe.start && earlier.amplitude == lobe.amplitude)
            return &earlier;
    }
    return nullptr;
}

bool MagnetAxisCheck::clearlyWithinLimits(const GradientLimits& limits)
{
    const BoundLimits bound(limits);
    if (m_stepping && !joinHandOvers(limits.minRiseTime))
        return false;
    const MagnetLobe* const lobes = m_stepping ? m_joined.data() : m_lobes.data();
    const int count = m_stepping ? m_joinedCount : m_lobeCount;
    return lobesClearlyWithinLimits(lobes, count, bound);
}

int MagnetAxisCheck::outlasting(std::int64_t blockEnd) const
{
    return static_cast<int>(std::count_if(m_lobes.begin(), m_lobes.begin() + m_lobeCount,
                                          [blockEnd](const MagnetLobe& lobe) { return lobe.end() > blockEnd; }));
}

void MagnetAxisCheck::keepOutlasting(const BlockGradients& gradients, std::int64_t blockEnd)
{
    // Most blocks outlast all of their lobes and carry none on. A kept lobe moves down, never up: what it is read from
    // is not yet written over.
    if (m_lastEnd <= blockEnd) {
        m_carried = 0;
        return;
    }
    int kept = 0;
    for (int i = 0; i < m_lobeCount; ++i) {
        if (m_lobes[i].end() <= blockEnd)
            continue;
        m_carriedEvents[kept] = eventOf(i, gradients);
        m_lobes[kept++] = m_lobes[i];
    }
    m_carried = kept;
}

Status MagnetAxisCheck::checkAtBreakpoints(const BlockGradients& gradients, std::int64_t blockStart,
                                           std::int64_t blockEnd, const GradientLimits& limits, RefusalText& text)
{
    // What reaches past the block is checked now with what is known, and again with the next block's lobes.
    findAxesReached();
    findBreakpoints(blockStart, std::max(blockEnd, m_lastEnd));
    sumAtBreakpoints();
    if (withinLimits(limits))
        return status::ok;
    const Status s = checkAmplitudes(gradients, blockStart, limits, text);
    return status::isSuccess(s) ? checkSlewRates(gradients, blockStart, limits, text) : s;
}

Status MagnetAxisCheck::check(const BlockGradients& gradients, const sROT_MATRIX& rotation, std::int64_t blockStart,
                              std::int64_t blockEnd, const GradientLimits& limits, RefusalText& text)
{
    collect(gradients, rotation, blockStart);
    const Status s =
        clearlyWithinLimits(limits) ? status::ok : checkAtBreakpoints(gradients, blockStart, blockEnd, limits, text);
    if (status::isFailure(s))
        return s;
    // The lobes that reach into the next block are summed with its own, so no more of them can be kept than a block
    // holds: a lobe dropped here would go unchecked there. Where there are no more lobes than that, all fit.
    if (m_lobeCount > maxGradientsPerBlock) {
        const int reachingOn = outlasting(blockEnd);
        if (reachingOn > maxGradientsPerBlock)
            return refuse(
                status::blockFull, text,
                "%d gradients reach past the block's end at %lld us: at most %d can reach into the next block",
                reachingOn, static_cast<long long>(blockEnd - blockStart), maxGradientsPerBlock);
    }
    keepOutlasting(gradients, blockEnd);
    return s;
}
