// The check and the run of the field map, and the kernel callback that the loop calls once per kernel call: it plays
// the kernel of the loop's current echo after the saturations, and fills the shorter echoes' calls up to the longest,
// so that every echo of a slice lies one TR of the same length apart.

#include "src/sequences/zeb_tolvik/Globals.h"

#include "platform/events/EventBlock.h"
#include "platform/events/EventStatus.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/RotationMatrix.h"
#include "platform/system/EntryPoints.h"
#include "platform/system/SeqUT.h"
#include "src/acquisition/CineEntryPoints.h"
#include "src/common/BuildTarget.h"
#include "src/common/EntryTraces.h"

#include <algorithm>

namespace {

constexpr const char* callbackName = "fSEQRunKernel";
constexpr double excitationPhase_deg = 90.0;
constexpr Status severityBits = 0xC0000000u;
// A call that played its fill block answers 0, which the loop takes as success.
constexpr Status filledCall = 0;
// What the debug host build reports to the test bench: the start and the end of the run, and each fill block.
constexpr long reportRunStart = 8;
constexpr long reportRunEnd = 12;
constexpr long reportFillBlock = 11;

void reportToTestBench(MrProt* prot, SeqLim* lim, SeqExpo* expo, long code, long line = 0, long slice = 0)
{
    if constexpr (build::isDebugHost)
        fSEQTest(prot, lim, expo, code, 0, line, slice, 0, 0);
}

Status blockFailed(const SeqLim& lim, const char* text, Status s)
{
    SEQ_TRACE_INFO("%s: %s_NLS_0x%lx", callbackName, text, static_cast<unsigned long>(s));
    traceExit(lim, callbackName);
    return s;
}

// The kernel of the loop's echo; the later echoes carry the header the loop keeps in Kernel1's readout.
SeqBuildBlockZEBFCKernelFieldMapping* kernelOfLoopEcho()
{
    const long echo = RunLoop.getEchoCounter();
    if (echo < 0 || echo >= maxEchoes)
        return nullptr;
    SeqBuildBlockZEBFCKernelFieldMapping& kernel = kernelOfEcho(echo);
    if (echo > 0)
        kernel.getReadOutAddress()->getMDH() = Kernel1.getReadOutAddress()->getMDH();
    return &kernel;
}

// The saturations and their spoiler before the kernel, unless the kernel plays them itself; the spoiler also not when
// the kernel plays the travelling saturation and its spoiler.
bool playSaturations(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice,
                     SeqBuildBlockZEBFCKernelFieldMapping& kernel, double spoilPhase, Status& failure)
{
    if (kernel.isRegularSat())
        return true;
    auto play = [&](SeqBuildBlock& block, const char* text) {
        if (block.run(prot, lim, expo, slice))
            return true;
        failure = blockFailed(*lim, text, block.getNLSStatus());
        return false;
    };
    if (!play(MSat, "MSat.run()"))
        return false;
    for (int i = regionalSaturationCount - 1; i >= 0; --i) {
        RSat[i].setPhaseInc(spoilPhase);
        if (!play(RSat[i], "RSat[lI].run()"))
            return false;
    }
    CSatFat.setPhaseInc(spoilPhase);
    if (!play(CSatFat, "CSatFat.run()"))
        return false;
    return kernel.isTSatRequired() || play(SpoilGrad, "SpoilGrad.run()");
}

// An empty block that makes this echo's call as long as the longest echo's.
Status playFill(MrProt* prot, SeqLim* lim, SeqExpo* expo, long fill_us, long line, long slice)
{
    fRTEBInit(&sROT_MATRIXUnity, 0);
    fRTEI(fill_us);
    reportToTestBench(prot, lim, expo, reportFillBlock, line, slice);
    const Status finished = fRTEBFinish();
    // The operator's stop ends the measurement as a stop, not as a failure of the sequence.
    if (finished == status::operatorStop)
        return finished;
    if ((finished & severityBits) != 0) {
        SEQ_TRACE_INFO("%s fRTEBFinish() failed ", callbackName);
        return status::general;
    }
    return filledCall;
}

} // namespace

Status fSEQRunKernel(MrProt* prot, SeqLim* lim, SeqExpo* expo, long lKernelMode, long lSlice, long lPartition,
                     long lLine)
{
    traceEntry(*lim, callbackName);
    SeqBuildBlockZEBFCKernelFieldMapping* kernel = kernelOfLoopEcho();
    if (kernel == nullptr) {
        SEQ_TRACE_INFO("%s: Echo counter greater than 2", callbackName);
        return status::general;
    }
    sSLICE_POS* slice = &asSLC[lSlice];
    kernel->setLineCounter(lLine);
    kernel->setPartitionCounter(lPartition);
    kernel->setSliceCounter(lSlice);
    kernel->setSliceIndex(slice->getSliceIndex());
    kernel->setSegments(prot->segments());
    kernel->setKernelMode(lKernelMode);
    if (!kernel->verifyRFSpoil(prot, lim, -1))
        return blockFailed(*lim, "pKernel->verifyRFSpoil()", kernel->getNLSStatus());
    const double spoilPhase = kernel->getSpoilPhaseNextRF(prot);
    Status failure = status::ok;
    if (!playSaturations(prot, lim, expo, slice, *kernel, spoilPhase, failure))
        return failure;
    if (!kernel->run(prot, lim, expo, slice))
        return blockFailed(*lim, "pKernel->run()", kernel->getNLSStatus());
    // Every echo but the last is filled up to the longest; the last only where it is the shorter (falling echo times).
    const long echo = RunLoop.getEchoCounter();
    const long fill = timing.lFillAfterEcho[echo];
    Status result = status::ok;
    if (echo + 1 < prot->contrasts || fill > 0) {
        result = playFill(prot, lim, expo, fill, lLine, lSlice);
        if (status::isFailure(result))
            return result;
    }
    traceExit(*lim, callbackName);
    return result;
}

extern "C" SEQ_EXPORT Status fSEQCheck(MrProt* prot, SeqLim* lim, SeqExpo* expo, SEQCheckMode*)
{
    traceEntry(*lim, "fSEQCheck");
    return cine::checkNamedLines(RunLoop, Kernel1, fSEQRunKernel, prot, lim, expo, asSLC);
}

extern "C" SEQ_EXPORT Status fSEQRun(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    traceEntry(*lim, "fSEQRun");
    reportToTestBench(prot, lim, expo, reportRunStart);
    for (long i = std::min(prot->contrasts, maxEchoes) - 1; i >= 0; --i) {
        SeqBuildBlockZEBFCKernelFieldMapping& kernel = kernelOfEcho(i);
        kernel.initFlipAnglePhase(excitationPhase_deg);
        kernel.disableCheckMode();
    }
    Status result = status::ok;
    if (!RunLoop.run(fSEQRunKernel, prot, lim, expo, asSLC, Kernel1.getReadOutAddress())) {
        result = RunLoop.getNLSStatus();
        if (status::isFailure(result)) {
            seqtrace::errorLine("fSEQRun", "RunLoop.run");
            reportToTestBench(prot, lim, expo, reportRunEnd);
            return result;
        }
    }
    traceExit(*lim, "fSEQRun");
    reportToTestBench(prot, lim, expo, reportRunEnd);
    return result;
}
