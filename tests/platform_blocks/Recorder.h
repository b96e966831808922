#pragma once
// Records the event blocks a test plays and integrates what was played. Moments are computed by Simpson's rule on every
// microsecond: the gradients change slope only on whole microseconds, so zeroth, first moments and the integral of the
// squared amplitude come out exact.

#include "platform/events/EventSink.h"

#include <cstdint>
#include <vector>

struct PlayedGradient
{
    events::LogicalAxis axis;
    double start; // us from the start of the recording
    double rampUp;
    double duration;
    double rampDown;
    double amplitude;

    // The value just after t (fromRight) or just before it, so that lobes without a ramp have no gap where they meet.
    double at(double t, bool fromRight) const
    {
        const double u = t - start;
        const double end = duration + rampDown;
        if (fromRight ? (u < 0.0 || u >= end) : (u <= 0.0 || u > end))
            return 0.0;
        if (u < rampUp || (!fromRight && u == rampUp))
            return amplitude * u / rampUp;
        if (u < duration || (!fromRight && u == duration))
            return amplitude;
        return amplitude * (end - u) / rampDown;
    }
};

struct PlayedRF
{
    double start;
    double centre; // absolute
    long duration;
    double flip;
    double energy;
    double frequency;
    double phase;
    RFRole role;
};

struct PlayedReadout
{
    double start;
    long columns;
    long dwell_ns;
    MdhProxy header;

    double centre() const { return start + 0.5 * static_cast<double>(columns * dwell_ns) / 1000.0; }
};

struct PlayedBlockTimes
{
    double start;
    long duration;
};

class Recorder : public events::EventSink
{
public:
    Recorder() { m_previous = events::setEventSink(this); }
    ~Recorder() override { events::setEventSink(m_previous); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    Status blockPlayed(const events::BlockView& block) override
    {
        const double t0 = static_cast<double>(block.start - m_origin);
        blocks.push_back({t0, block.duration});
        for (const events::GradientEvent& g : block.gradients)
            gradients.push_back({g.axis, t0 + static_cast<double>(g.start), static_cast<double>(g.rampUp),
                                 static_cast<double>(g.duration), static_cast<double>(g.rampDown), g.amplitude});
        for (const events::RFEvent& rf : block.rfPulses)
            rfPulses.push_back({t0 + static_cast<double>(rf.start), t0 + static_cast<double>(rf.start + rf.centre),
                                rf.duration, rf.flip, rf.energy, rf.frequency, rf.phase, rf.role});
        for (const events::ReadoutEvent& adc : block.readouts)
            readouts.push_back({t0 + static_cast<double>(adc.start), adc.columns, adc.dwell_ns, adc.header});
        return status::ok;
    }

    // Times count from the start of the next block played.
    void restart(std::int64_t runTime_us)
    {
        m_origin = runTime_us;
        blocks.clear();
        gradients.clear();
        rfPulses.clear();
        readouts.clear();
    }

    double amplitude(events::LogicalAxis axis, double t, bool fromRight = true) const
    {
        double sum = 0.0;
        for (const PlayedGradient& g : gradients)
            if (g.axis == axis)
                sum += g.at(t, fromRight);
        return sum;
    }

    // Integral of G (t - origin)^power from `from` to `to`.
    double moment(events::LogicalAxis axis, double from, double to, int power = 0, double origin = 0.0) const
    {
        const auto f = [&](double t, bool fromRight) {
            double weight = 1.0;
            for (int p = 0; p < power; ++p)
                weight *= t - origin;
            return amplitude(axis, t, fromRight) * weight;
        };
        return simpson(from, to, f);
    }

    double maxwell(events::LogicalAxis axis, double from, double to) const
    {
        return simpson(from, to, [&](double t, bool fromRight) {
            const double g = amplitude(axis, t, fromRight);
            return g * g;
        });
    }

    double energy() const
    {
        double sum = 0.0;
        for (const PlayedRF& rf : rfPulses)
            sum += rf.energy;
        return sum;
    }

    std::vector<PlayedBlockTimes> blocks;
    std::vector<PlayedGradient> gradients;
    std::vector<PlayedRF> rfPulses;
    std::vector<PlayedReadout> readouts;

private:
    template <class F> static double simpson(double from, double to, F f)
    {
        double sum = 0.0;
        for (long k = 0; from + static_cast<double>(k) < to; ++k) {
            const double a = from + static_cast<double>(k);
            const double b = a + 1.0 < to ? a + 1.0 : to;
            sum += (b - a) / 6.0 * (f(a, true) + 4.0 * f(0.5 * (a + b), true) + f(b, false));
        }
        return sum;
    }

    events::EventSink* m_previous = nullptr;
    std::int64_t m_origin = 0;
};
