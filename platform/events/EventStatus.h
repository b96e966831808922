#pragma once
// Status words of the real-time events and event blocks.

#include "platform/system/Status.h"

namespace status {

// Gradient events.
constexpr Status gradientTiming = 0xEE220001u;    // negative time, or a duration shorter than the ramp-up
constexpr Status gradientRaster = 0xEE220002u;    // a ramp or duration off the 10 us gradient raster
constexpr Status gradientAmplitude = 0xEE220003u; // amplitude above the event's maximum magnitude
constexpr Status gradientSlewRate = 0xEE220004u;  // a ramp steeper than the event's minimum rise time allows
constexpr Status gradientNoShape = 0xEE220005u;   // no lobe within the event's limits carries the moment
constexpr Status gradientTotalTime = 0xEE220006u; // a total time of 0 or less was asked for
// (status::gradientExactMomentum, 0xEE22000E, is in Status.h.)

// RF pulses.
constexpr Status rfInvalidFlipAngle = 0xEE0A0057u; // a negative flip angle was refused; the old one is kept
constexpr Status rfInvalidPulse = 0xEE0A0058u;     // duration, samples, thickness or bandwidth-time product unusable

// Event blocks, as the real-time hardware refuses them.
constexpr Status blockNotOpen = 0xEE260001u;      // fRTEI or fRTEBFinish without fRTEBInit
constexpr Status blockFull = 0xEE260002u;         // more events than a block holds
constexpr Status blockRaster = 0xEE260003u;       // an event off its raster, or before the block's start
constexpr Status blockAmplitude = 0xEE260004u;    // a magnet axis above the absolute amplitude
constexpr Status blockSlewRate = 0xEE260005u;     // a magnet axis switching faster than the absolute rise time
constexpr Status blockRFDuringADC = 0xEE260006u;  // RF transmitted while a readout samples
constexpr Status blockReceiverGap = 0xEE260007u;  // a readout too close to the previous readout or RF pulse
constexpr Status blockOverlap = 0xEE260008u;      // two RF pulses or two readouts at once
constexpr Status blockAbortScan = 0xEE260009u;    // the previous block's readout asked to abort the scan
constexpr Status blockNoTrigger = 0xEE26000Au;    // a halt waits for a trigger that never comes (flat line)
constexpr Status blockInvalidEvent = 0xEE26000Bu; // an event that cannot be played (NaN, no columns, ...)
constexpr Status operatorStop = 0xEE26000Cu;      // the operator stopped the measurement (not a fault)

} // namespace status
