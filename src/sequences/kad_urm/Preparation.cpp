#include "src/sequences/kad_urm/Preparation.h"
#include "src/common/Steps.h"

#include "src/sequences/kad_urm/Globals.h"
#include "src/sequences/kad_urm/KernelSetup.h"

#include "platform/loops/RxGain.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/SeqUT.h"
#include "src/acquisition/Quorra.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* functionName = "fSEQPrep";

constexpr long dravikPreparingTime_us = 500000;
constexpr long teTolerance_us = 10;
constexpr long rxGainThreshold = 10;
constexpr double phaseCorrectionFullFraction = 0.75;
constexpr long pcAlgorithmFull = 1;
constexpr long pcAlgorithmPartialFourier = 3;
constexpr long phaseCorrectionLinesDivisor = 16;
constexpr long phaseCorrectionColumnsDivisor = 2;
constexpr double scaleFactor3D = 3.0;
constexpr double scaleFactor2D = 1.0;
constexpr double gswdLookaheadFactor = 1.05;
constexpr long applicationCard = 4;
constexpr long applicationCardName = 9;
constexpr long ravaParamFlags = 24;
constexpr long schemeLinesInner = 1;
constexpr long schemePartitionsInner = 2;
constexpr long viewSharingScheme = 3;    // the repetitions share their outer k-space, reconstructed offline
constexpr double offlineDataRate = -1.0; // no rate: the offline program whatever the data rate
constexpr unsigned long teToleranceHookBit = 0x1000000;
constexpr double teToleranceFraction = 0.015;
constexpr long ms_per_s = 1000;
constexpr double us_per_s = 1e6;

struct Preparation
{
    MrProt& prot;
    SeqLim& lim;
    SeqExpo& expo;
    long negativeFill = 0;
    long segments = 1;
    long averagesInWindow = 1; // averages counted into one acquisition window
    long saturationRequests = 0;
    long saturationTime = 0;
    long kernelTR = 0;
    double energy = 0.0;
    double measurementTime = 0.0;
    Status result = status::ok;

    bool binarySearch() const { return lim.isContextPrepForBinarySearch(); }
    bool mayChangeProtocol() const { return lim.getSeqBuffContext().mayChangeProtocol(); }
    bool quickSat() const { return isQuickSat(prot); }
    long tr() const { return prot.tr()[0]; }

    // The exit of the steps that hand SeqExpo the negative fill time.
    Status failWithFill(Status s)
    {
        expo.setNegativeFillTime(negativeFill);
        return status::isFailure(s) ? s : status::general;
    }
};

void printError(const char* text)
{
    std::printf("%s Error from %s \n", functionName, text);
}

Status placeSlices(Preparation& p)
{
    const Status s = fSUPrepSlicePosArray(&p.prot, &p.lim, asSLC);
    if (status::isFailure(s)) {
        printError("fSUPrepSlicePosArray");
        return p.failWithFill(s);
    }
    lPhysioSignal = p.prot.physiology().signal1;
    lPhysioMethod = p.prot.physiology().method1;
    p.segments = p.prot.segments();
    if (p.segments > 1 || p.prot.is3D())
        RunLoop.setTReffective(false);
    return status::ok;
}

Status refuse(Preparation& p, const char* text)
{
    if (text != nullptr && !p.binarySearch())
        printError(text);
    return p.failWithFill(status::general);
}

// Only the fat saturation and the bands are timed and exported as the quick saturation. The water saturations, the
// quick fat saturation, travelling saturations and magnetisation transfer, which the sequence does not offer, would
// play (or switch on the saturation spoiler) without being counted.
bool playsUncountedSaturation(const MrPreparations& prep)
{
    return prep.fatSuppression == SEQ::FAT_SATURATION_QUICK || prep.waterSuppression == SEQ::WATER_SATURATION ||
           prep.waterSuppression == SEQ::WATER_SATURATION_QUICK || prep.hasTSat() || prep.mtc;
}

// Only 2D and 3D and a single physio phase are offered: the measurement's time and energy are worked out for these
// alone, whatever excitation or saturation comes with them.
bool offersDimensionAndPhases(const MrProt& prot)
{
    const long dimension = prot.kSpace().dimension;
    return (dimension == SEQ::DIM_2 || dimension == SEQ::DIM_3) && prot.phases() <= 1;
}

Status checkRules(Preparation& p)
{
    const MrPreparations& prep = p.prot.preparations();
    // A shot of no lines would divide the measurement's time and energy by zero.
    if (p.segments < 1)
        return refuse(p, nullptr);
    if (!offersDimensionAndPhases(p.prot))
        return refuse(p, nullptr);
    if (playsUncountedSaturation(prep))
        return refuse(p, "Saturation mode not offered.");
    if (prep.fatSuppression == SEQ::FAT_SATURATION && p.prot.kSpace().dimension == SEQ::DIM_2)
        return refuse(p, "No fat saturation for 2D imaging.");
    if (p.segments <= 1 && prep.inversion != SEQ::INVERSION_OFF)
        return refuse(p, "No inversion without segmentation.");
    if (p.prot.kSpace().ellipticalScanning &&
        (prep.fatSuppression == SEQ::FAT_SATURATION || prep.rsats > 0 || isTriggered()))
        return refuse(p, nullptr);
    return status::ok;
}

Status reorder(Preparation& p)
{
    const Status s = fCalculateReordering(&p.prot, &p.lim);
    if (s != status::ok)
        return p.failWithFill(s);
    // With segments the loop plays whole shots of every partition: the table must hold exactly that many entries.
    if (p.segments > 1) {
        const long played = (lMeasuredLines / p.segments) * p.segments * std::max(1L, lMeasuredPartitions);
        if (played != Reorder.getNoOfReorderIndices()) {
            if (!p.binarySearch())
                SEQ_TRACE_INFO("%s: reordering holds %ld indices, the loop plays %ld", functionName,
                               Reorder.getNoOfReorderIndices(), played);
            return status::general;
        }
    }
    return status::ok;
}

Status checkAcquisitionWindow(Preparation& p)
{
    lPhysioPhases = std::max(1L, p.prot.phases());
    p.averagesInWindow = p.prot.kSpace().averagingMode == SEQ::INNER_LOOP ? p.prot.averages : 1;
    if (!isTriggered())
        return status::ok;
    const long windowFactor = p.segments > 1 ? p.averagesInWindow : p.averagesInWindow * lMeasuredLines;
    p.expo.setAcqWindowFactor(windowFactor);
    const MrPhysioSignal& signal = p.prot.physiology().signal(lPhysioSignal);
    // 64 bits: a long TR with many averages and lines overflows 32.
    const std::int64_t needed = static_cast<std::int64_t>(p.tr()) * lPhysioPhases * windowFactor +
                                static_cast<std::int64_t>(signal.triggerDelay_us);
    if (needed > static_cast<std::int64_t>(signal.acquisitionWindow_ms) * ms_per_s)
        return status::general;
    return status::ok;
}

Status setUpLoop(Preparation& p)
{
    switch (p.prot.kSpace().multiSliceMode) {
    case SEQ::MSM_SEQUENTIAL:
        RunLoop.setSliceLoopMode(seqloop::sliceLoopSequential);
        break;
    case SEQ::MSM_INTERLEAVED:
        RunLoop.setSliceLoopMode(seqloop::sliceLoopInterleaved);
        break;
    default:
        SEQ_TRACE_ERROR("%s: Unknown multiSliceMode = %d  ", functionName,
                        static_cast<int>(p.prot.kSpace().multiSliceMode));
        return status::general;
    }
    RunLoop.setPhasesToMeasure(lPhysioPhases);
    if (p.segments > 1) {
        RunLoop.setLinesToMeasure(std::max(1L, lMeasuredLines / p.segments));
        RunLoop.setPartitionsToMeasure(std::max(1L, lMeasuredPartitions));
        RunLoop.setLoopLength3dE(0);
    } else {
        RunLoop.setLoopLength3dE(Reorder.getNoOfReorderIndices());
    }
    // The quick saturation is due once per set of partitions (or of lines without it).
    long saturationPeriod = 1;
    if (p.segments <= 1)
        saturationPeriod = p.quickSat() ? lMeasuredPartitions : lMeasuredLines;
    RunLoop.setlMSatPeriod(saturationPeriod);
    if (isTriggered()) {
        const long factor = p.expo.getAcqWindowFactor();
        RunLoop.setlTriggerDivisor(factor == 0 ? 1 : factor);
    }
    RunLoop.setlPreparingTime(p.prot.kSpace().dravik ? dravikPreparingTime_us : 0);
    RunLoop.setPerformTokTokTok(true);
    RunLoop.setPerformOscBit(false);
    RunLoop.setbTRFillAfterKernel(p.segments != 1);
    RunLoop.setbParallelAcquisition(p.prot.pat().mode != SEQ::PAT_MODE_NONE);
    return status::ok;
}

Status prepareLoop(Preparation& p)
{
    return RunLoop.prep(&p.prot, &p.lim, &p.expo) ? status::ok : RunLoop.getNLSStatus();
}

Status prepareExcitation(Preparation& p)
{
    const Status s = fSelectAndPrepRFPulse(&p.prot, &p.lim, &p.expo, &pSRFExcitation);
    if (s != status::ok)
        return p.failWithFill(s);
    return ZEBKernel.setRFPulseForExcitation(pSRFExcitation) ? status::ok : ZEBKernel.getNLSStatus();
}

Status calculateTiming(Preparation& p)
{
    ZEBKernel.setRequestsPerMeasurement(RunLoop.getKernelRequestsPerMeasurement(&p.lim, p.segments));
    (void)fSetKernelParameter(&p.prot, &p.lim, lLinesToMeasure, lCenterLine, lPartitionsToMeasure, lCenterPartition);
    if (!ZEBKernel.calculateTiming(&p.prot, &p.lim, &p.expo))
        return ZEBKernel.getNLSStatus();
    // What one kernel block plays at the protocol's TE, its TE fill on both sides of the echo included: the loop fills
    // each block from this up to TR.
    p.kernelTR = ZEBKernel.getlTRMin();
    return status::ok;
}

Status setUpSaturations(Preparation& p)
{
    if (p.quickSat()) {
        const long calls = RunLoop.getKernelRequestsPerMeasurement(&p.lim, 1);
        p.saturationRequests =
            p.segments > 1 ? calls / lPhysioPhases : calls / (lPhysioPhases * std::max(1L, lMeasuredPartitions));
    } else {
        p.saturationRequests = 0;
    }
    for (int i = 0; i < regionalSaturationCount; ++i) {
        char ident[32];
        std::snprintf(ident, sizeof ident, "zebRS%1ld", static_cast<long>(i) + 1);
        RSat[i].setRequestsPerMeasurement(p.saturationRequests);
        RSat[i].setIdent(ident);
        RSat[i].setGSWDGradientPerformance(&p.prot, &p.lim);
    }
    CSatFat.setRequestsPerMeasurement(p.saturationRequests);
    CSatFat.setCSatMode(0);
    CSatFat.setIdent("zebFS");
    CSatFat.setGSWDGradientPerformance(&p.prot, &p.lim);
    SpoilGrad.setRequestsPerMeasurement(p.saturationRequests);
    SpoilGrad.setGSWDGradientPerformance(&p.prot, &p.lim);
    return status::ok;
}

long durationIfPrepared(SeqBuildBlock& block)
{
    return block.isPrepared() ? block.getDurationPerRequest() : 0;
}

long saturationDuration()
{
    long sum = durationIfPrepared(CSatFat) + durationIfPrepared(SpoilGrad);
    for (SeqBuildBlockRSat& band : RSat)
        sum += durationIfPrepared(band);
    return sum;
}

Status prepareBlocks(Preparation& p)
{
    if (!SBB.prepSBBAll(&p.prot, &p.lim, &p.expo, &p.energy))
        return SBB.getNLSStatus();
    p.saturationTime = saturationDuration();
    RunLoop.setbHandleTRTIConflict(true);
    return status::ok;
}

// The centre line's place in its shot: the middle of a linear shot, the first of a centric one.
long centreOffsetInShot(const MrProt& prot)
{
    return prot.kSpace().reorderingMode == SEQ::REORDERING_LINEAR ? prot.segments() / 2 : 0;
}

Status fitFillTimes(Preparation& p)
{
    const long k = p.kernelTR;
    const long n = p.segments;
    bool fits = false;
    if (p.prot.preparations().inversion == SEQ::INVERSION_OFF) {
        const long outside = n > 1 ? p.saturationTime : 0;
        fits = RunLoop.TrTiFillTimes(&p.prot, &p.lim, &p.expo, n * k + outside, 1, 0, 0, k, outside, &p.negativeFill);
    } else {
        const long a = centreOffsetInShot(p.prot);
        const long toCentre = p.saturationTime + a * k;
        fits = RunLoop.TrTiFillTimes(&p.prot, &p.lim, &p.expo, n * k + p.saturationTime, 1, toCentre, toCentre,
                                     (n - a) * k, toCentre, &p.negativeFill);
    }
    if (!fits && !p.mayChangeProtocol())
        return RunLoop.getNLSStatus();
    return status::ok;
}

Status measureTimeAndEnergy(Preparation& p)
{
    double t = RunLoop.getMeasurementTimeUsec(&p.prot, &p.lim, 0);
    if (p.segments == 1)
        t += static_cast<double>(p.saturationRequests) * static_cast<double>(p.saturationTime);
    RunLoop.setdMeasureTimeUsec(t, 0);
    p.measurementTime = t;
    // The inversion plays once per pass: each pass of the imaging and each preparing pass (view sharing's preparing
    // time), in every measurement.
    const double imagingPasses = static_cast<double>(Reorder.getNoOfReorderIndices()) *
                                 static_cast<double>(p.prot.averages) * static_cast<double>(p.prot.slices()) *
                                 static_cast<double>(lPhysioPhases) / static_cast<double>(p.segments);
    const double preparingPasses = static_cast<double>(RunLoop.getlPreparingKernelCalls());
    p.energy +=
        RunLoop.getRfEnergyRecovery() * static_cast<double>(p.prot.repetitions + 1) * (imagingPasses + preparingPasses);
    return status::ok;
}

Status setReceiverGain(Preparation& p)
{
    const Status s = fSSLSetRxGain(fSURxGainCode(&p.prot, &p.lim, rxGainThreshold, 0), &p.prot, &p.lim);
    return status::isFailure(s) ? p.failWithFill(s) : status::ok;
}

Status choosePhaseCorrection(Preparation& p)
{
    const double full = static_cast<double>(std::max(1L, Reorder.getNoOfLines()));
    if (static_cast<double>(Reorder.getHighestLinNo() + 1) / full >= phaseCorrectionFullFraction) {
        p.expo.setPCAlgorithm(pcAlgorithmFull);
    } else {
        const long base = p.prot.kSpace().baseResolution;
        p.expo.setPCAlgorithm(pcAlgorithmPartialFourier);
        p.expo.setNoOfPhaseCorrLines(base / phaseCorrectionLinesDivisor);
        p.expo.setLinSlopeLength(base / phaseCorrectionLinesDivisor);
        p.expo.setNoOfPhaseCorrColumns(base / phaseCorrectionColumnsDivisor);
        p.expo.setColSlopeLength(base / phaseCorrectionColumnsDivisor);
    }
    fSUSetSequenceString(p.prot.preparations().inversion == SEQ::INVERSION_OFF ? "fl" : "tfl", &p.prot, &p.expo);
    return status::ok;
}

// When the first average of the k-space centre is played (us from the start, unsegmented): the preparing scans,
// every kernel call before it (the averages of an inner averaging loop included) and the quick saturations played
// before them and before the centre's own call, which lie outside TR. In doubles: a late centre at a long TR
// overflows 32 bits.
double timeToKSpaceCentre(const Preparation& p)
{
    const double inner = p.prot.kSpace().averagingMode == SEQ::INNER_LOOP ? static_cast<double>(p.prot.averages) : 1.0;
    const double calls = static_cast<double>(Reorder.getRawLinesToKSpaceCenter(&p.lim)) * inner;
    const long period = std::max(1L, lMeasuredPartitions);
    const double preparingCalls = static_cast<double>(RunLoop.getlPreparingKernelCalls());
    const double saturations =
        p.quickSat() ? std::floor((preparingCalls + calls) / static_cast<double>(period)) + 1.0 : 0.0;
    return static_cast<double>(RunLoop.getPrepareTimeUsec()) + calls * static_cast<double>(p.tr()) +
           saturations * static_cast<double>(p.saturationTime) + static_cast<double>(RunLoop.getTokTokTokTime());
}

Status exportResults(Preparation& p)
{
    SeqExpo& e = p.expo;
    e.setAdditionalScaleFactor(p.prot.is3D() ? scaleFactor3D : scaleFactor2D);
    e.setPhaseCorScans(0);
    e.setPreScans(RunLoop.getlPreparingScans());
    e.setMeasureTimeUsec(p.measurementTime);
    e.setTotalMeasureTimeUsec(RunLoop.getTotalMeasTimeUsec(&p.prot, &p.lim));
    e.setRFEnergyInSequence_Ws(p.energy);
    e.setMeasuredPELines(lLinesToMeasure);
    e.setMeasured3dPartitions(lPartitionsToMeasure);
    e.setRelevantReadoutsForMeasTime(p.prot.contrasts * RunLoop.getNumberOfRelevantADCs());
    e.setApplicationCard(applicationCard);
    e.setApplicationCardName(applicationCardName);
    e.setNoOfDisplayedAsymmetricEchoes(1);
    e.setAsymmetricEcho(0, ZEBKernel.getadRelWinAsymCol(0));
    e.setGSWDLookaheadFactor(gswdLookaheadFactor);
    e.setRAVAProgramParam(ravaParamFlags, e.getRAVAProgramParam(ravaParamFlags) | 1);
    if (p.segments == 1) {
        e.displayTimeToKSpaceCenter(true);
        e.setTimeToKSpaceCenter(timeToKSpaceCentre(p) / us_per_s);
    } else {
        e.displayTimeToKSpaceCenter(false);
    }
    RunLoop.setbSegmentedLinesOrPartitions(p.segments > 1);
    return status::ok;
}

// View sharing reconstructs offline: every repetition's raw data must fit the site's largest measurement.
Status checkViewSharingDataAmount(Preparation& p)
{
    if (!p.prot.kSpace().dravik)
        return status::ok;
    const double amount =
        RunLoop.calcDataAmount_MByte(&p.prot, &p.lim, 1) * static_cast<double>(p.prot.repetitions + 1);
    if (amount <= RunLoop.getMaxDataAmount_MByte())
        return status::ok;
    if (!p.binarySearch())
        SEQ_TRACE_ERROR("%s: Max amount of data exceeded ", functionName);
    return status::general;
}

Status chooseReconstruction(Preparation& p)
{
    if (p.prot.kSpace().dravik) {
        if (fSUSetRavaProgram(&p.prot, &p.lim, &p.expo, viewSharingScheme, offlineDataRate))
            return status::ok;
        printError("fSUSetRavaProgram");
        return p.failWithFill(status::general);
    }
    const double rate = RunLoop.getDataRateMBytePerSec(&p.prot, &p.lim, p.segments);
    const long scheme = p.quickSat() && p.segments == 1 ? schemePartitionsInner : schemeLinesInner;
    return RunLoop.setRavaProgram(&p.prot, &p.lim, &p.expo, rate, scheme) ? status::ok : RunLoop.getNLSStatus();
}

Status prepareParallelAcquisition(Preparation& p)
{
    const Status s = fPATPrepPost(&p.prot, &p.lim, &p.expo, &Reorder);
    if (status::isFailure(s)) {
        if (!p.binarySearch())
            SEQ_TRACE_ERROR("%s: fPATPrepPost failed.", functionName);
        return s;
    }
    p.result = s;
    if constexpr (build::isHost) {
        if ((p.lim.getSeqDebugMode() & teToleranceHookBit) != 0) {
            const sREADOUT& adc = ZEBKernel.ADC()[0];
            const double readout_us = static_cast<double>(adc.getDwellTime()) * adc.getColumns() * 0.001;
            cSeqUT::setAbsTETolerance(static_cast<double>(static_cast<long>(readout_us * teToleranceFraction)));
        }
    }
    return status::ok;
}

// TE may lie up to the tolerance above the kernel's minimum, never below it: a shorter TE starts the readout while
// the encoding lobes still ramp down.
bool isAtMinimumTE(long te, long teMin)
{
    return te >= teMin && te - teMin <= teTolerance_us;
}

// TE stays at the kernel's minimum and TR at or above what the loop needs; the editor's correction context fixes
// both, any other preparation refuses.
Status keepTEAtMinimum(Preparation& p)
{
    const long teMin = ZEBKernel.getalTEMin()[0];
    const bool teOff = !isAtMinimumTE(p.prot.te()[0], teMin);
    const bool trShort = RunLoop.getlTRneeded() > p.prot.tr()[0];
    if (!teOff && !trShort)
        return status::ok;
    if (!p.mayChangeProtocol())
        return status::general;
    if (teOff)
        p.prot.te()[0] = teMin;
    if (trShort)
        p.prot.tr()[0] = RunLoop.getlTRneeded();
    return status::ok;
}

using Step = Status (*)(Preparation&);
constexpr Step preparationSteps[] = {
    placeSlices,
    checkRules,
    reorder,
    checkAcquisitionWindow,
    setUpLoop,
    prepareLoop,
    prepareExcitation,
    calculateTiming,
    setUpSaturations,
    prepareBlocks,
    fitFillTimes,
    measureTimeAndEnergy,
    setReceiverGain,
    choosePhaseCorrection,
    exportResults,
    checkViewSharingDataAmount,
    chooseReconstruction,
    prepareParallelAcquisition,
    keepTEAtMinimum,
};

} // namespace

Status prepareSequence(MrProt& prot, SeqLim& lim, SeqExpo& expo)
{
    Preparation preparation{prot, lim, expo};
    const Status s = steps::run(preparation, preparationSteps);
    if (s != status::ok)
        return s;
    return preparation.result;
}
