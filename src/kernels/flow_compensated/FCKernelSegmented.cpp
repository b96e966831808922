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

namespace {

constexpr double fillEpsilon = 1e-10;
constexpr double raster = 10.0;
constexpr double largestFill_us = 2147483647.0; // saturates where a 32-bit long ends

void setFlag(MdhProxy& mdh, MdhFlag flag, bool on)
{
    if (on)
        mdh.addToEvalInfoMask(flag);
    else
        mdh.deleteFromEvalInfoMask(flag);
}

} // namespace

long roundFillDown(double fill_us)
{
    double x = fill_us;
    const double q = x / raster;
    if (std::fabs(q - std::round(q)) > fillEpsilon)
        x = raster * std::round((x - raster / 2.0) / raster);
    x = std::clamp(x, 0.0, maxTime_us);
    const double value = x + 0.1;
    return value >= largestFill_us ? static_cast<long>(largestFill_us) : static_cast<long>(value);
}

SeqBuildBlockZEBFCKernel_segm::SeqBuildBlockZEBFCKernel_segm(SBBList* list) : SeqBuildBlockZEBFCKernel(list)
{
    setIdent("SBBZEBFCKernel_segm");
}

SeqBuildBlockZEBFCKernel_segm::~SeqBuildBlockZEBFCKernel_segm() = default;

void SeqBuildBlockZEBFCKernel_segm::setReorder(long segments, long slotsHalf)
{
    m_ReorderInfoSharedEcho.setNumber_SEG(segments);
    m_ReorderInfoSharedEcho.setNumber_RF(2 * slotsHalf);
}

long SeqBuildBlockZEBFCKernel_segm::getCurrentHeartPhase() const { return m_Readout.getMDH().getCphs(); }

bool SeqBuildBlockZEBFCKernel_segm::reorder(MrProt* prot, SeqLim* lim, SeqExpo*)
{
    if (prot->kSpace().dimension != SEQ::DIM_2) {
        setNLSStatus(status::general);
        SEQ_TRACE_INFO("%s: No 3D allowed for shared echoes:_NLS_0x%lx", "SeqBuildBlockZEBFCKernel_segm::reorder",
                       static_cast<unsigned long>(status::general));
        return false;
    }
    m_ReorderInfoSharedEcho.setReorderMode(1, 5, 1);
    if (m_ReorderInfoSharedEcho.reorderShEcho(prot, lim) != 0)
        return true;
    setNLSStatus(m_ReorderInfoSharedEcho.getNLSStatus());
    return false;
}

void SeqBuildBlockZEBFCKernel_segm::setCurrentIndices()
{
    m_ReorderInfoSharedEcho.setReorderIndexOffset(m_ReorderInfoSharedEcho.getNumber_RF() * m_LineCounter);
    const long i = std::max(m_SegmentCounter, 0L);
    m_Line = m_ReorderInfoSharedEcho.getLinNo(i);
    m_LineFromCenter = m_ReorderInfoSharedEcho.getLinNoCenterZero(i);
}

long SeqBuildBlockZEBFCKernel_segm::getNoOfReorderIndices()
{
    const long slots = m_ReorderInfoSharedEcho.getNumber_RF();
    if (slots <= 0)
        return 0;
    return m_ReorderInfoSharedEcho.getNoOfReorderIndices() / slots * m_ReorderInfoSharedEcho.getNumber_SEG();
}

bool SeqBuildBlockZEBFCKernel_segm::slotRange(MyPhaseType mode, long& start, long& end) const
{
    const long slots = m_ReorderInfoSharedEcho.getNumber_RF();
    switch (mode) {
    case PHASE_FULL_CYCLE:
        start = 1;
        end = slots;
        return true;
    case PHASE_FIRST_HALF:
        start = 0;
        end = slots / 2;
        return true;
    case PHASE_SECOND_HALF:
        start = slots / 2;
        end = slots;
        return true;
    }
    return false;
}

long SeqBuildBlockZEBFCKernel_segm::linesOfMode(MyPhaseType mode) const
{
    switch (mode) {
    case PHASE_FULL_CYCLE:
        return m_ReorderInfoSharedEcho.getNumber_SEG();
    case PHASE_FIRST_HALF:
    case PHASE_SECOND_HALF:
        return m_ReorderInfoSharedEcho.getNumber_RF() / 2;
    }
    return -1;
}

void SeqBuildBlockZEBFCKernel_segm::calcDurationPerRequest() { calcDurationPerRequest(PHASE_SECOND_HALF); }

void SeqBuildBlockZEBFCKernel_segm::calcDurationPerRequest(MyPhaseType mode)
{
    const long lines = linesOfMode(mode);
    if (lines < 0) {
        SEQ_TRACE_INFO("SeqBuildBlockZEBFCKernel::calcDurationPerRequest: This phase mode is not allowed");
        setNLSStatus(status::general);
        return;
    }
    const long S = m_ReorderInfoSharedEcho.getNumber_SEG();
    const long N = m_ReorderInfoSharedEcho.getNumber_RF();
    const long perLine = inKernelSaturationDuration();
    const long saturations = mode == PHASE_FULL_CYCLE ? perLine * S : N * perLine / 2;
    setDurationPerRequest(m_KernelTimeBasic + (lines - 1) * m_RFSpacing + saturations);
}

double SeqBuildBlockZEBFCKernel_segm::getEnergyPerRequest(MyPhaseType mode)
{
    if (!isPrepared())
        return 0.0;
    const double E = m_SRF01[0].getEnergy();
    switch (mode) {
    case PHASE_FULL_CYCLE:
        return static_cast<double>(m_ReorderInfoSharedEcho.getNumber_SEG()) * E;
    case PHASE_FIRST_HALF:
    case PHASE_SECOND_HALF:
        return E * static_cast<double>(m_ReorderInfoSharedEcho.getNumber_RF()) * 0.5;
    }
    SEQ_TRACE_INFO("SeqBuildBlockZEBFCKernel::getEnergyPerRequest: This phase mode is not allowed");
    setNLSStatus(status::general);
    return 0.0;
}

bool SeqBuildBlockZEBFCKernel_segm::setFTFlags(SeqExpo*)
{
    if (isDebug(debugLines))
        m_ReorderInfoSharedEcho.printData("reorder");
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
    H.setKSpaceCentreLineNo(m_ReorderInfoSharedEcho.getKSCenterLin());
    H.setKSpaceCentrePartitionNo(m_ReorderInfoSharedEcho.getKSCenterPar());
    long end = 0;
    if (!slotRange(m_PhaseMode, m_Start, end)) {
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
    const long N = m_ReorderInfoSharedEcho.getNumber_RF();
    const bool lastLine = s == end - 1;
    SeqBuildBlockHadamard& excitation = m_SBBExcitation[0];

    setCurrentIndices();
    setUnitTestMode();
    if (!CalculatePhaseEncode(prot, m_TABPE) || !CalculatePhaseEncode(prot, m_TABPERefoc))
        return false;
    m_SRF01zSet.prepSet(*slice, m_SRF01[0]);
    m_SRF01zNeg.prepNeg(*slice, m_SRF01[0]);
    m_ADC01zSet.prepSet(*slice, m_Readout, m_RO, m_LineFromCenter, m_PartitionFromCenter);
    m_ADC01zNeg.prepNeg(*slice, m_Readout, m_RO, m_LineFromCenter, m_PartitionFromCenter);
    if (m_PhaseStabReadout.getColumns() > 0) {
        m_PhasStabzSet.prepSet(*slice, m_PhaseStabReadout, m_PhaseStabRO);
        m_PhasStabzNeg.prepNeg(*slice, m_PhaseStabReadout, m_PhaseStabRO);
    }
    if (prot->fastImaging().rfSpoiling) {
        m_RFSpoilIncrement += spoilIncrementStep;
        m_RFSpoilPhase = std::fmod(m_RFSpoilPhase + m_RFSpoilIncrement, spoilPhaseWrap);
        m_RFSpoilIncrement = std::fmod(m_RFSpoilIncrement, spoilPhaseWrap);
    }
    H.setClin(m_Line);
    H.setCpar(m_PartitionCounter);
    H.setCeco(0);
    setFlag(H, MDH_LASTSCANINCONCAT, lastScanInConcatOnEntry && lastLine);
    setFlag(H, MDH_LASTSCANINMEAS, lastScanInMeasOnEntry && lastLine);
    long ft = m_ReorderInfoSharedEcho.isPhaseFT(s) ? FT_PHASE : FT_NONE;
    if (m_ReorderInfoSharedEcho.isPartitionFT(s))
        ft |= FT_PARTITION;
    m_PerformFT = static_cast<My_FT_Flag_Type>(ft);
    setFlag(H, MDH_PHASEFFT, !m_PhaseStabilization && isPhaseFT());
    setFlag(H, MDH_D3FFT, !m_PhaseStabilization && isPartitionFT());
    H.setTimeSinceLastRF(m_echostart - (excitation.getlRFCenterTime() + excitation.getlStartTimeInEventBlock()));
    if (s != 0 && s != N / 2) {
        H.addToEvalInfoMask(MDH_POSTSHAREDLINE);
        if (H.getCphs() >= prot->phases() - 2)
            H.addToEvalInfoMask(MDH_LASTMEASUREDLINE);
    }
    setFlag(H, MDH_2NDHADAMARPULSE, excitation.getHadamardLoopCounter() != 0);
    if (!runSats(prot, lim, expo, slice))
        return false;
    const Status init = fRTEBInit(slice->getROT_MATRIX(), 0L);
    setNLSStatus(init);
    if (status::isFailure(init)) {
        SEQ_TRACE_INFO("Error in module: fRTEBInit");
        return false;
    }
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
    if (s == m_Start && m_LineCounter == 0)
        H.addToEvalInfoMask(MDH_FIRSTSCANINSLICE);
    H.deleteFromEvalInfoMask(MDH_LASTSCANINSLICE);
    if (lastLine) {
        m_OSC1.setStartTime(m_KernelTimeBasic - m_OSC1.getDuration());
        m_OSC1.run();
        if (m_Segments > 0 && m_LineCounter == m_LinesToMeasure / m_Segments - 1) {
            H.addToEvalInfoMask(MDH_LASTSCANINSLICE);
            H.deleteFromEvalInfoMask(MDH_FIRSTSCANINSLICE);
            if (H.getCacq() + 1 == prot->averages) {
                H.addToEvalInfoMask(MDH_PHASEFFT);
                m_PerformFT = FT_PHASE;
            }
        }
    } else {
        fRTEI(m_RFSpacing);
    }
    runPhaseStab(m_Readout, prot);
    playFill(prot, lastLine);
    const Status finish = fRTEBFinish();
    setNLSStatus(finish);
    if (status::isFailure(finish)) {
        SEQ_TRACE_INFO("%s: %s_NLS_0x%lx", operation, "fRTEBFinish [*0010*]", static_cast<unsigned long>(finish));
        return false;
    }
    H.deleteFromEvalInfoMask(MDH_POSTSHAREDLINE | MDH_LASTMEASUREDLINE | MDH_SHARENOW | MDH_FIRSTSCANINSLICE |
                             MDH_LASTSCANINSLICE | MDH_PHASEFFT);
    m_PerformFT = FT_NONE;
    return true;
}

void SeqBuildBlockZEBFCKernel_segm::playFill(const MrProt* prot, bool lastLineOfCall)
{
    if (m_lOuterTRFillTime == 0 && m_lInnerTRFillTime == 0)
        return;
    const long phases = prot->phases();
    const double outer = static_cast<double>(m_lOuterTRFillTime);
    if (lastLineOfCall && m_Readout.getMDH().getCphs() + 1 == phases) {
        // The last heart phase takes up what the rounding cut from the others.
        const double p = static_cast<double>(phases);
        fRTEI(roundFillDown(static_cast<double>(m_KernelTimeBasic) + p * outer - (p - 1.0) * roundFillDown(outer)));
    } else if (lastLineOfCall) {
        fRTEI(m_KernelTimeBasic + roundFillDown(outer));
    } else {
        fRTEI(m_RFSpacing + roundFillDown(static_cast<double>(m_lInnerTRFillTime)));
    }
}
