#pragma once
// The conflict solvers of the gradient-echo sequences (host only). When the operator's change leaves a protocol that
// does not prepare, the solver of the changed parameter either hands the conflict to the editor's solver for its kind,
// or proposes changes of other parameters itself, applies them and tries the protocol with the sequence's trial
// preparation. The answer is solve_answer::solved (129) or notSolved (0).

#include "src/dialog/GradientEchoHandlers.h"

unsigned phaseStabSolveHandler(SwitchLink* link, char** message, const void* memory, const MrProt* orig, long index);
unsigned segmentsSolveHandler(LongLink* link, char** message, const void* memory, const MrProt* orig, long index);
unsigned selectionSolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index);
unsigned contrastsSolveHandler(LongLink* link, char** message, const void* memory, const MrProt* orig, long index);
unsigned invSolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index);
unsigned dbSolveHandler(SwitchLink* link, char** message, const void* memory, const MrProt* orig, long index);
unsigned matrixSolveHandler(LongLink* link, char** message, const void* memory, const MrProt* orig, long index);
unsigned bwSolveHandler(DoubleLink* link, char** message, const void* memory, const MrProt* orig, long index);
unsigned slOSSolveHandler(DoubleLink* link, char** message, const void* memory, const MrProt* orig, long index);
unsigned boolParamSolveHandler(SwitchLink* link, char** message, const void* memory, const MrProt* orig, long index);

unsigned excitPulseSolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig,
                                long index);
unsigned flowCompSolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index);
// Answers 27 when the handler it replaced solved the conflict, else as solveDimensionChange.
unsigned dimSolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index);
// A changed dimension: in 3D the slice's flow compensation goes, and a segmented protocol goes to one segment without
// inversion, saturation recovery and dark blood; then the protocol is tried, else the standard solver runs.
unsigned solveDimensionChange(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index);
unsigned msmSolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index);

// How the physiological-mode solver treats the acquisition window of a cardiac signal once the sequential mode is set:
// fitted to what the protocol needs, or left as it is.
enum class AcquisitionWindowFit
{
    fitToProtocol,
    keep,
};
unsigned solvePhysiologicalMode(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index,
                                AcquisitionWindowFit fit);

// Proposals: each writes its entry when there is a record with room for it, applies the change to the edited protocol
// and answers whether it took.
bool fProposeInversionChange(MrUILinkBase* link, char** message, const MrProt* orig, long* proposals);
bool fProposeInversionChange2(MrUILinkBase* link, char** message, const MrProt* orig, long* proposals);
bool fProposeDarkBloodOff(MrUILinkBase* link, char** message, const MrProt* orig, long* proposals);
bool fProposeSegments(MrUILinkBase* link, char** message, const MrProt* orig, long target, long* proposals);
