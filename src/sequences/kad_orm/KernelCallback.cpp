/*
 * Turns a reorder index into a line and partition, prepares tables, readout phases and header for
 * them, and plays the saturations followed by the kernel's event block and the TR fill.
 * fSEQRunKernel repeats playOnce for as long as the gate withholds the readout. The pulses and
 * start times are globals that fSEQCalculateKernel must have filled beforehand. The spoiling phase
 * in rfSpoil is also global and runs on from one call to the next, so the order of calls matters.
 * A failing step ends the call with its status.
 */
#include "src/sequences/kad_orm/KernelCallback.h"

#include "src/sequences/kad_orm/Globals.h"

#include "platform/events/EventBlock.h"
#include "platform/loops/FillTime.h"
#include "platform/loops/KernelCallback.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "src/common/PhaseWrap.h"
#include "src/common/Trace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* functionName = "fSEQRunKernel";
constexpr unsigned long runTraceBits = 0x2000 | 0x1;

// The gate is read anew only after the real-time system has reached the block: indices up to this one play at once.
constexpr long lastIndexWithoutWakeUp = 20;
// The special-card entry that holds the percentage of k-space whose centre is gated.
constexpr int gatedPercentageEntry = 1;
constexpr double percent = 100.0;

// Both indices count from the edge of the measured k-space; encode subtracts the centre to get
// signed steps.
struct Encoding
{
    long line;
    long partition;
};

MdhProxy& header()
{
    return sADC01.getMDH();
}

// The flag is written in both cases, so that one set for an earlier line does not stay in the
// shared header of sADC01.
void setFlag(MdhFlag flag, bool on)
{
    if (on)
        header().addToEvalInfoMask(flag);
    else
        header().deleteFromEvalInfoMask(flag);
}

// The loop's check calls (mode 8) name lines, not reorder indices: the reordering is not asked.
Encoding encodingOf(long lKernelMode, long lLine)
{
    // Partition 0 becomes the step -lCenterPartition in encode, so in 3D the check plays the
    // partition edge rather than the centre.
    if (lKernelMode == kernelmode::check)
        return {lLine, 0};
    return {Reorder.getLinNo(lLine), Reorder.getParNo(lLine)};
}

void setHeader(const MrProt& prot, long lKernelMode, long lLine, const Encoding& e)
{
    MdhProxy& mdh = header();
    mdh.setClin(e.line);
    mdh.setCpar(e.partition);
    mdh.addToEvalInfoMask(MDH_ONLINE);
    const long acquisition = mdh.getCacq();
    // First means index 0 of acquisition 0; last means the final index of the final average. With
    // 128 indices and 2 averages the last scan is index 127 with acquisition counter 1. If one
    // scan is both, only the last flag is set.
    const bool first = lLine == 0 && acquisition == 0;
    const bool last = lLine + 1 == Reorder.getNoOfReorderIndices() && acquisition + 1 == prot.averages;
    setFlag(MDH_FIRSTSCANINSLICE, first && !last);
    setFlag(MDH_LASTSCANINSLICE, last);
    const bool is3D = prot.kSpace().dimension == SEQ::DIM_3;
    // The line given by the check is no reorder index, so the flags that would be looked up by
    // index are cleared instead.
    if (lKernelMode == kernelmode::check) {
        setFlag(MDH_PHASEFFT, false);
        setFlag(MDH_D3FFT, false);
        setFlag(MDH_PATREFSCAN, false);
        setFlag(MDH_PATREFANDIMASCAN, false);
        return;
    }
    // The transform along the last encoded direction follows the last readout of its row.
    if (is3D) {
        setFlag(MDH_PHASEFFT, false);
        setFlag(MDH_D3FFT, Reorder.isPartitionFT(lLine));
    } else {
        setFlag(MDH_D3FFT, false);
        setFlag(MDH_PHASEFFT, Reorder.isPhaseFT(lLine));
    }
    setFlag(MDH_PATREFSCAN,
            Reorder.isPATRefScan(e.line, e.partition, Reorder.getKSCenterLin(), Reorder.getKSCenterPar()));
    setFlag(MDH_PATREFANDIMASCAN, Reorder.isPATRefAndImaScan(lLine));
}

// Must run before applySpoilPhase: prepSet and prepNeg compute the readout phases afresh, and the
// spoiling phase is added on top of them. Running them again for a repeated line therefore does
// not accumulate old phases.
Status encode(MrProt* prot, const sSLICE_POS& slice, const Encoding& e)
{
    const long line = e.line - lCenterLine;
    const long partition = e.partition - lCenterPartition;
    if (!sTAB01.prepPE(prot, line))
        return sTAB01.getNLSStatus();
    if (!sTAB02.prepPE(prot, line))
        return sTAB02.getNLSStatus();
    if (!sTAB03.prep3D(prot, partition))
        return sTAB03.getNLSStatus();
    if (!sTAB04.prep3D(prot, partition))
        return sTAB04.getNLSStatus();
    switch (prot->kSpace().dimension) {
    case SEQ::DIM_3:
        sADC01zSet.prepSet(slice, sADC01, sGR_RO, line, partition);
        sADC01zNeg.prepNeg(sADC01zSet, sADC01);
        break;
    case SEQ::DIM_2:
        sADC01zSet.prepSet(slice, sADC01, sGR_RO, line);
        sADC01zNeg.prepNeg(sADC01zSet, sADC01);
        break;
    default:
        break;
    }
    return status::ok;
}

// Excitation and receiver get the same phase, so the signal stays in step from line to line. The
// phase is added to the event before the readout and subtracted from the one after it, which keeps
// the pair balanced. With spoiling off the phase is not advanced, but the value it holds is still
// applied.
void applySpoilPhase(const MrProt& prot)
{
    if (prot.fastImaging().rfSpoiling)
        rfSpoil.advance();
    const double phase = rfSpoil.phase;
    SBBExcitation.setAdditionalPhase(phase);
    sADC01zSet.setPhase(wrapToTurns(sADC01zSet.getPhase() + phase, RFSpoilState::wrap));
    sADC01zNeg.setPhase(wrapToTurns(sADC01zNeg.getPhase() - phase, RFSpoilState::wrap));
}

Status runBlock(PreparationPulseBlock& block, MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    block.setPhaseInc(rfSpoil.phase);
    return block.run(prot, lim, expo, slice) ? status::ok : block.getNLSStatus();
}

// The regional saturations run from the highest index down to 0, then the three phased blocks, and
// the spoiler gradient comes last so that it follows all the saturation pulses. The blocks played
// through runBlock take the current spoiling phase, so applySpoilPhase has to come first.
Status runSaturations(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    if (!MSat.run(prot, lim, expo, slice))
        return MSat.getNLSStatus();
    for (int i = regionalSaturationCount - 1; i >= 0; --i) {
        const Status s = runBlock(RSat[i], prot, lim, expo, slice);
        if (s != status::ok)
            return s;
    }
    PreparationPulseBlock* const phased[] = {&TSat, &CSatFat, &CSatWat};
    for (PreparationPulseBlock* block : phased) {
        const Status s = runBlock(*block, prot, lim, expo, slice);
        if (s != status::ok)
            return s;
    }
    return SpoilGrad.run(prot, lim, expo, slice) ? status::ok : SpoilGrad.getNLSStatus();
}

// A lobe on its logical axis; an empty lobe (a part of flow compensation that is off) plays nothing.
void insert(long t, sGRAD_PULSE_BASE& g, SEQ::GradientAxis axis)
{
    if (g.getTotalTime() == 0)
        return;
    sGRAD_PULSE_BASE* phase = axis == SEQ::AXIS_PHASE ? &g : nullptr;
    sGRAD_PULSE_BASE* read = axis == SEQ::AXIS_READOUT ? &g : nullptr;
    sGRAD_PULSE_BASE* slice = axis == SEQ::AXIS_SLICE ? &g : nullptr;
    fRTEI(t, nullptr, nullptr, nullptr, phase, read, slice);
}

// Opens the block with the slice's rotation, lets the excitation add its events, and inserts the
// lobes at the start times found by the timing calculation. The wake-up event goes into the block
// itself, but the wait comes after the TR fill.
Status playEventBlock(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice, bool withWakeUp)
{
    fRTEBInit(slice->getROT_MATRIX(), 0L);
    fRTEI(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &OscBit);
    if (withWakeUp)
        fRTEI(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &WakeUp);
    if (!SBBExcitation.run(prot, lim, expo, slice))
        return SBBExcitation.getNLSStatus();
    // The dwell time is in ns and the start in us, hence the factor 0.001. For 178 columns of 3900
    // ns the readout lasts 694.2 us, and rounding up to 695 keeps the closing phase event from
    // falling inside the sampling.
    const long readoutEnd =
        ADC01_lStart +
        static_cast<long>(std::ceil(static_cast<double>(sADC01.getDwellTime()) * sADC01.getColumns() * 0.001));
    // A refused insertion is kept by the real-time system and reported by the block's finish.
    insert(GS_03_lStart, sGS_03, SEQ::AXIS_SLICE);
    insert(GS_05_lStart, sGS_05, SEQ::AXIS_SLICE);
    insert(TAB01_lStart, sTAB01, SEQ::AXIS_PHASE);
    insert(TAB03_lStart, sTAB03, SEQ::AXIS_SLICE);
    fRTEI(ADC01_lStart, &sADC01zSet, nullptr, &sADC01);
    fRTEI(readoutEnd, &sADC01zNeg);
    insert(TAB02_lStart, sTAB02, SEQ::AXIS_PHASE);
    insert(TAB04_lStart, sTAB04, SEQ::AXIS_SLICE);
    insert(GR_02_lStart, sGR_02, SEQ::AXIS_READOUT);
    insert(GR_04_lStart, sGR_04, SEQ::AXIS_READOUT);
    insert(GR_RO_lStart, sGR_RO, SEQ::AXIS_READOUT);
    insert(GR_sp.getStartTime(), GR_sp, SEQ::AXIS_READOUT);
    // The end of the kernel: the last lobe's ramp-down.
    fRTEI(FINISH_lStart);
    const Status finished = fRTEBFinish();
    if (status::isFailure(finished)) {
        seqtrace::errorLine(functionName, "fRTEBFinish [*0010*]");
        return finished;
    }
    const Status filled = fSBBFillTimeRun(mySeqLoop.getlTRFill());
    if (status::isFailure(filled))
        return filled;
    // Waiting here holds the next gate query back until the real-time system has caught up with
    // this block; without it the gate would be read too early.
    if (withWakeUp)
        fRTWaitForWakeup();
    return finished;
}

// The respiratory gate (controller build): outside it, lines within the gated ellipse of k-space are played with the
// readout switched off and repeated; lines outside the ellipse are recorded whatever the breath does. The check plays
// no breath: it reads the gate open.
bool readoutGatedOut(const MrProt& prot, long lKernelMode, const Encoding& e)
{
    // A gate status of 0 counts as outside the gate.
    bool outside = lKernelMode != kernelmode::check && sPMU.getGateStatus(SEQ::SIGNAL_RESPIRATION) == 0;
    const long p = prot.specialCard().longs[gatedPercentageEntry];
    if (p != 0) {
        const double u = static_cast<double>(e.partition - lCenterPartition) /
                         static_cast<double>(std::max(lPartitionsToMeasure - lCenterPartition, lCenterPartition));
        const double v = static_cast<double>(e.line - lCenterLine) /
                         static_cast<double>(std::max(lLinesToMeasure - lCenterLine, lCenterLine));
        // An entry of 50 gives the bound 1.0 and an entry of 75 gives 0.5. An entry of 0 skips
        // this test, so the gate alone decides for every line.
        outside = outside && u * u + v * v <= 2.0 * (1.0 - static_cast<double>(p) / percent);
    }
    return outside;
}

bool gates(long lKernelMode)
{
    // Preparing scans are muted by the loop: a gate must not switch their readouts on.
    return build::isController && lPhysioMethod == SEQ::METHOD_GATING && lKernelMode != kernelmode::preparing;
}

Status playOnce(MrProt* prot, SeqLim* lim, SeqExpo* expo, long lKernelMode, long lSlice, long lLine, bool& repeat)
{
    // Set before the reordering is asked for anything about this line.
    Reorder.setIsLastAcquisition(header().getCacq() == prot->averages - 1);
    const Encoding e = encodingOf(lKernelMode, lLine);
    const bool gated = gates(lKernelMode);
    repeat = false;
    if (gated) {
        repeat = readoutGatedOut(*prot, lKernelMode, e);
        // Written on every gated pass, so the readout that a closed gate switched off is switched
        // on again once the line is accepted.
        fRTSetReadoutEnable(repeat ? 0 : 1);
    }
    sSLICE_POS* slice = &asSLC[lSlice];
    if ((lim->getSeqDebugMode() & runTraceBits) == runTraceBits)
        SEQ_TRACE_INFO("%s: (slice=%ld, reorderindex=%ld, partition=%ld, line=%ld) ", functionName,
                       slice->getSliceIndex(), lLine, e.partition, e.line);
    if (prot->fastImaging().rfSpoiling) {
        const Status s = rfSpoil.verify(prot, lim, lSlice, lSlice, functionName);
        if (status::isFailure(s))
            return s;
    }
    Status s = encode(prot, *slice, e);
    if (s != status::ok)
        return s;
    setHeader(*prot, lKernelMode, lLine, e);
    applySpoilPhase(*prot);
    s = runSaturations(prot, lim, expo, slice);
    if (s != status::ok)
        return s;
    // Indices 0 to 20 are played without a wake-up, even when gating is on.
    return playEventBlock(prot, lim, expo, slice, gated && lLine > lastIndexWithoutWakeUp);
}

} // namespace

// A repeat plays the complete call again, with saturations, excitation and TR fill, so the
// magnetisation sees an unbroken train of pulses while the gate is closed. The loop ends when the
// line is accepted or a step fails; where gating does not apply, it runs once.
Status fSEQRunKernel(MrProt* prot, SeqLim* lim, SeqExpo* expo, long lKernelMode, long lSlice, long, long lLine)
{
    bool repeat = false;
    Status s = status::ok;
    do {
        s = playOnce(prot, lim, expo, lKernelMode, lSlice, lLine, repeat);
        if (status::isFailure(s))
            return s;
    } while (repeat);
    return s;
}
