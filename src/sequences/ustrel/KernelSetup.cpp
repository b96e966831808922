// The kernel set-up chain of the susceptibility-weighted sequence.

#include "src/sequences/ustrel/KernelSetup.h"

#include "src/acquisition/KSpaceCounts.h"
#include "src/sequences/ustrel/Globals.h"

#include "platform/protocol/CoilContext.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/SeqUT.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"
#include "src/dialog/QuorraHandlers.h"

#include <algorithm>

namespace {

constexpr const char* breastProperty = "BREAST";
constexpr long minimumReferenceLines = 24;

// A sinc pulse by RF pulse type: duration and bandwidth-time product, in 2D and for a 3D slab.
struct SincShape
{
    long type;
    long duration_us;
    double bandwidthTimeProduct2D;
    double bandwidthTimeProduct3D;
};
constexpr SincShape sincShapes[] = {
    {SEQ::RF_FAST, 1000, 2.0, 5.12},
    {SEQ::RF_NORMAL, 2000, 2.7, 10.16},
    {SEQ::RF_LOW_SAR, 4000, 2.0, 20.32},
};
constexpr long sincSamples = 500;
// The 3D sinc excites the central part of the slab, so that its edges stay out of the aliasing partitions.
constexpr double slabExcitedFraction = 0.8;
constexpr long rectDuration_us = 100;
constexpr long rectSamples = 50;
constexpr double nonSelectiveThickness_mm = 10000.0;

constexpr double lowFieldLimit_T = 0.5;
constexpr double lowFieldWEAmplitude = 4.0; // mT/m, the phase, partition and excitation roles at low field
constexpr double weBandwidthTimeProduct = 2.0;
constexpr double weBandwidthTimeProductLowField = 2.9;
constexpr double weBandwidthTimeProduct3D = 10.0;
constexpr long wakeUpStart_us = 300;
constexpr double readDephasingNonSelective = 1.0;
constexpr double readDephasingSelective = 0.5;
constexpr double sliceDephasingBreast = 4.0;

// The asymmetric echo of the retry when a TE cannot be reached.
constexpr double symmetricEcho = 0.5;
constexpr double asymmetricFirstEcho = 0.3359375;
constexpr double asymmetricLaterEcho = 0.3515625;

const MSUProxy& magnet()
{
    static const MSUProxy proxy;
    return proxy;
}

bool isLowField()
{
    return magnet().getNominalB0() < lowFieldLimit_T;
}

bool hasBreastCoil(MrProt& prot, SeqLim& lim)
{
    const SelectedCoilElements coils(prot, lim.getCoilContext());
    return coils.isOneApplProp(breastProperty);
}

Status unknownDimension(const char* function, const MrProt& prot)
{
    SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", function, static_cast<int>(prot.kSpace().dimension));
    return status::general;
}

Status reorder2D(MrProt& prot, SeqLim& lim)
{
    Reorder.setReorderMode(reorder::linesInner, reorder::linesInBands, reorder::partitionsCentric);
    Reorder.setOmitLowerPartOfKSpaceIfPF(1, 1);
    if (Reorder.reorderZEB(&prot, &lim) == 0)
        return Reorder.getNLSStatus();
    Reorder.clearPartitionFFTFlags();
    if (!prot.isSequential())
        Reorder.clearPhaseFFTFlags();
    return status::ok;
}

Status reorder3D(MrProt& prot, SeqLim& lim)
{
    if (prot.segments() > 1) {
        if (!lim.isContextPrepForBinarySearch())
            SEQ_TRACE_ERROR("%s: No segmentation in cas of 3D imaging.", "fCalculateReordering");
        return status::general;
    }
    const long order = hasBreastCoil(prot, lim) ? linesInnermost : partitionsInnermost;
    Reorder.setReorderMode(order, reorder::linesAscending, reorder::partitionsAscending);
    Reorder.setOmitLowerPartOfKSpaceIfPF(1, 1);
    const int done = encodes3DAsOneIndex(prot) ? Reorder.reorder3dE(&prot, &lim) : Reorder.reorderZEB(&prot, &lim);
    if (done == 0)
        return Reorder.getNLSStatus();
    if (order == linesInnermost)
        Reorder.clearPartitionFFTFlags();
    else
        Reorder.clearPhaseFFTFlags();
    return status::ok;
}

ReorderingResults resultsOfReordering(const MrProt& prot)
{
    ReorderingResults r;
    r.centreLine = Reorder.getKSCenterLin();
    r.centrePartition = prot.is3D() ? Reorder.getKSCenterPar() : 0;
    r.lines = Reorder.getHighestLinNo() + 1;
    r.partitions = prot.is3D() ? Reorder.getHighestParNo() + 1 : 1;
    if (prot.pat().mode == SEQ::PAT_MODE_NONE) {
        r.linesMeasured = r.lines;
        r.partitionsMeasured = r.partitions;
        return r;
    }
    r.linesMeasured = measuredEncodingCount(r.centreLine, Reorder.getHighestLinNo(), Reorder.getPATAccelFactorPE(),
                                            Reorder.getPATRefLinesPE());
    r.partitionsMeasured = measuredEncodingCount(Reorder.getKSCenterPar(), Reorder.getHighestParNo(),
                                                 Reorder.getPATAccelFactor3D(), Reorder.getPATRefLines3D());
    return r;
}

const SincShape* sincShapeFor(long type)
{
    for (const SincShape& shape : sincShapes)
        if (shape.type == type)
            return &shape;
    return nullptr;
}

Status prepareSinc(MrProt& prot, SeqExpo& expo, bool slab)
{
    const SincShape* shape = sincShapeFor(prot.txSpec().rfPulseType);
    if (shape == nullptr) {
        SEQ_TRACE_ERROR("%s: Unknown rf-pulse type = %d  ", "fSelectAndPrepRFPulse",
                        static_cast<int>(prot.txSpec().rfPulseType));
        return status::general;
    }
    const double thickness = prot.sliceGroup().thickness * (slab ? slabExcitedFraction : 1.0);
    sSRF01.setTypeExcitation();
    sSRF01.setSamples(sincSamples);
    sSRF01.setFlipAngle(prot.txSpec().flipAngle);
    sSRF01.setInitialPhase(0.0);
    sSRF01.setThickness(thickness);
    sSRF01.setDuration(shape->duration_us);
    sSRF01.setBandwidthTimeProduct(slab ? shape->bandwidthTimeProduct3D : shape->bandwidthTimeProduct2D);
    if constexpr (build::isHost) {
        if (slab)
            cSeqUT::setRFThicknessInfo(&sSRF01, thickness);
    }
    if (!sSRF01.prepSinc(&prot, &expo))
        return sSRF01.getNLSStatus();
    return status::ok;
}

Status prepareRect(MrProt& prot, SeqExpo& expo)
{
    sSRF02.setTypeExcitation();
    sSRF02.setDuration(rectDuration_us);
    sSRF02.setSamples(rectSamples);
    sSRF02.setInitialPhase(0.0);
    sSRF02.setFlipAngle(prot.txSpec().flipAngle);
    sSRF02.setThickness(nonSelectiveThickness_mm);
    if (!sSRF02.prepRect(&prot, &expo))
        return sSRF02.getNLSStatus();
    if constexpr (build::isHost)
        cSeqUT::setRFThicknessInfo(&sSRF02, nonSelectiveThickness_mm);
    return status::ok;
}

void setFlowCompensation(const MrProt& prot)
{
    const long value = prot.flowCompensation()[0];
    const bool all = value == SEQ::FLOW_COMPENSATION_READ_SLICE;
    const bool slice = all || value == SEQ::FLOW_COMPENSATION_SLICE;
    ZEBKernel.setbFlowCompRead(all || value == SEQ::FLOW_COMPENSATION_READ);
    ZEBKernel.setbFlowCompPhase(all);
    ZEBKernel.setbFlowCompSliceSelection(slice);
    ZEBKernel.setbFlowCompPartitionEncode(slice);
}

// The mode follows the fat suppression in every preparation, so that no trial leaves its mode behind: water
// excitation 2 plays the 1-2-1 train, 16 the 1-1 train, and every other value the constructor's 1-2-1.
Status setWaterExcitation(const MrProt& prot)
{
    if (!isLowField()) {
        ZEBKernel.seteWEMode(prot.preparations().fatSuppression == SEQ::WATER_EXCITATION_FAST
                                 ? SBBZEBKernel::WE11_180
                                 : SBBZEBKernel::WE121_180);
        ZEBKernel.setdWEBandwidthTimeProduct(weBandwidthTimeProduct);
        ZEBKernel.useWEOffsetFrequency(false, 0.0);
    } else {
        switch (prot.kSpace().dimension) {
        case SEQ::DIM_2:
            ZEBKernel.seteWEMode(SBBZEBKernel::WE121_90);
            break;
        case SEQ::DIM_3:
            ZEBKernel.seteWEMode(SBBZEBKernel::WE11_medium);
            break;
        default:
            return unknownDimension("fSetKernelParameter", prot);
        }
        ZEBKernel.setdWEBandwidthTimeProduct(weBandwidthTimeProductLowField);
        ZEBKernel.useWEOffsetFrequency(true, prot.preparations().waterExcitationOffset_Hz);
    }
    if (prot.is3D())
        ZEBKernel.setdWEBandwidthTimeProduct(weBandwidthTimeProduct3D);
    return status::ok;
}

} // namespace

bool encodes3DAsOneIndex(const MrProt& prot)
{
    const bool accelerated = prot.pat().mode != SEQ::PAT_MODE_NONE && prot.pat().accelFactor3D > 1;
    return prot.kSpace().ellipticalScanning || accelerated;
}

Status fCalculateReordering(MrProt* prot, SeqLim* lim, long* plLines, long* plLinesMeasured, long* plCenterLine,
                            long* plPartitions, long* plPartitionsMeasured, long* plCenterPartition)
{
    Reorder.setOmitLowerPartOfKSpaceIfPF(1, 1);
    if constexpr (build::isHost) {
        if (lim->getSeqBuffContext().mayChangeProtocol() &&
            !fPATAdaptNoOfReferenceLines(prot, lim, &Reorder, minimumReferenceLines))
            return status::general;
    }
    Status s = status::general;
    switch (prot->kSpace().dimension) {
    case SEQ::DIM_2:
        s = reorder2D(*prot, *lim);
        break;
    case SEQ::DIM_3:
        s = reorder3D(*prot, *lim);
        break;
    default:
        return unknownDimension("fCalculateReordering", *prot);
    }
    if (s != status::ok)
        return s;
    const ReorderingResults r = resultsOfReordering(*prot);
    *plLines = r.lines;
    *plLinesMeasured = r.linesMeasured;
    *plCenterLine = r.centreLine;
    *plPartitions = r.partitions;
    *plPartitionsMeasured = r.partitionsMeasured;
    *plCenterPartition = r.centrePartition;
    return status::ok;
}

Status fCalculateReordering(MrProt* prot, SeqLim* lim)
{
    ReorderingResults& r = reorderResults;
    return fCalculateReordering(prot, lim, &r.lines, &r.linesMeasured, &r.centreLine, &r.partitions,
                                &r.partitionsMeasured, &r.centrePartition);
}

Status fSelectAndPrepRFPulse(MrProt* prot, SeqExpo* expo, sRF_PULSE** ppRF)
{
    Status s = status::general;
    switch (prot->kSpace().dimension) {
    case SEQ::DIM_2:
        s = prepareSinc(*prot, *expo, false);
        *ppRF = &sSRF01;
        break;
    case SEQ::DIM_3:
        if (prot->txSpec().excitation == SEQ::EXCITATION_SLICE_SELECTIVE) {
            s = prepareSinc(*prot, *expo, true);
            *ppRF = &sSRF01;
        } else {
            s = prepareRect(*prot, *expo);
            *ppRF = &sSRF02;
        }
        break;
    default:
        return unknownDimension("fSelectAndPrepRFPulse", *prot);
    }
    return s;
}

Status fSetKernelParameter(MrProt* prot, SeqLim* lim, long lLines, long lCenterLine, long lPartitions,
                           long lCenterPartition)
{
    ZEBKernel.setDefaultGradientPerformance();
    if (isLowField() && prot->preparations().fatSuppression == SEQ::WATER_EXCITATION) {
        const double amplitudes[3] = {lowFieldWEAmplitude, lowFieldWEAmplitude, lowFieldWEAmplitude};
        for (long role : {2L, 3L, 1L})
            ZEBKernel.setMaxMagnitudes(amplitudes, role);
    }
    ZEBKernel.setGSWDGradientPerformance(prot, lim);
    CalcLimits.setDefaultLimits();
    setFlowCompensation(*prot);
    if (ZEBKernel.setPointerToCalculationLimits(&CalcLimits) == 0)
        return ZEBKernel.getNLSStatus();
    ZEBKernel.setbUsePERewinder(true);
    ZEBKernel.setbSendOscBit(true);
    ZEBKernel.seteReadOutGradType(SBBZEBKernel::Spoiler);
    ZEBKernel.setbRampsOutsideOfEventBlock(false);
    ZEBKernel.seteReadOutPolarity(prot->specialCard().longs[wip::readoutPolarity] == wip::bipolar
                                      ? SBBZEBKernel::Alternating
                                      : SBBZEBKernel::Positive);
    ZEBKernel.setlStartTimeWakeUp(wakeUpStart_us);
    const Status we = setWaterExcitation(*prot);
    if (we != status::ok)
        return we;
    ZEBKernel.setlKSpaceCenterLine(lCenterLine);
    ZEBKernel.setlLastLineToMeasure(lLines - lCenterLine - 1);
    ZEBKernel.setlFirstLineToMeasure(-lCenterLine);
    ZEBKernel.setlFirstPartToMeasure(-lCenterPartition);
    ZEBKernel.setlLastPartToMeasure(lPartitions - lCenterPartition - 1);
    ZEBKernel.setlKSpaceCenterPartition(lCenterPartition);
    ZEBKernel.setdRelRODephasingMoment(prot->txSpec().excitation == SEQ::EXCITATION_VOLUME_SELECTIVE
                                           ? readDephasingNonSelective
                                           : readDephasingSelective);
    ZEBKernel.setdRelSSDephasingMoment(hasBreastCoil(*prot, *lim) ? sliceDephasingBreast : 0.0);
    return status::ok;
}

Status fCalculateZEBTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    const long contrasts = std::clamp(prot->contrasts, 1L, SBBZEBKernel::maxContrasts);
    for (long i = 0; i < contrasts; ++i)
        ZEBKernel.setadROAsymmetry(i, symmetricEcho);
    ZEBKernel.setbSuppressTraces(true);
    bool ok = ZEBKernel.calculateTiming(prot, lim, expo);
    if (!ok && ZEBKernel.getNLSStatus() == status::negativeTEFill && prot->kSpace().asymmetricEcho) {
        const bool* negative = ZEBKernel.getabNegativeTE();
        for (long i = 0; i < contrasts; ++i)
            if (negative[i])
                ZEBKernel.setadROAsymmetry(i, i == 0 ? asymmetricFirstEcho : asymmetricLaterEcho);
        ok = ZEBKernel.calculateTiming(prot, lim, expo);
    }
    ZEBKernel.setbSuppressTraces(false);
    return ok ? status::ok : ZEBKernel.getNLSStatus();
}

Status fCalculateTEMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, Sequence*, long* plTEMin, long* plTEFill)
{
    Status s = fCalculateReordering(prot, lim);
    if (s != status::ok)
        return s;
    s = fSelectAndPrepRFPulse(prot, expo, &pExcitationPulse);
    if (s != status::ok)
        return s;
    if (!ZEBKernel.setRFPulseForExcitation(pExcitationPulse))
        return ZEBKernel.getNLSStatus();
    const ReorderingResults& r = reorderResults;
    s = fSetKernelParameter(prot, lim, r.lines, r.centreLine, r.partitions, r.centrePartition);
    if (s != status::ok)
        return s;
    s = fCalculateZEBTiming(prot, lim, expo);
    // The arrays hold 16 entries: a protocol with more contrasts was refused before they were filled.
    const long contrasts = std::clamp(prot->contrasts, 0L, SBBZEBKernel::maxContrasts);
    for (long i = 0; i < contrasts; ++i) {
        plTEMin[i] = ZEBKernel.getalTEMin()[i];
        plTEFill[i] = ZEBKernel.getalTEFill()[i];
    }
    return s;
}
