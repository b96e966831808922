#pragma once
// The readout gradient of a readout: equal ramps sized for its amplitude scaled by a pixel-size factor, and a flat top
// as long as the readout's sampling time rounded up to the gradient raster.

class MrProt;
class sGRAD_PULSE_RO;
class sREADOUT;

namespace fc_kernel {

// Shapes the timing of `gradient` and gives it the readout amplitude of one FOV per column; false with the gradient's
// status when the timing is not on the raster.
bool prepReadoutGradient(sGRAD_PULSE_RO& gradient, MrProt* prot, const sREADOUT& adc, double pixelFactor);

} // namespace fc_kernel
