// One kernel call: the tagging and saturation blocks that are due, the Hadamard partner slice and the kernel.

#include "src/sequences/cardiac/KernelCallback.h"

#include "src/acquisition/CineTiming.h"
#include "src/sequences/cardiac/Globals.h"
#include "src/sequences/cardiac/Traces.h"

#include "platform/loops/SeqLoop.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SlicePos.h"
#include "platform/system/SeqUT.h"
#include "src/common/BuildTarget.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

constexpr const char* functionName = "fSEQRunKernel";
// Largest accepted mismatch between the partner's real shift and the one computed from thickness
// and gap; it leaves room for rounding in the stored positions.
constexpr double partnerTolerance_mm = 0.1;
// The host's unit-test rule of a common TR, and where the sequence reports it from.
constexpr long commonTrRule = 79;
constexpr long ruleOrigin = 1;

// Failure exit for the blocks and the kernel: it traces the failing step with its status, writes
// the exit trace that fSEQRunKernel otherwise writes at its end, and passes the status through
// unchanged.
Status blockFailed(const SeqLim& lim, const char* text, Status s)
{
    SEQ_TRACE_INFO("%s: %s_NLS_0x%lx", functionName, text, static_cast<unsigned long>(s));
    traceExit(lim, functionName);
    return s;
}

bool runBlock(SeqBuildBlock& block, MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    return block.run(prot, lim, expo, slice);
}

// The later heart phases of the shared-phases kernel play half cycles; the kernel plays the loop's TR fill itself.
template <class K> void setSharedPhases(K& kernel, const MrProt& prot)
{
    // The test sits in a template so that the branch not taken is discarded; the variants with
    // another kernel type then compile without having these members.
    if constexpr (std::is_same_v<K, SeqBuildBlockZEBFCKernel_segm>) {
        // The kernel's segment count read here was set before this call, because setCounters
        // writes it only after this step.
        const cine::TRFills fills =
            cine::sharedPhaseFills(RunLoop.getlTRFill(), kernel.getKernelTimeBasic(), kernel.getRFSpacing(),
                                   prot.segments(), kernel.getSegments(), prot.phases());
        kernel.setlInnerTRFillTime(fills.inner);
        kernel.setlOuterTRFillTime(fills.outer);
    } else {
        (void)kernel;
        (void)prot;
    }
}

template <class K> void choosePhaseMode(K& kernel)
{
    if constexpr (std::is_same_v<K, SeqBuildBlockZEBFCKernel_segm>) {
        const long heartPhase = kernel.getCurrentHeartPhase();
        // Heart phase 0 plays the full cycle; after it the halves alternate, so phases 1, 2, 3 and
        // 4 play first, second, first and second half.
        const MyPhaseType mode =
            heartPhase == 0 ? PHASE_FULL_CYCLE : (heartPhase % 2 != 0 ? PHASE_FIRST_HALF : PHASE_SECOND_HALF);
        kernel.setPhaseMode(mode);
        if constexpr (build::isHost) {
            // The rule is suspended for the full cycle of heart phase 0 and armed again for the
            // half cycles, so each call has to set one state or the other.
            if (mode == PHASE_FULL_CYCLE)
                cSeqUT::DisableTestCase(commonTrRule, ruleOrigin, "No common Tr with shared echo sequences");
            else
                cSeqUT::EnableTestCase(commonTrRule, ruleOrigin);
        }
    } else {
        (void)kernel;
    }
}

void setCounters(const MrProt& prot, long mode, long slice, long partition, long line)
{
    Kernel.setLineCounter(line);
    Kernel.setPartitionCounter(partition);
    Kernel.setSliceCounter(slice);
    // The counter is the slice's place in acquisition order, the index its place along the normal.
    // With interleaved slices the two differ, so one cannot replace the other.
    Kernel.setSliceIndex(asSLC[slice].getSliceIndex());
    Kernel.setKernelMode(mode);
    // A protocol value of 0 becomes 1 and a value above the kernel's maximum is held at that
    // maximum, so the kernel gets a count within its range.
    Kernel.setSegments(std::clamp(prot.segments(), 1L, SeqBuildBlockZEBFCKernel::maxSegments));
    Kernel.passHadamardLoopCounter(RunLoop.getlHadamardCounter());
}

struct BlockStep
{
    SeqBuildBlock* block;
    const char* text;
};

Status runTagging(MrProt* prot, SeqLim* lim, SeqExpo* expo, long slice)
{
    // The grid tag runs before the line tag, and the first failure ends the loop, so no line tag
    // follows a failed grid tag.
    for (const BlockStep step : {BlockStep{&GridTag, "GridTag.run()"}, BlockStep{&LineTag, "LineTag.run()"}})
        if (!runBlock(*step.block, prot, lim, expo, &asSLC[slice]))
            return blockFailed(*lim, step.text, step.block->getNLSStatus());
    if constexpr (build::isHost) {
        // Tagging lengthens the interval it is played in. The rule is lifted for this call only,
        // since fSEQRunKernel enables it again near the start of the next one.
        if (prot->preparations().hasGridTag())
            cSeqUT::DisableTestCase(commonTrRule, ruleOrigin, "No common Tr with sequences with grid tag");
        if (prot->preparations().hasLineTag())
            cSeqUT::DisableTestCase(commonTrRule, ruleOrigin, "No common Tr with sequences with line tag");
    }
    return status::ok;
}

// The saturations that do not run inside the kernel, then the spoiler unless the kernel's travelling saturation
// brings its own.
Status runOutsideSaturations(MrProt* prot, SeqLim* lim, SeqExpo* expo, long slice, double phase)
{
    sSLICE_POS* position = &asSLC[slice];
    if (!runBlock(MSat, prot, lim, expo, position))
        return blockFailed(*lim, "MSat.run()", MSat.getNLSStatus());
    for (int band = regionalSaturationCount - 1; band >= 0; --band) {
        // The regional and the chemical saturations all carry the phase that fSEQRunKernel fetched
        // once for the next kernel pulse; MSat runs without one.
        RSat[band].setPhaseInc(phase);
        if (!runBlock(RSat[band], prot, lim, expo, position))
            return blockFailed(*lim, "RSat[lI].run()", RSat[band].getNLSStatus());
    }
    CSatFat.setPhaseInc(phase);
    CSatWat.setPhaseInc(phase);
    for (const BlockStep step : {BlockStep{&CSatFat, "CSatFat.run()"}, BlockStep{&CSatWat, "CSatWat.run()"}})
        if (!runBlock(*step.block, prot, lim, expo, position))
            return blockFailed(*lim, step.text, step.block->getNLSStatus());
    if (!Kernel.isTSatRequired() && !runBlock(SpoilGrad, prot, lim, expo, position))
        return blockFailed(*lim, "SpoilGrad.run()", SpoilGrad.getNLSStatus());
    return status::ok;
}

// With simultaneous excitation the loop hands the lower slice of a pair in the first Hadamard step and its partner in
// the second; the partner's lower slice lies two slice distances below it. The slice array is in acquisition order,
// so the lower slice is found by its place along the normal.
Status passPartner(const MrProt& prot, long slice)
{
    if (RunLoop.getlHadamardCounter() == 0) {
        Kernel.passHadamardSlicePosObject(&asSLC[slice]);
        return status::ok;
    }
    // Works on places along the normal, not on array positions: with a partner distance of 2, the
    // slice at place 3 looks for the one at place 1. A negative result means that no slice has
    // that place.
    const long lower =
        slicePositionAt(asSLC, prot.slices(), asSLC[slice].getSliceIndex() - seqloop::hadamardPartnerDistance);
    if (lower < 0) {
        SEQ_TRACE_ERROR("%s: ERROR in Slice calculation of Hadamard excitation\n", functionName);
        return status::general;
    }
    const double distance =
        seqloop::hadamardPartnerDistance * prot.sliceGroup().thickness * (1.0 + prot.sliceGroup().distanceFactor);
    // With 5 mm slices and a distance factor of 0.2, the expected distance is 2 * 5 * 1.2 = 12 mm.
    // A slice at 6 mm whose partner lies at -6 mm gives -6 - 6 + 12 = 0 and passes.
    const double d = asSLC[lower].getSliceShift() - asSLC[slice].getSliceShift() + distance;
    if (std::fabs(d) > partnerTolerance_mm) {
        SEQ_TRACE_ERROR("%s: severe ERROR in slice position calculation of Hadamard excitation\n", functionName);
        return status::general;
    }
    Kernel.passHadamardSlicePosObject(&asSLC[lower]);
    return status::ok;
}

} // namespace

// The kernel object is global and keeps its settings between calls, so fills, counters and phase
// mode are written anew before anything is played. Tagging, saturations and kernel then follow in
// playing order, and the first failure ends the call.
Status fSEQRunKernel(MrProt* prot, SeqLim* lim, SeqExpo* expo, long lKernelMode, long lSlice, long lPartition,
                     long lLine)
{
    traceEntry(*lim, functionName);
    setSharedPhases(Kernel, *prot);
    setCounters(*prot, lKernelMode, lSlice, lPartition, lLine);
    choosePhaseMode(Kernel);
    if constexpr (build::isHost) {
        if (prot->preparations().hasGridTag())
            cSeqUT::EnableTestCase(commonTrRule, ruleOrigin);
        if (prot->preparations().hasLineTag())
            cSeqUT::EnableTestCase(commonTrRule, ruleOrigin);
    }
    if (!Kernel.verifyRFSpoil(prot, lim, RunLoop.isFirstSliceOfTR() ? 1 : 0))
        return blockFailed(*lim, "Kernel.verifyRFSpoil()", Kernel.getNLSStatus());
    // Fetched before the saturations run, so that they can take the phase of the kernel pulse that
    // follows them.
    const double phase = Kernel.getSpoilPhaseNextRF(prot);
    if (RunLoop.isTaggingDue()) {
        const Status s = runTagging(prot, lim, expo, lSlice);
        if (s != status::ok)
            return s;
    }
    // With regular saturation the preparation has linked these blocks into the kernel; running
    // them here as well would play them twice.
    if (!Kernel.isRegularSat()) {
        const Status s = runOutsideSaturations(prot, lim, expo, lSlice, phase);
        if (s != status::ok)
            return s;
    }
    // The partner's position has to reach the kernel before it runs, and a slice without a valid
    // partner stops the call before the kernel plays.
    const Status partner = passPartner(*prot, lSlice);
    if (partner != status::ok)
        return partner;
    if (!Kernel.run(prot, lim, expo, &asSLC[lSlice]))
        return blockFailed(*lim, "Kernel.run()", Kernel.getNLSStatus());
    traceExit(*lim, functionName);
    return status::ok;
}
