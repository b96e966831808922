/*
 * Computes request counts, RF energy, measurement time, TR fills and data volume for segmented
 * cines. `loopCountsOf` reads the loop after its preparation, and its LoopCounts feed the request
 * counts, the energy and both time functions. The shared-phases variants rest on
 * `sharedPhaseSlots`: a call plays N lines, and those of the first heart phase play all S. Nothing
 * is stored between calls.
 */
#include "src/acquisition/CineTiming.h"

#include "platform/loops/SeqLoop.h"
#include "platform/protocol/MrProt.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cine {

namespace {

constexpr std::int64_t blockCounterMax = std::numeric_limits<std::int32_t>::max();
constexpr double fillRaster_us = 10.0;
constexpr double fillMaximum_us = 3600000000.0;
constexpr double rasterTolerance = 1e-10;
constexpr double megabytesPerSample = 1.0 / 131072.0; // 8 bytes per complex sample, 2^20 bytes per MB

// A negative count is refused as well as one above 2147483647.
bool fits(std::int64_t count)
{
    return count >= 0 && count <= blockCounterMax;
}

} // namespace

LoopCounts loopCountsOf(const SeqLoop& loop, const MrProt& prot, long phases)
{
    LoopCounts c;
    const std::int64_t slices = prot.slices();
    // The phase correction of a real-part image is a pass only where the loop plays it: the flow cine switches it off.
    const std::int64_t referencePasses = (loop.getbPhaseCorrectionScan() ? 1 : 0) + (prot.phaseStabilisation ? 1 : 0);
    c.preparingScans = loop.getlPreparingScans();
    c.referenceCalls = referencePasses * slices;
    c.preparingCalls = c.preparingScans * phases * slices;
    // At least 1, so that the imaging time is not multiplied by 0 and the number of pauses between
    // concatenations is not negative.
    c.concatenations = std::max(1L, loop.getlConcatenations());
    return c;
}

long sharedPhaseSlots(long segments)
{
    // Integer division: 8 segments give 5 slots, 7 give 4 and 1 gives 1.
    return segments / 2 + 1;
}

bool requestCounts(const RequestInputs& in, const LoopCounts& loop, RequestCounts& out)
{
    // Guards the divisions by S below; `out` is not touched in this case.
    if (in.segments < 1)
        return false;
    const std::int64_t S = in.segments;
    const std::int64_t A = loop.referenceCalls;
    const std::int64_t B = loop.preparingCalls;
    const std::int64_t P = std::max(1L, in.phases);
    // The order matters in integers: 130 indices, 1 slice, 20 phases and 8 segments give 2600 / 8
    // = 325, whereas dividing first would give 16 * 20 = 320.
    out.base = (static_cast<std::int64_t>(in.reorderIndices) * in.slices * P) / S * in.averages;
    out.blockRequests = out.base + A + B;
    if (in.sharedPhases) {
        // Every call plays N lines; the calls of the first heart phase play all S. Those are the reference calls, the
        // preparing calls of the first phase (a preparing heartbeat plays its phases like an imaging one) and the
        // imaging calls of the first phase.
        const std::int64_t N = sharedPhaseSlots(in.segments);
        const std::int64_t firstPhasePreparing = B / P;
        const std::int64_t lineTerm = (static_cast<std::int64_t>(in.slices) * in.linesToMeasure) / S * in.averages;
        // N lines for each call, and S - N more for each call of the first phase. With S = 8, N =
        // 5, P = 20, 128 indices and lines, one slice and average, no references and B = 20: 340
        // calls, so 5 * 340 + 3 * (1 + 16) = 1751.
        out.kernelRequests = N * out.blockRequests + (S - N) * (A + firstPhasePreparing + lineTerm);
    } else {
        out.kernelRequests = out.blockRequests * S;
    }
    // Once per heartbeat instead of once per phase, plus the reference calls; the numbers above
    // give 16 + 1 + 0 = 17.
    out.taggingRequests = out.base / P + B / P + A;
    out.kernelCalls = out.blockRequests * in.measurements;
    // `out` is already filled when this is false, so the caller must look at the result before
    // using the counts.
    return fits(out.blockRequests) && fits(out.kernelRequests) && fits(out.taggingRequests);
}

long asRequests(std::int64_t count)
{
    return static_cast<long>(std::min(count, blockCounterMax));
}

double sharedPhasesKernelEnergy(const RequestCounts& requests, const LoopCounts& loop, long measurements, long phases,
                                double fullCycleEnergy, double halfCycleEnergy)
{
    const std::int64_t P = std::max(1L, phases);
    const std::int64_t references = loop.referenceCalls * measurements;
    // Heartbeats over all measurements, each with one full cycle and P - 1 half cycles. 340 calls
    // without references and 20 phases give q = 17: 17 full and 323 half cycles. The references
    // are taken out first because each costs a full cycle.
    const double q = static_cast<double>((requests.kernelCalls - references) / P);
    double energy = q * fullCycleEnergy + static_cast<double>(references) * fullCycleEnergy;
    if (P > 1)
        energy += q * static_cast<double>(P - 1) * halfCycleEnergy;
    return energy;
}

namespace {

// The time of the preparing and reference calls only; the imaging lines are in `imagingPart`.
double kernelPart(const TimeInputs& in, const LoopCounts& loop)
{
    const double TR = in.tr;
    const double D = static_cast<double>(loop.preparingScans);
    const double A = static_cast<double>(loop.referenceCalls);
    const double C = static_cast<double>(loop.concatenations);
    const double P = in.phases;
    const double slices = std::max(1L, in.slices);
    // The reference calls already count the slices, so only the preparing part is multiplied by
    // them.
    if (!in.interleaved)
        return slices * D * P * TR + A * TR;
    double preparing = D * C * P * TR / slices;
    double references = A * C * TR / slices;
    if (in.simultaneous) {
        // The factor `slices` cancels the division above, which leaves 2 * D * C * P * TR.
        preparing *= 2.0 * slices;
        references *= 2.0;
    }
    return preparing + references;
}

double imagingPart(const TimeInputs& in)
{
    // The time of one concatenation, which the callers multiply. The division keeps its fraction,
    // unlike the one in `requestCounts`: 130 indices in 8 segments count as 16.25.
    const double part = static_cast<double>(in.reorderIndices) / static_cast<double>(std::max(1L, in.segments)) *
                        in.averages * in.phases * static_cast<double>(in.tr);
    return in.simultaneous ? 2.0 * part : part;
}

// Added to every cine time: trigger halts, tagging, and the delay the loop plays between concatenations.
double commonParts(const TimeInputs& in, const LoopCounts& loop)
{
    double t = in.triggerHalts;
    if (in.tagging)
        t += in.taggingTime;
    // The delay lies between concatenations, so three of them have two delays.
    t += static_cast<double>(loop.concatenations - 1) * static_cast<double>(in.delayBetweenConcats);
    return t;
}

} // namespace

double measurementTimeOf(const TimeInputs& in, const LoopCounts& loop)
{
    return static_cast<double>(loop.concatenations) * imagingPart(in) + kernelPart(in, loop) + commonParts(in, loop);
}

double sharedPhasesMeasurementTime(const TimeInputs& in, const LoopCounts& loop, const SharedPhaseTiming& kernel)
{
    const double S = std::max(1L, in.segments);
    const long N = sharedPhaseSlots(in.segments);
    // The lines beyond the N shared slots, over all slices: 8 segments and 2 slices give 3 * 2 =
    // 6.
    const double laterSlots = static_cast<double>(in.segments - N) * static_cast<double>(in.slices);
    const double D = static_cast<double>(loop.preparingScans);
    const double A = static_cast<double>(loop.referenceCalls);
    const double linesPerSegment = static_cast<double>(in.linesToMeasure) / S;
    const double spacing = kernel.rfSpacing;

    double kernelTime = kernelPart(in, loop) + laterSlots * spacing * D;
    double imaging = static_cast<double>(loop.concatenations) * imagingPart(in);
    if (kernel.satInKernel) {
        const double sats = static_cast<double>(kernel.spoilerAndTSat + kernel.satBlocks);
        imaging += linesPerSegment * sats * laterSlots * in.averages;
        kernelTime += laterSlots * D * sats + laterSlots * A * sats;
    }
    // The inner fill of the later slots, from the TR left after the kernel with its saturations.
    const long d = kernel.kernelTimeBasic - kernel.rfSpacing;
    // Negative when the kernel with its saturations is longer than TR; the fill then ends as 0
    // through `fillRoundedDown`.
    const long rem = in.tr - kernel.kernelWithSats;
    double f = 0.0;
    // With N = 5 and d = 2000, a rest of 6000 is below 8000 and gives 6000 / 4 = 1500. A rest of
    // 10000 with 8 kernel segments gives 12000 / 4 = 3000. With N = 1 the fill stays 0 and nothing
    // is divided by N - 1.
    if (N > 1 && rem < (N - 1) * d)
        f = static_cast<double>(rem / (N - 1));
    else if (N > 1)
        f = static_cast<double>(rem + d) / static_cast<double>((kernel.kernelSegments + 1) / 2);
    const double fill = static_cast<double>(fillRoundedDown(f));
    imaging += laterSlots * fill + linesPerSegment * (spacing + fill) * laterSlots * in.averages;
    kernelTime += (spacing + fill) * static_cast<double>(in.segments - N) * A;
    return imaging + kernelTime + commonParts(in, loop);
}

long fillRoundedDown(double fill_us)
{
    double f = fill_us;
    const double steps = f / fillRaster_us;
    // Subtracting half a step turns rounding to nearest into rounding down: 1239 gives
    // round(123.4) = 123 steps, so 1230. A value already on the raster skips this, since a tiny
    // floating-point error could push it one step lower.
    if (std::fabs(steps - std::round(steps)) > rasterTolerance)
        f = std::round((f - fillRaster_us / 2.0) / fillRaster_us) * fillRaster_us;
    f = std::clamp(f, 0.0, fillMaximum_us);
    // The 0.1 keeps a value such as 1229.9999999 from being cut to 1229. Where long has 32 bits,
    // the largest fill does not fit, so it is capped before the cast.
    const double whole = std::trunc(f + 0.1);
    return whole >= static_cast<double>(std::numeric_limits<long>::max()) ? std::numeric_limits<long>::max()
                                                                          : static_cast<long>(whole);
}

TRFills sharedPhaseFills(long trFill, long kernelTimeBasic, long rfSpacing, long segments, long kernelSegments,
                         long phases)
{
    const long d = kernelTimeBasic - rfSpacing;
    // Equals N - 1 of `sharedPhaseSlots`, but at least 1 because it divides.
    const long M = std::max(1L, segments / 2);
    const long n = std::max(1L, (kernelSegments + 1) / 2);
    const long P = std::max(1L, phases);
    // With d = 2000, 8 segments and 8 kernel segments, a fill of 6000 is below 4 * 2000 and gives
    // 1500. A fill of 10000 gives (10000 + 2000) / (3 + 1) = 3000.
    const double f = trFill < M * d ? static_cast<double>(trFill / M)
                                    : static_cast<double>(trFill + d) / (static_cast<double>((P * n - P) / P) + 1.0);
    TRFills fills;
    fills.inner = fillRoundedDown(f);
    // The outer fill takes what the n - 1 inner fills leave, including what the rounding cut off:
    // 10000 - 3 * 3000 = 1000.
    fills.outer = static_cast<long>(std::trunc(
        static_cast<double>(trFill) - static_cast<double>((P * n - P) * fills.inner) / static_cast<double>(P)));
    return fills;
}

long selectedReceiverChannels(const MrProt& prot)
{
    constexpr long channelCount = 19; // receiver-channel indices 0 .. 18
    bool seen[channelCount] = {};
    long distinct = 0;
    for (const MrCoilElement& element : prot.coilSelect().elements) {
        // The range test has to come before `seen` is indexed.
        if (element.id.empty() || element.selected == 0 || element.rxChannel < 0 || element.rxChannel >= channelCount)
            continue;
        // Elements that share a receiver channel count once: channels 3, 3 and 7 give 2.
        if (!seen[element.rxChannel])
            ++distinct;
        seen[element.rxChannel] = true;
    }
    return distinct;
}

double rawDataVolume_MB(const MrProt& prot, double readoutOversampling)
{
    // Repetitions come on top of the first measurement, hence the + 1. One measurement with
    // oversampling 2, 128 lines, 1 slice, 4 channels, 256 columns and 20 phases has 5242880
    // samples, which is 40 MB. Without a selected channel the volume is 0.
    return static_cast<double>(prot.repetitions + 1) * readoutOversampling *
           static_cast<double>(prot.kSpace().phaseEncodingLines) * static_cast<double>(prot.slices()) *
           static_cast<double>(selectedReceiverChannels(prot)) * static_cast<double>(prot.kSpace().baseResolution) *
           static_cast<double>(std::max(1L, prot.phases())) * megabytesPerSample;
}

} // namespace cine
