// The shared-echo cine kernel: the order, the lines of one call by phase mode, its duration and energy.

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
#include "src/kernels/flow_compensated/FCKernelConstants.h"

#include <algorithm>
#include <cmath>
#include <iostream>

using namespace fc_kernel;

SeqBuildBlockZEBFCKernel_segm::SeqBuildBlockZEBFCKernel_segm(SBBList* list) : SeqBuildBlockZEBFCKernel(list)
{
    setIdent("SBBZEBFCKernel_segm");
}

SeqBuildBlockZEBFCKernel_segm::~SeqBuildBlockZEBFCKernel_segm() = default;

long SeqBuildBlockZEBFCKernel_segm::getCurrentHeartPhase() const
{
    return m_Readout.getMDH().getCphs();
}

bool SeqBuildBlockZEBFCKernel_segm::reorder(MrProt* prot, SeqLim* lim, SeqExpo*)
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

void SeqBuildBlockZEBFCKernel_segm::setCurrentIndices()
{
    m_Cycle.m_ReorderInfoSharedEcho.setReorderIndexOffset(m_Cycle.slots() * m_LineCounter);
    const long i = std::max(m_SegmentCounter, 0L);
    m_Line = m_Cycle.m_ReorderInfoSharedEcho.getLinNo(i);
    m_LineFromCenter = m_Cycle.m_ReorderInfoSharedEcho.getLinNoCenterZero(i);
}

long SeqBuildBlockZEBFCKernel_segm::getNoOfReorderIndices()
{
    return m_Cycle.getNoOfReorderIndices();
}

void SeqBuildBlockZEBFCKernel_segm::calcDurationPerRequest()
{
    calcDurationPerRequest(PHASE_SECOND_HALF);
}

void SeqBuildBlockZEBFCKernel_segm::calcDurationPerRequest(MyPhaseType mode)
{
    long duration = 0;
    if (!m_Cycle.duration(mode, m_KernelTimeBasic, m_RFSpacing, inKernelSaturationDuration(), 1, duration)) {
        SEQ_TRACE_INFO("SeqBuildBlockZEBFCKernel::calcDurationPerRequest: This phase mode is not allowed");
        setNLSStatus(status::general);
        return;
    }
    setDurationPerRequest(duration);
}

double SeqBuildBlockZEBFCKernel_segm::getEnergyPerRequest(MyPhaseType mode)
{
    if (!isPrepared())
        return 0.0;
    double energy = 0.0;
    if (!m_Cycle.energy(mode, m_SRF01[0].getEnergy(), 1, energy)) {
        SEQ_TRACE_INFO("SeqBuildBlockZEBFCKernel::getEnergyPerRequest: This phase mode is not allowed");
        setNLSStatus(status::general);
        return 0.0;
    }
    return energy;
}

bool SeqBuildBlockZEBFCKernel_segm::setFTFlags(SeqExpo*)
{
    if (isDebug(debugLines))
        m_Cycle.m_ReorderInfoSharedEcho.printData("reorder");
    return true;
}

bool SeqBuildBlockZEBFCKernel_segm::run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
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
    long end = 0;
    if (!m_Cycle.slotRange(m_Cycle.m_PhaseMode, m_Start, end)) {
        SEQ_TRACE_INFO("SeqBuildBlockZEBFCKernel::run: This phase mode is not allowed");
        return false;
    }
    if (isDebug(debugPerformance))
        std::cout << sourcePath << "_segm.cpp: This is heart phase number: " << H.getCphs() << " Start: " << m_Start
                  << " End: " << end << std::endl;
    for (m_SegmentCounter = m_Start; m_SegmentCounter < end; ++m_SegmentCounter)
        if (!playLine(prot, lim, expo, slice, end, lastInMeas, lastInConcat))
            return false;
    if (lastInSlice) {
        H.addToEvalInfoMask(MDH_LASTSCANINSLICE);
        H.deleteFromEvalInfoMask(MDH_FIRSTSCANINSLICE);
    } else {
        H.deleteFromEvalInfoMask(MDH_LASTSCANINSLICE);
    }
    return true;
}

bool SeqBuildBlockZEBFCKernel_segm::playLine(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, long end,
                                             bool lastScanInMeasOnEntry, bool lastScanInConcatOnEntry)
{
    constexpr const char* operation = "SeqBuildBlockZEBFCKernel_segm::run";
    MdhProxy& H = m_Readout.getMDH();
    const long s = m_SegmentCounter;
    const bool lastLine = s == end - 1;
    SeqBuildBlockHadamard& excitation = m_SBBExcitation[0];

    setCurrentIndices();
    setUnitTestMode();
    if (!CalculatePhaseEncode(prot, m_TABPE) || !CalculatePhaseEncode(prot, m_TABPERefoc))
        return false;
    prepSharedEchoFrequencies(*slice, true);
    advanceSharedEchoSpoil(prot);
    setEvalFlag(H, MDH_LASTSCANINCONCAT, lastScanInConcatOnEntry && lastLine);
    setEvalFlag(H, MDH_LASTSCANINMEAS, lastScanInMeasOnEntry && lastLine);
    markSharedEchoLine(prot, m_Cycle.m_ReorderInfoSharedEcho, m_Cycle.isPostShared(s));
    setEvalFlag(H, MDH_2NDHADAMARPULSE, excitation.getHadamardLoopCounter() != 0);
    if (!runSats(prot, lim, expo, slice) || !openLineBlock(slice))
        return false;
    m_OSC2.setStartTime(excitation.getlStartTimeInEventBlock());
    m_OSC2.run();
    m_SSRefoc.run();
    m_SSComp.run();
    excitation.setAdditionalPhase(m_RFSpoilPhase);
    if (!excitation.run(prot, lim, expo, slice)) {
        setNLSStatus(excitation.getNLSStatus());
        SEQ_TRACE_INFO("%s: Error in module: m_SBBExcitation.run()", operation);
        return false;
    }
    m_TABPE.run();
    m_TABPERefoc.run();
    m_ROComp.run();
    m_RODephas.run();
    m_RO.run();
    playReadout(m_ADC01zSet, m_Readout, m_ADC01zNeg);
    m_SSpoil.run();
    closeSharedEchoLine(prot, s == m_Start, lastLine, true);
    runPhaseStab(m_Readout, prot);
    if (!finishSharedEchoBlock(prot, lastLine, operation))
        return false;
    clearSharedEchoLineFlags();
    return true;
}
