#include "src/sequences/zeb_kalo/KernelSetup.h"

#include "src/sequences/zeb_kalo/Globals.h"

#include "platform/protocol/CoilContext.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/HardwareProxies.h"
#include "src/acquisition/ZEBTiming.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"
#include "src/dialog/QuorraHandlers.h"

#include <cmath>

namespace {

constexpr long minimumReferenceLines = 24;

// Sinc excitation by RF pulse type: duration and bandwidth-time product.
struct SincShape
{
    long type;
    long duration_us;
    double bandwidthTimeProduct;
};
constexpr SincShape sincShapes[] = {
    {SEQ::RF_FAST, 1000, 2.0},
    {SEQ::RF_NORMAL, 2000, 2.7},
};
constexpr long sincSamples = 500;

constexpr double lowFieldLimit_T = 0.5;
constexpr double fieldTolerance_T = 0.1;
constexpr double field15_T = 1.5;
constexpr double systemAMaxAmplitude = 20.0;
constexpr double systemAMinRiseTime = 40.0;
constexpr double systemAFovSteps[] = {60, 120, 180, 280, 350, 0, 0, 0, 0, 0};
constexpr double lowFieldWEAmplitude = 4.0;

using WEMode = SeqBuildBlockZEBKernel::WEMode;
constexpr WEMode weModeLow2D = SeqBuildBlockZEBKernel::WE_121_90;
constexpr WEMode weModeWaterExcitation = SeqBuildBlockZEBKernel::WE_121_180;
constexpr WEMode weModeWaterExcitationFast = SeqBuildBlockZEBKernel::WE_11_180;
constexpr double weBandwidthTimeProduct = 2.0;
constexpr double weBandwidthTimeProductLowField = 2.9;

constexpr long wakeUpStart_us = 300;
constexpr long preScanDelay_us = 30000;
constexpr double readDephasingNonSelective = 1.0;
constexpr double readDephasingSelective = 0.5;
constexpr double sliceDephasingBreast = 4.0;
constexpr const char* breastProperty = "BREAST";

const GPAProxy& gradientAmplifier()
{
    static const GPAProxy theGPA;
    return theGPA;
}

const MSUProxy& magnet()
{
    static const MSUProxy theMSU;
    return theMSU;
}

bool isSystemA()
{
    return std::fabs(magnet().getNominalB0() - field15_T) <= fieldTolerance_T &&
           gradientAmplifier().getGradMaxAmplAbsolute() <= systemAMaxAmplitude &&
           gradientAmplifier().getGradMinRiseTimeAbsolute() >= systemAMinRiseTime;
}

bool isLowField()
{
    return magnet().getNominalB0() < lowFieldLimit_T;
}

Status unknownDimension(const char* function, const MrProt& prot)
{
    SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", function, static_cast<int>(prot.kSpace().dimension));
    return status::general;
}

void setGradientPerformance(MrProt& prot, SeqLim& lim)
{
    const GPAProxy& gpa = gradientAmplifier();
    const double riseTimes[3] = {gpa.getGradMinRiseTime(SEQ::GRAD_FAST), gpa.getGradMinRiseTime(SEQ::GRAD_NORMAL),
                                 gpa.getGradMinRiseTime(SEQ::GRAD_WHISPER)};
    ZEBKernel.setDefaultGradientPerformance();
    if (isSystemA())
        for (long role = 2; role <= 5; ++role)
            ZEBKernel.setMinRiseTimes(riseTimes, role);
    if (isLowField() && prot.preparations().fatSuppression == SEQ::WATER_EXCITATION) {
        const double amplitudes[3] = {lowFieldWEAmplitude, lowFieldWEAmplitude, lowFieldWEAmplitude};
        for (long role : {2L, 3L, 1L})
            ZEBKernel.setMaxMagnitudes(amplitudes, role);
    }
    ZEBKernel.setGSWDGradientPerformance(&prot, &lim);
}

bool setCalculationLimits()
{
    CalcLimits.setDefaultLimits();
    if (isSystemA()) {
        const double* s = systemAFovSteps;
        CalcLimits.setLimitsForReadFOV(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9]);
        CalcLimits.setLimitsForPhaseFOV(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9]);
    }
    return ZEBKernel.setPointerToCalculationLimits(&CalcLimits) != 0;
}

Status setWaterExcitation(const MrProt& prot)
{
    if (isLowField()) {
        if (prot.kSpace().dimension != SEQ::DIM_2)
            return unknownDimension("fSetKernelParameter", prot);
        ZEBKernel.seteWEMode(weModeLow2D);
        ZEBKernel.setdWEBandwidthTimeProduct(weBandwidthTimeProductLowField);
        ZEBKernel.useWEOffsetFrequency(true, prot.preparations().waterExcitationOffset_Hz);
        return status::ok;
    }
    // The mode follows the fat suppression in every preparation (the 1-2-1 train unless the fast one is asked for),
    // so that no trial leaves its mode behind for a fat excitation.
    ZEBKernel.seteWEMode(prot.preparations().fatSuppression == SEQ::WATER_EXCITATION_FAST ? weModeWaterExcitationFast
                                                                                          : weModeWaterExcitation);
    ZEBKernel.setdWEBandwidthTimeProduct(weBandwidthTimeProduct);
    ZEBKernel.useWEOffsetFrequency(false, 0.0);
    return status::ok;
}

} // namespace

long linesToMeasure(long centre, long highest, long refLines, long accel)
{
    const auto divide = [accel](long v) { return accel != 0 ? v / accel : v; };
    const long below = divide(refLines / 2);
    const long above = divide(refLines - refLines / 2 - 1);
    return refLines + divide(centre) + divide(highest - centre) - above - below;
}

Status fCalculateReordering(MrProt* prot, SeqLim* lim, long* plLines, long* plLinesToMeasure, long* plCenterLine,
                            long* plPartitions, long* plPartitionsToMeasure, long* plCenterPartition)
{
    Reorder.setOmitLowerPartOfKSpaceIfPF(true, true);
    if constexpr (build::isHost) {
        if (lim->getSeqBuffContext().mayChangeProtocol() &&
            !fPATAdaptNoOfReferenceLines(prot, lim, &Reorder, minimumReferenceLines))
            return status::general;
    }
    if (prot->kSpace().dimension != SEQ::DIM_2)
        return unknownDimension("fCalculateReordering", *prot);
    int done = 0;
    if (retroPrepared.bRetroGated2D) {
        Reorder.setReorderMode(1, 1, 1);
        done = prot->segments() != 1 ? Reorder.reorderCineBelva(prot, lim) : Reorder.reorderZEB(prot, lim);
    } else {
        Reorder.setReorderMode(1, 5, 2);
        Reorder.setOmitLowerPartOfKSpaceIfPF(true, true);
        done = Reorder.reorderZEB(prot, lim);
    }
    if (done == 0)
        return Reorder.getNLSStatus();
    if (!retroPrepared.bRetroGated2D)
        for (long i = 0; i < Reorder.getNoOfReorderIndices(); ++i)
            Reorder.entry(i).partitionFFT = false;

    const long centre = Reorder.getKSCenterLin();
    const long highest = Reorder.getHighestLinNo();
    *plCenterLine = centre;
    *plCenterPartition = 0;
    *plLines = highest + 1;
    *plPartitions = 1;
    if (prot->pat().mode == SEQ::PAT_MODE_NONE) {
        *plLinesToMeasure = highest + 1;
        *plPartitionsToMeasure = 1;
    } else {
        *plLinesToMeasure = linesToMeasure(centre, highest, Reorder.getPATRefLinesPE(), Reorder.getPATAccelFactorPE());
        *plPartitionsToMeasure = 1;
    }
    return status::ok;
}

Status fSelectAndPrepRFPulse(MrProt* prot, SeqExpo* expo, sRF_PULSE** ppExcitation)
{
    if (prot->kSpace().dimension != SEQ::DIM_2)
        return unknownDimension("fSelectAndPrepRFPulse", *prot);
    const SincShape* shape = nullptr;
    for (const SincShape& s : sincShapes)
        if (s.type == prot->txSpec().rfPulseType)
            shape = &s;
    if (shape == nullptr) {
        SEQ_TRACE_ERROR("%s: Unknown rf-pulse type = %d  ", "fSelectAndPrepRFPulse",
                        static_cast<int>(prot->txSpec().rfPulseType));
        return status::general;
    }
    sSRF01.setTypeExcitation();
    sSRF01.setSamples(sincSamples);
    sSRF01.setFlipAngle(prot->txSpec().flipAngle);
    sSRF01.setInitialPhase(0.0);
    sSRF01.setThickness(prot->sliceGroup().thickness);
    sSRF01.setDuration(shape->duration_us);
    sSRF01.setBandwidthTimeProduct(shape->bandwidthTimeProduct);
    *ppExcitation = &sSRF01;
    return sSRF01.prepSinc(prot, expo) ? status::ok : sSRF01.getNLSStatus();
}

Status fSetKernelParameter(MrProt* prot, SeqLim* lim, long lLines, long lCenterLine, long lPartitions,
                           long lCenterPartition)
{
    setGradientPerformance(*prot, *lim);
    if (!setCalculationLimits())
        return ZEBKernel.getNLSStatus();
    ZEBKernel.setbUseRewinder(true);
    ZEBKernel.setbSendOscBit(true);
    ZEBKernel.seteReadOutGradType(SeqBuildBlockZEBKernel::Spoiler);
    ZEBKernel.setbRampsOutsideOfEventBlock(false);
    ZEBKernel.setlStartTimeWakeUp(wakeUpStart_us);
    ZEBKernel.setlPreScanDelayTime(preScanDelay_us);
    const Status we = setWaterExcitation(*prot);
    if (we != status::ok)
        return we;

    ZEBKernel.setlKSpaceCenterLine(lCenterLine);
    ZEBKernel.setlFirstLineToMeasure(-lCenterLine);
    ZEBKernel.setlLastLineToMeasure(lLines - lCenterLine - 1);
    ZEBKernel.setlFirstPartToMeasure(-lCenterPartition);
    ZEBKernel.setlLastPartToMeasure(lPartitions - lCenterPartition - 1);
    ZEBKernel.setlKSpaceCenterPartition(lCenterPartition);

    const bool nonSelective = prot->txSpec().excitation == SEQ::EXCITATION_VOLUME_SELECTIVE;
    ZEBKernel.setdRelRODephasingMoment(nonSelective ? readDephasingNonSelective : readDephasingSelective);
    const SelectedCoilElements coils(*prot, MeasCoilContext{});
    ZEBKernel.setdRelSSDephasingMoment(coils.isOneApplProp(breastProperty) ? sliceDephasingBreast : 0.0);
    return status::ok;
}

Status fCalculateZEBTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    return fCalculateZEBTiming(ZEBKernel, prot, lim, expo);
}
