#pragma once
// The dialog handlers of the triggered cine sequences (host build only): solvers handed to the framework's, the
// signal-mode solver of retrospective gating, the limits that the cardiac timing puts on the acquisition window,
// trigger delay and TR, and the set-value wrappers that fit the heart phases to the RR interval after every change
// of a parameter that enters the cardiac timing.

#include "src/dialog/CardiacTimingLimits.h"

#include "platform/dialog/Solvers.h"

class SeqLim;

// The solvers that a flow-encoding cine puts on its selections, its flow encoding's mode and direction, and its
// velocity.
struct FlowEncodingSolvers
{
    MrUILinkSelection<unsigned>::PFctSolve selection = nullptr;
    MrUILinkLimited<long>::PFctSolve velocity = nullptr;
};

struct CardiacDialogSet
{
    bool sharedPhases = false;      // the timing limits and the phase fit count S / N TRs per phase
    bool fullSet = true;            // the set-value wrappers, window, delay and TR-interval limits and phase fit
    bool transmitterLimits = true;  // the transmitter-amplitude limits of simultaneous excitation
    bool sliceCap = true;           // with shared phases: the raw-data slice cap, its "coil_elements" wrapper and the
                                    // slice-group size limits
    bool solversPassMemory = false; // the segments and double-parameter solvers hand on the memory they receive
    cardiac_dialog::TimingCeilings ceilings;
    // A flow-encoding cine: these solvers, and phase fits also on the flow encoding's mode, velocity and direction;
    // no solvers of its own for fat and water saturation, contrasts, inversion and TI.
    const FlowEncodingSolvers* flowEncoding = nullptr;
};

// Looks the parameters up and registers the handlers in the editor's order; fillTimes is the sequence's fill-time
// step, which the TI limits and the TI/TR solver run.
void registerCardiacHandlers(SeqLim* lim, const CardiacDialogSet& set, FillTimesFunction fillTimes);

// The signal-mode solver of "sig_mode1": retrospective gating admits one average and no trigger delay.
unsigned fBSolveSigModeConflict(MrUILinkSelection<unsigned>* link, char** message, const void* memory,
                                const MrProt* orig, long index);

// The contrasts solver handed to the framework's: a solution that lists no change is no solution.
unsigned fBSolveContrastsConflict(MrUILinkLimited<long>* link, char** message, const void* memory, const MrProt* orig,
                                  long index);
