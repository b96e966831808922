// Diagnostic output of the flow-compensated kernel: the dump after preparation, the start times and the address.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"

#include <iostream>

namespace {

// Ramp-up, duration and amplitude of a lobe under its start-time line.
void detail(std::ostream& out, const sGRAD_PULSE_BASE& g)
{
    // No newline is written ahead of this line, so it relies on withDetail having just ended the
    // start-time line.
    out << "                                  : " << g.getRampUpTime() << ' ' << g.getDuration() << ' '
        << g.getAmplitude() << '\n';
}

// Writes two lines for one lobe. It takes the base class by reference, so the readout gradients
// and the trapezoids share it, and the label must bring its own colon.
void withDetail(std::ostream& out, const char* label, const sGRAD_PULSE_BASE& g)
{
    out << label << g.getStartTime() << '\n';
    detail(out, g);
}

} // namespace

// Prints the members as they stand and calculates nothing, so an event that the current protocol
// did not prepare shows whatever its object still holds. The stream is returned for chaining and
// is not flushed here.
std::ostream& operator<<(std::ostream& out, const SeqBuildBlockZEBFCKernel& k)
{
    // Only the first excitation block is dumped, although runTiming picks the block by segment;
    // with several segments the others do not appear.
    const SeqBuildBlockHadamard& e = k.m_SBBExcitation[0];
    out << "Dump of (some) Kernel variables" << '\n'
        << "not much information here yet..........." << '\n'
        << "m_dEnergyPerRequest_Ws            :" << k.m_dEnergyPerRequest_Ws << '\n'
        << "m_Asymmetry                       :" << k.m_Asymmetry << '\n'
        << "m_duration                        :" << k.m_duration << '\n'
        << "m_echostart                       :" << k.m_echostart << '\n'
        << "m_echostart2                      :" << k.m_echostart2 << '\n'
        << "m_GradMaxAmpl                     :" << k.m_GradMaxAmpl << '\n'
        << "m_GradMinRiseTime                 :" << k.m_GradMinRiseTime << '\n'
        << "m_KernelTimeBasic                 :" << k.m_KernelTimeBasic << '\n'
        << "m_LineCounter                     :" << k.m_LineCounter << '\n'
        << "m_lSBBDurationPerRequest_us       :" << k.m_lSBBDurationPerRequest_us << '\n'
        << "m_PartitionCounter                :" << k.m_PartitionCounter << '\n'
        << "m_PhaseStabDephase.getStartTime() :" << k.m_PhaseStabDephase.getStartTime() << '\n'
        << "m_PhaseStabReadout.getStartTime() :" << k.m_PhaseStabReadout.getStartTime() << '\n'
        << "m_PhaseStabRO.getStartTime()      :" << k.m_PhaseStabRO.getStartTime() << '\n'
        << "m_PhaseStabilizationBeforeROSelected  :" << k.m_PhaseStabilizationBeforeROSelected << '\n'
        << "m_PhaseStabilizationBeforeROAllowed   :" << k.m_PhaseStabilizationBeforeROAllowed << '\n'
        << "m_PhaseStabEarlyReadout.getStartTime():" << k.m_PhaseStabEarlyReadout.getStartTime() << '\n'
        << "m_PhaseStabEarlyRO.getStartTime()     :" << k.m_PhaseStabEarlyRO.getStartTime() << '\n'
        << "m_SBBExcitation[0].getlStartTimeInEventBlock() :" << e.getlStartTimeInEventBlock() << '\n'
        << "m_SBBExcitation[0].getlRFCenterTime() :" << e.getlRFCenterTime() << '\n'
        << "m_RFPrevSliceNormalCor            :" << k.m_RFPrevSliceNormalCor << '\n'
        << "m_RFPrevSliceNormalSag            :" << k.m_RFPrevSliceNormalSag << '\n'
        << "m_RFPrevSliceNormalTra            :" << k.m_RFPrevSliceNormalTra << '\n'
        << "m_RFPrevSlicePosCor               :" << k.m_RFPrevSlicePosCor << '\n'
        << "m_RFPrevSlicePosSag               :" << k.m_RFPrevSlicePosSag << '\n'
        << "m_RFPrevSlicePosTra               :" << k.m_RFPrevSlicePosTra << '\n'
        << "m_RFSpacing                       :" << k.m_RFSpacing << '\n'
        << "m_RFSpoilIncrPrevSlice            :" << k.m_RFSpoilIncrPrevSlice << '\n'
        << "m_RFSpoilPhase                    :" << k.m_RFSpoilPhase << '\n'
        << "m_RFSpoilPhasePrevSlice           :" << k.m_RFSpoilPhasePrevSlice << '\n'
        << "m_SegmentCounter                  :" << k.m_SegmentCounter << '\n'
        << "m_Segments                        :" << k.m_Segments << '\n'
        << "m_SliceCounter                    :" << k.m_SliceCounter << '\n'
        << "m_SliceIndex                      :" << k.m_SliceIndex << '\n'
        << "m_Readout.getStartTime()          :" << k.m_Readout.getStartTime() << '\n'
        << "m_Readout2.getStartTime()         :" << k.m_Readout2.getStartTime() << '\n';
    // m_RO2 and the four m_ROComp2 lobes are printed for any number of contrasts. prepROGradient
    // leaves them untouched unless there are two, so with one contrast their numbers say nothing
    // about what is played.
    withDetail(out, "m_RO.getStartTime()               :", k.m_RO);
    withDetail(out, "m_RO2.getStartTime()              :", k.m_RO2);
    withDetail(out, "m_ROComp.getStartTime()           :", k.m_ROComp);
    withDetail(out, "m_ROComp2.getStartTime()          :", k.m_ROComp2);
    withDetail(out, "m_ROComp2a.getStartTime()         :", k.m_ROComp2a);
    withDetail(out, "m_ROComp2b.getStartTime()         :", k.m_ROComp2b);
    withDetail(out, "m_ROComp2c.getStartTime()         :", k.m_ROComp2c);
    // Without flow compensation prepROGradient gives this lobe no duration and no amplitude, and
    // m_ROComp alone prephases the readout. Zeros here are then the expected output.
    withDetail(out, "m_RODephas.getStartTime()         :", k.m_RODephas);
    out << "m_SRF01[0].getStartTime()         :" << k.m_SRF01[0].getStartTime() << '\n';
    withDetail(out, "m_SSComp.getStartTime()           :", k.m_SSComp);
    // prepSpoil chooses the spoiler's axis: slice in 2D with several segments or velocity
    // encodings, readout otherwise. The axis is therefore named just ahead of the spoiler's times;
    // any other axis prints no line.
    if (k.m_SSpoil.getAxis() == SEQ::AXIS_READOUT)
        out << " AXIS_READOUT" << '\n';
    else if (k.m_SSpoil.getAxis() == SEQ::AXIS_SLICE)
        out << " AXIS_SLICE" << '\n';
    withDetail(out, "m_SSpoil.getStartTime()           :", k.m_SSpoil);
    withDetail(out, "m_SSRefoc.getStartTime()          :", k.m_SSRefoc);
    // The encoding tables get their start times only, without the line of ramp, duration and
    // amplitude.
    out << "m_TAB3D.getStartTime()            :" << k.m_TAB3D.getStartTime() << '\n'
        << "m_TAB3DRefoc.getStartTime()       :" << k.m_TAB3DRefoc.getStartTime() << '\n'
        << "m_TABPE.getStartTime()            :" << k.m_TABPE.getStartTime() << '\n'
        << "m_TABPERefoc.getStartTime()       :" << k.m_TABPERefoc.getStartTime() << '\n';
    return out;
}

// Takes nothing from the stream and leaves the kernel unchanged, so a chained extraction goes on
// at the same position.
std::istream& operator>>(std::istream& in, SeqBuildBlockZEBFCKernel&)
{
    return in;
}

// Writes the start times alone to standard output. Unlike the dump operator it has no choice of
// stream and leaves out durations, amplitudes and counters.
void SeqBuildBlockZEBFCKernel::printstarttimes() const
{
    struct Entry
    {
        // Points to a string literal, which outlives the table, so nothing has to be copied or
        // freed.
        const char* label;
        // The braces of the table reject narrowing conversions: a getter that returned a
        // floating-point time would not compile here.
        long start;
    };
    // All times are read into the table before the first line is printed. A further event needs
    // one more row and nothing else, because the array takes its size from the rows.
    const Entry entries[] = {
        {"m_Readout.getStartTime()        :", m_Readout.getStartTime()},
        {"m_Readout2.getStartTime()       :", m_Readout2.getStartTime()},
        {"m_RO.getStartTime()             :", m_RO.getStartTime()},
        {"m_RO2.getStartTime()            :", m_RO2.getStartTime()},
        {"m_ROComp.getStartTime()         :", m_ROComp.getStartTime()},
        {"m_ROComp2.getStartTime()        :", m_ROComp2.getStartTime()},
        {"m_ROComp2a.getStartTime()       :", m_ROComp2a.getStartTime()},
        {"m_ROComp2b.getStartTime()       :", m_ROComp2b.getStartTime()},
        {"m_ROComp2c.getStartTime()       :", m_ROComp2c.getStartTime()},
        {"m_RODephas.getStartTime()       :", m_RODephas.getStartTime()},
        {"m_SRF01[0].getStartTime()       :", m_SRF01[0].getStartTime()},
        {"m_SSComp.getStartTime()         :", m_SSComp.getStartTime()},
        {"m_SBBExcitation[0].getlStartTimeInEventBlock() :", m_SBBExcitation[0].getlStartTimeInEventBlock()},
        {"m_SSpoil.getStartTime()         :", m_SSpoil.getStartTime()},
        {"m_SSRefoc.getStartTime()        :", m_SSRefoc.getStartTime()},
        {"m_TAB3D.getStartTime()          :", m_TAB3D.getStartTime()},
        {"m_TAB3DRefoc.getStartTime()     :", m_TAB3DRefoc.getStartTime()},
        {"m_TABPE.getStartTime()          :", m_TABPE.getStartTime()},
        {"m_TABPERefoc.getStartTime()     :", m_TABPERefoc.getStartTime()},
    };
    for (const Entry& entry : entries)
        std::cout << entry.label << entry.start << '\n';
    // The lines above end in a plain newline, so this one flush brings them all out together
    // before the caller goes on.
    std::cout << std::flush;
}

// Identifies the object, not its contents: two kernels can be told apart by it, while their values
// come from the dump operator.
void SeqBuildBlockZEBFCKernel::print() const
{
    // The cast to a void pointer selects the stream's address output. No newline and no flush
    // follow, so the caller ends the line.
    std::cout << static_cast<const void*>(this);
}
