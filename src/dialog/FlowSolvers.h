#pragma once
// The conflict solvers of the flow-quantification cine (host only). A change of an option under ECG triggering
// first moves TR to the longest that the TR limits offer, and lets the echo time grow by the share of that TR gain
// that falls on one encoded echo; the velocity's conflict goes to the framework's solver with the memory of the
// former state.

#include "src/dialog/CardiacHandlers.h"

unsigned fBSolveFlowSelectionConflict(MrUILinkSelection<unsigned>* link, char** message, const void* memory,
                                      const MrProt* orig, long index);
unsigned fBSolveLongParamConflict(MrUILinkLimited<long>* link, char** message, const void* memory, const MrProt* orig,
                                  long index);

// The two, as the cine handlers take them.
extern const FlowEncodingSolvers flowEncodingSolvers;

// The largest first TE (us) that the standard solver may propose after TR moved from orig's to the edited
// protocol's: the former TE plus the TR gain shared among the encoded echoes of every segment and heart phase.
// Encodings, segments and phases count at least 1.
long flowSelectionTEMost(const MrProt& edited, const MrProt& orig);
