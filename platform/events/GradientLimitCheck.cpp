#include "platform/events/GradientLimitCheck.h"

#include "platform/events/EventStatus.h"
#include "platform/events/GradientPulse.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

const char* const magnetAxisNames[magnetAxes] = {"x", "y", "z"}; // sagittal, coronal, transverse

// The larger of two magnitudes, as std::fmax gives it (a NaN yields to the other value), without the library call.
double largerMagnitude(double a, double b)
{
    return a > b || std::isnan(b) ? a : b;
}

int logicalColumn(events::LogicalAxis axis)
{
    return static_cast<int>(axis); // phase, read, slice: the columns of the rotation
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

void MagnetAxisCheck::collect(const EventArray<events::GradientEvent, maxGradientsPerBlock>& gradients,
                              const sROT_MATRIX& rotation, std::int64_t blockStart)
{
    m_lobeCount = m_carried;
    for (int i = 0; i < gradients.count; ++i) {
        MagnetLobe& lobe = m_lobes[m_lobeCount++];
        lobe.event = gradients[i];
        lobe.start = blockStart + lobe.event.start;
        const int column = logicalColumn(lobe.event.axis);
        for (int axis = 0; axis < magnetAxes; ++axis)
            lobe.amplitude[axis] = rotation.dMat[axis][column] * lobe.event.amplitude;
    }
}

void MagnetAxisCheck::findBreakpoints(std::int64_t blockStart, std::int64_t blockEnd)
{
    m_breakpointCount = 0;
    // Sorted insertion without repeats: a block's corners come nearly in order.
    const auto add = [&](std::int64_t t) {
        if (t < blockStart || t > blockEnd)
            return;
        std::int64_t* const first = m_breakpoints.data();
        std::int64_t* const last = first + m_breakpointCount;
        std::int64_t* at = last;
        while (at > first && *(at - 1) > t)
            --at;
        if (at > first && *(at - 1) == t)
            return;
        std::copy_backward(at, last, last + 1);
        *at = t;
        ++m_breakpointCount;
    };
    add(blockStart);
    add(blockEnd);
    for (int i = 0; i < m_lobeCount; ++i) {
        const MagnetLobe& lobe = m_lobes[i];
        add(lobe.start);
        add(lobe.start + lobe.event.rampUp);
        add(lobe.start + lobe.event.duration);
        add(lobe.end());
    }
}

// Each lobe adds to the breakpoints within its span, on the axes it reaches.
void MagnetAxisCheck::sumAtBreakpoints()
{
    std::int64_t* const first = m_breakpoints.data();
    std::int64_t* const last = first + m_breakpointCount;
    for (int b = 0; b < m_breakpointCount; ++b) {
        m_sumBefore[b].fill(0.0);
        m_sumAfter[b].fill(0.0);
    }
    for (int i = 0; i < m_lobeCount; ++i) {
        const MagnetLobe& lobe = m_lobes[i];
        const std::int64_t* from = std::lower_bound(first, last, lobe.start);
        const std::int64_t* to = std::upper_bound(from, static_cast<const std::int64_t*>(last), lobe.end());
        for (int axis = 0; axis < magnetAxes; ++axis) {
            if (lobe.amplitude[axis] == 0.0)
                continue;
            for (const std::int64_t* t = from; t < to; ++t) {
                const std::size_t b = t - first;
                double before = 0.0;
                double after = 0.0;
                lobe.valuesAround(axis, *t, before, after);
                m_sumBefore[b][axis] += before;
                m_sumAfter[b][axis] += after;
            }
        }
    }
}

const MagnetLobe& MagnetAxisCheck::dominantAt(int axis, std::int64_t t) const
{
    int best = 0;
    for (int i = 1; i < m_lobeCount; ++i) {
        const MagnetLobe& lobe = m_lobes[i];
        const MagnetLobe& leader = m_lobes[best];
        if (largerMagnitude(std::fabs(lobe.valueBefore(axis, t)), std::fabs(lobe.valueAfter(axis, t))) >
            largerMagnitude(std::fabs(leader.valueBefore(axis, t)), std::fabs(leader.valueAfter(axis, t))))
            best = i;
    }
    return m_lobes[best];
}

const MagnetLobe& MagnetAxisCheck::dominantChange(int axis, std::int64_t t1, std::int64_t t2) const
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
    return m_lobes[best];
}

bool MagnetAxisCheck::withinLimits(const GradientLimits& limits) const
{
    const double limit = limits.maxAmplitude * (1.0 + amplitudeTolerance);
    for (int b = 0; b < m_breakpointCount; ++b) {
        const std::int64_t interval = b > 0 ? m_breakpoints[b] - m_breakpoints[b - 1] : 0;
        for (int axis = 0; axis < magnetAxes; ++axis) {
            const double before = m_sumBefore[b][axis];
            const double after = m_sumAfter[b][axis];
            const double ramp = b > 0 ? std::fabs(before - m_sumAfter[b - 1][axis]) : 0.0;
            const bool amplitudeOk = largerMagnitude(std::fabs(before), std::fabs(after)) <= limit;
            const bool rampOk = !(ramp * limits.minRiseTime > interval + rampTolerance_us);
            const bool stepOk = !(std::fabs(after - before) * limits.minRiseTime > rampTolerance_us);
            if (!amplitudeOk || !rampOk || !stepOk)
                return false;
        }
    }
    return true;
}

Status MagnetAxisCheck::checkAmplitudes(std::int64_t blockStart, const GradientLimits& limits, RefusalText& text) const
{
    const double limit = limits.maxAmplitude * (1.0 + amplitudeTolerance);
    for (int b = 0; b < m_breakpointCount; ++b) {
        const std::int64_t t = m_breakpoints[b];
        for (int axis = 0; axis < magnetAxes; ++axis) {
            const double value = largerMagnitude(std::fabs(m_sumBefore[b][axis]), std::fabs(m_sumAfter[b][axis]));
            if (value <= limit)
                continue;
            const MagnetLobe& lobe = dominantAt(axis, t);
            return refuse(
                status::blockAmplitude, text,
                "gradient '%s' (%s, from %ld us): magnet axis %s reaches %.3f mT/m at %lld us, limit %.3f mT/m",
                lobe.event.id, events::axisName(lobe.event.axis), static_cast<long>(lobe.start - blockStart),
                magnetAxisNames[axis], value, static_cast<long long>(t - blockStart), limits.maxAmplitude);
        }
    }
    return status::ok;
}

// Between corners the sum is linear; at a corner a lobe that ramps in no time steps it. A step counts as a ramp of 0.
Status MagnetAxisCheck::checkSlewRates(std::int64_t blockStart, const GradientLimits& limits, RefusalText& text) const
{
    for (int b = 0; b < m_breakpointCount; ++b) {
        const std::int64_t t2 = m_breakpoints[b];
        const std::int64_t t1 = b > 0 ? m_breakpoints[b - 1] : t2;
        for (int axis = 0; axis < magnetAxes; ++axis) {
            const double before = m_sumBefore[b][axis];
            const double ramp = b > 0 ? std::fabs(before - m_sumAfter[b - 1][axis]) : 0.0;
            const double step = std::fabs(m_sumAfter[b][axis] - before);
            const bool rampTooSteep = ramp * limits.minRiseTime > t2 - t1 + rampTolerance_us;
            const bool stepTooHigh = step * limits.minRiseTime > rampTolerance_us;
            if (!rampTooSteep && !stepTooHigh)
                continue;
            const std::int64_t from = rampTooSteep ? t1 : t2;
            const double change = rampTooSteep ? ramp : step;
            const MagnetLobe& lobe = rampTooSteep ? dominantChange(axis, t1, t2) : dominantAt(axis, t2);
            return refuse(status::blockSlewRate, text,
                          "gradient '%s' (%s, from %ld us): magnet axis %s ramps at %.3f us per mT/m at %lld us, "
                          "limit %.3f us per mT/m",
                          lobe.event.id, events::axisName(lobe.event.axis), static_cast<long>(lobe.start - blockStart),
                          magnetAxisNames[axis], (t2 - from) / change, static_cast<long long>(from - blockStart),
                          limits.minRiseTime);
        }
    }
    return status::ok;
}

void MagnetAxisCheck::keepOutlasting(std::int64_t blockEnd)
{
    int kept = 0;
    for (int i = 0; i < m_lobeCount; ++i) {
        if (m_lobes[i].end() > blockEnd)
            m_lobes[kept++] = m_lobes[i];
    }
    m_carried = std::min(kept, maxGradientsPerBlock);
}

Status MagnetAxisCheck::check(const EventArray<events::GradientEvent, maxGradientsPerBlock>& gradients,
                              const sROT_MATRIX& rotation, std::int64_t blockStart, std::int64_t blockEnd,
                              const GradientLimits& limits, RefusalText& text)
{
    collect(gradients, rotation, blockStart);
    // What reaches past the block is checked now with what is known, and again with the next block's lobes.
    std::int64_t windowEnd = blockEnd;
    for (int i = 0; i < m_lobeCount; ++i)
        windowEnd = std::max(windowEnd, m_lobes[i].end());
    findBreakpoints(blockStart, windowEnd);
    sumAtBreakpoints();
    Status s = status::ok;
    if (!withinLimits(limits)) {
        s = checkAmplitudes(blockStart, limits, text);
        if (status::isSuccess(s))
            s = checkSlewRates(blockStart, limits, text);
    }
    if (status::isSuccess(s))
        keepOutlasting(blockEnd);
    return s;
}
