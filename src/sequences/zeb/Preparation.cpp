// The preparation of the gradient-echo sequence and its two variants: the steps shared with the other gradient-echo
// sequences, between the rules, reordering, kernel timing, exports, reconstruction and real-time checks of its own.

#include "src/sequences/zeb/Preparation.h"
#include "src/common/Steps.h"

#include "src/acquisition/GradientEchoPreparation.h"
#include "src/acquisition/GradientEchoSequenceSteps.h"
#include "src/common/Trace.h"
#include "src/sequences/zeb/Globals.h"
#include "src/sequences/zeb/KernelSetup.h"
#include "src/sequences/zeb/PreparationRules.h"
#include "src/sequences/zeb/Reordering.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "src/common/BuildTarget.h"

namespace {

using gradient_echo::Preparation;

constexpr const char* functionName = "fSEQPrep";

// These numbers are the schemes passed to setRavaProgram and are kept apart from the LoopOrder
// values; chooseReconstruction3D translates between the two.
constexpr long schemeLinesInner = 1;
constexpr long schemePartitionsInner = 2;
constexpr const char* offlineAccelerated3DProgram = "%CustomerRavaProgs%\\RavaProgram2DQuorraOffline3D";
constexpr const char* onlineProgram = "%ValdrinRavaProgs%\\RavaProgramOnline2D";
constexpr const char* positioningProgram = "%ValdrinRavaProgs%\\RavaProgram2D_circle_loc";

const gradient_echo::PreparationObjects objects{RunLoop,   saturations,         SBB, Reorder, reorderResults, asSLC,
                                                RTControl, encodes3DAsOneIndex, true};

// Hands the shared steps the pulse, kernel and timing functions, the rules and the reordering of
// this sequence. It is a template argument of SequenceSteps, so it needs static storage, and it
// has to follow objects, from which it is initialised.
const gradient_echo::SequenceParts<SeqBuildBlockZEBKernel, ZebLoop> parts{
    {objects, ZEBKernel, RunLoop, pExcitationPulse, fSelectAndPrepRFPulse, fSetKernelParameter, fCalculateZEBTiming},
    violatedRule,
    fCalculateReordering};
using Steps = gradient_echo::SequenceSteps<parts>;

Status markProtocol(Preparation& p)
{
    if (zebTraits.setsUnreadProtocolField)
        p.prot.sequenceField = 1;
    return status::ok;
}

// The signals and methods go to the global physioSelection only after the loop has been counted
// successfully; on failure the previous selection stays.
Status countsOfTheLoop(Preparation& p)
{
    const Status s = gradient_echo::countLoop(p, objects);
    if (s != status::ok)
        return s;
    const MrPhysiology& physio = p.prot.physiology();
    physioSelection = {physio.signal1, physio.method1, physio.signal2, physio.method2};
    return status::ok;
}

// A plain function, so that its address can stand in the constexpr exports below.
double windowAsymmetry(long echo)
{
    return ZEBKernel.getadRelWinAsymCol(echo);
}

constexpr gradient_echo::ResultExports exports{zebTraits.estimatesMeasurementTime, zebTraits.scaleFactor3D, true,
                                               windowAsymmetry};

Status exportResults(Preparation& p)
{
    return gradient_echo::exportResults(p, objects, exports);
}

bool setProgram(Preparation& p, double rate, long scheme)
{
    return RunLoop.setRavaProgram(&p.prot, &p.lim, &p.expo, rate, scheme);
}

// Starts with the partitions-inner scheme, which stands when there is no breast coil. With one,
// the scheme is normally set a second time: lines inner for a build with its own program,
// otherwise following the loop order, so that linesInnermost turns scheme 2 into 1.
Status chooseReconstruction3D(Preparation& p, double rate)
{
    const bool accelerated = p.prot.pat().mode != SEQ::PAT_MODE_NONE && p.prot.pat().accelFactor3D > 1;
    if (!setProgram(p, rate, schemePartitionsInner))
        return RunLoop.getNLSStatus();
    if (accelerated && !zebTraits.ownReconstructionProgram) {
        // The name is replaced after setProgram has succeeded, and the function ends here, so the
        // breast coil does not influence accelerated 3D in these builds.
        p.lim.setRAVAProgramFilename(offlineAccelerated3DProgram);
        return status::ok;
    }
    if (!p.hasBreastCoil())
        return status::ok;
    if (zebTraits.ownReconstructionProgram)
        return setProgram(p, rate, schemeLinesInner) ? status::ok : RunLoop.getNLSStatus();
    long scheme = 0;
    // lLoopOrder is a global that the reordering leaves behind, so the reordering must have run
    // for this protocol before the program is chosen.
    switch (lLoopOrder) {
    case linesInnermost:
        scheme = schemeLinesInner;
        break;
    case partitionsInnermost:
        scheme = schemePartitionsInner;
        break;
    default:
        SEQ_TRACE_ERROR("%s: Unknown loop order = %ld  ", functionName, lLoopOrder);
        return status::general;
    }
    return setProgram(p, rate, scheme) ? status::ok : RunLoop.getNLSStatus();
}

Status chooseReconstruction(Preparation& p)
{
    const long contrasts = p.prot.contrasts;
    switch (p.prot.kSpace().dimension) {
    case SEQ::DIM_2: {
        // Two contrasts and three segments give 6 readouts; with respiratory triggering the
        // segments do not count and the result is 2.
        const long readouts = p.respiratoryTriggering() ? contrasts : contrasts * p.prot.segments();
        const double rate = RunLoop.getDataRateMBytePerSec(&p.prot, &p.lim, readouts);
        return setProgram(p, rate, schemeLinesInner) ? status::ok : RunLoop.getNLSStatus();
    }
    case SEQ::DIM_3: {
        // reorder3D refuses more than one segment, so for a protocol that passed the reordering
        // the segment factor is 1.
        const double rate =
            RunLoop.getDataRateMBytePerSec(&p.prot, &p.lim, contrasts) * static_cast<double>(p.prot.segments());
        return chooseReconstruction3D(p, rate);
    }
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", functionName,
                        static_cast<int>(p.prot.kSpace().dimension));
        return status::general;
    }
}

// The positioning name is set after the shared step has succeeded, and replaces the program that
// chooseReconstruction picked earlier.
Status prepareRealTimeControl(Preparation& p)
{
    const Status s = gradient_echo::prepareRealTimeControl(p, objects);
    if (s == status::ok && zebTraits.ownReconstructionProgram)
        p.lim.setRAVAProgramFilename(positioningProgram);
    return s;
}

Status checkRealTimeLimits(Preparation& p)
{
    if (eSequence != 1)
        return status::ok;
    p.expo.setMaxReceiverChannels(RunLoop.getMaxReceiverChannels());
    // During a binary search the message is held back, since trial protocols may fail there as a
    // matter of course; the returned status is the same.
    if (build::isHost && p.lim.getRAVAProgramFilename() != onlineProgram) {
        if (!p.binarySearch())
            SEQ_TRACE_ERROR("%s: ERROR: SeqLoop wanted offline reconstruction.", functionName);
        return status::general;
    }
    const ParLim* repetitions = p.lim.find(tags::repetitions);
    // If the parameter is not found, the protocol's own count serves as the maximum and the check
    // below passes.
    const long maximum = repetitions != nullptr ? static_cast<long>(repetitions->maximum()) : p.prot.repetitions;
    // With a maximum of 31999, an endless protocol with 1999 repetitions is raised to 31999 if the
    // protocol may be changed, and refused otherwise.
    if (p.prot.endlessMeasurement && p.prot.repetitions != maximum) {
        if (p.mayChangeProtocol()) {
            p.prot.repetitions = maximum;
        } else {
            if (!p.binarySearch())
                SEQ_TRACE_ERROR("%s: ERROR: Endless measurement needs maximum number of repetitions.", functionName);
            return status::general;
        }
    }
    return status::ok;
}

Status checkReconstructionBlocks(Preparation& p)
{
    if constexpr (!build::isHost || !zebTraits.reconstructionBlockLimit)
        return status::ok;
    const long perImage = eSequence == 1 ? 1 : p.prot.repetitions + 1;
    const long partitions = p.prot.is3D() ? p.prot.kSpace().partitions : 1;
    // For example, 4 repetitions, 2 contrasts, 2D and 10 slices give 5 * 2 * 1 * 10 = 100 blocks.
    // A count equal to the limit is already refused.
    const long blocks = perImage * p.prot.contrasts * partitions * p.prot.slices();
    if (blocks >= lMaxReconstructionBlocks) {
        SEQ_TRACE_ERROR("%s: ERROR: Maximum number of RAVA blocks exceeded.", functionName);
        return status::general;
    }
    return status::ok;
}

Status prepareParallelAcquisition(Preparation& p)
{
    if constexpr (!zebTraits.parallelAcquisitionStep)
        return status::ok;
    return gradient_echo::prepareParallelAcquisition(p, objects);
}

using Step = Status (*)(Preparation&);

// The order matters: chooseReconstruction sets the program, prepareRealTimeControl may replace its
// name, and checkRealTimeLimits then tests the name that is left.
constexpr Step preparationSteps[] = {
    markProtocol,
    countsOfTheLoop,
    Steps::prepareMeasurement,
    exportResults,
    Steps::shared<gradient_echo::choosePhaseCorrection>,
    chooseReconstruction,
    prepareRealTimeControl,
    checkRealTimeLimits,
    checkReconstructionBlocks,
    prepareParallelAcquisition,
};

} // namespace

// A failure reported by the steps goes back to the caller first; otherwise the result field of the
// preparation decides, so the return value need not be status::ok.
Status prepareSequence(MrProt& prot, SeqLim& lim, SeqExpo& expo)
{
    Preparation preparation{prot, lim, expo};
    const Status s = steps::run(preparation, preparationSteps);
    if (s != status::ok)
        return s;
    return preparation.result;
}
