#pragma once
// Gradient solvers: the encoding steps of a protocol, the timing of encoding tables and the shortest lobe pairs that
// null the zeroth moment at an echo and give it a chosen first moment (flow compensation and flow encoding).
//
// Gamma is that of the protocol's nucleus in MHz/T (the value of 1H when the nucleus is unknown), so that
// 1e6 / (gamma x FOV) is the moment (mT/m us) that winds the phase by one cycle across the FOV (mm).

#include "platform/protocol/SeqEnums.h"
#include "platform/system/Status.h"

class MrProt;
class MeasNucleus;
class sGRAD_PULSE_BASE;
class sGRAD_PULSE_TRAP;

// The readout's moment over its sampled window: 1e6 x base resolution / (gamma x read FOV).
double fGSLGetROMoment(const MrProt* prot);
// One phase-encoding line: 1e6 / (gamma x phase FOV x (1 + phase oversampling)).
double fGSLGetPEDeltaMoment(const MrProt* prot);
// One partition: 1e6 / (gamma x slab thickness x (1 + slice oversampling)); in 2D the slice thickness.
double fGSLGet3DDeltaMoment(const MrProt* prot);

// The shortest symmetric trapezoid (ramp time and duration, on the raster) that plays every entry of a table from index
// `first` to `last`: its moments are offset +/- index x delta (direction 1: +, 2: -), the largest of which decides.
Status fGSLGetShortestTabTiming(double deltaMoment, SEQ::Direction direction, double offsetMoment, long first,
                                long last, double maxAmplitude, double minRiseTime, long* rampTime, long* duration);

// The first moment (mT/m us^2) that winds the phase of spins moving at `venc_mm_s` (mm/s) by half a cycle; signed as
// the venc. The vencs below are in mm/s too.
double fSUVencToM1(const MeasNucleus& nucleus, double venc_mm_s);

// Two abutting symmetric lobes, `first` then `second`, that end where the readout `ro` begins its ramp-up, such that at
// the echo (ramp-up + r x flat top of `ro`) the zeroth moment is 0 and the first moment is that of `venc_mm_s` (0 for
// none).
// The timing is found for the moments scaled by `factor` (>= 1 reserves performance); the amplitudes then give the
// moments exactly. Each lobe stays within its own maximum magnitude and minimum rise time. Returns 0x28140002, or
// status::flowCompLobe when no pair of at most `maxFlowCompTime_us` fits.
constexpr long maxFlowCompTime_us = 50000;
Status fSUCalcShortestFlowComp(const MeasNucleus& nucleus, double venc_mm_s, const sGRAD_PULSE_BASE* ro, double r,
                               double factor, sGRAD_PULSE_TRAP* first, sGRAD_PULSE_TRAP* second);

// The same with given ramps: the readout ramps up in `roRampTime` to `roAmplitude` and reaches the echo `flatToEcho`
// after its flat top begins; both lobes ramp in `lobeRampTime` and stay within `maxAmplitude`. Gives the flat top
// (on the raster) and amplitude of each lobe in time order; returns 0 when no pair fits, else 1.
long fSUCalcShortestFlowComp(const MeasNucleus& nucleus, long roRampTime, long flatToEcho, double roAmplitude,
                             long lobeRampTime, double venc_mm_s, double maxAmplitude, long* firstFlatTop,
                             double* firstAmplitude, long* secondFlatTop, double* secondAmplitude);
