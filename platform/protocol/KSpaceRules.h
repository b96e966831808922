#pragma once
// Values of the protocol that follow from others: the lines of k-space from resolution and fields of view, the lines
// and partitions to measure, the dwell time from the bandwidth. Written once here and used by every reordering,
// handler and sequence.

#include "platform/protocol/MrProt.h"
#include "platform/system/Status.h"

// The fraction of k-space a partial-Fourier code keeps: 16 -> 1, 8 -> 7/8, 4 -> 6/8, 2 -> 5/8, 1 -> 4/8. Other codes
// give 1.
double partialFourierFraction(long code);

// The smallest share of k-space that may be measured: half of it and 16/256 more.
constexpr double minimumMeasuredFraction = 0.5 + 16.0 / 256.0;

// Lines to measure: fraction x lines (rounded up), at least minimumMeasuredFraction x lines, rounded up to a multiple
// of the segments, or down when that would pass the lines (256 lines, 7 segments: 252). When the result then misses
// the minimum, `failure` is returned and the result is still written.
Status countToMeasure(long count, long partialFourier, long segments, Status failure, long& result);
// The same with the fraction itself (0.8 for 8/10, ...).
Status countToMeasureFraction(long count, double fraction, long segments, Status failure, long& result);

// The protocol's lines to measure (its phase lines, phase partial Fourier and segments); 0xEE140012 below the minimum.
Status linesToMeasure(const MrProt& prot, long& result);
// The protocol's partitions to measure (its partitions and slice partial Fourier); 0xEE140013 below the minimum.
Status partitionsToMeasure(const MrProt& prot, long& result);

// Phase lines = base x phase FOV / read FOV x phase resolution x (1 + phase oversampling), rounded.
long phaseEncodingLinesFor(const MrProt& prot);
// The phase resolution that gives the protocol's lines with its oversampling.
double phaseResolutionFor(const MrProt& prot);
// The phase oversampling that gives the protocol's lines with its phase resolution (never below 0).
double phaseOversamplingFor(const MrProt& prot);

// In 3D the slice thickness is the slab's: partition thickness x images per slab.
double partitionThickness(const MrProt& prot);

// Dwell time per oversampled sample (ns): 1e9 / (bandwidth x base x oversampling), to the nearest 100 ns, within
// 1000..1638400 ns.
constexpr long minDwellTime_ns = 1000;
constexpr long maxDwellTime_ns = 1638400;
constexpr long dwellTimeRaster_ns = 100;
long dwellTimeFor(double bandwidthPerPixel, long baseResolution, double oversampling);
// The bandwidth per pixel (Hz) of a dwell time.
double bandwidthFor(long dwellTime_ns, long baseResolution, double oversampling);
