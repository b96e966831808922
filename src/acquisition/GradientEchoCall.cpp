/*
 * Takes a kernel call from the loop's counters to the point where the kernel can run. The loop's
 * last-scan flags are read and the repetitions counted first, because each repetition then
 * rewrites those flags in the same headers. A repetition advances the RF-spoil phase, picks line
 * and partition through the reordering, and plays the saturations with that phase. The RF-spoil
 * series, the spoiler step and the last reordering index live in the shared run state. A failing
 * step hands its status up and the steps after it are not played.
 */
#include "src/acquisition/GradientEchoCall.h"

#include "src/common/BuildTarget.h"
#include "src/common/RasterRounding.h"
#include "src/common/Trace.h"

#include "platform/blocks/SeqBuildBlockCSat.h"
#include "platform/blocks/SeqBuildBlockMSat.h"
#include "platform/blocks/SeqBuildBlockRSat.h"
#include "platform/blocks/SeqBuildBlockSpoilGrad.h"
#include "platform/blocks/SeqBuildBlockTSat.h"
#include "platform/blocks/SeqBuildBlockTagging.h"
#include "platform/loops/KernelCallback.h"
#include "platform/loops/SeqLoop.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SlicePos.h"
#include "platform/reordering/ReorderInfo.h"
#include "platform/system/SeqUT.h"

#include <algorithm>

namespace gradient_echo {

namespace {

constexpr const char* functionName = "fSEQRunKernel";

constexpr long spoilerMinimumDuration = 20;
constexpr double gradientRaster = 10.0;
constexpr double longestEventTime = 3.6e9;

constexpr long taggingTestCase = 79;
constexpr long taggingTestKind = 3;

constexpr unsigned long testIdentCheck = 9;
constexpr unsigned long testIdentImaging = 11;

// The flags that one header write sets and clears: every header of the call takes the same change, written at once.
struct FlagChange
{
    MdhFlag written = 0;
    MdhFlag set = 0;

    void add(MdhFlag flag, bool on)
    {
        // A flag belongs in one change once: a later add with `on` false does not take back a bit
        // that an earlier one set.
        written |= flag;
        set |= on ? flag : 0;
    }
    // Bits outside `written` keep what the header held. With mask 1011, written 0011 and set 0001
    // in binary, the header ends as 1001.
    void applyTo(MdhProxy& mdh) const { mdh.setEvalInfoMask((mdh.getEvalInfoMask() & ~written) | set); }
};

bool reorderIndex(const CallObjects& o, const MrProt& prot, const CallPosition& at, long& index)
{
    switch (prot.kSpace().dimension) {
    case SEQ::DIM_2:
        index = at.repetitions * at.line + at.repetition;
        return true;
    case SEQ::DIM_3:
        index = o.encodes3DAsOneIndex(prot)
                    ? at.line
                    : o.k.partitionsMeasured * at.line + at.repetitions * at.partition + at.repetition;
        return true;
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", functionName,
                        static_cast<int>(prot.kSpace().dimension));
        return false;
    }
}

// A reordering index kept from a longer measurement would read past the new table.
long repeatedIndex(const CallObjects& o)
{
    RunState& run = o.saturations.run;
    // With a table of 256 entries a kept index of 300 falls back to 0, while 255 still stands.
    if (run.lastReorderIndex >= o.reorder.getNoOfReorderIndices())
        run.lastReorderIndex = 0;
    return run.lastReorderIndex;
}

// The line and partition are those the reordering gives for the index. The table's answers are the same for every
// contrast of the call, so they are asked once, not once a readout.
void setHeaderFlags(const CallObjects& o, const MrProt& prot, const CallPosition& at, long index, long line,
                    long partition)
{
    const ReorderInfo& reorder = o.reorder;
    const long position = reorder.getPosition(index);
    const bool lastRepetition = at.repetition == at.repetitions - 1;
    const bool lastInSlice = position == reorder.getNoOfReorderIndices() - 1 && !reorder.isCheckMode();
    // The loop flags the call as a whole, so only its final repetition may pass the flag on: of 3
    // repetitions, number 2.
    const bool lastInMeas = at.lastInMeas && lastRepetition;
    const bool lastInConcat = at.lastInConcat && lastRepetition;
    // With phase stabilisation the kernel marks its stabilisation scan, which comes after the image readout.
    const bool headerMarksLastInMeas = lastInMeas && !prot.phaseStabilisation;
    const bool headerMarksLastInConcat = lastInConcat && !prot.phaseStabilisation;
    FlagChange change;
    change.add(MDH_PHASEFFT, reorder.isPhaseFT(index));
    change.add(MDH_D3FFT, reorder.isPartitionFT(index));
    // In a table of a single entry, position 0 is also the last; outside check mode that scan is
    // then marked as last and not as first.
    change.add(MDH_FIRSTSCANINSLICE, position == 0 && !lastInSlice);
    change.add(MDH_LASTSCANINSLICE, lastInSlice);
    change.add(MDH_PATREFSCAN,
               reorder.isPATRefScan(line, partition, reorder.getKSCenterLin(), reorder.getKSCenterPar()));
    change.add(MDH_PATREFANDIMASCAN, reorder.isPATRefAndImaScan(index));
    change.add(MDH_LASTSCANINMEAS, headerMarksLastInMeas);
    change.add(MDH_LASTSCANINCONCAT, headerMarksLastInConcat);
    // The end of the measurement or concatenation is told either by the header or by the kernel's
    // switch. The switch is written whenever the header does not mark the end, also with false, so
    // that it does not stay on from an earlier scan.
    for (long c = 0; c < at.contrasts; ++c) {
        change.applyTo(o.kernel.header(c));
        if (!headerMarksLastInMeas)
            o.kernel.markLastInMeas(lastInMeas);
        if (!headerMarksLastInConcat)
            o.kernel.markLastInConcat(lastInConcat);
    }
}

Status playOncePerCall(const SaturationBlocks& b, MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice,
                       const DueSaturations& due)
{
    // Magnetisation transfer comes ahead of the early return below, so it plays without any
    // regional band too.
    if (!b.magnetisationTransfer.run(prot, lim, expo, slice))
        return b.magnetisationTransfer.getNLSStatus();
    // Most of the bands are off, mostly all of them, and an inactive band plays nothing: it is passed over before its
    // questions.
    if (prot->preparations().rsats == 0)
        return status::ok;
    // The bands play from the highest index down to 0.
    for (int i = regionalSaturationCount - 1; i >= 0; --i) {
        SeqBuildBlockRSat& band = b.regional[i];
        if (!band.isActive(*prot))
            continue;
        // A band that is not quick plays in every call; a quick one waits for its due slice unless
        // the plan says every call.
        if (!band.isQuick(*prot) || b.plans.regional.everyCall || due.regional) {
            // The band gets the same spoil phase that the kernel is given for this repetition.
            band.setPhaseInc(b.run.rfSpoil.phase);
            if (!band.run(prot, lim, expo, slice))
                return band.getNLSStatus();
        }
    }
    return status::ok;
}

Status playTravellingSaturation(const SaturationBlocks& b, MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    b.travelling.setPhaseInc(b.run.rfSpoil.phase);
    return b.travelling.run(prot, lim, expo, slice) ? status::ok : b.travelling.getNLSStatus();
}

Status playChemicalSaturations(const SaturationBlocks& b, MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice,
                               const DueSaturations& due)
{
    b.fat.setPhaseInc(b.run.rfSpoil.phase);
    b.water.setPhaseInc(b.run.rfSpoil.phase);
    const long fat = prot->preparations().fatSuppression;
    const long water = prot->preparations().waterSuppression;
    // The block runs only if the setting asks for it: a quick saturation that is not due skips the
    // run and counts as success, and so does any other setting.
    if (((fat == SEQ::FAT_SATURATION_QUICK && due.fat) || fat == SEQ::FAT_SATURATION) &&
        !b.fat.run(prot, lim, expo, slice))
        return b.fat.getNLSStatus();
    if (((water == SEQ::WATER_SATURATION_QUICK && due.water) || water == SEQ::WATER_SATURATION) &&
        !b.water.run(prot, lim, expo, slice))
        return b.water.getNLSStatus();
    return status::ok;
}

bool spoilerDue(const SaturationBlocks& b, const MrProt& prot, long repetition, const DueSaturations& due)
{
    const MrPreparations& prep = prot.preparations();
    // The travelling band runs in every repetition, so its spoiler has to follow each time.
    if (prep.hasTSat())
        return true;
    // The other saturations play only in repetition 0, which leaves later repetitions nothing to
    // spoil.
    if (repetition != 0)
        return false;
    const SaturationPlans& plans = b.plans;
    return plans.regional.everyCall || plans.fat.everyCall || plans.water.everyCall ||
           (plans.regionalQuick > 0 && due.regional) || (prep.fatSuppression == SEQ::FAT_SATURATION_QUICK && due.fat) ||
           (prep.waterSuppression == SEQ::WATER_SATURATION_QUICK && due.water) || plans.regionalNormal > 0 ||
           prep.fatSuppression == SEQ::FAT_SATURATION || prep.waterSuppression == SEQ::WATER_SATURATION || prep.mtc;
}

long spoilerDuration(const SpoilerSweep& sweep)
{
    // The minimum is applied before the rounding. As 20 is itself a multiple of the raster of 10,
    // rounding down cannot take the result below it: a sweep duration of 5 gives 20.
    const double d = static_cast<double>(std::max(spoilerMinimumDuration, sweep.duration));
    return static_cast<long>(fRoundDownToIncrementWithinLimits(0.0, longestEventTime, d, gradientRaster));
}

Status playSpoiler(const SaturationBlocks& b, MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    // The moments may differ from one call to the next, so the spoiler is set and prepared anew
    // each time it plays.
    const SpoilerMoments moments = b.spoilerChoice.sweepsOverQuickCalls
                                       ? playQuickSaturationSweep(b.sweep, b.run.spoilerStep)
                                       : playCyclicSweep(b.sweep, b.run.spoilerStep);
    SeqBuildBlockSpoilGrad& spoiler = b.spoiler;
    spoiler.setMoments(0.0, moments.falling, moments.rising);
    spoiler.setlSpoilMode(0);
    spoiler.setDuration(spoilerDuration(b.sweep));
    // A failed preparation ends the call only for sequences that ask for this; for the others the
    // result of the run decides.
    if (!spoiler.prep(prot, lim, expo) && b.spoilerChoice.callRefusesUnpreparedSpoiler)
        return spoiler.getNLSStatus();
    return spoiler.run(prot, lim, expo, slice) ? status::ok : spoiler.getNLSStatus();
}

} // namespace

bool has(long mode, long bit)
{
    // One common bit is enough: a mask of several bits matches as soon as one of them is set.
    return (mode & bit) != 0;
}

bool kernelRepetitions(const MrProt& prot, long mode, long signal1, long method1, long& repetitions)
{
    switch (prot.kSpace().multiSliceMode) {
    case SEQ::MSM_SEQUENTIAL:
        repetitions = prot.segments();
        // With 8 segments, an imaging call plays 8 kernels, but a dummy call under a respiratory
        // signal without triggering plays just one.
        if (has(mode, kernelmode::dummyBit) && signal1 == SEQ::SIGNAL_RESPIRATION && method1 != SEQ::METHOD_TRIGGERING)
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

Status playTagging(const CallObjects& o, MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    // Without tagging both tag blocks are inactive and play nothing, and the host's test case stays as it is: the
    // call is done before it asks them.
    const bool tagging = prot->preparations().hasLineTag() || prot->preparations().hasGridTag();
    if (!tagging)
        return status::ok;
    const bool due = o.loop.isTaggingDue();
    if (!due && !o.enablesTaggingTestEveryCall)
        return status::ok;
    if constexpr (build::isHost)
        cSeqUT::EnableTestCase(taggingTestCase, taggingTestKind);
    // A call without due tagging gets this far only to switch on the test case. It is switched off
    // again further down, after both tag blocks have run.
    if (!due)
        return status::ok;
    const SaturationBlocks& b = o.saturations;
    if (!b.lineTag.run(prot, lim, expo, slice))
        return b.lineTag.getNLSStatus();
    if (!b.gridTag.run(prot, lim, expo, slice))
        return b.gridTag.getNLSStatus();
    if constexpr (build::isHost)
        cSeqUT::DisableTestCase(taggingTestCase, taggingTestKind, "No common Tr with sequences with grid tag");
    return status::ok;
}

DueSaturations dueSaturations(const SaturationPlans& plans, long slice)
{
    // The test for 0 must come first, as it keeps the modulo from dividing by zero. Interval 0 is
    // due for every slice, interval 3 for slices 0, 3, 6 and so on.
    auto due = [slice](const QuickSaturationPlan& plan) { return plan.interval == 0 || slice % plan.interval == 0; };
    // The order must follow the members of `DueSaturations`: all three are bool, so a swap would
    // still compile.
    return {due(plans.regional), due(plans.fat), due(plans.water)};
}

Status advanceRFSpoiling(const CallObjects& o, MrProt* prot, SeqLim* lim, long slice)
{
    RFSpoilState& spoil = o.saturations.run.rfSpoil;
    const Status verified = spoil.verify(prot, lim, o.loop.isFirstSliceOfTR() ? 0 : 1, slice, functionName);
    // Only a failure stops the series. Any other status lets it advance and is still handed to the
    // caller.
    if (status::isFailure(verified))
        return verified;
    spoil.advance();
    return verified;
}

Status setLineAndPartition(const CallObjects& o, const MrProt& prot, const CallPosition& at)
{
    const KernelAccess& kernel = o.kernel;
    // Phase correction wins if the check bit is set as well. Neither case asks the reordering
    // table or rewrites the header flags.
    if (has(at.mode, kernelmode::phaseCorrection)) {
        kernel.setLine(o.k.centreLine);
        kernel.setPartition(o.k.centrePartition);
    } else if (has(at.mode, kernelmode::check)) {
        kernel.setLine(at.line);
        kernel.setPartition(at.partition);
    } else {
        long index = 0;
        if (!reorderIndex(o, prot, at, index))
            return status::general;
        // A dummy call repeats the index of the last imaging repetition and does not store its
        // own, so the imaging order is not disturbed.
        if (has(at.mode, kernelmode::dummyBit))
            index = repeatedIndex(o);
        else
            o.saturations.run.lastReorderIndex = index;
        const long line = o.reorder.getLinNo(index);
        const long partition = o.reorder.getParNo(index);
        kernel.setLine(line);
        kernel.setPartition(partition);
        setHeaderFlags(o, prot, at, index, line, partition);
    }
    // Reference and check scans mark no end of a measurement: a kept switch would flag the next reference scan.
    if (has(at.mode, kernelmode::phaseCorrection) || has(at.mode, kernelmode::check)) {
        kernel.markLastInConcat(false);
        kernel.markLastInMeas(false);
    }
    return status::ok;
}

Status playSaturations(const CallObjects& o, MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice,
                       long repetition, const DueSaturations& due)
{
    const SaturationBlocks& b = o.saturations;
    Status s = status::ok;
    // The repetition is tested first, so the step is not even called in later repetitions. With 3
    // repetitions, magnetisation transfer, regional and chemical saturations play once and the
    // travelling band three times.
    if (repetition == 0 && (s = playOncePerCall(b, prot, lim, expo, slice, due)) != status::ok)
        return s;
    if ((s = playTravellingSaturation(b, prot, lim, expo, slice)) != status::ok)
        return s;
    if (repetition == 0 && (s = playChemicalSaturations(b, prot, lim, expo, slice, due)) != status::ok)
        return s;
    // The spoiler has to come last: it dephases the transverse magnetisation that the saturation
    // pulses leave, before the kernel excites.
    if (spoilerDue(b, *prot, repetition, due) && (s = playSpoiler(b, prot, lim, expo, slice)) != status::ok)
        return s;
    return status::ok;
}

unsigned long testIdent(long mode)
{
    // Only a check has an identity of its own; dummy and reference scans share the imaging one.
    return has(mode, kernelmode::check) ? testIdentCheck : testIdentImaging;
}

bool startCall(const CallObjects& o, KernelCall& call)
{
    // The first header speaks for all contrasts. This must run before the first repetition,
    // because the flag writing clears both bits in every repetition but the last, which takes them
    // from the values kept here.
    MdhProxy& first = o.kernel.header(0);
    call.at.lastInMeas = first.isInEvalInfoMask(MDH_LASTSCANINMEAS);
    call.at.lastInConcat = first.isInEvalInfoMask(MDH_LASTSCANINCONCAT);
    return kernelRepetitions(*call.prot, call.at.mode, call.signal1, call.method1, call.at.repetitions);
}

bool setsWakeUpBit(const KernelCall& call)
{
    // If this is false, the caller leaves the wake-up bit untouched. If it is true, the bit is
    // written in every repetition, which clears it again after the first.
    return build::isController && call.wakesUpOnRespiratoryTrigger && call.signal1 == SEQ::SIGNAL_RESPIRATION &&
           call.method1 == SEQ::METHOD_TRIGGERING;
}

Status startRepetition(const CallObjects& o, KernelCall& call, long i)
{
    MrProt& prot = *call.prot;
    if (prot.fastImaging().rfSpoiling) {
        // The phase has to advance before the saturations and the kernel read it. With RF spoiling
        // off, they get the phase as it stands.
        const Status s = advanceRFSpoiling(o, call.prot, call.lim, call.slice);
        if (status::isFailure(s))
            return s;
    }
    for (long c = 0; c < call.at.contrasts; ++c)
        o.kernel.header(c).setCseg(i);
    // The reordering is told about the last average before the line and flag queries below: with 4
    // averages, that is acquisition 3.
    o.reorder.setIsLastAcquisition(o.kernel.header(0).getCacq() == prot.averages - 1);
    // The repetition enters both the reordering index and the last-scan flags, so it must be
    // stored before the next step.
    call.at.repetition = i;
    return setLineAndPartition(o, prot, call.at);
}

void traceKernelFailure(Status s)
{
    // The cast matches the status to the `%lx` of the format.
    SEQ_TRACE_INFO("%s ZEBKernel.run(...) return NLS error!_NLS_0x%lx", functionName, static_cast<unsigned long>(s));
}

} // namespace gradient_echo
