#pragma once
// Names shared by the sources of the flow-compensated kernels: debug-mask bits, the trace path and time bounds.

namespace fc_kernel {

// Bits of the family's debug mask.
constexpr long debugPhaseStab = 0x08;   // phase-stabilisation placement and flow-encoding print-outs
constexpr long debugPerformance = 0x40; // gradient performance, heart phase of the segmented runs
constexpr long debugLines = 0x80;       // line and partition per line, the reordering dump

// Printed before debug lines; the extension of the source file follows.
constexpr const char* sourcePath = "src/kernels/flow_compensated/FCKernel";

// Bits of the kernel mode the loop hands the kernel that ask for the k-space centre line.
constexpr long kernelModeCentreLine = 0x02;
constexpr long kernelModePhaseCorrection = 0x10;

// Upper bound of the increment rounding of event times.
constexpr double maxTime_us = 3.6e9;
// Phases wrap at this many degrees (RF spoiling).
constexpr double spoilPhaseWrap = 360000.0;
constexpr double spoilIncrementStep = 50.0;

} // namespace fc_kernel
