// The results of a preparation of the cardiac cine sequence: the measurement time, the host's estimate, the debug
// summary, the exports and the reconstruction program.

#include "src/sequences/cardiac/PreparationSteps.h"

#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/KSpaceRules.h"
#include "platform/system/SeqUT.h"
#include "src/common/BuildTarget.h"

#include <algorithm>
#include <cmath>

namespace cardiac_preparation {

namespace {

constexpr long applicationCard = 8;
constexpr long raveDataRateParam = 31;
constexpr long raveOnlineParam = 30;
constexpr long ravaScheme = 2;
constexpr long sharedPhasesDimension = 2;
constexpr long unsharedDimension = 1;
constexpr double threeDScaleFactor = 3.0;
constexpr double kB_per_MB = 1000.0; // the reconstruction takes the data rate in kB/s
constexpr long slicesPerHadamardGroup = 4;
constexpr const char* retroProgram = "%ValdrinRavaProgs%\\RavaProgram2D";
constexpr const char* sharedPhasesProgram = "%ValdrinRavaProgs%\\CineBelva_RavaProgram2D";

using namespace cine;

// Reads Kernel, SpoilGrad, TSat and cardiacTiming as they stand, so all of them must already be
// prepared for this protocol; values left from an earlier preparation would go into the time
// unnoticed.
SharedPhaseTiming sharedPhaseTiming(const Preparation& p)
{
    SharedPhaseTiming t;
    t.rfSpacing = Kernel.getRFSpacing();
    t.kernelTimeBasic = Kernel.getKernelTimeBasic();
    t.kernelSegments = Kernel.getSegments();
    t.regularSat = Kernel.isRegularSat();
    t.satInKernel = Kernel.isTSatRequired() || Kernel.isRegularSat();
    // Depends on regularSat, set just above. Without the regular saturation the outside blocks
    // count as 0 here, even when a required TSat makes satInKernel true.
    t.satBlocks = t.regularSat ? outsideBlocksDuration() : 0;
    t.spoilerAndTSat =
        SpoilGrad.getDurationPerRequest() + (p.prot.preparations().hasTSat() ? TSat.getDurationPerRequest() : 0);
    t.kernelWithSats = cardiacTiming.kernelWithSatsTime;
    return t;
}

} // namespace

// Collects the counts of protocol, kernel and loop in one TimeInputs, lets the formula of the
// built variant turn them into a time, and then corrects that by the loop's own figures.
// linesToMeasure, phases, loop and requests must be filled in p beforehand.
double measurementTime(Preparation& p)
{
    TimeInputs in;
    in.tr = p.prot.tr()[0];
    in.interleaved = p.prot.isInterleaved();
    in.simultaneous = simultaneous(p.prot);
    in.reorderIndices = Kernel.getNoOfReorderIndices();
    in.segments = p.prot.segments();
    in.slices = p.prot.slices();
    in.phases = p.phases;
    in.averages = p.prot.averages;
    in.linesToMeasure = p.linesToMeasure;
    in.triggerHalts = RunLoop.getdScanTimeTrigHalt(0);
    in.tagging = p.prot.preparations().tagging != SEQ::TAGGING_NONE;
    // Both tag durations are added and charged once per tagging request. The product is formed in
    // double because a 32-bit long of microseconds ends at about 2147 s.
    in.taggingTime = static_cast<double>(GridTag.getDurationPerRequest() + LineTag.getDurationPerRequest()) *
                     static_cast<double>(p.requests.taggingRequests);
    in.delayBetweenConcats = p.prot.td()[0];
    double t = cardiacTraits.sharedPhases ? sharedPhasesMeasurementTime(in, p.loop, sharedPhaseTiming(p))
                                          : measurementTimeOf(in, p.loop);
    // With a breath hold the loop's time replaces the formula's result entirely; otherwise the
    // loop's extra time is added to it.
    if (p.prot.physiology().breathHold)
        t = RunLoop.getMeasurementTimeUsec(&p.prot, &p.lim, 0);
    else
        t += RunLoop.getExtraMeasurementTime_us(0);
    RunLoop.setdMeasureTimeUsec(t, 0);
    return t;
}

// Each group is printed when its bit is set in the kernel's debug mask, and the groups of
// different bits alternate: a mask of 0x82 gives the step and timing lines in turn but no kernel
// dump.
void debugSummary(const Preparation& p, double measureTime)
{
    if (debug(debugSteps)) {
        debugLine("Segments                      ", p.prot.segments());
        debugLine("(min) Measured Scans          ", p.prot.segments());
        debugLine("linestomeasure                ", p.linesToMeasure);
        debugLine("partitionstomeasure           ", p.partitionsToMeasure);
        debugLine("NoOfReorderIndices            ", Kernel.getNoOfReorderIndices());
    }
    if (debug(debugTiming)) {
        debugLine("Calculated TrMin:             ", cardiacTiming.kernelWithSatsTime);
        debugLine("Calculated  ScanTimeAllSats:  ", cardiacTiming.outsideSatTime);
        debugLine("Tr (set in protocol):         ", p.prot.tr()[0]);
    }
    if (debug(debugSteps)) {
        debugLine("Concats:                      ", p.loop.concatenations);
        debugLine("dRfEnergyInSRFs:              ", p.kernelEnergy);
        debugLine("lKernelCalls:                 ", p.requests.kernelCalls);
        debugLine("Multiplicator:                ", p.prot.segments());
        debugLine("Tr:                           ", p.prot.tr()[0]);
        debugLine("Calculated  measure time:     ", measureTime);
        debugLine("Toktoktok time:               ", RunLoop.getTokTokTokTime());
        debugLine("dPrepareTimeUsec:             ", RunLoop.getPrepareTimeUsec());
        debugLine("dScanTimeTrigHalt:            ", RunLoop.getdScanTimeTrigHalt(0));
        debugLine("lNoiseMeasTime:               ", 0);
    }
    if (debug(debugTiming))
        debugLine("Runloop Energy:               ", RunLoop.getEnergy(&p.prot));
    // lround takes halves away from zero: a base resolution of 256 gives 128, and 255 gives 127.5
    // and so 128, where an integer division would give 127.
    if (debug(debugSteps))
        debugLine("Echo line (Prot):             ", std::lround(p.prot.kSpace().baseResolution / 2.0));
    if (debug(debugKernel))
        std::cout << cardiacTraits.sourcePath << ": Kernel information:           " << Kernel << std::endl;
}

// The two measurement times are exported in any build. The rest serves the host's estimate, which
// needs a number of halts; it stays 0 when the method is neither triggering nor retrospective
// gating.
void exportTimes(Preparation& p, double measureTime)
{
    p.expo.setMeasureTimeUsec(measureTime);
    p.expo.setTotalMeasureTimeUsec(RunLoop.getTotalMeasTimeUsec(&p.prot, &p.lim));
    if (!build::isHost || !estimatesMeasurementTime(p.lim))
        return;
    long halts = 0;
    if (physioSelection.method1 == SEQ::METHOD_TRIGGERING) {
        // Total halt time divided by the length of one halt, with the fraction cut off. With
        // 400000 at index 1, 500000 at index 0, 2 repetitions and a halt of 50000, this is 1300000
        // / 50000 = 26. A length below 1 leaves the count at 0 and keeps the division from meeting
        // a zero.
        const long halt = RunLoop.getTrigHaltDuration();
        if (halt >= 1)
            halts = static_cast<long>((RunLoop.getdScanTimeTrigHalt(1) * static_cast<double>(p.prot.repetitions) +
                                       RunLoop.getdScanTimeTrigHalt(0)) /
                                      static_cast<double>(halt));
    } else if (physioSelection.method1 == SEQ::METHOD_RETROGATING) {
        halts = p.measurements;
    }
    const double estimate = exportEstimatedMeasurementTime(p.prot, p.expo, halts);
    if (debug(debugEstimate))
        std::cout << "TrigHalts " << halts << " (method init once) estimated scan time " << estimate << std::endl;
}

Status exportResults(Preparation& p)
{
    // listEnergy and kernelEnergy start at 0.0 in Preparation, so they must be set before this
    // step or the exported sum lacks their share.
    p.expo.setRFEnergyInSequence_Ws(RunLoop.getEnergy(&p.prot) + p.listEnergy + p.kernelEnergy);
    long measured = 0;
    // The lines are counted anew from the protocol. On failure, report also exports the negative
    // fill time and writes the exit trace; the energy is already exported by then, the values
    // below are not.
    const Status lines = linesToMeasure(p.prot, measured);
    if (status::isFailure(lines))
        return p.report("Missing lines to measure", lines);
    p.expo.setMeasuredPELines(measured);
    p.expo.setMeasured3dPartitions(p.partitionsToMeasure);
    p.expo.setNegativeFillTime(cardiacTiming.negativeFillTime);
    p.expo.setNoOfDisplayedAsymmetricEchoes(p.prot.contrasts);
    p.expo.setAsymmetricEcho(0, Kernel.getAsymmetry());
    if (p.prot.contrasts == 2)
        p.expo.setAsymmetricEcho(1, Kernel.getAsymmetry());
    p.expo.setNoOfImagScanPerPhaseStabScan(p.prot.contrasts);
    p.expo.setApplicationCard(applicationCard);
    // Inversion takes precedence: a spoiled protocol with an inversion pulse is still "tfl". The
    // spoiling decides between "fl" and "mo" only without one.
    const char* sequenceString = hasInversion(p.prot) ? "tfl" : (p.prot.fastImaging().rfSpoiling ? "fl" : "mo");
    fSUSetSequenceString(sequenceString, &p.prot, &p.expo);
    Kernel.setFTFlags(&p.expo);
    p.expo.setRelevantReadoutsForMeasTime(RunLoop.getNumberOfRelevantADCs());
    // At least 1, because it divides the line count further down.
    const long segments = std::max(1L, p.prot.segments());
    p.expo.setSharedDimension(cardiacTraits.sharedPhases ? sharedPhasesDimension : unsharedDimension);
    if constexpr (cardiacTraits.scaleFactor3D)
        p.expo.setAdditionalScaleFactor(p.prot.is3D() ? threeDScaleFactor : 1.0);
    p.expo.setPCAlgorithm(1);
    // Real part reconstruction is tested first: 2 contrasts with 9 segments give 18 scans.
    // Retrospective gating gives the whole number of segment groups in the lines, so 126 lines
    // with 9 segments give 14. Other protocols export 0.
    long phaseCorScans = 0;
    if (p.prot.recon().hasRealPart())
        phaseCorScans = p.prot.contrasts * segments;
    else if (!cardiacTraits.sharedPhases && physioSelection.method1 == SEQ::METHOD_RETROGATING)
        phaseCorScans = p.linesToMeasure / segments;
    p.expo.setPhaseCorScans(phaseCorScans);
    return status::ok;
}

Status chooseReconstruction(Preparation& p)
{
    const long segments = std::max(1L, p.prot.segments());
    // The shared-phases build has no retrospective gating.
    const bool retro = !cardiacTraits.sharedPhases && physioSelection.method1 == SEQ::METHOD_RETROGATING;
    // The loop picks the program from a data rate taken over all contrasts and segments. If it
    // refuses, its own status is returned directly, without the message and exit trace of report.
    if (!retro) {
        const double rate = RunLoop.getDataRateMBytePerSec(&p.prot, &p.lim, p.prot.contrasts * segments);
        if (!RunLoop.setRavaProgram(&p.prot, &p.lim, &p.expo, rate, ravaScheme))
            return RunLoop.getNLSStatus();
    }
    // In the shared-phases build this runs after the loop's choice above, and the order matters:
    // the fixed program name must be written last to be the one that remains.
    if (cardiacTraits.sharedPhases || retro) {
        // The rate is cut to whole kB/s after scaling: 1.2345 MB/s becomes 1234.
        p.expo.setRAVAProgramParam(raveDataRateParam,
                                   static_cast<long>(RunLoop.getDataRateMBytePerSec(&p.prot, &p.lim, 1) * kB_per_MB));
        p.lim.setRAVAProgramFilename(cardiacTraits.sharedPhases ? sharedPhasesProgram : retroProgram);
        p.expo.setOnlineFFT(1);
        p.expo.setRAVAProgramParam(raveOnlineParam, 1);
    }
    // The slice count must be a multiple of four per concatenation: with 2 concatenations, 16
    // slices pass and 12 leave a remainder of 4, which sets the mark. The OR keeps the parameter's
    // other bits, so this has to follow the program choice above.
    if constexpr (cardiacTraits.cardiacSimultaneousRule)
        if (simultaneous(p.prot) &&
            p.prot.slices() % (slicesPerHadamardGroup * std::max(1L, p.prot.concatenations())) != 0)
            p.expo.setRAVAProgramParam(raveSliceParam, p.expo.getRAVAProgramParam(raveSliceParam) | 1);
    return status::ok;
}

} // namespace cardiac_preparation
