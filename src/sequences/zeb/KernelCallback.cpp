#include "src/sequences/zeb/KernelCallback.h"

#include "src/acquisition/SpoilerSweep.h"
#include "src/sequences/zeb/Globals.h"
#include "src/sequences/zeb/Reordering.h"

#include "platform/events/Readout.h"
#include "platform/loops/KernelCallback.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/SeqUT.h"
#include "src/common/BuildTarget.h"
#include "src/common/RasterRounding.h"
#include "src/common/Trace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* functionName = "fSEQRunKernel";

// RF spoiling: the phase advances quadratically, the increment by 50 degrees per excitation. Both are kept modulo
// 360000 degrees, a whole number of turns that leaves the played phase unchanged.
constexpr double rfSpoilIncrementStep = 50.0;
constexpr double rfSpoilWrap = 360000.0;

constexpr long spoilerMinimumDuration = 20;
constexpr double gradientRaster = 10.0;
constexpr double longestEventTime = 3.6e9;

constexpr unsigned long testIdentCheck = 9;
constexpr unsigned long testIdentImaging = 11;
constexpr long taggingTestCase = 79;
constexpr long taggingTestKind = 3;

constexpr long wakeUpLookAhead = 10; // lines before the end of an image
constexpr unsigned long wakeUpSuppressedBit = 0x01000000;

bool has(long mode, long bit)
{
    return (mode & bit) != 0;
}

void setFlag(MdhProxy& mdh, MdhFlag flag, bool on)
{
    if (on)
        mdh.addToEvalInfoMask(flag);
    else
        mdh.deleteFromEvalInfoMask(flag);
}

MdhProxy& header(long contrast)
{
    return ZEBKernel.ADC()[contrast].getMDH();
}

bool respiratoryTriggering()
{
    return physioSelection.signal1 == SEQ::SIGNAL_RESPIRATION && physioSelection.method1 == SEQ::METHOD_TRIGGERING;
}

bool lastAcquisition(const MrProt& prot)
{
    return header(0).getCacq() == prot.averages - 1;
}

void setRealTimeFlags(MrProt& prot, SeqLim& lim, long line)
{
    setFlag(header(0), MDH_SWAPPED, RTControl.isReadoutSwapped());
    const bool nearEnd = line == std::max(reorderResults.linesMeasured - wakeUpLookAhead, 0L);
    ZEBKernel.setbSendWakeUpBit(nearEnd && lastAcquisition(prot) && (lim.getSeqDebugMode() & wakeUpSuppressedBit) == 0);
}

bool kernelRepetitions(const MrProt& prot, long mode, long& repetitions)
{
    switch (prot.kSpace().multiSliceMode) {
    case SEQ::MSM_SEQUENTIAL:
        repetitions = prot.segments();
        if (has(mode, kernelmode::dummyBit) && physioSelection.signal1 == SEQ::SIGNAL_RESPIRATION &&
            physioSelection.method1 != SEQ::METHOD_TRIGGERING)
            repetitions = 1;
        return true;
    case SEQ::MSM_INTERLEAVED:
        repetitions = 1;
        return true;
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence multi slice mode = %d  ", functionName,
                        static_cast<int>(prot.kSpace().multiSliceMode));
        return false;
    }
}

Status playTagging(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    const bool tagging = prot->preparations().hasLineTag() || prot->preparations().hasGridTag();
    if constexpr (build::isHost) {
        if (tagging)
            cSeqUT::EnableTestCase(taggingTestCase, taggingTestKind);
    }
    if (!RunLoop.isTaggingDue())
        return status::ok;
    if (!LineTag.run(prot, lim, expo, slice))
        return LineTag.getNLSStatus();
    if (!GridTag.run(prot, lim, expo, slice))
        return GridTag.getNLSStatus();
    if constexpr (build::isHost) {
        if (tagging)
            cSeqUT::DisableTestCase(taggingTestCase, taggingTestKind, "No common Tr with sequences with grid tag");
    }
    return status::ok;
}

// Which quick saturations play in this call.
struct DueSaturations
{
    bool regional;
    bool fat;
    bool water;
};

DueSaturations dueSaturations(long mode)
{
    const long slice = RunLoop.getlSliceNumber(mode);
    auto due = [slice](const QuickSaturationPlan& plan) { return plan.interval == 0 || slice % plan.interval == 0; };
    return {due(saturationPlans.regional), due(saturationPlans.fat), due(saturationPlans.water)};
}

Status advanceRFSpoiling(MrProt* prot, SeqLim* lim, long slice)
{
    RunState& s = runState;
    const long firstSlice = RunLoop.isFirstSliceOfTR() ? 0 : 1;
    const Status verified =
        fSUVerifyRFSpoil(prot, lim, firstSlice, slice, &s.rfSpoilPhase, &s.rfSpoilIncrement, &s.rfSpoilAux[0],
                         &s.rfSpoilAux[1], &s.rfSpoilHistory[0], &s.rfSpoilHistory[1], &s.rfSpoilHistory[2],
                         &s.rfSpoilHistory[3], &s.rfSpoilHistory[4], &s.rfSpoilHistory[5]);
    if (status::isFailure(verified)) {
        seqtrace::errorLine(functionName, "fSUVerifyRFSpoiling");
        return verified;
    }
    s.rfSpoilIncrement += rfSpoilIncrementStep;
    s.rfSpoilPhase = std::fmod(s.rfSpoilPhase + s.rfSpoilIncrement, rfSpoilWrap);
    s.rfSpoilIncrement = std::fmod(s.rfSpoilIncrement, rfSpoilWrap);
    return status::ok;
}

bool reorderIndex(const MrProt& prot, long repetitions, long repetition, long line, long partition, long& index)
{
    switch (prot.kSpace().dimension) {
    case SEQ::DIM_2:
        index = repetitions * line + repetition;
        return true;
    case SEQ::DIM_3:
        index = encodes3DAsOneIndex(prot)
                    ? line
                    : reorderResults.partitionsMeasured * line + repetitions * partition + repetition;
        return true;
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", functionName,
                        static_cast<int>(prot.kSpace().dimension));
        return false;
    }
}

// A reordering index kept from a longer measurement would read past the new table.
long repeatedIndex()
{
    if (runState.lastReorderIndex >= Reorder.getNoOfReorderIndices())
        runState.lastReorderIndex = 0;
    return runState.lastReorderIndex;
}

void setLastScanFlag(MdhProxy& mdh, MdhFlag flag, bool last, bool phaseStabilisation, void (*mark)(bool))
{
    if (last && !phaseStabilisation) {
        setFlag(mdh, flag, true);
        return;
    }
    setFlag(mdh, flag, false);
    // With phase stabilisation the kernel marks its stabilisation scan, which comes after the image readout.
    mark(last);
}

void markLastInMeas(bool last)
{
    ZEBKernel.setbLastScanInMeas(last);
}
void markLastInConcat(bool last)
{
    ZEBKernel.setbLastScanInConcat(last);
}

void setHeaderFlags(const MrProt& prot, long index, bool lastRepetition, bool lastInMeas, bool lastInConcat)
{
    const long position = Reorder.getPosition(index);
    const bool check = Reorder.isCheckMode();
    const long line = Reorder.getLinNo(index);
    const long partition = Reorder.getParNo(index);
    for (long c = 0; c < prot.contrasts; ++c) {
        MdhProxy& mdh = header(c);
        setFlag(mdh, MDH_PHASEFFT, Reorder.isPhaseFT(index));
        setFlag(mdh, MDH_D3FFT, Reorder.isPartitionFT(index));
        bool first = false;
        bool lastInSlice = false;
        if (position == 0)
            first = true;
        if (position == Reorder.getNoOfReorderIndices() - 1 && !check) {
            lastInSlice = true;
            first = false;
        }
        setFlag(mdh, MDH_FIRSTSCANINSLICE, first);
        setFlag(mdh, MDH_LASTSCANINSLICE, lastInSlice);
        setFlag(mdh, MDH_PATREFSCAN,
                Reorder.isPATRefScan(line, partition, Reorder.getKSCenterLin(), Reorder.getKSCenterPar()));
        setFlag(mdh, MDH_PATREFANDIMASCAN, Reorder.isPATRefAndImaScan(index));
        setLastScanFlag(mdh, MDH_LASTSCANINMEAS, lastInMeas && lastRepetition, prot.phaseStabilisation, markLastInMeas);
        setLastScanFlag(mdh, MDH_LASTSCANINCONCAT, lastInConcat && lastRepetition, prot.phaseStabilisation,
                        markLastInConcat);
    }
}

Status setLineAndPartition(const MrProt& prot, long mode, long repetitions, long repetition, long line, long partition,
                           bool lastInMeas, bool lastInConcat)
{
    if (has(mode, kernelmode::phaseCorrection)) {
        ZEBKernel.setlLineNumber(reorderResults.centreLine);
        ZEBKernel.setlPartNumber(reorderResults.centrePartition);
    } else if (has(mode, kernelmode::check)) {
        ZEBKernel.setlLineNumber(line);
        ZEBKernel.setlPartNumber(partition);
    } else {
        long index = 0;
        if (!reorderIndex(prot, repetitions, repetition, line, partition, index))
            return status::general;
        if (has(mode, kernelmode::dummyBit))
            index = repeatedIndex();
        else
            runState.lastReorderIndex = index;
        ZEBKernel.setlLineNumber(Reorder.getLinNo(index));
        ZEBKernel.setlPartNumber(Reorder.getParNo(index));
        setHeaderFlags(prot, index, repetition == repetitions - 1, lastInMeas, lastInConcat);
    }
    // Reference and check scans mark no end of a measurement: a kept switch would flag the next reference scan.
    if (has(mode, kernelmode::phaseCorrection) || has(mode, kernelmode::check)) {
        ZEBKernel.setbLastScanInConcat(false);
        ZEBKernel.setbLastScanInMeas(false);
    }
    return status::ok;
}

Status playOncePerCall(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, const DueSaturations& due)
{
    if (!MSat.run(prot, lim, expo, slice))
        return MSat.getNLSStatus();
    for (int i = regionalSaturationCount - 1; i >= 0; --i) {
        SeqBuildBlockRSat& band = RSat[i];
        if (!band.isQuick(*prot) || saturationPlans.regional.everyCall || due.regional) {
            band.setPhaseInc(runState.rfSpoilPhase);
            if (!band.run(prot, lim, expo, slice))
                return band.getNLSStatus();
        }
    }
    return status::ok;
}

Status playTravellingSaturation(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    TSat.setPhaseInc(runState.rfSpoilPhase);
    return TSat.run(prot, lim, expo, slice) ? status::ok : TSat.getNLSStatus();
}

Status playChemicalSaturations(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, const DueSaturations& due)
{
    CSatFat.setPhaseInc(runState.rfSpoilPhase);
    CSatWater.setPhaseInc(runState.rfSpoilPhase);
    const long fat = prot->preparations().fatSuppression;
    const long water = prot->preparations().waterSuppression;
    if ((fat == SEQ::FAT_SATURATION_QUICK && due.fat) || fat == SEQ::FAT_SATURATION)
        if (!CSatFat.run(prot, lim, expo, slice))
            return CSatFat.getNLSStatus();
    if ((water == SEQ::WATER_SATURATION_QUICK && due.water) || water == SEQ::WATER_SATURATION)
        if (!CSatWater.run(prot, lim, expo, slice))
            return CSatWater.getNLSStatus();
    return status::ok;
}

bool spoilerDue(const MrProt& prot, long repetition, const DueSaturations& due)
{
    const MrPreparations& prep = prot.preparations();
    if (prep.hasTSat())
        return true;
    if (repetition != 0)
        return false;
    const SaturationPlans& plans = saturationPlans;
    return plans.regional.everyCall || plans.fat.everyCall || plans.water.everyCall ||
           (plans.regionalQuick > 0 && due.regional) || (prep.fatSuppression == SEQ::FAT_SATURATION_QUICK && due.fat) ||
           (prep.waterSuppression == SEQ::WATER_SATURATION_QUICK && due.water) || plans.regionalNormal > 0 ||
           prep.fatSuppression == SEQ::FAT_SATURATION || prep.waterSuppression == SEQ::WATER_SATURATION || prep.mtc;
}

long spoilerDuration()
{
    const double d = static_cast<double>(std::max(spoilerMinimumDuration, spoilerSweep.duration));
    return static_cast<long>(fRoundDownToIncrementWithinLimits(0.0, longestEventTime, d, gradientRaster));
}

Status playSpoiler(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    const SpoilerMoments moments = zebTraits.sweepsOverQuickCalls
                                       ? playQuickSaturationSweep(spoilerSweep, runState.spoilerStep)
                                       : playCyclicSweep(spoilerSweep, runState.spoilerStep);
    SatSpoil.setMoments(0.0, moments.falling, moments.rising);
    SatSpoil.setlSpoilMode(0);
    SatSpoil.setDuration(spoilerDuration());
    (void)SatSpoil.prep(prot, lim, expo);
    return SatSpoil.run(prot, lim, expo, slice) ? status::ok : SatSpoil.getNLSStatus();
}

struct Call
{
    MrProt* prot;
    SeqLim* lim;
    SeqExpo* expo;
    long mode;
    long slice;
    long partition;
    long line;
    long repetitions;
    bool lastInMeas;
    bool lastInConcat;
    DueSaturations due;
};

Status playRepetition(const Call& call, long i)
{
    MrProt* prot = call.prot;
    sSLICE_POS* slice = &asSLC[call.slice];
    if constexpr (build::isController) {
        if (eSequence == 0 && respiratoryTriggering())
            ZEBKernel.setbSendWakeUpBit(i == 0 && has(call.mode, kernelmode::firstOfTriggerBit));
    }
    if (prot->fastImaging().rfSpoiling) {
        const Status s = advanceRFSpoiling(prot, call.lim, call.slice);
        if (s != status::ok)
            return s;
    }
    ZEBKernel.setdRFSpoilPhase(runState.rfSpoilPhase);
    for (long c = 0; c < prot->contrasts; ++c)
        header(c).setCseg(i);
    Reorder.setIsLastAcquisition(lastAcquisition(*prot));
    Status s = setLineAndPartition(*prot, call.mode, call.repetitions, i, call.line, call.partition, call.lastInMeas,
                                   call.lastInConcat);
    if (s != status::ok)
        return s;
    ZEBKernel.setlTRFill(call.repetitions == 1 ? RunLoop.getlTRFill() : 0);
    ZEBKernel.setlTRFillEnd(0);

    if (i == 0 && (s = playOncePerCall(prot, call.lim, call.expo, slice, call.due)) != status::ok)
        return s;
    if ((s = playTravellingSaturation(prot, call.lim, call.expo, slice)) != status::ok)
        return s;
    if (i == 0 && (s = playChemicalSaturations(prot, call.lim, call.expo, slice, call.due)) != status::ok)
        return s;
    if (spoilerDue(*prot, i, call.due) && (s = playSpoiler(prot, call.lim, call.expo, slice)) != status::ok)
        return s;

    if (!ZEBKernel.run(prot, call.lim, call.expo, slice)) {
        SEQ_TRACE_INFO("%s ZEBKernel.run(...) return NLS error!_NLS_0x%lx", functionName,
                       static_cast<unsigned long>(ZEBKernel.getNLSStatus()));
        return ZEBKernel.getNLSStatus();
    }
    if (eSequence == 1 && header(0).isInEvalInfoMask(MDH_LASTSCANINSLICE) && lastAcquisition(*prot)) {
        RTControl.calcAndSetNewOrientation(prot, call.lim, asSLC, ZEBKernel.ADC());
        ZEBKernel.updateRotationMatrix();
    }
    return status::ok;
}

} // namespace

Status fSEQRunKernel(MrProt* prot, SeqLim* lim, SeqExpo* expo, long lKernelMode, long lSlice, long lPartition,
                     long lLine)
{
    Call call{prot, lim, expo, lKernelMode, lSlice, lPartition, lLine, 1, false, false, {}};
    call.lastInMeas = header(0).isInEvalInfoMask(MDH_LASTSCANINMEAS);
    call.lastInConcat = header(0).isInEvalInfoMask(MDH_LASTSCANINCONCAT);
    if (eSequence == 1)
        setRealTimeFlags(*prot, *lim, lLine);
    if (!kernelRepetitions(*prot, lKernelMode, call.repetitions))
        return status::general;
    ZEBKernel.setulUTIdent(has(lKernelMode, kernelmode::check) ? testIdentCheck : testIdentImaging);

    Status s = playTagging(prot, lim, expo, &asSLC[lSlice]);
    if (s != status::ok)
        return s;
    call.due = dueSaturations(lKernelMode);
    for (long i = 0; i < call.repetitions; ++i)
        if ((s = playRepetition(call, i)) != status::ok)
            return s;
    return status::ok;
}
