#pragma once
// Installs the shared gradient-echo dialog handlers on a sequence's parameters (host only). The sequences differ in
// which of them they take and in a few handlers of their own, which the choice names.

#include "src/dialog/GradientEchoHandlers.h"

class SeqLim;

struct GradientEchoDialogChoice
{
    // The standard sequence type: the get-limits handlers of TR, the segments and the acquisition windows, the
    // availability of the phases and of the fat-saturation mode, the window's tool tip.
    bool standardType;
    // The trigger card's "sig_mode1" and "acq_win1" get the shared handlers (else the sequence hooks them itself).
    bool triggerCard;
    bool captureCycleWindow; // the card also has "acq_win1_for_Capture_RR"
    bool sharedTRLimits;     // TR takes the shared get-limits handler (else one of the sequence's own)
    bool multiSliceModeSolver;
    LongLink::PFctSetValue contrastsSetValue; // nullptr: the contrasts keep their handler
    DoubleLink::PFctSolve bandwidthSolve;     // "bw.0"
    SelectionLink::PFctSolve sigMode1Solve;   // with the trigger card
    DoubleLink::PFctSolve echoTimeSolve;      // "te.0"; nullptr: none
    SelectionLink::PFctSolve dimensionSolve;  // "dim", given the handler it replaces; nullptr: the shared one
};

// Looks every link up first, then registers the handlers; below 0.5 T (`lowField`) it also creates the
// water-excitation offset "seq_res5".
void installGradientEchoHandlers(SeqLim& lim, const GradientEchoDialogChoice& choice, bool lowField);
