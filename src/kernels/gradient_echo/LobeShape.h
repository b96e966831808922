#pragma once
// A gradient lobe's shape (ramp-up, duration, ramp-down and amplitude) set in one go: taken from another lobe, or
// cleared so that the lobe plays nothing. Limits, axis and start time stay as they are.

#include "platform/events/GradientPulse.h"

namespace lobe_shape {

inline void copy(sGRAD_PULSE_BASE& lobe, const sGRAD_PULSE_BASE& source)
{
    lobe.setRampUpTime(source.getRampUpTime());
    lobe.setDuration(source.getDuration());
    lobe.setRampDownTime(source.getRampDownTime());
    lobe.setAmplitude(source.getAmplitude());
}

inline void clear(sGRAD_PULSE_BASE& lobe)
{
    lobe.setRampUpTime(0);
    lobe.setDuration(0);
    lobe.setRampDownTime(0);
    lobe.setAmplitude(0.0);
}

} // namespace lobe_shape
