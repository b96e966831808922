// The shared-echo flow-encoding kernel: the shared-echo lines of a call, each once per velocity encoding.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFQKernel_segm.h"

#include "platform/protocol/MrProt.h"
#include "src/common/Trace.h"
#include "src/kernels/flow_compensated/FCKernelConstants.h"

#include <iostream>

using namespace fc_kernel;

namespace {
constexpr const char* runOperation = "SeqBuildBlockZEBFCKernel::run";
} // namespace

SeqBuildBlockZEBFQKernel_segm::SeqBuildBlockZEBFQKernel_segm(SBBList* list) : SeqBuildBlockZEBFQKernel(list)
{
    setIdent("SBBZEBFQKernel_segm");
}

SeqBuildBlockZEBFQKernel_segm::~SeqBuildBlockZEBFQKernel_segm() = default;

bool SeqBuildBlockZEBFQKernel_segm::reorder(MrProt* prot, SeqLim* lim, SeqExpo*)
{
    if (prot->kSpace().dimension != SEQ::DIM_2) {
        setNLSStatus(status::general);
        SEQ_TRACE_INFO("%s: No 3D allowed for shared echoes:_NLS_0x%lx", "SeqBuildBlockZEBFCKernel_segm::reorder",
                       static_cast<unsigned long>(status::general));
        return false;
    }
    m_Cycle.m_ReorderInfoSharedEcho.setReorderMode(1, 5, 1);
    if (m_Cycle.m_ReorderInfoSharedEcho.reorderShEcho(prot, lim) != 0)
        return true;
    setNLSStatus(m_Cycle.m_ReorderInfoSharedEcho.getNLSStatus());
    return false;
}

void SeqBuildBlockZEBFQKernel_segm::setCurrentIndices()
{
    ReorderInfoSharedEcho& order = m_Cycle.m_ReorderInfoSharedEcho;
    order.setReorderIndexOffset(m_Cycle.slots() * m_LineCounter);
    const long i = std::max(m_SegmentCounter, 0L);
    m_Line = order.getLinNo(i);
    m_LineFromCenter = order.getLinNoCenterZero(i);
}

long SeqBuildBlockZEBFQKernel_segm::getNoOfReorderIndices()
{
    return m_Cycle.getNoOfReorderIndices();
}

bool SeqBuildBlockZEBFQKernel_segm::setFTFlags(SeqExpo*)
{
    if (isDebug(debugLines))
        m_Cycle.m_ReorderInfoSharedEcho.printData("reorder");
    return true;
}

void SeqBuildBlockZEBFQKernel_segm::calcDurationPerRequest()
{
    calcDurationPerRequest(PHASE_SECOND_HALF);
}

void SeqBuildBlockZEBFQKernel_segm::calcDurationPerRequest(MyPhaseType mode)
{
    long duration = 0;
    if (!m_Cycle.duration(mode, m_KernelTimeBasic, m_RFSpacing, inKernelSaturationDuration(), m_NoOfVenc, duration)) {
        SEQ_TRACE_INFO("SeqBuildBlockZEBFCKernel::calcDurationPerRequest: This phase mode is not allowed");
        setNLSStatus(status::general);
        return;
    }
    setDurationPerRequest(duration);
}

double SeqBuildBlockZEBFQKernel_segm::getEnergyPerRequest(MyPhaseType mode)
{
    if (!isPrepared())
        return 0.0;
    double energy = 0.0;
    if (!m_Cycle.energy(mode, m_SRF01[0].getEnergy(), m_NoOfVenc, energy)) {
        SEQ_TRACE_INFO("SeqBuildBlockZEBFCKernel::getEnergyPerRequest: This phase mode is not allowed");
        setNLSStatus(status::general);
        return 0.0;
    }
    return energy;
}

bool SeqBuildBlockZEBFQKernel_segm::runTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    return playEncodedLine(prot, lim, expo, slice, m_SBBExcitation[0], "SeqBuildBlockZEBFCKernel::runTiming");
}

bool SeqBuildBlockZEBFQKernel_segm::run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    if (!isPrepared())
        return true;
    MdhProxy& H = m_Readout.getMDH();
    m_ReorderInfo.setIsLastAcquisition(H.getCacq() + 1 == prot->averages);
    const bool lastInSlice = H.isInEvalInfoMask(MDH_LASTSCANINSLICE);
    const bool lastInConcat = H.isInEvalInfoMask(MDH_LASTSCANINCONCAT);
    const bool lastInMeas = H.isInEvalInfoMask(MDH_LASTSCANINMEAS);
    H.setKSpaceCentreLineNo(m_Cycle.m_ReorderInfoSharedEcho.getKSCenterLin());
    H.setKSpaceCentrePartitionNo(m_Cycle.m_ReorderInfoSharedEcho.getKSCenterPar());
    long start = 0;
    long end = 0;
    if (!m_Cycle.slotRange(m_Cycle.m_PhaseMode, start, end)) {
        SEQ_TRACE_INFO("SeqBuildBlockZEBFCKernel::run: This phase mode is not allowed");
        return false;
    }
    if (isDebug(debugPerformance))
        std::cout << sourcePath << "_segm.cpp: This is heart phase number: " << H.getCphs() << " Start: " << start
                  << " End: " << end << std::endl;
    for (m_SegmentCounter = start; m_SegmentCounter < end; ++m_SegmentCounter) {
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
    }
    if (lastInSlice) {
        H.addToEvalInfoMask(MDH_LASTSCANINSLICE);
        H.deleteFromEvalInfoMask(MDH_FIRSTSCANINSLICE);
    } else {
        H.deleteFromEvalInfoMask(MDH_LASTSCANINSLICE);
    }
    return true;
}

bool SeqBuildBlockZEBFQKernel_segm::playEncoding(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice,
                                                 long start, long end, bool lastInMeas, bool lastInConcat)
{
    MdhProxy& H = m_Readout.getMDH();
    const long s = m_SegmentCounter;
    const bool lastLine = s == end - 1;
    const bool lastEncoding = m_currentvenc == m_NoOfVenc - 1;
    setEvalFlag(H, MDH_LASTSCANINCONCAT, lastInConcat && lastEncoding && lastLine);
    setEvalFlag(H, MDH_LASTSCANINMEAS, lastInMeas && lastEncoding && lastLine);
    prepSharedEchoFrequencies(*slice, false);
    advanceSharedEchoSpoil(prot);
    markSharedEchoLine(prot, m_Cycle.m_ReorderInfoSharedEcho, m_Cycle.isPostShared(s));
    if (!runSats(prot, lim, expo, slice) || !openLineBlock(slice))
        return false;
    markEncoding(m_currentvenc, m_SBBExcitation[0]);
    if (!playEncodedLine(prot, lim, expo, slice, m_SBBExcitation[0], runOperation))
        return false;
    closeSharedEchoLine(prot, s == start, lastLine, lastEncoding);
    return finishSharedEchoBlock(prot, lastLine && lastEncoding, runOperation);
}
