// fSEQPrep of the retrospectively gated cine sequence: the steps shared with the other gradient-echo sequences,
// between the gating settings, rules, reordering and loop set-up of its own. The cardiac phases follow from the
// segmentation, the k-space order becomes a segmented cine order, and the retro loop closes every segment with one
// line more; the measurement time in heartbeats and the reconstruction follow in RetroExports.cpp.

#include "src/sequences/zeb_kalo/Preparation.h"
#include "src/common/Steps.h"

#include "src/acquisition/GradientEchoPreparation.h"
#include "src/acquisition/GradientEchoSequenceSteps.h"
#include "src/sequences/zeb_kalo/Globals.h"
#include "src/sequences/zeb_kalo/KernelSetup.h"
#include "src/sequences/zeb_kalo/RetroExports.h"
#include "src/sequences/zeb_kalo/RetroUI.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"

extern RetroUI m_RetroUI;

namespace {

using gradient_echo::Preparation;
using gradient_echo::PreparationObjects;

constexpr const char* functionName = "fSEQPrep";
constexpr unsigned long steadyStateUnitTestBit = 0x1000000;
constexpr unsigned long retroUITraceBits = 0x1 | 0x80000;

// The retro ECG halt waits this long after the trigger when the loop plays it (trigger kind 1); the steady-state
// trigger block that retro gating uses does not.
constexpr long ecgHaltFillAfterTrigger_us = 1000;

constexpr double scaleFactor3D = 3.0;

// Retro gating waits for the heartbeat with the steady-state trigger, polled every few kernels; every other method
// keeps one line per trigger with the loop's plain trigger, whatever a retro-gated protocol before it set.
Status setTriggering(Preparation& p, const PreparationObjects&)
{
    if (p.prot.physiology().method1 != SEQ::METHOD_RETROGATING) {
        RunLoop.setTriggerKind(seqloop::triggerECGFill);
        RunLoop.setlECGFillAfterTrigger(0);
        RunLoop.setlLinesPerTrigger(1);
        p.expo.setAcqWindowFactor(1);
        return status::ok;
    }
    RunLoop.setlECGFillAfterTrigger(ecgHaltFillAfterTrigger_us);
    RunLoop.setTriggerKind(seqloop::triggerSteadyState);
    RunLoop.setbSteadyStateUnitTest((p.lim.getSeqDebugMode() & steadyStateUnitTestBit) != 0);
    const long poll = ZEBKernel.isORBU3() ? 1 : m_checkRetroUI.getPMUPollInterval(&p.prot);
    RunLoop.setlKernelsPerTriggerCheck(poll);
    ZEBKernel.setPMUPollInterval(poll);
    return status::ok;
}

const PreparationObjects objects{RunLoop,        saturations,   SBB,       Reorder,
                                 reorderResults, asSLC,         RTControl, encodes3DAsOneIndex,
                                 false,          setTriggering, true};

const gradient_echo::KernelParts<SeqBuildBlockTriggeredRetroKernel, SeqLoopRetro> parts{
    objects, ZEBKernel, RunLoop, pExcitationPulse, fSelectAndPrepRFPulse, fSetKernelParameter, fCalculateZEBTiming};
using Steps = gradient_echo::KernelSteps<parts>;

// The counts of the loop, the silent refusal of a phase resolution above 1 without interpolation, and the physiology
// that the kernel calls read.
Status countsOfTheLoop(Preparation& p)
{
    const Status s = gradient_echo::countLoop(p, objects);
    if (s != status::ok)
        return s;
    if (p.prot.kSpace().phaseResolution > 1.0 && !p.prot.recon().interpolation2D)
        return status::general;
    // Without quick saturations the spoiler's rising moment is zero, whatever an earlier protocol swept.
    spoilerSweep.low = 0.0;
    const MrPhysiology& physio = p.prot.physiology();
    retroPrepared.physioSignal1 = physio.signal1;
    retroPrepared.physioMethod1 = physio.method1;
    retroPrepared.physioSignal2 = physio.signal2;
    retroPrepared.physioMethod2 = physio.method2;
    return status::ok;
}

Status retroSettings(Preparation& p)
{
    if constexpr (build::isHost) {
        const Status s = m_RetroUI.prep(&p.prot, &p.lim, &p.expo);
        if (status::isFailure(s)) {
            if ((p.lim.getSeqDebugMode() & retroUITraceBits) == retroUITraceBits)
                SEQ_TRACE_INFO("%s: Error from m_RetroUI.prep", functionName);
            return s;
        }
    }
    ZEBKernel.setORBU3(m_checkRetroUI.isORBU3Installed(&p.prot));
    retroPrepared.bRetroGated2D =
        m_checkRetroUI.isRetroActive(&p.prot) && eSequence == 0 && p.prot.kSpace().dimension == SEQ::DIM_2;
    p.prot.physiology().phases = retroPrepared.bRetroGated2D ? retroPhaseLimit(p.segments) : 1;
    return status::ok;
}

// The rules read the phases that the protocol brought (the loop's count so far); from here on the loop, the tags and
// the energy count the phases as the gating settings left them.
Status checkRules(Preparation& p)
{
    if (const RetroRule* rule = violatedRetroRule(p.prot, p.phases)) {
        if (!rule->tracedWithoutFill)
            return p.refuse(rule->text);
        SEQ_TRACE_ERROR("%s: %s", functionName, rule->text);
        return status::general;
    }
    p.phases = p.prot.physiology().phases;
    return status::ok;
}

Status reorder(Preparation& p)
{
    ReorderingResults& r = reorderResults;
    const Status s = fCalculateReordering(&p.prot, &p.lim, &r.lines, &r.linesMeasured, &r.centreLine, &r.partitions,
                                          &r.partitionsMeasured, &r.centrePartition);
    return s == status::ok ? s : p.failWithFill(s);
}

// The retro loop closes each 2D segment with one line more; with more kernels per call the steady-state dummies take
// the TR fill too.
Status setUpLoop(Preparation& p)
{
    p.closingLinesPerSegment = retroPrepared.bRetroGated2D ? 1 : 0;
    const Status s = gradient_echo::setUpLoop(p, objects);
    RunLoop.setbSteadyStateTRFill(p.kernelsPerCall != 1);
    return s;
}

double windowAsymmetry(long echo)
{
    return ZEBKernel.getadRelWinAsymCol(echo);
}

constexpr gradient_echo::ResultExports exports{false, scaleFactor3D, true, windowAsymmetry};

Status exportResults(Preparation& p)
{
    return gradient_echo::exportResults(p, objects, exports);
}

using Step = Status (*)(Preparation&);

constexpr Step preparationSteps[] = {
    countsOfTheLoop,
    retroSettings,
    checkRules,
    Steps::shared<gradient_echo::placeSlices>,
    reorder,
    setUpLoop,
    Steps::shared<gradient_echo::prepareLoop>,
    Steps::prepareExcitation,
    Steps::setKernelParameters,
    Steps::calculateTiming,
    Steps::prepareKernel,
    Steps::shared<gradient_echo::setUpSaturations>,
    Steps::shared<gradient_echo::prepareBlockList>,
    Steps::shared<gradient_echo::sumSaturationTimes>,
    Steps::fitFillTimes,
    Steps::shared<gradient_echo::measureTime>,
    Steps::sumEnergy,
    gradient_echo::setReceiverGain,
    gradient_echo::setSequenceString,
    exportResults,
    exportHeartbeatTime,
    Steps::shared<gradient_echo::choosePhaseCorrection>,
    chooseReconstruction,
    Steps::shared<gradient_echo::prepareRealTimeControl>,
    setRetroReconstruction,
    Steps::shared<gradient_echo::prepareParallelAcquisition>,
    exportReadoutsPerBeat,
};

} // namespace

Status prepareRetroSequence(MrProt& prot, SeqLim& lim, SeqExpo& expo)
{
    Preparation preparation{prot, lim, expo};
    const Status s = steps::run(preparation, preparationSteps);
    if (s != status::ok)
        return s;
    return preparation.result;
}
