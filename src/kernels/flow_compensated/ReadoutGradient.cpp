/*
 * Prepares a readout gradient in two passes: the first fixes the amplitude, from which the second
 * derives the ramps.
 */
#include "src/kernels/flow_compensated/ReadoutGradient.h"

#include "platform/events/GradientPulse.h"
#include "platform/events/Readout.h"
#include "src/common/RasterRounding.h"

#include <cmath>

namespace fc_kernel {

bool prepReadoutGradient(sGRAD_PULSE_RO& gradient, MrProt* prot, const sREADOUT& adc, double pixelFactor)
{
    if (!gradient.prepRO(prot, static_cast<double>(adc.getDwellTime())))
        return false;
    const double amplitude = std::fabs(gradient.getAmplitude()) * pixelFactor;
    // The magnitude keeps the ramp positive for a negative gradient: amplitude -8, factor 1.5 and
    // rise time 5 give 60 us.
    const long ramp = fRoundUpToGradientRaster(amplitude * gradient.getMinRiseTime());
    const long flatTop = fRoundUpToGradientRaster(adc.getDuration());
    return gradient.prep(ramp, ramp + flatTop, ramp);
}

} // namespace fc_kernel
