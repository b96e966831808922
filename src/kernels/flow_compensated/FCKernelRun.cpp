// Reordering and run of the flow-compensated kernel: one event block per line and velocity encoding, preparing
// excitations first, in-kernel saturations before each, RF spoiling across the call and the raw-data header flags.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"

#include "platform/blocks/SeqBuildBlockCSat.h"
#include "platform/blocks/SeqBuildBlockMSat.h"
#include "platform/blocks/SeqBuildBlockRSat.h"
#include "platform/blocks/SeqBuildBlockSpoilGrad.h"
#include "platform/blocks/SeqBuildBlockTSat.h"
#include "platform/events/EventBlock.h"
#include "platform/loops/SeqLoop.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SlicePos.h"
#include "platform/system/SeqUT.h"
#include "src/common/BuildTarget.h"
#include "src/common/PhaseWrap.h"
#include "src/common/RasterRounding.h"
#include "src/common/Trace.h"
#include "src/kernels/flow_compensated/FCKernelConstants.h"

#include <cmath>
#include <iostream>

using namespace fc_kernel;

namespace {

constexpr long tsatTestCase = 35;
constexpr long tsatTestKind = 31;

// Keeps phase and increment bounded over a long scan. The played phase and the look-ahead of
// getSpoilPhaseNextRF both go through here, so that they wrap alike.
double wrapSpoilPhase(double phase)
{
    return wrapToTurns(phase, spoilPhaseWrap);
}

} // namespace

// Picks the order in which k-space is measured: one scheme for retrospectively gated 2D, another
// for other 2D scans and a third for 3D. The table filled here is what setCurrentIndices reads
// line by line, so it must exist before run().
bool SeqBuildBlockZEBFCKernel::reorder(MrProt* prot, SeqLim* lim, SeqExpo*)
{
    int computed = 1;
    switch (prot->kSpace().dimension) {
    case SEQ::DIM_2:
        if (prot->physiology().method1 == SEQ::METHOD_RETROGATING) {
            m_ReorderInfo.setReorderMode(1, 1, 1);
            m_ReorderInfo.setOmitLowerPartOfKSpaceIfPF(0, 0);
            computed = m_ReorderInfo.reorderCineBelva(prot, lim);
        } else {
            m_ReorderInfo.setReorderMode(1, 5, 1);
            computed = m_ReorderInfo.reorderZEB(prot, lim);
        }
        break;
    case SEQ::DIM_3:
        // Segments would put several lines into one call, which the 3D order does not provide for,
        // so the request is refused before the table is built.
        if (prot->segments() > 1) {
            setNLSStatus(status::general);
            std::cout << "No segmentation allowed with 3D" << std::endl;
            return false;
        }
        m_ReorderInfo.setReorderMode(2, 1, 1);
        computed = m_ReorderInfo.reorder3dE(prot, lim);
        break;
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", "SeqBuildBlockZEBFCKernel::reorder",
                        static_cast<int>(prot->kSpace().dimension));
        return true;
    }
    // The reorder calls report failure as zero, and the reason is then taken from the reorder
    // object.
    if (computed == 0) {
        setNLSStatus(m_ReorderInfo.getNLSStatus());
        return false;
    }
    return true;
}

// Translates the loop counters into the line and partition to play. The offset skips the lines of
// earlier calls and partitions: with 3 segments and line counter 4 in the first partition it is
// 12, and the segments 0 to 2 count on from there.
void SeqBuildBlockZEBFCKernel::setCurrentIndices()
{
    m_ReorderInfo.setReorderIndexOffset(m_ReorderInfo.getNumberOfSegments() * m_LineCounter +
                                        m_LinesToMeasure * m_PartitionCounter);
    // Preparing excitations have negative counters and borrow the position of the first segment.
    const long i = std::max(m_SegmentCounter, 0L);
    m_Line = m_ReorderInfo.getLinNo(i);
    m_LineFromCenter = m_ReorderInfo.getLinNoCenterZero(i);
    m_Partition = m_ReorderInfo.getParNo(i);
    // Signed distance from the centre partition, as the 3D table needs it: partition 10 with the
    // centre at 16 gives -6.
    m_PartitionFromCenter = m_Partition - m_ReorderInfo.getKSCenterPar();
}

bool SeqBuildBlockZEBFCKernel::CalculatePhaseEncode(MrProt* prot, sGRAD_PULSE_PE& table)
{
    // Either mode bit is enough to play the line without phase encoding. Step 0 is used then,
    // while m_Line keeps its real number for the header.
    const bool centre = (m_KernelMode & (kernelModeCentreLine | kernelModePhaseCorrection)) != 0;
    if (!table.prepPE(prot, centre ? 0 : m_LineFromCenter)) {
        setNLSStatus(table.getNLSStatus());
        return false;
    }
    return true;
}

bool SeqBuildBlockZEBFCKernel::Calculate3DEncode(MrProt* prot, sGRAD_PULSE_3D& table)
{
    // Must follow the same rule as CalculatePhaseEncode, otherwise a centre line would still be
    // encoded along the partitions.
    const bool centre = (m_KernelMode & (kernelModeCentreLine | kernelModePhaseCorrection)) != 0;
    if (!table.prep3D(prot, centre ? 0 : m_PartitionFromCenter)) {
        setNLSStatus(table.getNLSStatus());
        return false;
    }
    return true;
}

// Plays one call of the kernel: the preparing excitations, then the segments, each with all its
// velocity encodings. For each pass it sets the indices, recalculates the encoding tables, fills
// the header of a measured line and leaves the event blocks to playLineEncoding. An unprepared
// kernel plays nothing and still returns true.
bool SeqBuildBlockZEBFCKernel::run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    if (!isPrepared())
        return true;
    MdhProxy& mdh = m_Readout.getMDH();
    // The acquisition counter starts at zero, so with two averages the last one has counter 1.
    m_ReorderInfo.setIsLastAcquisition(prot->averages == mdh.getCacq() + 1);
    // The loop's marks are saved before anything is played, because playLineEncoding rewrites the
    // same header bits for every block and can then no longer read them there.
    const CallMarks marks{mdh.isInEvalInfoMask(MDH_LASTSCANINMEAS), mdh.isInEvalInfoMask(MDH_LASTSCANINCONCAT),
                          mdh.isInEvalInfoMask(MDH_LASTSCANINSLICE)};
    mdh.setKSpaceCentreLineNo(m_ReorderInfo.getKSCenterLin());
    mdh.setKSpaceCentrePartitionNo(m_ReorderInfo.getKSCenterPar());
    // The gating method is taken over once; while the flag stays set, later calls use the stored
    // value even if the protocol has changed.
    if (!m_PhysioMethodStored) {
        m_StoredPhysioMethod = prot->physiology().method1;
        m_PhysioMethodStored = true;
    }
    // Centre of the RF pulse within the excitation block and the start of that block. Both are
    // read from the first segment and used for all lines of the call.
    const long C = m_SBBExcitation[0].getlRFCenterTime();
    const long S = m_SBBExcitation[0].getlStartTimeInEventBlock();

    // Negative counters are the preparing excitations: 2 of them and 3 segments run from -2 to 2.
    // They get tables and blocks like a line, but neither header entries from markLine nor a phase
    // stabilization.
    for (m_SegmentCounter = -m_PrepScans; m_SegmentCounter < m_Segments; ++m_SegmentCounter) {
        const long s = m_SegmentCounter;
        if (m_StoredPhysioMethod == SEQ::METHOD_RETROGATING)
            mdh.setCseg(m_LineCounter);
        setCurrentIndices();
        setUnitTestMode();
        // Each table and its rewinder are recalculated from the same indices, so that the
        // refocusing lobe fits the encoding just played.
        if (!CalculatePhaseEncode(prot, m_TABPE) || !CalculatePhaseEncode(prot, m_TABPERefoc) ||
            !Calculate3DEncode(prot, m_TAB3D) || !Calculate3DEncode(prot, m_TAB3DRefoc))
            return false;
        if (s >= 0)
            markLine(S, C);

        // All encodings share the line and tables set above; a count of zero plays no block.
        for (long e = 0; e < m_NoOfVenc; ++e) {
            if (!playLineEncoding(prot, lim, expo, slice, e, marks))
                return false;
        }
        // Only the first pass through this loop may carry the mark for the start of a slice.
        mdh.deleteFromEvalInfoMask(MDH_FIRSTSCANINSLICE);
        // playLineEncoding clears this mark on all blocks but the last, so the value found at the
        // start is put back.
        setEvalFlag(mdh, MDH_LASTSCANINSLICE, marks.lastInSlice);
        m_PerformFT = FT_NONE;
    }
    return true;
}

void SeqBuildBlockZEBFCKernel::markLine(long S, long C)
{
    const long s = m_SegmentCounter;
    MdhProxy& mdh = m_Readout.getMDH();
    mdh.setClin(m_Line);
    mdh.setCpar(m_Partition);
    mdh.setCeco(firstEchoNumber());
    if (isDebug(debugLines))
        std::cout << sourcePath << ".cpp: .......Measuring Line #: " << m_Line << " in Partition: " << m_Partition
                  << std::endl;
    long ft = FT_NONE;
    if (m_ReorderInfo.isPhaseFT(s))
        ft |= FT_PHASE;
    if (m_ReorderInfo.isPartitionFT(s))
        ft |= FT_PARTITION;
    m_PerformFT = static_cast<My_FT_Flag_Type>(ft);
    // Counts from the centre of the RF pulse: an echo start of 5000, a block start of 100 and a
    // centre at 900 within the block give 4000.
    mdh.setTimeSinceLastRF(m_echostart - C - S);
    for (sREADOUT* adc : {&m_Readout, &m_Readout2}) {
        MdhProxy& h = adc->getMDH();
        h.deleteFromEvalInfoMask(MDH_PHASESTABSCAN);
        // With phase stabilization on, the transform marks are withheld from the imaging readouts.
        // Otherwise a reconstruction could start its transform before the stabilization scan of
        // this line has arrived.
        setEvalFlag(h, MDH_PHASEFFT, !m_PhaseStabilization && isPhaseFT());
        setEvalFlag(h, MDH_D3FFT, !m_PhaseStabilization && isPartitionFT());
        // The second readout gets its marks only when two contrasts are played.
        if (m_Contrasts != 2)
            break;
    }
}

// Plays one event block for one line and one encoding. Frequencies, header marks and spoil phase
// are settled first, because the saturations and the excitation that follow use them. The
// saturations run before the block is opened; any failure returns at once.
bool SeqBuildBlockZEBFCKernel::playLineEncoding(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice,
                                                long encoding, const CallMarks& marks)
{
    const long s = m_SegmentCounter;
    // True for a single block per call: with 3 segments and 2 encodings it is segment 2 with
    // encoding 1.
    const bool lastOfCall = s == m_Segments - 1 && encoding == m_NoOfVenc - 1;
    MdhProxy& mdh = m_Readout.getMDH();
    m_ADC01zSet.prepSet(*slice, m_Readout, m_RO, m_LineFromCenter, m_PartitionFromCenter);
    // The closing phase is derived from the opening one, so the set event has to be prepared
    // first; the same holds for each pair below.
    m_ADC01zNeg.prepNeg(m_ADC01zSet, m_Readout);
    if (m_Readout2.getColumns() > 0 && m_Contrasts == 2) {
        m_ADC02zSet.prepSet(*slice, m_Readout2, m_RO2, m_LineFromCenter, m_PartitionFromCenter);
        m_ADC02zNeg.prepNeg(m_ADC02zSet, m_Readout2);
    }
    if (m_PhaseStabReadout.getColumns() > 0) {
        sREADOUT& stab = m_PhaseStabilizationBeforeROSelected ? m_PhaseStabEarlyReadout : m_PhaseStabReadout;
        sGRAD_PULSE_RO& stabRO = m_PhaseStabilizationBeforeROSelected ? m_PhaseStabEarlyRO : m_PhaseStabRO;
        m_PhasStabzSet.prepSet(*slice, stab, stabRO);
        m_PhasStabzNeg.prepNeg(m_PhasStabzSet, stab);
    }
    // Preparing excitations use the pulse of the first segment, since their own counter would
    // index before the array.
    m_SRF01zSet.prepSet(*slice, m_SRF01[std::max(s, 0L)]);
    m_SRF01zNeg.prepNeg(m_SRF01zSet, m_SRF01[std::max(s, 0L)]);
    m_currentvenc = encoding;
    setEvalFlag(mdh, MDH_LASTSCANINCONCAT, lastOfCall && marks.lastInConcat);
    setEvalFlag(mdh, MDH_LASTSCANINMEAS, lastOfCall && marks.lastInMeas);
    // A call of several segments measures several lines of the slice: a reconstruction that closes the slice at the
    // first readout marked last would lose the others, so only the call's last readout carries the loop's mark (the
    // slice's last line marks itself when it plays).
    setEvalFlag(mdh, MDH_LASTSCANINSLICE, lastOfCall && marks.lastInSlice);
    if (prot->fastImaging().rfSpoiling) {
        // The phase grows by an increment that itself grows with each block. From zero with a step
        // of 50, the phases are 50, 150 and 300 before wrapping. The phase must be advanced before
        // the increment, otherwise the step would count twice.
        m_RFSpoilPhase = wrapSpoilPhase(m_RFSpoilIncrement + spoilIncrementStep + m_RFSpoilPhase);
        m_RFSpoilIncrement = wrapSpoilPhase(m_RFSpoilIncrement + spoilIncrementStep);
    }
    if (!runSats(prot, lim, expo, slice))
        return false;
    const Status init = fRTEBInit(slice->getROT_MATRIX(), 0L);
    if (status::isFailure(init)) {
        setNLSStatus(init);
        SEQ_TRACE_INFO("Error in module: fRTEBInit");
        return false;
    }
    if (!runTiming(prot, lim, expo, slice)) {
        SEQ_TRACE_ERROR("%s: Error in Module runTiming", runOperationName());
        return false;
    }
    // lastReadout() selects the readout that the stabilization follows; preparing excitations are
    // left without one.
    if (s >= 0 && !runPhaseStab(lastReadout(), prot))
        return false;
    reportLineToTestBench(prot, lim, expo);
    if (m_lOuterTRFillTime != 0 || m_lInnerTRFillTime != 0) {
        // The last block of a call is stretched by the outer fill time and the others by the inner
        // one. An RF spacing of 6000 with a fill of 1234 ends at 7230 on a 10 us raster. Without
        // any fill time the block keeps its natural end.
        const long fill = lastOfCall ? m_KernelTimeBasic + roundFillTime(m_lOuterTRFillTime)
                                     : m_RFSpacing + roundFillTime(m_lInnerTRFillTime);
        fRTEI(fill);
    }
    const Status finish = fRTEBFinish();
    if (status::isFailure(finish)) {
        setNLSStatus(finish);
        SEQ_TRACE_INFO("%s: %s_NLS_0x%lx", runOperationName(), "fRTEBFinish [*0010*]",
                       static_cast<unsigned long>(finish));
        return false;
    }
    return true;
}

long SeqBuildBlockZEBFCKernel::roundFillTime(long fill_us) const
{
    // Rounds down so that the fill never exceeds the time asked for.
    return static_cast<long>(fRoundDownToIncrementWithinLimits(0.0, maxTime_us, static_cast<double>(fill_us),
                                                               static_cast<double>(gradientRaster_us)));
}

// Plays the saturations of one line in a fixed order, the regular ones before the TSat, followed
// by one common spoiler. They take the spoil phase of the coming excitation, so the phase has to
// be advanced before this call.
bool SeqBuildBlockZEBFCKernel::runSats(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    auto play = [&](SeqBuildBlock* block) {
        // A block that was not handed over counts as played, so the sequence may leave out any of
        // them.
        if (!block || block->run(prot, lim, expo, slice))
            return true;
        setNLSStatus(block->getNLSStatus());
        return false;
    };
    if (m_RegularSat) {
        if (!play(m_pMSat))
            return false;
        for (int i = m_NoOfRSats - 1; m_pRSat && i >= 0; --i) {
            m_pRSat[i].setPhaseInc(m_RFSpoilPhase);
            if (!play(&m_pRSat[i]))
                return false;
        }
        for (SeqBuildBlockCSat* csat : {m_pCSatFat, m_pCSatWat}) {
            if (csat)
                csat->setPhaseInc(m_RFSpoilPhase);
            if (!play(csat))
                return false;
        }
    }
    if (m_TSatRequired && m_pTSat) {
        // The preparing excitations may saturate at their own gap; the lines keep the protocol's.
        const bool firstGap = m_FirstTSatOffset && m_SegmentCounter < 0;
        // The test would object to a gap that differs from the protocol, so on the host it is
        // switched on for each pass and off again just where the gap differs on purpose.
        if (build::isHost) {
            cSeqUT::EnableTestCase(tsatTestCase, tsatTestKind);
            if (firstGap)
                cSeqUT::DisableTestCase(tsatTestCase, tsatTestKind, "Different offset for TSat in first segment");
        }
        // The gap is set on every pass because the block keeps the last one; without the second
        // branch the first line would inherit the gap of the preparing excitations.
        if (firstGap)
            m_pTSat->setGapToSlice(m_FirstTSatGap);
        else
            m_pTSat->useProtocolGap();
        m_pTSat->setPhaseInc(m_RFSpoilPhase);
        if (!play(m_pTSat))
            return false;
    }
    // One spoiler serves all saturations above, so it comes last and only when one of the two
    // groups is switched on.
    if (m_RegularSat || m_TSatRequired)
        return play(m_pSpoilGrad);
    return true;
}

bool SeqBuildBlockZEBFCKernel::verifyRFSpoil(MrProt* prot, SeqLim* lim, long mode)
{
    if (!prot->fastImaging().rfSpoiling)
        return true;
    // The two slices of a simultaneous pair continue one spoiling series, kept under the lower one's place.
    long counter = m_SliceCounter;
    // With a group of 4 and a partner distance of 2, slices 2 and 3 are kept under 0 and 1, and
    // slice 6 under 4.
    if (prot->simultaneousExcitation == SEQ::SIMULTANEOUS_EXCITATION_HADAMARD)
        counter = m_SliceIndex % seqloop::hadamardSliceGroup >= seqloop::hadamardPartnerDistance
                      ? m_SliceIndex - seqloop::hadamardPartnerDistance
                      : m_SliceIndex;
    const long first = mode == -1 ? m_SliceCounter : (mode == 0 ? 1 : 0);
    // Phase, increment and the data of the previous slice are passed by address, so this call can
    // change the state from which playLineEncoding continues.
    const Status s =
        fSUVerifyRFSpoil(prot, lim, first, counter, &m_RFSpoilPhase, &m_RFSpoilIncrement, &m_RFSpoilPhasePrevSlice,
                         &m_RFSpoilIncrPrevSlice, &m_RFPrevSlicePosSag, &m_RFPrevSlicePosCor, &m_RFPrevSlicePosTra,
                         &m_RFPrevSliceNormalSag, &m_RFPrevSliceNormalCor, &m_RFPrevSliceNormalTra);
    setNLSStatus(s);
    if (status::isFailure(s)) {
        SEQ_TRACE_INFO("Error in module: fSUVerifyRFSpoiling");
        return false;
    }
    return true;
}

// Looks ahead to the phase of the next excitation without advancing the state. The formula must
// stay equal to the one in playLineEncoding: phase 50 and increment 50 with a step of 50 give 150
// in both.
double SeqBuildBlockZEBFCKernel::getSpoilPhaseNextRF(MrProt* prot)
{
    if (!prot->fastImaging().rfSpoiling)
        return 0.0;
    return wrapSpoilPhase(m_RFSpoilIncrement + spoilIncrementStep + m_RFSpoilPhase);
}

// Sets no flags itself; markLine takes them from the reorder object for each line.
bool SeqBuildBlockZEBFCKernel::setFTFlags(SeqExpo*)
{
    if (isDebug(debugLines))
        m_ReorderInfo.printData("SeqBuildBlockZEBFCKernel.reorder");
    return true;
}
