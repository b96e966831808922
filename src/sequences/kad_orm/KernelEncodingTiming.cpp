// The encoding side of the time-of-flight kernel's timing: the phase and partition tables with their rewinders, the
// slice refocusing (optionally flow compensated) and the TE and TR fills.

#include "src/sequences/kad_orm/KernelTimingSteps.h"

#include "platform/events/EventStatus.h"
#include "platform/events/GradientSolvers.h"
#include "src/common/RasterRounding.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace kad_orm_timing {

namespace {

constexpr long emptyPartitionLobe_us = 10;

// Sizes a table for the longer side of k-space, so that the outermost step fits in either
// direction. For 192 lines with the centre at 64 this is max(129, 65) = 129.
long tableCount(long toMeasure, long centre)
{
    return std::max(toMeasure - centre + 1, centre + 1);
}

// An encoding lobe that ends when the readout's ramp-up ends, and its rewinder from the readout's end.
long encodingStart(const sGRAD_PULSE_BASE& table)
{
    // The duration covers ramp-up and flat top but not the ramp-down, which is why both are
    // subtracted. With the ADC at 3000, a duration of 500 and a ramp-down of 100, the lobe starts
    // at 2400 less the lead-in.
    return fRoundUpToGradientRaster(static_cast<double>(ADC01_lStart)) - table.getRampDownTime() - table.getDuration() -
           readoutLeadIn_us;
}

long rewinderStart(const Context& c)
{
    // The dwell time is in ns: 178 columns of 5000 ns last 890 us, so an ADC start of 3000 puts
    // the rewinder at 3890. Rounding up keeps it clear of the last sample.
    return fRoundUpToGradientRaster(static_cast<double>(ADC01_lStart) +
                                    static_cast<double>(c.dwell) * c.columns * 0.001);
}

long endOf(long start, const sGRAD_PULSE_BASE& g)
{
    return start + g.getTotalTime();
}

} // namespace

// Needs the ADC start and the column layout from the readout steps. The rewinder uses the same
// count and limits in the opposite direction, so that it can undo any step of the first table.
Status preparePhaseTables(Context& c)
{
    const long count = tableCount(lLinesToMeasure, lCenterLine);
    // Rise time per unit of amplitude, twice that of the partition tables. With a ramp time of 300
    // us and a maximum of 20 mT/m it is 30 us per mT/m, against 15 there.
    const double riseTime = 2.0 * static_cast<double>(c.rampTime) / c.maxAmpl;
    setLobeLimits(sTAB01, c.maxAmpl, riseTime);
    if (!sTAB01.prepPEShortestTime(c.prot, SEQ::DIR_ASCENDING, 0.0, count) || !sTAB01.check())
        return eventStatus(sTAB01);
    TAB01_lStart = encodingStart(sTAB01);
    chartGradient(c, "T01", TAB01_lStart, sTAB01, ChartColumn::Phase);
    // The table is placed backwards from the readout, so a TE that is too short shows up as a
    // start before the RF pulse has ended.
    if (TAB01_lStart < c.rfEnd())
        return fail(c, status::negativeTEFill, "%s: SEQU__NEGATIV_TEFILL from TAB01/SBBEx ");
    setLobeLimits(sTAB02, c.maxAmpl, riseTime);
    if (!sTAB02.prepPEShortestTime(c.prot, SEQ::DIR_DESCENDING, 0.0, count) || !sTAB02.check())
        return eventStatus(sTAB02);
    TAB02_lStart = rewinderStart(c);
    chartGradient(c, "T02", TAB02_lStart, sTAB02, ChartColumn::Phase);
    return status::ok;
}

// There is no test against the RF pulse here: the slice refocusing lies between the two, and its
// step compares its own end with TAB03_lStart.
Status preparePartitionTables(Context& c)
{
    if (c.is3D()) {
        const long count = tableCount(lPartitionsToMeasure, lCenterPartition);
        const double riseTime = static_cast<double>(c.rampTime) / c.maxAmpl;
        setLobeLimits(sTAB03, c.maxAmpl, riseTime);
        setLobeLimits(sTAB04, c.maxAmpl, riseTime);
        if (!sTAB03.prep3DShortestTime(c.prot, SEQ::DIR_ASCENDING, 0.0, count))
            return eventStatus(sTAB03);
        if (!sTAB04.prep3DShortestTime(c.prot, SEQ::DIR_DESCENDING, 0.0, count))
            return eventStatus(sTAB04);
    } else {
        // 2D: empty partition lobes, placed and checked as the tables of 3D are; prep3D then gives them no moment.
        if (!sTAB03.prepAmplitude(emptyPartitionLobe_us, emptyPartitionLobe_us, emptyPartitionLobe_us, 0.0))
            return eventStatus(sTAB03);
        if (!sTAB04.prepAmplitude(emptyPartitionLobe_us, emptyPartitionLobe_us, emptyPartitionLobe_us, 0.0))
            return eventStatus(sTAB04);
    }
    TAB03_lStart = encodingStart(sTAB03);
    chartGradient(c, "T03", TAB03_lStart, sTAB03, ChartColumn::Slice);
    if (!sTAB03.check())
        return eventStatus(sTAB03);
    TAB04_lStart = rewinderStart(c);
    chartGradient(c, "T04", TAB04_lStart, sTAB04, ChartColumn::Slice);
    if (!sTAB04.check())
        return eventStatus(sTAB04);
    return status::ok;
}

// Places the refocusing forwards from the excitation, whereas the tables were placed backwards
// from the readout. It must therefore run after preparePartitionTables, whose TAB03_lStart is the
// limit for the last lobe.
Status prepareSliceRefocusing(Context& c)
{
    const GradAxisDataForSBBExcitation gs = SBBExcitation.getGSData();
    if (c.chart())
        std::printf("%8ld  EXC . . .   %s  . . . . .  %s  %s  %5.2f/%4ld/%5d/%4ld  . . . . . .\n",
                    SBBExcitation.getlStartTimeInEventBlock(), dots, column, column, gs.getdLastAmplitude(),
                    gs.getlFirstRampUpTime(), -1, gs.getLastRampDownTime());
    setLobeLimits(sGS_03, c.maxAmpl, c.minRiseTime);
    setLobeLimits(sGS_05, c.maxAmpl, c.minRiseTime);
    const long fc = c.flowComp();
    // With flow compensation along the slice, the excitation block works out both lobes. Otherwise
    // sGS_03 alone carries the refocusing moment and sGS_05 gets zero length, which the kernel
    // leaves out when it inserts the lobes.
    if (fc == SEQ::FLOW_COMPENSATION_READ_SLICE || fc == SEQ::FLOW_COMPENSATION_SLICE) {
        if (!SBBExcitation.calculateShortestFlowCompGradients(c.prot, c.lim, &sGS_03, &sGS_05, 0.0, SEQ::AXIS_SLICE,
                                                              1.0))
            return fail(c, SBBExcitation.getNLSStatus(), "%s: SBBExcitation.calculateShortestFlowCompGradients failed");
    } else {
        if (!sGS_03.prepSymmetricTOTShortestTime(gs.getdRequiredRefocusingMoment()) || !sGS_03.check())
            return eventStatus(sGS_03);
        if (!sGS_05.prepAmplitude(0, 0, 0, 0.0))
            return eventStatus(sGS_05);
    }
    if (!SBBExcitation.checkGradients(c.prot, c.lim))
        return fail(c, SBBExcitation.getNLSStatus(), "%s: SBBExcitation.checkGradients failed");
    // The first lobe begins where the slice selection gradient has finished, and the second where
    // the first has ramped down.
    GS_03_lStart = SBBExcitation.getlStartTimeInEventBlock() + gs.getlBusyTime();
    chartGradient(c, "GS3", GS_03_lStart, sGS_03, ChartColumn::Slice);
    if (!sGS_03.prep() || !sGS_03.check())
        return eventStatus(sGS_03);
    GS_05_lStart = GS_03_lStart + sGS_03.getTotalTime();
    chartGradient(c, "GS5", GS_05_lStart, sGS_05, ChartColumn::Slice);
    if (!sGS_05.prep() || !sGS_05.check())
        return eventStatus(sGS_05);
    const long end = GS_05_lStart + sGS_05.getTotalTime();
    // The refocusing lobes and TAB03 are played on the same axis and must not overlap. Touching is
    // allowed: an end of 2400 passes with a table start of 2400, and 2410 fails.
    if (end > TAB03_lStart)
        return fail(c, status::negativeTEFill, "%s: SEQU__NEGATIV_TEFILL from GS05/TAB03: %d %d", end, TAB03_lStart);
    if (c.chart())
        std::cout << "EchoTime=" << c.prot->te()[0] << std::endl;
    return status::ok;
}

Status fitFillTimes(Context& c)
{
    // The block lasts until the latest lobe has ramped down, whichever of the rewinders, the
    // readout or the spoiler that is. The kernel uses the same value as the end of its event
    // block.
    FINISH_lStart = std::max({endOf(TAB04_lStart, sTAB04), endOf(TAB02_lStart, sTAB02), endOf(GR_RO_lStart, sGR_RO),
                              endOf(GR_sp.getStartTime(), GR_sp)});
    // The time of the other blocks counts towards TR: a kernel of 8000 us with 2000 us of them
    // needs at least 10000 us.
    const long trMin = FINISH_lStart + c.sbbTime;
    if (c.chart())
        SEQ_TRACE_INFO("%s: TRmin = %ld, TR[0] = %ld", functionName, trMin, c.prot->tr()[0]);
    long fill = 0;
    // The kernel later reads its TR fill from mySeqLoop, not from the local variable.
    if (!mySeqLoop.TrTiFillTimes(c.prot, c.lim, c.expo, trMin, 1, 0, 0, FINISH_lStart, c.sbbTime, &fill))
        return fail(c, mySeqLoop.getNLSStatus(), "%s: mySeqLoop.TrTiFillTimes failed");
    return status::ok;
}

} // namespace kad_orm_timing
