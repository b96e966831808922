#pragma once
// The counts and times of the segmented, triggered cine sequences: request counts of the blocks, the measurement time
// and RF energy as the breath-hold loop plays a segmented cine, the raw-data volume, and the inner and outer TR fills
// of a shared-phases call. Plain arithmetic on values the sequence gathers from its kernel, loop and protocol.

#include <cstdint>

class MrProt;
class SeqLoop;

namespace cine {

// The counts the loop holds after its preparation: reference calls (A: one per slice for the phase correction of a
// real-part image where the loop plays it, and one for phase stabilisation), preparing calls (B), preparing scans per
// concatenation (D) and the concatenations.
struct LoopCounts
{
    std::int64_t referenceCalls = 0;
    std::int64_t preparingCalls = 0;
    std::int64_t preparingScans = 0;
    std::int64_t concatenations = 1;
};
LoopCounts loopCountsOf(const SeqLoop& loop, const MrProt& prot, long phases);

struct RequestInputs
{
    long reorderIndices = 0; // the kernel's reordering indices
    long segments = 1;       // the protocol's segments
    long slices = 1;
    long phases = 1; // at least 1
    long averages = 1;
    long measurements = 1;
    long linesToMeasure = 0;
    bool sharedPhases = false; // the shared-phases kernel: slots of the later heart phases count apart
};

struct RequestCounts
{
    std::int64_t base = 0;
    std::int64_t blockRequests = 0;
    std::int64_t kernelRequests = 0;
    std::int64_t taggingRequests = 0;
    std::int64_t kernelCalls = 0;
};

// Shared phases per segment group: S / 2 + 1.
long sharedPhaseSlots(long segments);

// Counts in 64 bits; false when a block's request count does not fit the blocks' 32-bit counter (or segments < 1).
bool requestCounts(const RequestInputs& in, const LoopCounts& loop, RequestCounts& out);

// The block request counts as the blocks take them.
long asRequests(std::int64_t count);

// Kernel RF energy of the shared-phases build: the first heart phase with its full cycle, the later ones with half
// cycles (Ws).
double sharedPhasesKernelEnergy(const RequestCounts& requests, const LoopCounts& loop, long measurements, long phases,
                                double fullCycleEnergy, double halfCycleEnergy);

struct TimeInputs
{
    long tr = 0;
    bool interleaved = false;
    bool simultaneous = false;
    long reorderIndices = 0;
    long segments = 1;
    long slices = 1;
    long phases = 1;
    long averages = 1;
    long linesToMeasure = 0;
    double triggerHalts = 0.0; // the loop's halt time of the first measurement
    bool tagging = false;
    double taggingTime = 0.0;     // grid and line tag durations times the tagging requests
    long delayBetweenConcats = 0; // TD
};

// The time of one measurement (us) without the loop's breath-hold pauses.
double measurementTimeOf(const TimeInputs& in, const LoopCounts& loop);

// What the shared-phases time needs of the kernel and the blocks.
struct SharedPhaseTiming
{
    long rfSpacing = 0;
    long kernelTimeBasic = 0;
    long kernelSegments = 1;
    bool regularSat = false;  // saturations inside the kernel
    bool satInKernel = false; // a travelling saturation or the regular ones play inside the kernel
    long satBlocks = 0;       // the regional, chemical and magnetisation-transfer blocks when inside the kernel
    long spoilerAndTSat = 0;  // spoiler and travelling saturation
    long kernelWithSats = 0;  // the kernel with its saturations
};
double sharedPhasesMeasurementTime(const TimeInputs& in, const LoopCounts& loop, const SharedPhaseTiming& kernel);

// A fill rounded down to the 10-us raster, within 0 .. 3.6e9 us, as a whole number of us.
long fillRoundedDown(double fill_us);

struct TRFills
{
    long inner = 0; // between the lines of a call
    long outer = 0; // after the last line
};
// The fills of one shared-phases call from the loop's TR fill: spread over the lines where the fill is long enough.
TRFills sharedPhaseFills(long trFill, long kernelTimeBasic, long rfSpacing, long segments, long kernelSegments,
                         long phases);

// Raw data of a measurement (MB): repetitions, oversampling, lines, slices, channels, columns and phases.
double rawDataVolume_MB(const MrProt& prot, double readoutOversampling);
constexpr double rawDataLimit_MB = 1280.0;
// The distinct receiver channels of the selected coil elements.
long selectedReceiverChannels(const MrProt& prot);

} // namespace cine
