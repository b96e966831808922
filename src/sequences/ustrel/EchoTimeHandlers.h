#pragma once
// The dialog handlers that keep the echo times of a multi-echo protocol in order when the operator adds echoes, moves
// one echo, changes a bandwidth or switches the readout to monopolar (host only).

#include "src/dialog/GradientEchoHandlers.h"

#include <cstddef>

// One echo's TE (us) set through the dialog, rounded up (within_limits::uicRoundUp) or down (uicRoundDown); answers by
// how much the dialog moved it beyond the time asked for, rounded up to 10 us and kept within 0..3600 s.
long teStep(MrUILinkBase* link, long contrast, long time, unsigned long mode);
// The part of teStep that turns a difference in ms into whole us.
long roundedTimeDifference(double differenceInUs);

long swiContrastsSetValueHandler(LongLink* link, long value, long index);
unsigned teSolveHandler(DoubleLink* link, char** message, const void* memory, const MrProt* orig, long index);
unsigned swiBwSolveHandler(DoubleLink* link, char** message, const void* memory, const MrProt* orig, long index);
unsigned roPolaritySolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig,
                                long index);
// Switching susceptibility weighting on proposes the 3D, flow-compensated, standard-shim protocol it needs.
unsigned swiSolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index);
// A changed dimension: the replaced handler's answer when it solved the conflict, else the shared dimension solver's.
unsigned swiDimSolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index);
// Entry 0 of a solve message for a selection shown as text: its label and the two texts, copied into the buffers given
// (of the sizes given; a longer text is cut).
void describeTextChange(SelectionLink* link, char** message, long index, char* oldBuffer, std::size_t oldSize,
                        const char* oldText, char* newBuffer, std::size_t newSize, const char* newText);
template <std::size_t OldSize, std::size_t NewSize>
void describeTextChange(SelectionLink* link, char** message, long index, char (&oldBuffer)[OldSize],
                        const char* oldText, char (&newBuffer)[NewSize], const char* newText)
{
    describeTextChange(link, message, index, oldBuffer, OldSize, oldText, newBuffer, NewSize, newText);
}
