#pragma once
// The counts and times of the flow-quantification cine: every line is played once per velocity encoding, the kernel
// plays the shared-echo slots of a segment group and the loop's TR fill is spread over the encoded echoes. Plain
// arithmetic on values the sequence gathers from its kernel, loop and protocol.

#include <cstdint>

namespace flow {

// The request counts of one measurement, in 64 bits: a protocol at the edge of the limits exceeds 2^31 kernel calls.
struct Requests
{
    std::int64_t kernelRequests = 0;     // kernel requests per repetition
    std::int64_t saturationRequests = 0; // saturation requests per measurement
    std::int64_t kernelCalls = 0;        // over all repetitions
};

struct RequestInputs
{
    long phases = 1;
    long slices = 1;
    long reorderIndices = 0;
    long segments = 1;
    long averages = 1;
    long repetitions = 0;
    long linesToMeasure = 0;
    long encodings = 1;      // reference plus velocity encodings
    long preparingScans = 0; // per concatenation
    long preparingCalls = 0; // preparing scans x phases x slices
    long referenceCalls = 0; // phase correction and phase stabilisation
};

// Segments of a half cycle of the shared-echo kernel: S / 2 + 1.
long measuredSlots(long segments);
Requests requestsOf(const RequestInputs& in);

// The fill after each encoded echo of a call, from what the call has to fill: on the 10-us raster (rounded down),
// within 0 .. 3.6e9 us. `echoes` is the encodings times the measured slots.
long fillPerEcho(long toFill, long kernelTimeBasic, long rfSpacing, long echoes);

struct TimeInputs
{
    long tr = 0;
    long td = 0;
    long reorderIndices = 0;
    long segments = 1;
    long averages = 1;
    long phases = 1;
    long slices = 1;
    long linesToMeasure = 0;
    long encodings = 1;
    long concatenations = 1;
    long preparingScans = 0;
    long referenceCalls = 0;
    long kernelTimeBasic = 0;
    long rfSpacing = 0;
    long satTime = 0;   // regional, chemical and magnetisation-transfer saturations
    long spoilTime = 0; // the spoiler
    long tsatTime = 0;  // the travelling saturation
    double triggerHalts = 0.0;
};
// The time of one measurement (us).
double measurementTime(const TimeInputs& in);

// The raw data of a measurement (MB).
struct DataInputs
{
    long phases = 1;
    long linesToMeasure = 0;
    long repetitions = 0;
    long flowEntries = 0;
    long receiverChannels = 0;
    long slices = 1;
    long baseResolution = 0;
    bool oversampling = false;
    bool threeD = false;
    long partitions = 1; // max(partitions to measure, images per slab) in 3D
};
double dataAmount_MB(const DataInputs& in);

// The display direction of a velocity encoding as the reconstruction takes it, and the sign of its gradient.
struct DisplayDirection
{
    long direction;
    short sign;
};
DisplayDirection mapDisplayDirection(long displayed);

} // namespace flow

class sSLICE_POS;
namespace flow {
// The display direction of an encoding on `axis` (SEQ::FlowDir) for a slice: through the plane for the slice axis,
// else the patient axis nearest the encoding axis with its sense (4, 8, 16 positive; 0, 1, 2 negative).
long displayDirectionOf(long axis, const sSLICE_POS& slice);
} // namespace flow
