#pragma once
// One timing calculation of the time-of-flight kernel: what its steps hand on, its failure and chart helpers, and the
// steps that time the encoding tables, the slice refocusing and the fill times.

#include "src/sequences/kad_orm/Globals.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "src/common/Trace.h"

namespace kad_orm_timing {

constexpr const char* functionName = "fSEQCalculateKernel";

// Debug-mask bits: timing chart and traces in a limit search; pulse and readout details.
constexpr unsigned long chartBits = 0x210;
constexpr unsigned long detailBits = 0x220;

// Readout: before the flat top of the readout gradient, this much margin (us).
constexpr long readoutLeadIn_us = 10;

struct Context
{
    MrProt* prot;
    SeqLim* lim;
    SeqExpo* expo;
    long sbbTime;
    long rampTime;
    double maxAmpl;
    double minRiseTime;
    long dwell = 0; // ns per column
    long columns = 0;
    long centre = 0; // centre column
    double roAmplitude = 0.0;
    long roRamp = 0;

    bool hasBits(unsigned long bits) const { return (lim->getSeqDebugMode() & bits) == bits; }
    bool chart() const { return hasBits(chartBits); }
    long flowComp() const { return prot->flowCompensation()[0]; }
    bool is3D() const { return prot->kSpace().dimension == SEQ::DIM_3; }
    long echoTime() const { return ADC01_lStart + centre * dwell / 1000; }
    long rfEnd() const { return SBBExcitation.getlStartTimeInEventBlock() + SBBExcitation.getlRFLockTime(); }
};

// A failure of the calculation: silent in a limit search unless the chart is asked for.
inline Status fail(const Context& c, Status s, const char* format, long a = 0, long b = 0)
{
    if (c.lim->isContextPrepForBinarySearch() && !c.chart())
        return s;
    SEQ_TRACE_ERROR(format, functionName, a, b);
    return s;
}

inline Status eventStatus(const sGRAD_PULSE_BASE& event)
{
    return event.getNLSStatus();
}

// The empty cells of the timing chart.
constexpr const char* dots = ". . . . . . . .";
constexpr const char* column = ". . . . . . . . . . .";

enum class ChartColumn
{
    Phase,
    Read,
    Slice,
};

// A lobe's line of the timing chart, when the chart is asked for.
void chartGradient(const Context& c, const char* label, long start, const sGRAD_PULSE_BASE& g, ChartColumn where);
void setLobeLimits(sGRAD_PULSE_BASE& lobe, double maxAmpl, double riseTime);

Status preparePhaseTables(Context& c);
Status preparePartitionTables(Context& c);
Status prepareSliceRefocusing(Context& c);
Status fitFillTimes(Context& c);

} // namespace kad_orm_timing
