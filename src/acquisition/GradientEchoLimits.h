#pragma once
// Limits that the gradient-echo sequences declare alike in fSEQInit, and the initialisation of their loop.

#include "src/acquisition/LimitValues.h"

#include "platform/system/Status.h"

class SeqLim;
class SeqLoop;
class SeqLoopBH;
class SeqBuildBlockRSat;

// The system's values that steer the limits of zeb, zeb_kalo and ustrel.
struct GradientEchoSystem
{
    double field_T;         // the magnet's nominal field
    bool lowField;          // below 0.5 T: narrow bandwidths, smaller matrices, phase stabilisation on
    bool fullGradientModes; // gradients of 15 mT/m or more offer the normal and whisper modes too
    double fovMax;          // the gradient coil's largest field of view (mm)
};
GradientEchoSystem readGradientEchoSystem();

// The sequence's hint text for its type and build date, its source file and its owner.
void describeSequence(SeqLim& lim, long sequenceType, const char* buildDate, const char* source, const char* owner);
// The fast gradient mode, and the normal and whisper ones where the gradients are strong enough, each also with the
// rise time of the stimulation monitor.
void setGradientModes(SeqLim& lim, bool fullGradientModes);

// Slice thickness (1 mm up to `maxSliceThickness`), concatenations, slab, slice distance, partition thickness and the
// field of view from `smallestFov` up to the gradient coil's largest `fovMax` (mm).
void setSliceAndFieldOfViewLimits(SeqLim& lim, double fovMax, double maxSliceThickness,
                                  double smallestFov = standardSmallestFov_mm);
// Slice series, slice orientation, flip angle, RF pulses and spoiling, excitation, intro, averaging, elliptical
// scanning; the multi-slice mode, slice shift, off-centre positions and measurement pause stay the sequence's.
void setPulseLimits(SeqLim& lim);
// The multi-slice modes offered, slices that may be shifted and placed off centre, and the pulse limits.
void setSliceGeometryAndPulseLimits(SeqLim& lim, long multiSliceMode, long otherMultiSliceMode = 0);
// Phase stabilisation (on by default below 0.5 T) and flow compensation: any kind for the first of `contrasts`, none
// for the others.
void setEchoLimits(SeqLim& lim, bool lowField, long contrasts);
// Parallel acquisition in place, acceleration 2..4 and 2..256 reference lines.
void setParallelAcquisitionLimits(SeqLim& lim);
// Tune-up or standard shim, and the hidden multiple-series switch on.
void setShimAndSeriesLimits(SeqLim& lim);
// The 2D interpolation, the echo limits, parallel acquisition, shim and series, as zeb_kalo and ustrel offer them.
void setImagingOptionLimits(SeqLim& lim, bool lowField, long contrasts);
// The bandwidth per pixel of the first `contrasts` echoes, 30 to 1560 Hz; below 0.5 T of the first two, 20 to 130 Hz.
void setBandwidthLimits(SeqLim& lim, bool lowField, long contrasts);

// The loop's own initialisation; failures are traced under fSEQInit with the loop's status.
Status initialiseLoop(SeqLoop& loop, SeqLim& lim);
// The breath-hold loop places the protocol's regional bands on the sequence's blocks.
Status placeRegionalBands(SeqLoopBH& loop, SeqBuildBlockRSat* bands, long count);
// The breath-hold loop initialised, then the bands placed.
Status initialiseBreathHoldLoop(SeqLoopBH& loop, SeqLim& lim, SeqBuildBlockRSat* bands, long count);
