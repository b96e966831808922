#pragma once
// Host build only. While the operator edits a protocol, the phase-encoding reference lines of parallel acquisition must
// stay acceptable to the sequence's k-space reordering whenever a parameter that changes the phase-encoding lines
// changes. These handlers move them to the nearest accepted count after such an edit.

class MrProt;
class SeqLim;
class ReorderInfo;

// Which segment-like parameter of the sequence gets a handler.
constexpr long patSegmentParameterTurbo = 4;    // "turbo"
constexpr long patSegmentParameterSegments = 8; // "segments"
// The minimum of reference lines taken for a negative one.
constexpr long patDefaultMinRefLines = 24;

// Keeps the reordering and the minimum of reference lines for the handlers and installs them on "matrix",
// "pat_acc_pe", "readout_fov", "phase_fov", "ph_os", "ph_res", "ppff", "pat", the segment parameter and (get-limits)
// "pat_lines_pe", each keeping the handler it replaced. False without a reordering.
bool fPATRegisterUILinkHandlersForSegmentedSequences(SeqLim* pSeqLim, ReorderInfo* pReorderInfo, long lSegmentParameter,
                                                     long lMinRefLines);

// With parallel acquisition on, moves the protocol's phase-encoding reference lines (at least 4 x the acceleration
// factor) to a count that the reordering accepts: first below the requested count down to the minimum, then above it
// up to the whole k-space, last below the minimum. True when a count was found or parallel acquisition is off. Every
// count tried stays written, so a failed search leaves the one below the last count tried.
bool fPATAdaptNoOfReferenceLines(MrProt* pMrProt, SeqLim* pSeqLim, ReorderInfo* pReorderInfo, long lMinRefLines);
