#include "src/sequences/kad_bel_lumo/FlowArithmetic.h"

#include "src/acquisition/CineTiming.h"

#include "platform/protocol/SeqEnums.h"
#include "platform/protocol/SlicePos.h"

#include <algorithm>
#include <cmath>

namespace flow {

namespace {

constexpr double megabytesPerSample = 8.0 / (1024.0 * 1024.0);

} // namespace

long measuredSlots(long segments)
{
    return segments / 2 + 1;
}

Requests requestsOf(const RequestInputs& in)
{
    const std::int64_t S = std::max(1L, in.segments);
    const std::int64_t I = measuredSlots(in.segments);
    const std::int64_t D = S - I;
    const std::int64_t lineCalls = static_cast<std::int64_t>(in.phases) * in.slices * in.reorderIndices / S;
    Requests r;
    r.kernelRequests = lineCalls * in.averages + in.preparingCalls + in.referenceCalls;
    const std::int64_t laterSlots = static_cast<std::int64_t>(in.slices) * in.linesToMeasure / S * in.averages +
                                    static_cast<std::int64_t>(in.slices) * in.preparingScans;
    r.saturationRequests = in.encodings * (I * r.kernelRequests + D * laterSlots);
    r.kernelCalls = (static_cast<std::int64_t>(in.repetitions) + 1) * r.kernelRequests;
    return r;
}

long fillPerEcho(long toFill, long kernelTimeBasic, long rfSpacing, long echoes)
{
    const long gap = kernelTimeBasic - rfSpacing;
    long x = 0;
    if (toFill < gap * (echoes - 1))
        // A single echo with nothing left to fill has no fill.
        x = echoes > 1 ? toFill / (echoes - 1) : 0;
    else
        x = (toFill + gap) / std::max(1L, echoes);
    return cine::fillRoundedDown(static_cast<double>(x));
}

double measurementTime(const TimeInputs& in)
{
    const double S = static_cast<double>(std::max(1L, in.segments));
    const long I = measuredSlots(in.segments);
    const double D = static_cast<double>(in.segments - I);
    const double N = in.encodings;
    const double A = in.averages;
    const double P = in.phases;
    const double Nsl = in.slices;
    const double TR = in.tr;
    const double C = in.concatenations;
    const double Q = in.preparingScans;
    const double W = in.referenceCalls;
    const double sats = static_cast<double>(in.spoilTime + in.tsatTime + in.satTime);
    const double lineGroups = static_cast<double>(in.linesToMeasure) / S;

    // Sequential slices: every slice of a concatenation plays its own TR per heart phase, so the imaging and
    // preparing passes count the slices; only the delay between concatenations counts the concatenations. With one
    // slice per concatenation, as the editor sets it, both counts are the same.
    double t1 = static_cast<double>(in.reorderIndices) / S * A * P * TR * Nsl + lineGroups * D * N * A * Nsl * sats;
    const std::int64_t spacingTerm =
        static_cast<std::int64_t>(in.referenceCalls) * (in.segments - I) * in.rfSpacing * in.slices * in.encodings;
    double t2 =
        Q * P * TR * Nsl + W * TR + static_cast<double>(spacingTerm) + W * D * N * Nsl * sats + Q * D * N * Nsl * sats;

    const long M = in.encodings * I;
    const long Z = in.tr - (M - 1) * in.rfSpacing - in.kernelTimeBasic -
                   (in.satTime + in.spoilTime + in.tsatTime) * in.encodings * I;
    const double fill = static_cast<double>(fillPerEcho(Z, in.kernelTimeBasic, in.rfSpacing, M));
    t1 += lineGroups * D * A * Nsl * (static_cast<double>(in.rfSpacing) + fill) * N;
    t2 += Q * D * (static_cast<double>(in.rfSpacing) + fill) * Nsl * N;
    return t1 + t2 + in.triggerHalts + (C - 1.0) * static_cast<double>(in.td);
}

double dataAmount_MB(const DataInputs& in)
{
    double amount = static_cast<double>(in.phases) * in.linesToMeasure * (in.repetitions + 1.0) *
                    (in.flowEntries + 1.0) * in.receiverChannels * in.slices * in.baseResolution * megabytesPerSample;
    if (in.oversampling)
        amount *= 2.0;
    if (in.threeD)
        amount *= static_cast<double>(in.partitions);
    return amount;
}

DisplayDirection mapDisplayDirection(long displayed)
{
    struct Entry
    {
        long displayed;
        long mapped;
    };
    // The patient axes in their positive sense, and the two senses through the plane.
    constexpr Entry table[] = {{4, 0}, {8, 1}, {16, 2}, {32, 32}, {64, 32}};
    for (const Entry& e : table)
        if (e.displayed == displayed)
            return {e.mapped, 1};
    return {displayed, -1};
}

long displayDirectionOf(long axis, const sSLICE_POS& slice)
{
    constexpr long throughPlane = 32;
    constexpr long positiveBase = 4; // 4, 8, 16 for the three patient axes in their positive sense
    if (axis == SEQ::FLOW_DIR_SLICE)
        return throughPlane;
    const int column = axis == SEQ::FLOW_DIR_READ ? 1 : 0; // the phase and read columns of the rotation
    const sROT_MATRIX& rotation = slice.getROTMatrix();
    int nearest = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(rotation.dMat[k][column]) > std::fabs(rotation.dMat[nearest][column]))
            nearest = k;
    return rotation.dMat[nearest][column] >= 0.0 ? positiveBase << nearest : nearest;
}

} // namespace flow
