#pragma once
// The kernel's traces: the gates of its debug mask and the lines of its dumps. Nothing is written while the
// preparation is a trial of the host's limit search.

class SeqLim;

namespace zeb_kernel {

// Gates of the debug mask held by SeqLim: all bits of a gate must be set.
constexpr unsigned long gateRunning = 0x80001;      // "... running" at the start of calculateTiming and prep
constexpr unsigned long gateFinished = 0x80002;     // "... finished" at their successful end
constexpr unsigned long gateImports = 0x80004;      // the imported-parameter dump and the banner of prep
constexpr unsigned long gateResults = 0x80008;      // the exported-parameter dump
constexpr unsigned long gateIntermediate = 0x80020; // the intermediate results of calculateTiming

bool isBinarySearch(const SeqLim* pSeqLim);
// The gate's bits are all set and no limit search runs.
bool isGateOpen(const SeqLim* pSeqLim, unsigned long gate);
// One trace line of information severity, formatted like printf.
void traceLine(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

} // namespace zeb_kernel
