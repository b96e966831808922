#pragma once
// The steps of fSEQPrep that the gradient-echo sequences take alike: the counts of the loop, the slices, the loop's
// settings, the kernel's requests, the saturations with their spoiler, the fill times, the measurement time, the RF
// energy, the receiver gain, the exports, the phase correction and the parallel-acquisition step. A sequence lists them
// in its own table of steps, between the steps of its own, and hands them its objects as one `PreparationObjects`.
//
// Names follow the counts of the loop: K kernels per call, S segments, P phases, C slices per concatenation,
// Q kernel calls per measurement.

#include "src/acquisition/GradientEchoState.h"

#include "platform/protocol/CoilContext.h"
#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;
class SeqLoop;
class SBBList;
class SeqBuildBlock;
class ReorderInfo;
class RealTimeControl;
class sSLICE_POS;

namespace gradient_echo {

// The state of one preparation.
struct Preparation
{
    MrProt& prot;
    SeqLim& lim;
    SeqExpo& expo;
    const SelectedCoilElements coils;

    long kernelsPerCall = 1;
    long segments = 1;
    long phases = 1;
    long slicesPerConcat = 1;
    long kernelRequests = 0;
    long callsPerMeasurement = 0;
    long linesPerTrigger = 1;
    long negativeFill = 0;
    long taggingRequests = 0;
    long closingLinesPerSegment = 0; // 2D: lines a segment plays after its own (a gated loop's closing line)
    long perCallTime = 0;            // saturation time per call (us)
    long perKernelTime = 0;          // saturation time per kernel (us)
    double listEnergy = 0.0;
    double measureTime = 0.0;
    double totalTime = 0.0;
    double energy = 0.0;
    Status result = status::ok;

    Preparation(MrProt& p, SeqLim& l, SeqExpo& e);

    bool binarySearch() const;
    bool mayChangeProtocol() const;
    bool respiratoryTriggering() const;
    bool hasBreastCoil() const;
    long fatSuppression() const;
    long waterSuppression() const;
    long tr() const;

    // The exit of the steps that hand SeqExpo the negative fill time.
    Status failWithFill(Status s);
    // The exit of a violated rule: its text (none for an empty one, nor in a limit search), then failWithFill.
    Status refuse(const char* text);
};

// The sequence's objects that the shared steps prepare and read.
struct PreparationObjects
{
    SeqLoop& loop;
    const SaturationBlocks& saturations;
    SBBList& blocks;
    ReorderInfo& reorder;
    const ReorderingResults& k;
    sSLICE_POS* slicePositions;
    RealTimeControl& realTime;
    bool (*encodes3DAsOneIndex)(const MrProt& prot);
    bool readsSteadyStateDebugMode; // the steady-state trigger follows the debug mode (else it never debugs)
    // The sequence's own triggering of the loop, in place of the shared respiratory or plain trigger.
    Status (*setTriggering)(Preparation& p, const PreparationObjects& o) = nullptr;
    // A protocol of no segments plays one segment a shot (else it is refused).
    bool playsNoSegmentsAsOne = false;
};

// What the sequences export differently.
struct ResultExports
{
    bool estimatesMeasurementTime;      // the host estimates the time of a triggered measurement
    double scaleFactor3D;               // the reconstruction's additional scale factor in 3D (1 in 2D)
    bool asymmetryOfEveryEcho;          // one asymmetry per contrast, else the first echo's alone
    double (*echoAsymmetry)(long echo); // the asymmetry exported for an echo
};

// True within 0.1 T of 2.9 T, where stronger spoilers are played.
bool at3T();

Status countLoop(Preparation& p, const PreparationObjects& o);
// The slice counts divide the saturation and energy terms below: fewer than one slice or concatenation fails.
Status checkSliceCounts(Preparation& p);
Status placeSlices(Preparation& p, const PreparationObjects& o);
// Slice loop, triggering, encoding loops and switches; leaves the lines per trigger in `p` for the sequence's loop.
Status setUpLoop(Preparation& p, const PreparationObjects& o);
Status prepareLoop(Preparation& p, const PreparationObjects& o);
// The kernel's requests per measurement, its preparation, the calls per measurement and C.
Status prepareKernel(Preparation& p, const PreparationObjects& o, SeqBuildBlock& kernel);
// Only a protocol that may still be corrected goes on after a failing timing: the kernel's preparation then refuses.
Status passTiming(const Preparation& p, Status timing);
Status setUpSaturations(Preparation& p, const PreparationObjects& o);
Status prepareBlockList(Preparation& p, const PreparationObjects& o);
Status sumSaturationTimes(Preparation& p, const PreparationObjects& o);
Status fitFillTimes(Preparation& p, const PreparationObjects& o, long trMin);
Status measureTime(Preparation& p, const PreparationObjects& o);
// The energy of the block list, the kernels, the loop's preparations, respiratory dummies and breath-hold scouts.
Status sumEnergy(Preparation& p, const PreparationObjects& o, double kernelEnergyPerRequest, double scoutEnergy);
// A successful receiver gain becomes the preparation's result.
Status setReceiverGain(Preparation& p);
Status setSequenceString(Preparation& p);
// The time that the host estimates for a triggered measurement (0 when there is none to estimate).
double estimatedMeasurementTime(Preparation& p, const PreparationObjects& o);
Status exportResults(Preparation& p, const PreparationObjects& o, const ResultExports& r);
// The phase correction that the measured share of k-space allows; a real-part reconstruction needs the full share.
Status choosePhaseCorrection(Preparation& p, const PreparationObjects& o);
Status prepareRealTimeControl(Preparation& p, const PreparationObjects& o);
// A successful parallel-acquisition step becomes the preparation's result.
Status prepareParallelAcquisition(Preparation& p, const PreparationObjects& o);

} // namespace gradient_echo
