// The preparation of the susceptibility-weighted sequence: the steps shared with the other gradient-echo sequences,
// between its rules, reordering, kernel timing, exports, reconstruction, the susceptibility-weighting defaults and the
// site's limit of reconstruction blocks.

#include "src/sequences/ustrel/Preparation.h"
#include "src/common/Steps.h"

#include "src/acquisition/GradientEchoPreparation.h"
#include "src/acquisition/GradientEchoSequenceSteps.h"
#include "src/sequences/ustrel/Globals.h"
#include "src/sequences/ustrel/KernelSetup.h"
#include "src/sequences/ustrel/PreparationRules.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"

namespace {

using gradient_echo::Preparation;

constexpr const char* functionName = "fSEQPrep";
constexpr const char* swiProgram = "%CUSTOMERRAVAPROGS%\\RavaProgramSWI3D";
constexpr long swiProgramParameter = 30;

constexpr double realPartPhaseCorrectionThreshold = 0.75;
// Selects bits 1, 3 and 4 of the reconstruction mode (2 + 8 + 16 = 26); one of them is enough to
// choose the reference-scan algorithm.
constexpr long phaseCorrectionModeBits = 0x1a;
constexpr long pcAlgorithmReferenceScans = 2;
constexpr long pcAlgorithmFull = 1;
constexpr long pcAlgorithmPartialFourier = 3;

constexpr double scaleFactor3D = 2.0;
constexpr long schemeLinesInner = 1;
constexpr long schemePartitionsInner = 2;

const gradient_echo::PreparationObjects objects{RunLoop,   saturations,         SBB,  Reorder, reorderResults, asSLC,
                                                RTControl, encodes3DAsOneIndex, false};

// Binds this sequence's own functions and shared objects to the common steps. Steps takes it as a
// template argument, so it must stay an object at namespace scope. fCalculateReordering is
// overloaded, and the type of the member it initialises picks the overload.
const gradient_echo::SequenceParts<SBBZEBKernel, LocalSeqLoop> parts{
    {objects, ZEBKernel, RunLoop, pExcitationPulse, fSelectAndPrepRFPulse, fSetKernelParameter, fCalculateZEBTiming},
    violatedRule,
    fCalculateReordering};
using Steps = gradient_echo::SequenceSteps<parts>;

bool swi(const Preparation& p)
{
    return p.prot.specialCard().longs[wip::swi] == wip::swiOn;
}

Status markProtocol(Preparation& p)
{
    p.prot.sequenceField = 1;
    return status::ok;
}

// After the shared counting, the physiological signal and method are kept for fSEQRunKernel, which
// reads them on each kernel call. If the counting fails, the former selection stays.
Status countsOfTheLoop(Preparation& p)
{
    const Status s = gradient_echo::countLoop(p, objects);
    if (s != status::ok)
        return s;
    physioSelection = {p.prot.physiology().signal1, p.prot.physiology().method1};
    return status::ok;
}

// Reports the asymmetry that the kernel's readout really has, so it is meaningful only after the
// kernel timing has been calculated.
double exactAsymmetry(long echo)
{
    return ZEBKernel.readOut(echo).getdExactReadOutAsym();
}

constexpr gradient_echo::ResultExports exports{true, scaleFactor3D, false, exactAsymmetry};

Status exportResults(Preparation& p)
{
    return gradient_echo::exportResults(p, objects, exports);
}

// Chooses the phase-correction algorithm from the reconstruction mode and from the share of lines
// measured. It reads Reorder, so the reordering of this protocol must come first.
Status choosePhaseCorrection(Preparation& p)
{
    const long base = p.prot.kSpace().baseResolution;
    // With 256 lines, a highest line of 191 gives 192 / 256 = 0.75 and still counts as enough; a
    // highest line of 159 gives 0.625 and falls below the threshold.
    const double measuredFraction =
        static_cast<double>(Reorder.getHighestLinNo() + 1) / static_cast<double>(Reorder.getNoOfLines());
    // The mode is tested first, so the reference-scan algorithm is taken whatever share of the
    // lines was measured.
    if ((p.prot.recon().mode & phaseCorrectionModeBits) != 0) {
        p.expo.setPCAlgorithm(pcAlgorithmReferenceScans);
        // The product is formed before the integer division: a base resolution of 320 gives 10240
        // / 256 = 40. With 32 / 256 in brackets the result would be 0.
        p.expo.setNoOfPhaseCorrLines(base * 32 / 256);
        p.expo.setLinSlopeLength(base * 32 / 256);
        p.expo.setNoOfPhaseCorrColumns(base * 32 / 256);
        p.expo.setColSlopeLength(base * 32 / 256);
    } else if (measuredFraction >= realPartPhaseCorrectionThreshold) {
        p.expo.setPCAlgorithm(pcAlgorithmFull);
    } else if (p.prot.recon().hasRealPart()) {
        // A real-part image is refused only here, below the threshold and without one of the mode
        // bits above.
        return p.refuse("No realpart reconstruction with partial fourier 5/8 and 4/8.");
    } else {
        p.expo.setPCAlgorithm(pcAlgorithmPartialFourier);
        // Lines and columns differ in this case: a base resolution of 256 gives 16 lines but 128
        // columns.
        p.expo.setNoOfPhaseCorrLines(base * 16 / 256);
        p.expo.setLinSlopeLength(base * 16 / 256);
        p.expo.setNoOfPhaseCorrColumns(base * 128 / 256);
        p.expo.setColSlopeLength(base * 128 / 256);
    }
    RunLoop.setbSegmentedLinesOrPartitions(p.prot.segments() > 1);
    return status::ok;
}

// Picks the reconstruction program by dimension, using the expected data rate except for
// susceptibility weighting, which has a fixed program.
Status chooseReconstruction(Preparation& p)
{
    const long contrasts = p.prot.contrasts;
    switch (p.prot.kSpace().dimension) {
    case SEQ::DIM_2: {
        // Three contrasts with five segments count as 15 readouts, but as 3 with respiratory
        // triggering, where the segments are left out.
        const long readouts = p.respiratoryTriggering() ? contrasts : contrasts * p.prot.segments();
        const double rate = RunLoop.getDataRateMBytePerSec(&p.prot, &p.lim, readouts);
        return RunLoop.setRavaProgram(&p.prot, &p.lim, &p.expo, rate, schemeLinesInner) ? status::ok
                                                                                        : RunLoop.getNLSStatus();
    }
    case SEQ::DIM_3: {
        // This path names its program directly and returns before any data rate is calculated, so
        // neither the rate nor the coil affects it.
        if (swi(p)) {
            p.lim.setRAVAProgramFilename(swiProgram);
            p.expo.setOnlineFFT(1);
            p.expo.setRAVAProgramParam(swiProgramParameter, 1);
            return status::ok;
        }
        const double rate =
            RunLoop.getDataRateMBytePerSec(&p.prot, &p.lim, contrasts) * static_cast<double>(p.prot.segments());
        if (!RunLoop.setRavaProgram(&p.prot, &p.lim, &p.expo, rate, schemePartitionsInner))
            return RunLoop.getNLSStatus();
        // With the breast coil the lines run innermost, so the program is set a second time with
        // the matching scheme. Both calls must succeed.
        if (p.hasBreastCoil() && !RunLoop.setRavaProgram(&p.prot, &p.lim, &p.expo, rate, schemeLinesInner))
            return RunLoop.getNLSStatus();
        return status::ok;
    }
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", functionName,
                        static_cast<int>(p.prot.kSpace().dimension));
        return status::general;
    }
}

// A protocol whose susceptibility-weighting entries were never set gets their defaults, when it may be changed.
Status writeWipDefaults(Preparation& p)
{
    auto& card = p.prot.specialCard().longs;
    // The polarity entry stands for the whole group: once it is not 0, no entry is touched, even
    // if others are still 0.
    if (card[wip::readoutPolarity] != 0)
        return status::ok;
    // Unset entries in a protocol that may not be changed make the preparation fail instead of
    // going on without defaults.
    if (!p.mayChangeProtocol())
        return status::general;
    for (const wip::Default& d : wip::defaults)
        card[static_cast<std::size_t>(d.entry)] = d.value;
    return status::ok;
}

Status checkReconstructionBlocks(Preparation& p)
{
    // The limit is read in fSEQInit on the host only, so other targets have nothing to compare
    // with.
    if constexpr (!build::isHost)
        return status::ok;
    // Two slabs with three contrasts and one repetition give 2 * 3 * 2 = 12 blocks, and with 64
    // images per slab 768. A number equal to the limit is accepted.
    long blocks = p.prot.slices() * p.prot.contrasts * (p.prot.repetitions + 1);
    if (p.prot.is3D())
        blocks *= p.prot.kSpace().imagesPerSlab;
    if (blocks > lMaxReconstructionBlocks) {
        SEQ_TRACE_ERROR("%s: ERROR: Maximum number of RAVA blocks exceeded.", functionName);
        return status::general;
    }
    return status::ok;
}

using Step = Status (*)(Preparation&);

// The order matters: choosePhaseCorrection and exportResults use what Steps::prepareMeasurement
// leaves in Reorder and the kernel, and the kernel callback needs the selection from
// countsOfTheLoop.
constexpr Step preparationSteps[] = {
    markProtocol,
    countsOfTheLoop,
    Steps::prepareMeasurement,
    exportResults,
    choosePhaseCorrection,
    chooseReconstruction,
    Steps::shared<gradient_echo::prepareRealTimeControl>,
    writeWipDefaults,
    checkReconstructionBlocks,
    Steps::shared<gradient_echo::prepareParallelAcquisition>,
};

} // namespace

Status prepareSequence(MrProt& prot, SeqLim& lim, SeqExpo& expo)
{
    Preparation preparation{prot, lim, expo};
    const Status s = steps::run(preparation, preparationSteps);
    if (s != status::ok)
        return s;
    // Success of the steps is not the last word: the status they left in the preparation is what
    // the caller gets.
    return preparation.result;
}
