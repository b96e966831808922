#pragma once
// Small helpers of the susceptibility-weighted kernel's timing calculation.

#include "platform/events/GradientPulse.h"

namespace susceptibility_timing {

// Traced when the kernel's excitation has not been chosen.
constexpr const char* noPulse = "m_pRF_WE == NULL or m_pRF_Exc == NULL \n";

// A time in us cut to whole microseconds towards zero.
inline long truncate(double v)
{
    return static_cast<long>(v);
}

// A lobe that plays nothing.
inline void zero(sGRAD_PULSE_BASE& event)
{
    event.setRampUpTime(0);
    event.setDuration(0);
    event.setRampDownTime(0);
    event.setAmplitude(0.0);
}

} // namespace susceptibility_timing
