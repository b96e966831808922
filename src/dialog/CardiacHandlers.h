#pragma once
// The dialog handlers of the triggered cine sequences (host build only): solvers handed to the framework's, the
// signal-mode solver of retrospective gating, the limits that the cardiac timing puts on the acquisition window,
// trigger delay and TR, and the set-value wrappers that fit the heart phases to the RR interval after every change
// of a parameter that enters the cardiac timing.

#include "platform/dialog/Solvers.h"

class SeqLim;

struct CardiacDialogSet
{
    bool sharedPhases = false;     // the timing limits and the phase fit count S / N TRs per phase; slice cap
    bool fullSet = true;           // the set-value wrappers, window, delay and TR-interval limits and phase fit
    bool transmitterLimits = true; // the transmitter-amplitude limits of simultaneous excitation
};

// Looks the parameters up and registers the handlers in the editor's order; fillTimes is the sequence's fill-time
// step, which the TI limits and the TI/TR solver run.
void registerCardiacHandlers(SeqLim* lim, const CardiacDialogSet& set, FillTimesFunction fillTimes);

// The signal-mode solver of "sig_mode1": retrospective gating admits one average and no trigger delay.
unsigned fBSolveSigModeConflict(MrUILinkSelection<unsigned>* link, char** message, const void* memory,
                                const MrProt* orig, long index);
