#pragma once
// What the two shared-echo kernels (flow-compensated and flow-encoding) add alike to the kernel they extend: the
// shared-echo order and the line of a slot, the duration and energy of a call in a phase mode, and the call itself,
// which plays the slots its phase mode picks and keeps the last-in-slice flag the loop set for the call. The kernel
// on top plays one slot (`playSlot`) and says how many encodings a line takes.

#include "src/kernels/flow_compensated/FCKernelConstants.h"
#include "src/kernels/flow_compensated/SharedEchoCycle.h"

#include "platform/protocol/MrProt.h"
#include "src/common/Trace.h"

#include <algorithm>
#include <iostream>

template <class Kernel> class SharedEchoKernel : public Kernel
{
public:
    using Kernel::Kernel;

    bool run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) override;
    bool reorder(MrProt* prot, SeqLim* lim, SeqExpo* expo) override;
    void setCurrentIndices() override;
    // The duration of a half cycle (the request the loop counts).
    void calcDurationPerRequest() override { calcDurationPerRequest(PHASE_SECOND_HALF); }
    // Lines of the order: its indices per cycle times the segments; 0 without slots.
    long getNoOfReorderIndices() override { return m_Cycle.getNoOfReorderIndices(); }
    bool setFTFlags(SeqExpo* expo) override;

    // Segments S and half the slots per cycle: N = 2 x slotsHalf.
    void setReorder(long segments, long slotsHalf) { m_Cycle.setReorder(segments, slotsHalf); }
    void setPhaseMode(MyPhaseType mode) { m_Cycle.m_PhaseMode = mode; }
    MyPhaseType getPhaseMode() const { return m_Cycle.m_PhaseMode; }
    long getCurrentHeartPhase() const { return this->m_Readout.getMDH().getCphs(); }
    void calcDurationPerRequest(MyPhaseType mode);
    // RF energy of one call in the mode (first pulse of the first segment per line); 0 when not prepared.
    double getEnergyPerRequest(MyPhaseType mode);
    using Kernel::getEnergyPerRequest;
    ReorderInfoSharedEcho& getSharedEchoReorderInfo() { return m_Cycle.m_ReorderInfoSharedEcho; }

protected:
    // Slot `this->m_SegmentCounter` of the call's slots [start, end), with the loop's last-scan flags of the call.
    virtual bool playSlot(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, long start, long end,
                          bool lastInMeas, bool lastInConcat) = 0;
    // The encodings each line is played with.
    virtual long encodingsPerLine() const { return 1; }

    SharedEchoCycle m_Cycle;
};

template <class Kernel> bool SharedEchoKernel<Kernel>::reorder(MrProt* prot, SeqLim* lim, SeqExpo*)
{
    if (prot->kSpace().dimension != SEQ::DIM_2) {
        this->setNLSStatus(status::general);
        SEQ_TRACE_INFO("%s: No 3D allowed for shared echoes:_NLS_0x%lx", "SeqBuildBlockZEBFCKernel_segm::reorder",
                       static_cast<unsigned long>(status::general));
        return false;
    }
    ReorderInfoSharedEcho& order = m_Cycle.m_ReorderInfoSharedEcho;
    order.setReorderMode(reorder::linesInner, reorder::linesInBands, reorder::partitionsAscending);
    if (order.reorderShEcho(prot, lim) != 0)
        return true;
    this->setNLSStatus(order.getNLSStatus());
    return false;
}

template <class Kernel> void SharedEchoKernel<Kernel>::setCurrentIndices()
{
    ReorderInfoSharedEcho& order = m_Cycle.m_ReorderInfoSharedEcho;
    order.setReorderIndexOffset(m_Cycle.slots() * this->m_LineCounter);
    const long i = std::max(this->m_SegmentCounter, 0L);
    this->m_Line = order.getLinNo(i);
    this->m_LineFromCenter = order.getLinNoCenterZero(i);
}

template <class Kernel> bool SharedEchoKernel<Kernel>::setFTFlags(SeqExpo*)
{
    if (this->isDebug(fc_kernel::debugLines))
        m_Cycle.m_ReorderInfoSharedEcho.printData("reorder");
    return true;
}

template <class Kernel> void SharedEchoKernel<Kernel>::calcDurationPerRequest(MyPhaseType mode)
{
    long duration = 0;
    if (!m_Cycle.duration(mode, this->m_KernelTimeBasic, this->m_RFSpacing, this->inKernelSaturationDuration(),
                          encodingsPerLine(), duration)) {
        SEQ_TRACE_INFO("SeqBuildBlockZEBFCKernel::calcDurationPerRequest: This phase mode is not allowed");
        this->setNLSStatus(status::general);
        return;
    }
    this->setDurationPerRequest(duration);
}

template <class Kernel> double SharedEchoKernel<Kernel>::getEnergyPerRequest(MyPhaseType mode)
{
    if (!this->isPrepared())
        return 0.0;
    double energy = 0.0;
    if (!m_Cycle.energy(mode, this->m_SRF01[0].getEnergy(), encodingsPerLine(), energy)) {
        SEQ_TRACE_INFO("SeqBuildBlockZEBFCKernel::getEnergyPerRequest: This phase mode is not allowed");
        this->setNLSStatus(status::general);
        return 0.0;
    }
    return energy;
}

template <class Kernel> bool SharedEchoKernel<Kernel>::run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    if (!this->isPrepared())
        return true;
    MdhProxy& H = this->m_Readout.getMDH();
    this->m_ReorderInfo.setIsLastAcquisition(H.getCacq() + 1 == prot->averages);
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
    if (this->isDebug(fc_kernel::debugPerformance))
        std::cout << fc_kernel::sourcePath << "_segm.cpp: This is heart phase number: " << H.getCphs()
                  << " Start: " << start << " End: " << end << std::endl;
    for (this->m_SegmentCounter = start; this->m_SegmentCounter < end; ++this->m_SegmentCounter)
        if (!playSlot(prot, lim, expo, slice, start, end, lastInMeas, lastInConcat))
            return false;
    if (lastInSlice) {
        H.addToEvalInfoMask(MDH_LASTSCANINSLICE);
        H.deleteFromEvalInfoMask(MDH_FIRSTSCANINSLICE);
    } else {
        H.deleteFromEvalInfoMask(MDH_LASTSCANINSLICE);
    }
    return true;
}
