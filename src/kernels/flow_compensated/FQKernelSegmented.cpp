// The shared-echo flow-encoding kernel: the lines of a slot, each once per velocity encoding.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFQKernel_segm.h"

#include "platform/protocol/MrProt.h"

namespace {
constexpr const char* runOperation = "SeqBuildBlockZEBFCKernel::run";
} // namespace

SeqBuildBlockZEBFQKernel_segm::SeqBuildBlockZEBFQKernel_segm(SBBList* list) : SharedEchoKernel(list)
{
    setIdent("SBBZEBFQKernel_segm");
}

SeqBuildBlockZEBFQKernel_segm::~SeqBuildBlockZEBFQKernel_segm() = default;

bool SeqBuildBlockZEBFQKernel_segm::runTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    // Takes excitation 0 for every segment, where the base version chooses by the segment counter.
    return runEncodedLine(prot, lim, expo, slice, m_SBBExcitation[0], "SeqBuildBlockZEBFCKernel::runTiming");
}

bool SeqBuildBlockZEBFQKernel_segm::playSlot(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, long start,
                                             long end, bool lastInMeas, bool lastInConcat)
{
    // Indices and phase tables are computed once, ahead of the loop, since the encodings repeat
    // the same line. Inside it setcurrentvenc has to precede playEncoding, which reads
    // m_currentvenc.
    setCurrentIndices();
    setUnitTestMode();
    if (!CalculatePhaseEncode(prot, m_TABPE) || !CalculatePhaseEncode(prot, m_TABPERefoc))
        return false;
    for (long e = 0; e < m_NoOfVenc; ++e) {
        setcurrentvenc(e);
        if (!playEncoding(prot, lim, expo, slice, start, end, lastInMeas, lastInConcat))
            return false;
    }
    clearSharedEchoLineFlags();
    return true;
}

bool SeqBuildBlockZEBFQKernel_segm::playEncoding(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice,
                                                 long start, long end, bool lastInMeas, bool lastInConcat)
{
    MdhProxy& H = m_Readout.getMDH();
    const long s = m_SegmentCounter;
    // `end` is exclusive: with start 4, end 8 and 3 encodings, the last-scan marks are requested
    // only for encoding 2 of segment 7.
    const bool lastLine = s == end - 1;
    const bool lastEncoding = m_currentvenc == m_NoOfVenc - 1;
    setEvalFlag(H, MDH_LASTSCANINCONCAT, lastInConcat && lastEncoding && lastLine);
    setEvalFlag(H, MDH_LASTSCANINMEAS, lastInMeas && lastEncoding && lastLine);
    prepSharedEchoFrequencies(*slice, false);
    // Called once per encoding, so a line with 3 encodings advances the spoiling three times.
    advanceSharedEchoSpoil(prot);
    markSharedEchoLine(prot, m_Cycle.m_ReorderInfoSharedEcho, m_Cycle.isPostShared(s));
    // Saturations play in event blocks of their own and therefore have to come before the line's
    // block is opened.
    if (!runSats(prot, lim, expo, slice) || !openLineBlock(slice))
        return false;
    markEncoding(m_currentvenc, m_SBBExcitation[0]);
    if (!playEncodedLine(prot, lim, expo, slice, m_SBBExcitation[0], runOperation))
        return false;
    // The first-of-call argument is true for every encoding of line `start`, whereas the
    // oscillator waits for the last encoding and the outer fill for the last encoding of the last
    // line.
    closeSharedEchoLine(prot, s == start, lastLine, lastEncoding);
    return finishSharedEchoBlock(prot, lastLine && lastEncoding, runOperation);
}
