/*
 * Turns a protocol into a playable sequence or refuses it, by running a fixed table of steps over
 * one Preparation object. The first steps copy the physiology and check the rules; the reordering
 * then fixes lines and partitions, from which the loop gets its length and the number of kernel
 * requests. The saturation blocks take that number and give back their time per kernel, which
 * enters the kernel timing together with the gradient performance. Results travel partly in the
 * Preparation and partly in globals such as Reorder, mySeqLoop and SBBExcitation, so the order of
 * the steps is binding. The parallel imaging post-step runs once all of them have succeeded.
 */
#include "src/sequences/kad_orm/Preparation.h"

#include "src/sequences/kad_orm/PreparationSteps.h"

#include "src/sequences/kad_orm/Globals.h"
#include "src/sequences/kad_orm/KernelTiming.h"
#include "src/sequences/kad_orm/Limits.h"

#include "platform/events/GradientSolvers.h"
#include "platform/loops/RxGain.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SeqLimTags.h"
#include "platform/system/HardwareProxies.h"
#include "src/acquisition/Quorra.h"
#include "src/common/RasterRounding.h"
#include "src/common/Steps.h"
#include "src/common/Trace.h"

#include <cmath>
#include <cstdint>
#include <iostream>

namespace {

using namespace kad_orm_preparation;

constexpr unsigned long entryTraceBits = 0x200 | 0x1;
constexpr unsigned long gradientTraceBits = 0x210;

// Neighbouring slabs overlap by at least this many reconstructed images.
constexpr double minimumSlabOverlapImages = 3.0;
constexpr long preparingTime_us = 100000;
constexpr double thicknessFactor2D = -1.0;
constexpr double thicknessFactor3D = -0.5;
constexpr double magnetisationTransferOffset_Hz = 1500.0;
constexpr double spoilerDuration_us = 4000.0;
constexpr double gradientRaster_us = 10.0;
constexpr double longestTime_us = 3.6e9;
constexpr double spoilerMomentFactor = 2.0;
constexpr long rxGainThreshold = 10;

// Gradient performance: the kernel uses 85 % of the mode's amplitude; the binomial excitation 88 % of mode 1's.
constexpr double kernelAmplitudeFraction = 0.85;
constexpr double excitationAmplitudeFraction = 0.88;
constexpr double fastModeRiseTimeFactor = 1.15;
// Used as a lower bound on the rise time: 8.125 us per mT/m is a slew rate of about 123 mT/m/ms,
// and a mode that could ramp faster is held to it.
constexpr double slowestRiseTime = 8.125; // us per mT/m

struct PartialFourier
{
    long setting;
    double fraction;
};
constexpr PartialFourier partialFourierFractions[] = {
    {SEQ::PF_6_8, 0.8},
    {SEQ::PF_7_8, 0.875},
    {SEQ::PF_OFF, 1.0},
};

Status unknownDimension(const Preparation& p)
{
    SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", functionName, static_cast<int>(p.prot.kSpace().dimension));
    return status::general;
}

// Has to run first: refuseUnplayablePhysiology tests the globals filled here, not the protocol.
Status copyPhysiology(Preparation& p)
{
    if (p.hasBits(entryTraceBits))
        SEQ_TRACE_INFO("%s: () >>>>", functionName);
    const MrPhysiology& physiology = p.prot.physiology();
    lPhysioSignal = physiology.signal1;
    lPhysioMethod = physiology.method1;
    lPhysioSignal2 = physiology.signal2;
    lPhysioMethod2 = physiology.method2;
    WakeUp.setIdent("WakeUp");
    WakeUp.setDuration(sSYNC_WAKEUP::defaultDuration_us);
    return status::ok;
}

// A mode the kernel cannot play would be played as another one, and the loop would export a time it does not keep.
Status refuseUnplayablePhysiology(Preparation& p)
{
    if (isPlayablePhysioMode(lPhysioSignal, lPhysioMethod))
        return status::ok;
    // A limit search tries values that are bound to be refused, so the refusal stays silent there;
    // the other steps that ask binarySearch() do so for the same reason.
    if (!p.binarySearch())
        SEQ_TRACE_ERROR("%s: Physiological signal %ld with method %ld is not offered.", functionName, lPhysioSignal,
                        lPhysioMethod);
    return status::general;
}

// A flip angle of zero or below excites nothing, and the water excitation's sub-pulses would not follow it.
Status refuseNoExcitation(Preparation& p)
{
    const double flip = p.prot.txSpec().flipAngle;
    if (flip > 0.0)
        return status::ok;
    if (!p.binarySearch())
        SEQ_TRACE_ERROR("%s: A flip angle of %g degrees excites nothing.", functionName, flip);
    return status::general;
}

// 3D: slabs overlap, no fat or water saturation (the saturation pulses would null the inflowing blood's neighbours).
Status checkSlabRules(Preparation& p)
{
    if (!p.is3D())
        return status::ok;
    const MrProt& prot = p.prot;
    const double images = static_cast<double>(prot.kSpace().imagesPerSlab);
    // The test for images above zero guards the division and makes a slab without images count as
    // not overlapping. With 32 images a factor of -0.1 passes, as the bound is -0.09375, while
    // -0.05 is refused.
    const bool overlap = images > 0.0 && prot.sliceGroup().distanceFactor <= -minimumSlabOverlapImages / images;
    const MrPreparations& prep = prot.preparations();
    if (!overlap || prep.fatSuppression == SEQ::FAT_SATURATION || prep.waterSuppression != SEQ::WATER_SUPPRESSION_NO)
        return status::general;
    return status::ok;
}

// Three outcomes: spoiling already on passes; a context that may change the protocol gets it
// switched on and goes on; any other is refused. The refusal is traced only when the context word
// is 0.
Status requireRFSpoiling(Preparation& p)
{
    if (p.prot.fastImaging().rfSpoiling)
        return status::ok;
    if (p.lim.getSeqBuffContext().mayChangeProtocol()) {
        SEQ_TRACE_ERROR("%s: RF spoiling is required, switching it on.", functionName);
        p.prot.fastImaging().rfSpoiling = true;
        return status::ok;
    }
    if (p.lim.getSeqBuffContext().word() == 0)
        SEQ_TRACE_ERROR("%s: ERROR: RF spoiling is required.", functionName);
    return status::general;
}

// Leaves fraction untouched when the setting has no row, so after a failure the global passed in
// still holds its earlier value.
bool fractionOf(long setting, double& fraction)
{
    for (const PartialFourier& pf : partialFourierFractions)
        if (pf.setting == setting) {
            fraction = pf.fraction;
            return true;
        }
    return false;
}

// Hands Reorder -1 in place of a fraction outside 0.5 to 1. The table's fractions all lie inside;
// the case matters for the partition factor in 2D, which reorder() does not take from the protocol
// and passes on as the global holds it.
double reorderFraction(double fraction)
{
    return fraction < 0.5 || fraction > 1.0 ? -1.0 : fraction;
}

Status reorder(Preparation& p)
{
    if (!fractionOf(p.prot.kSpace().phasePartialFourier, dPhasePFFactor))
        return status::general;
    if (p.is3D() && !fractionOf(p.prot.kSpace().slicePartialFourier, dPartitionPFFactor))
        return status::general;
    Reorder.setPhasePFFactor(reorderFraction(dPhasePFFactor));
    Reorder.setPartitionPFFactor(reorderFraction(dPartitionPFFactor));
    // Lines and partitions centre out, lines lose their low side under partial Fourier.
    Reorder.setReorderMode(2, 1, 1);
    Reorder.setOmitLowerPartOfKSpaceIfPF(1, 0);
    if (Reorder.reorder3dE(&p.prot, &p.lim) == 0)
        return failureOrOk(Reorder.getNLSStatus());
    // The protocol stores multiple series inverted: on reads 0.
    if (p.is3D() && p.prot.recon().multipleSeries != 0) {
        if (!p.binarySearch())
            SEQ_TRACE_ERROR("%s: Multiple series = off not allowed for 3D imaging", functionName);
        return status::general;
    }
    return status::ok;
}

Status keepEncodingRange(Preparation& p)
{
    // Line numbers start at 0, so the highest one plus 1 is the extent of the table: 255 gives
    // 256. Partitions follow the same rule below. Both need the finished reordering of the step
    // before.
    lLinesToMeasure = Reorder.getHighestLinNo() + 1;
    lCenterLine = Reorder.getKSCenterLin();
    switch (p.prot.kSpace().dimension) {
    case SEQ::DIM_2:
        lPartitionsToMeasure = 1;
        lCenterPartition = 0;
        break;
    case SEQ::DIM_3:
        lPartitionsToMeasure = Reorder.getHighestParNo() + 1;
        lCenterPartition = Reorder.getKSCenterPar();
        break;
    default:
        (void)unknownDimension(p);
        break;
    }
    if (p.hasBits(valueTraceBits))
        SEQ_TRACE_INFO("%s: LinesToMeasure=%ld, CenterLine=%ld, PartitionsToMeasure=%ld, CenterPartition=%ld",
                       functionName, lLinesToMeasure, lCenterLine, lPartitionsToMeasure, lCenterPartition);
    return status::ok;
}

Status setUpLoop(Preparation& p)
{
    double thicknessFactor = 0.0;
    switch (p.prot.kSpace().dimension) {
    case SEQ::DIM_2:
        thicknessFactor = thicknessFactor2D;
        break;
    case SEQ::DIM_3:
        thicknessFactor = thicknessFactor3D;
        break;
    default:
        return unknownDimension(p);
    }
    mySeqLoop.setSliceLoopMode(seqloop::sliceLoopSequential);
    mySeqLoop.setPhasesToMeasure(1);
    mySeqLoop.setlMSatPeriod(1);
    mySeqLoop.setlPreparingTime(preparingTime_us);
    // The kernel callback plays the TR fill after its block.
    mySeqLoop.setbTRFillAfterKernel(false);
    mySeqLoop.setdIRThicknessFactor(thicknessFactor);
    mySeqLoop.setdDBThicknessFactor(thicknessFactor);
    // The loop runs once per reordered index, so Reorder must be finished before the loop is
    // prepared.
    mySeqLoop.setLoopLength3dE(Reorder.getNoOfReorderIndices());
    mySeqLoop.setlTriggerDivisor(1);
    mySeqLoop.setbParallelAcquisition(p.prot.pat().mode != SEQ::PAT_MODE_NONE);
    if (!mySeqLoop.prep(&p.prot, &p.lim, &p.expo))
        return failureOrOk(mySeqLoop.getNLSStatus());
    // Asked only after the loop's prep has succeeded. prepareSaturations gives the count to each
    // of its blocks.
    p.requests = mySeqLoop.getKernelRequestsPerMeasurement(&p.lim, 1);
    if (p.hasBits(valueTraceBits))
        SEQ_TRACE_INFO("%s: lKernelRequestsPerMeasurement=%ld\n", functionName, p.requests);
    return status::ok;
}

// A block that was not prepared adds no time. Meaningful only after prepSBBAll, which decides what
// is prepared.
long durationIfPrepared(SeqBuildBlock& block)
{
    return block.isPrepared() ? block.getDurationPerRequest() : 0;
}

Status prepareSaturations(Preparation& p)
{
    MrProt* prot = &p.prot;
    SeqLim* lim = &p.lim;
    // Request count and gradient performance must be in each block before prepSBBAll below
    // prepares the list with them.
    const auto ready = [&](SeqBuildBlock& block) {
        block.setRequestsPerMeasurement(p.requests);
        block.setGSWDGradientPerformance(prot, lim);
    };
    for (SeqBuildBlockRSat& band : RSat)
        ready(band);
    ready(TSat);
    CSatFat.setCSatMode(0);
    ready(CSatFat);
    CSatWat.setCSatMode(1);
    ready(CSatWat);
    MSat.setFrequencyOffset(magnetisationTransferOffset_Hz);
    // The time between two pulses of this block in ms: TR shared among the slices of one
    // concatenation. A TR of 30000 us with 4 slices in 2 concatenations gives 30000 / 4 * 2 / 1000
    // = 15. The casts keep the division from dropping its remainder.
    MSat.setEffTrTime(static_cast<double>(prot->tr()[0]) / static_cast<double>(prot->slices()) *
                      static_cast<double>(prot->concatenations()) / 1000.0);
    ready(MSat);
    // The cast to long cuts off decimals, so 0.1 is added first: a rounded value held as 3999.9999
    // would otherwise become 3999 and leave the 10 us raster.
    SpoilGrad.setDuration(static_cast<long>(
        fRoundDownToIncrementWithinLimits(0.0, longestTime_us, spoilerDuration_us, gradientRaster_us) + 0.1));
    // The spoiler scales with the readout moment of the protocol: twice that moment on the first
    // axis, the same with opposite sign on the third, nothing on the second.
    const double m = fGSLGetROMoment(prot);
    SpoilGrad.setMoments(spoilerMomentFactor * m, 0.0, -spoilerMomentFactor * m);
    ready(SpoilGrad);
    if (!mySBBList.prepSBBAll(prot, lim, &p.expo, &p.energy))
        return failureOrOk(mySBBList.getNLSStatus());
    // This sum is the block time charged to every kernel call; calculateKernel passes it on as
    // lSBBTime. A block added to the sequence but not to this sum would play in time the kernel
    // does not know of.
    p.sbbTime = durationIfPrepared(TSat) + durationIfPrepared(CSatFat) + durationIfPrepared(CSatWat) +
                durationIfPrepared(MSat) + durationIfPrepared(SpoilGrad);
    for (SeqBuildBlockRSat& band : RSat)
        p.sbbTime += durationIfPrepared(band);
    return status::ok;
}

// The GSWD modes are those of their base mode with the protocol's rise time.
long baseGradientMode(long mode)
{
    switch (mode) {
    case SEQ::GRAD_FAST_GSWD_RISETIME:
        return SEQ::GRAD_FAST;
    case SEQ::GRAD_NORMAL_GSWD_RISETIME:
        return SEQ::GRAD_NORMAL;
    case SEQ::GRAD_WHISPER_GSWD_RISETIME:
        return SEQ::GRAD_WHISPER;
    default:
        return mode;
    }
}

Status deriveGradientPerformance(Preparation& p)
{
    static const GPAProxy theGPA;
    const long mode = p.prot.gradSpec().mode;
    const long base = baseGradientMode(mode);
    p.maxAmpl = theGPA.getGradMaxAmpl(base) * kernelAmplitudeFraction;
    double rise = theGPA.getGradMinRiseTime(base);
    // Slows the fast mode by 15 % and drops the decimals: 10 becomes 11.5 and then 11. The lower
    // bound in the next step applies after that, so 5 becomes 5 again and ends at 8.125.
    if (mode == SEQ::GRAD_FAST || mode == SEQ::GRAD_FAST_GSWD_RISETIME)
        rise = std::trunc(rise * fastModeRiseTimeFactor);
    rise = std::max(rise, slowestRiseTime);
    // The GSWD modes ramp with the protocol's rise time; a protocol that holds none takes mode 1's, as the blocks do.
    if (base != mode) {
        const double own = p.prot.gradSpec().gswdMinRiseTime;
        rise = own > 0.0 ? static_cast<double>(static_cast<float>(own)) : theGPA.getGradMinRiseTime(SEQ::GRAD_FAST);
    }
    p.minRiseTime = rise;
    // Time to ramp to the reduced amplitude, rounded up so that the rise time is kept. A mode of
    // 24 mT/m gives 20.4; at 10 us per mT/m that is 204 us, and 210 on the 10 us raster.
    p.rampTime = fRoundUpToGradientRaster(rise * p.maxAmpl);
    if (p.hasBits(gradientTraceBits))
        std::cout << "Using gradient specifications: MaxAmpl = " << p.maxAmpl << "       lRampTime = " << p.rampTime
                  << std::endl;
    // Computed on the first call and kept, which is possible because the values depend on the
    // gradient system and not on the protocol. The order is fast, normal, whisper, and only the
    // fast entry is reduced.
    static const double adMaxAmplitudes[3] = {excitationAmplitudeFraction * theGPA.getGradMaxAmpl(SEQ::GRAD_FAST),
                                              theGPA.getGradMaxAmpl(SEQ::GRAD_NORMAL),
                                              theGPA.getGradMaxAmpl(SEQ::GRAD_WHISPER)};
    // Comes before calculateKernel because the kernel timing takes the end of the RF pulse from
    // SBBExcitation.
    SBBExcitation.setMaxMagnitudes(adMaxAmplitudes, 0);
    SBBExcitation.setGSWDGradientPerformance(&p.prot, &p.lim);
    return status::ok;
}

// In a limit search the kernel is timed for the next smaller geometry of a fixed table, so that the limits found
// hold down to it.
Status calculateKernel(Preparation& p)
{
    const long context = p.lim.getSeqBuffContext().word();
    constexpr long searchContexts = 0x1 | 0x8;
    // Either bit marks a limit search; without both the kernel is timed for the protocol's own
    // geometry.
    if ((context & searchContexts) == 0)
        return failureOrOk(
            fSEQCalculateKernel(&p.prot, &p.lim, &p.expo, p.sbbTime, p.rampTime, p.maxAmpl, p.minRiseTime));
    // The substitute geometry goes into a copy, so the slice positions and exports that follow
    // still use the protocol's own values. Smaller fields of view and thinner slices need larger
    // gradient moments, which makes the substitute the harder case.
    MrProt copy = p.prot;
    MrProtSliceGroup& group = copy.sliceGroup();
    group.readoutFOV = getNextSmallerReadoutFOV(&p.prot);
    group.phaseFOV = getNextSmallerPhaseFOV(&p.prot);
    // The partition thickness is turned back into a slab: 80 mm in 32 partitions is 2.5 mm, the
    // table gives 2.0, and the kernel is timed for 64 mm. In 2D a slice of 4 mm is timed as 3 mm.
    group.thickness = p.is3D()
                          ? getNextSmallerPartitionThickness(&p.prot) * static_cast<double>(copy.kSpace().partitions)
                          : getNextSmallerThickness(&p.prot);
    return failureOrOk(fSEQCalculateKernel(&copy, &p.lim, &p.expo, p.sbbTime, p.rampTime, p.maxAmpl, p.minRiseTime));
}

Status placeSlices(Preparation& p)
{
    return failureOrOk(fSUPrepSlicePosArray(&p.prot, &p.lim, asSLC));
}

Status setReceiverAndVariant(Preparation& p)
{
    const Status s = fSSLSetRxGain(fSURxGainCode(&p.prot, &p.lim, rxGainThreshold, 0), &p.prot, &p.lim);
    if (status::isFailure(s)) {
        seqtrace::errorLine(functionName, "fSSLSetRxGain");
        return s;
    }
    // Preparation runs again and again, so the variant is emptied before the name is added;
    // otherwise entries of earlier runs would remain.
    p.expo.clearSequenceVariant();
    if (!p.expo.addtoSequenceVariant("TOF")) {
        seqtrace::errorLine(functionName, "addtoSequenceVariant");
        return status::general;
    }
    return status::ok;
}

using Step = Status (*)(Preparation&);
// Reordering must precede the loop, the loop the saturations, and both saturations and gradient
// performance the kernel timing. The rule checks stand in front so that a protocol they refuse
// costs no calculation.
constexpr Step preparationSteps[] = {
    copyPhysiology,
    refuseUnplayablePhysiology,
    refuseNoExcitation,
    checkSlabRules,
    requireRFSpoiling,
    reorder,
    keepEncodingRange,
    setUpLoop,
    prepareSaturations,
    deriveGradientPerformance,
    calculateKernel,
    placeSlices,
    setReceiverAndVariant,
    exportResults,
    choosePhaseCorrection,
    chooseReconstruction,
    checkReconstructionBlocks,
};

} // namespace

Status prepareSequence(MrProt& prot, SeqLim& lim, SeqExpo& expo)
{
    // Built anew for each call, unlike the globals the steps write, which keep their values from
    // one preparation to the next.
    Preparation preparation{prot, lim, expo};
    const Status prepared = steps::run(preparation, preparationSteps);
    // Anything other than ok ends here, so fPATPrepPost sees only a Reorder that has been through
    // all steps. Its own status is returned as it is, including one that is neither ok nor a
    // failure.
    if (prepared != status::ok)
        return prepared;
    const Status s = fPATPrepPost(&prot, &lim, &expo, &Reorder);
    if (status::isFailure(s) && !preparation.binarySearch())
        SEQ_TRACE_ERROR("%s: fPATPrepPost failed.", functionName);
    return s;
}
