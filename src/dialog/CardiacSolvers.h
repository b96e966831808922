#pragma once
// The cine dialog's conflict solvers and TR limits that hand the conflict to the framework's solver of its kind
// without a trial preparation (host build only). The cine sequences register them through registerCardiacHandlers;
// the angiography sequences register them on their own links.

#include "platform/dialog/MrLimit.h"
#include "platform/dialog/Solvers.h"

class SeqLim;

// The selection's conflict for the framework's selection solver, at index 0 and without memory.
unsigned fBSolveSelectionConflict(MrUILinkSelection<unsigned>* link, char** message, const void* memory,
                                  const MrProt* orig, long index);

// The double parameter's conflict for the framework's solver, at the index given and without memory.
unsigned fBSolveDoubleParamConflict(MrUILinkLimited<double>* link, char** message, const void* memory,
                                    const MrProt* orig, long index);

// The base resolution's conflict for the framework's solver, with the matrix solver that registerMatrixSolver
// replaced.
unsigned fBSolveMatrixConflict(MrUILinkLimited<long>* link, char** message, const void* memory, const MrProt* orig,
                               long index);

// The TR limits restricted by the framework, from the limits handler that registerTRLimits replaced.
bool fBGetTRLimits(MrUILinkLimited<double>* link, mrstd::vector<MrLimit<double>>& limits, unsigned long& mode,
                   long index);

// Register fBSolveMatrixConflict and fBGetTRLimits on a link (null: nothing) and keep the handler replaced.
void registerMatrixSolver(MrUILinkLimited<long>* matrix);
void registerTRLimits(MrUILinkLimited<double>* tr);
