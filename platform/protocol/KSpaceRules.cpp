/*
 * Converts between the protocol's k-space settings and what is measured: line and partition
 * counts, phase resolution and oversampling, dwell time and bandwidth. Lines and partitions share
 * one counting rule, which applies partial Fourier, a minimum fraction and the segment grid. The
 * phase functions solve the same product for different factors, so a change to one must be matched
 * in the others. Nothing is written back to the protocol.
 */
#include "platform/protocol/KSpaceRules.h"

#include <algorithm>
#include <cmath>

namespace {

// Products such as 0.875 x 256 are exact, but 0.5625 x 100 may land a hair above an integer.
constexpr double roundingTolerance = 1e-9;

long ceilToLong(double value)
{
    return static_cast<long>(std::ceil(value - roundingTolerance));
}

struct PartialFourierCode
{
    long code;
    double fraction;
};
constexpr PartialFourierCode partialFourierCodes[] = {
    {SEQ::PF_OFF, 1.0},       {SEQ::PF_7_8, 7.0 / 8.0},  {SEQ::PF_6_8, 6.0 / 8.0},
    {SEQ::PF_5_8, 5.0 / 8.0}, {SEQ::PF_HALF, 4.0 / 8.0},
};

// The phase lines one unit of phase resolution gives: base x phase FOV / read FOV.
double linesPerResolution(const MrProt& prot)
{
    const MrProtSliceGroup& group = prot.sliceGroup();
    return group.readoutFOV > 0.0 ? prot.kSpace().baseResolution * group.phaseFOV / group.readoutFOV : 0.0;
}

constexpr double nanosecondsPerSecond = 1e9;

} // namespace

double partialFourierFraction(long code)
{
    for (const PartialFourierCode& entry : partialFourierCodes) {
        if (entry.code == code) {
            return entry.fraction;
        }
    }
    // An unlisted code counts as no partial Fourier, so everything is measured.
    return 1.0;
}

Status countToMeasure(long count, long partialFourier, long segments, Status failure, long& result)
{
    return countToMeasureFraction(count, partialFourierFraction(partialFourier), segments, failure, result);
}

// The result is written even when the failure status is returned, so callers must check the status
// before using it.
Status countToMeasureFraction(long count, double fraction, long segments, Status failure, long& result)
{
    const long minimum = ceilToLong(minimumMeasuredFraction * static_cast<double>(count));
    const long wanted = std::max(ceilToLong(fraction * static_cast<double>(count)), minimum);
    // Zero or negative segments count as one, which also keeps the divisions below from dividing
    // by zero.
    const long step = std::max(1L, segments);
    const long roundedUp = (wanted + step - 1) / step * step;
    // Rounding up to whole segments comes first: 192 wanted lines of 256 with 7 segments become
    // 196. Where that would pass the count, it rounds down: 100 of 100 gives 98 instead of 105,
    // which may fall below the minimum and fail.
    result = roundedUp <= count ? roundedUp : wanted / step * step;
    return result < minimum ? failure : status::ok;
}

Status linesToMeasure(const MrProt& prot, long& result)
{
    return countToMeasure(prot.kSpace().phaseEncodingLines, prot.kSpace().phasePartialFourier,
                          prot.fastImaging().segments, status::tooFewLines, result);
}

Status partitionsToMeasure(const MrProt& prot, long& result)
{
    return countToMeasure(prot.kSpace().partitions, prot.kSpace().slicePartialFourier, 1, status::tooFewPartitions,
                          result);
}

long phaseEncodingLinesFor(const MrProt& prot)
{
    // With base 256, phase FOV 300 and read FOV 400, full resolution gives 192 lines; oversampling
    // 0.25 makes them 240.
    return std::lround(linesPerResolution(prot) * prot.kSpace().phaseResolution *
                       (1.0 + prot.kSpace().phaseOversampling));
}

double phaseResolutionFor(const MrProt& prot)
{
    const double perResolution = linesPerResolution(prot) * (1.0 + prot.kSpace().phaseOversampling);
    return perResolution > 0.0 ? prot.kSpace().phaseEncodingLines / perResolution : 1.0;
}

double phaseOversamplingFor(const MrProt& prot)
{
    const double fullLines = linesPerResolution(prot) * prot.kSpace().phaseResolution;
    // Fewer lines than the resolution needs would give a negative value, so 180 lines against 192
    // yield 0.
    return fullLines > 0.0 ? std::max(0.0, prot.kSpace().phaseEncodingLines / fullLines - 1.0) : 0.0;
}

double partitionThickness(const MrProt& prot)
{
    const long images = std::max(1L, prot.kSpace().imagesPerSlab);
    return prot.sliceGroup().thickness / static_cast<double>(images);
}

long dwellTimeFor(double bandwidthPerPixel, long baseResolution, double oversampling)
{
    const double samplesPerSecond = bandwidthPerPixel * static_cast<double>(baseResolution) * oversampling;
    // Written as a negation so that NaN also takes this exit.
    if (!(samplesPerSecond > 0.0)) {
        return maxDwellTime_ns;
    }
    const double dwell = nanosecondsPerSecond / samplesPerSecond;
    // Rounded to the raster first and limited afterwards, so the dwell time generally differs a
    // little from the exact one; bandwidthFor gives the bandwidth that results.
    const double rastered = std::round(dwell / dwellTimeRaster_ns) * dwellTimeRaster_ns;
    return static_cast<long>(
        std::clamp(rastered, static_cast<double>(minDwellTime_ns), static_cast<double>(maxDwellTime_ns)));
}

double bandwidthFor(long dwellTime_ns, long baseResolution, double oversampling)
{
    // 7500 ns x 256 x 2 is 3.84 ms of sampling, about 260.4 Hz per pixel.
    const double sampleTime = static_cast<double>(dwellTime_ns) * static_cast<double>(baseResolution) * oversampling;
    return sampleTime > 0.0 ? nanosecondsPerSecond / sampleTime : 0.0;
}
