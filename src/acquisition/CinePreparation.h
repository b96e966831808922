#pragma once
// The steps that the preparations on the flow-compensated kernel (the cardiac cines, the flow cine and the field map)
// take alike: the patient's position, the lines and partitions to measure, the slice positions, the search for the most
// symmetric echo that still fits, and the host's estimate of the measurement time.

#include "platform/system/Status.h"

#include <algorithm>
#include <optional>

class MrProt;
class SeqLim;
class SeqExpo;
class sSLICE_POS;

namespace cine {

// A step that failed: what the sequence names in its error report, and the status it returns.
struct StepFailure
{
    const char* text = nullptr;
    Status status = status::ok;

    bool failed() const { return text != nullptr; }
};

// The patient's position must be readable before anything is placed.
StepFailure checkPatientPosition();

// The protocol's lines to measure; fewer than one segment has none (and would divide the loop's lines by zero).
StepFailure countLines(const MrProt& prot, long& lines);
// The lines, and in 3D the partitions to measure (1 in 2D).
StepFailure countEncodings(const MrProt& prot, long& lines, long& partitions);
// The positions of the protocol's slices.
StepFailure placeSlices(MrProt& prot, SeqLim& lim, sSLICE_POS* slices);

// The echo's asymmetry: 0.5 puts it in the middle of the readout.
constexpr double symmetricEcho = 0.5;
constexpr int asymmetryTrials = 5;

// From an asymmetry that fits, each trial moves the echo towards the centre by half the step of the trial before;
// `fits(asymmetry)` prepares the kernel with it and gives the asymmetry it took when everything fits. The result is
// never past the symmetric echo.
template <class Trial> double searchTowardsSymmetry(double fitting, double firstStep, Trial&& fits)
{
    for (int j = 0; j < asymmetryTrials; ++j) {
        const std::optional<double> taken = fits(fitting + firstStep / static_cast<double>(1 << j));
        if (taken)
            fitting = *taken;
    }
    return std::min(fitting, symmetricEcho);
}

// The host estimates the time in its own preparations and in those that ask for the estimate.
bool estimatesMeasurementTime(const SeqLim& lim);
// The RR interval (ms) and the trigger delay (us) of the first physiological signal; 0 without one.
long rrOfFirstSignal(const MrProt& prot);
long triggerDelayOfFirstSignal(const MrProt& prot);
// The host's estimate of the measurement time with `halts` physiological halts, handed to the test bench and the
// exports (us).
double exportEstimatedMeasurementTime(MrProt& prot, SeqExpo& expo, long halts);

} // namespace cine
