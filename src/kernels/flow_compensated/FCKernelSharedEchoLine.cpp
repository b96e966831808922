// The steps of a shared-echo line that the flow-compensated and the flow-encoding shared-echo kernels share: the
// frequency/phase events, RF spoiling, the line's header, the end of the line and its fill.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"

#include "platform/events/EventBlock.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SlicePos.h"
#include "src/common/PhaseWrap.h"
#include "src/common/Trace.h"
#include "src/kernels/flow_compensated/FCKernelConstants.h"
#include "src/kernels/flow_compensated/SharedEchoCycle.h"

using namespace fc_kernel;

// Supplies the steps from which a shared-echo line is built: openLineBlock starts the event block
// with the slice's rotation, the frequency and spoil phases are prepared, the header is marked,
// and the line is closed and filled. State passes between the steps through members and through
// the evaluation mask of the readout header, which keeps its bits from one line to the next. Flags
// therefore have to be cleared as deliberately as they are set. The two steps that open and finish
// the block store the sequence status and return false on failure.
void SeqBuildBlockZEBFCKernel::prepSharedEchoFrequencies(sSLICE_POS& slice, bool onlyWithStabColumns)
{
    m_SRF01zSet.prepSet(slice, m_SRF01[0]);
    m_SRF01zNeg.prepNeg(m_SRF01zSet, m_SRF01[0]);
    m_ADC01zSet.prepSet(slice, m_Readout, m_RO, m_LineFromCenter, m_PartitionFromCenter);
    m_ADC01zNeg.prepNeg(m_ADC01zSet, m_Readout);
    if (!onlyWithStabColumns || m_PhaseStabReadout.getColumns() > 0) {
        m_PhasStabzSet.prepSet(slice, m_PhaseStabReadout, m_PhaseStabRO);
        m_PhasStabzNeg.prepNeg(m_PhasStabzSet, m_PhaseStabReadout);
    }
}

// Builds a quadratic phase series: the increment grows by a fixed step and is then added to the
// phase. Starting from zero with step d, successive lines get d, 3d and 6d before wrapping. Both
// values are wrapped so they stay small over long scans.
void SeqBuildBlockZEBFCKernel::advanceSharedEchoSpoil(const MrProt* prot)
{
    if (!prot->fastImaging().rfSpoiling)
        return;
    m_RFSpoilIncrement += spoilIncrementStep;
    m_RFSpoilPhase = wrapToTurns(m_RFSpoilPhase + m_RFSpoilIncrement, spoilPhaseWrap);
    m_RFSpoilIncrement = wrapToTurns(m_RFSpoilIncrement, spoilPhaseWrap);
}

void SeqBuildBlockZEBFCKernel::markSharedEchoLine(const MrProt* prot, const ReorderInfo& order, bool postShared)
{
    MdhProxy& h = m_Readout.getMDH();
    const long s = m_SegmentCounter;
    h.setClin(m_Line);
    h.setCpar(m_PartitionCounter);
    h.setCeco(0);
    long ft = order.isPhaseFT(s) ? FT_PHASE : FT_NONE;
    if (order.isPartitionFT(s))
        ft |= FT_PARTITION;
    m_PerformFT = static_cast<My_FT_Flag_Type>(ft);
    // With phase stabilization on, both transform flags are cleared in the header, while
    // m_PerformFT still holds the reorder result for this segment.
    setEvalFlag(h, MDH_PHASEFFT, !m_PhaseStabilization && isPhaseFT());
    setEvalFlag(h, MDH_D3FFT, !m_PhaseStabilization && isPartitionFT());
    const SeqBuildBlockHadamard& excitation = m_SBBExcitation[0];
    // Both times count from the start of the event block, so the difference runs from the RF
    // centre to the echo.
    h.setTimeSinceLastRF(m_echostart - (excitation.getlRFCenterTime() + excitation.getlStartTimeInEventBlock()));
    if (postShared) {
        h.addToEvalInfoMask(MDH_POSTSHAREDLINE);
        // The last two phases get the mark: with 10 phases, indices 8 and 9.
        if (h.getCphs() >= prot->phases() - 2)
            h.addToEvalInfoMask(MDH_LASTMEASUREDLINE);
    }
}

void SeqBuildBlockZEBFCKernel::closeSharedEchoLine(const MrProt* prot, bool firstOfCall, bool lastLine,
                                                   bool playOscillator)
{
    MdhProxy& h = m_Readout.getMDH();
    if (firstOfCall && m_LineCounter == 0)
        h.addToEvalInfoMask(MDH_FIRSTSCANINSLICE);
    h.deleteFromEvalInfoMask(MDH_LASTSCANINSLICE);
    if (!lastLine) {
        fRTEI(m_RFSpacing);
        return;
    }
    if (playOscillator) {
        // Started backwards from the kernel's end, so that the oscillator pulse finishes exactly
        // there.
        m_OSC1.setStartTime(m_KernelTimeBasic - m_OSC1.getDuration());
        m_OSC1.run();
    } else {
        fRTEI(m_RFSpacing);
    }
    // Integer division gives the line count per segment: 128 lines in 4 segments end at counter
    // 31. The test on m_Segments comes first to keep a zero out of the division.
    if (m_Segments > 0 && m_LineCounter == m_LinesToMeasure / m_Segments - 1) {
        h.addToEvalInfoMask(MDH_LASTSCANINSLICE);
        h.deleteFromEvalInfoMask(MDH_FIRSTSCANINSLICE);
        // The acquisition counter starts at zero, so with 3 averages the transform is requested at
        // index 2.
        if (h.getCacq() + 1 == prot->averages) {
            h.addToEvalInfoMask(MDH_PHASEFFT);
            m_PerformFT = FT_PHASE;
        }
    }
}

bool SeqBuildBlockZEBFCKernel::finishSharedEchoBlock(const MrProt* prot, bool outerFill, const char* operation)
{
    const long fill = SharedEchoCycle::fillEnd(m_KernelTimeBasic, m_RFSpacing, m_lOuterTRFillTime, m_lInnerTRFillTime,
                                               outerFill, m_Readout.getMDH().getCphs(), prot->phases());
    // A negative value means that no fill is wanted, and the block is finished without another
    // time event.
    if (fill >= 0)
        fRTEI(fill);
    const Status finish = fRTEBFinish();
    setNLSStatus(finish);
    if (status::isFailure(finish)) {
        SEQ_TRACE_INFO("%s: %s_NLS_0x%lx", operation, "fRTEBFinish [*0010*]", static_cast<unsigned long>(finish));
        return false;
    }
    return true;
}

// MDH_D3FFT is not in this mask; markSharedEchoLine writes it either way on each line it marks.
void SeqBuildBlockZEBFCKernel::clearSharedEchoLineFlags()
{
    m_Readout.getMDH().deleteFromEvalInfoMask(MDH_POSTSHAREDLINE | MDH_LASTMEASUREDLINE | MDH_SHARENOW |
                                              MDH_FIRSTSCANINSLICE | MDH_LASTSCANINSLICE | MDH_PHASEFFT);
    m_PerformFT = FT_NONE;
}

bool SeqBuildBlockZEBFCKernel::openLineBlock(sSLICE_POS* slice)
{
    const Status init = fRTEBInit(slice->getROT_MATRIX(), 0L);
    setNLSStatus(init);
    if (status::isFailure(init)) {
        SEQ_TRACE_INFO("Error in module: fRTEBInit");
        return false;
    }
    return true;
}

void SeqBuildBlockZEBFCKernel::setEvalFlag(MdhProxy& mdh, MdhFlag flag, bool on)
{
    if (on)
        mdh.addToEvalInfoMask(flag);
    else
        mdh.deleteFromEvalInfoMask(flag);
}
