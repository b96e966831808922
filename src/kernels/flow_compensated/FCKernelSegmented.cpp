// The shared-echo cine kernel: one line of a slot, in an event block of its own.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel_segm.h"

#include "platform/blocks/SeqBuildBlockCSat.h"
#include "platform/blocks/SeqBuildBlockMSat.h"
#include "platform/blocks/SeqBuildBlockRSat.h"
#include "platform/blocks/SeqBuildBlockSpoilGrad.h"
#include "platform/blocks/SeqBuildBlockTSat.h"
#include "platform/events/EventBlock.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SlicePos.h"
#include "src/common/Trace.h"

// Plays a single line of a shared-echo slot as one event block. Indices and encoding tables come
// first, then frequencies, spoil phase and header marks, then the saturations, and finally the
// gradients, the excitation and the readout between opening and closing the block. This order
// matters, since the saturations and the readout use what was set before them.
SeqBuildBlockZEBFCKernel_segm::SeqBuildBlockZEBFCKernel_segm(SBBList* list) : SharedEchoKernel(list)
{
    setIdent("SBBZEBFCKernel_segm");
}

SeqBuildBlockZEBFCKernel_segm::~SeqBuildBlockZEBFCKernel_segm() = default;

bool SeqBuildBlockZEBFCKernel_segm::playSlot(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, long start,
                                             long end, bool lastInMeas, bool lastInConcat)
{
    constexpr const char* operation = "SeqBuildBlockZEBFCKernel_segm::run";
    MdhProxy& H = m_Readout.getMDH();
    const long s = m_SegmentCounter;
    const bool lastLine = s == end - 1;
    // All lines of the slot share the first excitation block, unlike a kernel with one per
    // segment.
    SeqBuildBlockHadamard& excitation = m_SBBExcitation[0];

    setCurrentIndices();
    setUnitTestMode();
    if (!CalculatePhaseEncode(prot, m_TABPE) || !CalculatePhaseEncode(prot, m_TABPERefoc))
        return false;
    prepSharedEchoFrequencies(*slice, true);
    advanceSharedEchoSpoil(prot);
    setEvalFlag(H, MDH_LASTSCANINCONCAT, lastInConcat && lastLine);
    setEvalFlag(H, MDH_LASTSCANINMEAS, lastInMeas && lastLine);
    markSharedEchoLine(prot, m_Cycle.m_ReorderInfoSharedEcho, m_Cycle.isPostShared(s));
    // A loop counter other than zero means the second pass of a simultaneous slice pair.
    setEvalFlag(H, MDH_2NDHADAMARPULSE, excitation.getHadamardLoopCounter() != 0);
    // The line's block is opened only after the saturations have succeeded.
    if (!runSats(prot, lim, expo, slice) || !openLineBlock(slice))
        return false;
    m_OSC2.setStartTime(excitation.getlStartTimeInEventBlock());
    m_OSC2.run();
    m_SSRefoc.run();
    m_SSComp.run();
    if (!runExcitation(excitation, prot, lim, expo, slice, operation))
        return false;
    m_TABPE.run();
    m_TABPERefoc.run();
    m_ROComp.run();
    m_RODephas.run();
    m_RO.run();
    playReadout(m_ADC01zSet, m_Readout, m_ADC01zNeg);
    m_SSpoil.run();
    closeSharedEchoLine(prot, s == start, lastLine, true);
    runPhaseStab(m_Readout, prot);
    if (!finishSharedEchoBlock(prot, lastLine, operation))
        return false;
    clearSharedEchoLineFlags();
    return true;
}
