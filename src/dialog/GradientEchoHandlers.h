#pragma once
// The dialog handlers of the gradient-echo sequences (host only). Most of them matter under respiratory triggering,
// where the segments, the acquisition window and TR are tied together: the segments of one trigger must fill the
// window. A chaining handler calls the handler it replaced first; those are kept in `replacedHandlers`, which the
// sequence fills when it registers the handlers.

#include "platform/dialog/Solvers.h"
#include "platform/dialog/UILink.h"

using LongLink = MrUILinkLimited<long>;
using DoubleLink = MrUILinkLimited<double>;
using SelectionLink = MrUILinkSelection<unsigned>;
using SwitchLink = MrUILinkSelection<bool>;

struct ReplacedHandlers
{
    DoubleLink::PFctSetValue trSetValue = nullptr;
    DoubleLink::PFctGetLimits trGetLimits = nullptr;
    LongLink::PFctSetValue contrastsSetValue = nullptr;
    LongLink::PFctSetValue segmentsSetValue = nullptr;
    LongLink::PFctGetLimits segmentsGetLimits = nullptr;
    LongLink::PFctSetValue acqWinSetValue = nullptr;
    LongLink::PFctGetLimits acqWinGetLimits = nullptr;
    LongLink::PFctGetToolTipId acqWinToolTip = nullptr;
    LongLink::PFctSetValue acqWinCaptureRRSetValue = nullptr;
    LongLink::PFctGetLimits acqWinCaptureRRGetLimits = nullptr;
    SelectionLink::PFctSetValue sigMode1SetValue = nullptr;
    DoubleLink::PFctGetLimits slOSGetLimits = nullptr;
    LongLink::PFctGetLimits ipsGetLimits = nullptr;
    LongLink::PFctIsAvailable physPhasIsAvailable = nullptr;
    LongLink::PFctSolve matrixSolve = nullptr;
    SelectionLink::PFctSolve dimSolve = nullptr;
};
extern ReplacedHandlers replacedHandlers;

// Get-limits handlers.
bool segmentsGetLimitsHandler(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& searchMode,
                              long index);
bool acqWinGetLimitsHandler(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& searchMode,
                            long index);
bool acqWinCaptureRRGetLimitsHandler(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& searchMode,
                                     long index);
bool trGetLimitsHandler(DoubleLink* link, mrstd::vector<MrLimit<double>>& limits, unsigned long& searchMode,
                        long index);
bool slOSGetLimitsHandler(DoubleLink* link, mrstd::vector<MrLimit<double>>& limits, unsigned long& searchMode,
                          long index);
bool ipsGetLimitsHandler(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& searchMode, long index);

// Availability, options and tool tip.
bool physPhasIsAvailableHandler(LongLink* link, long index);
unsigned acqWinGetToolTipIdHandler(LongLink* link, char* arg[], long index);
bool fatSatModeGetOptionsHandler(SelectionLink* link, mrstd::vector<unsigned>& options, unsigned long& searchMode,
                                 long index);
bool fatSatModeIsAvailableHandler(SelectionLink* link, long index);

// Set-value handlers.
unsigned sigMode1SetValueHandler(SelectionLink* link, unsigned value, long index);
long acqWinSetValueHandler(LongLink* link, long value, long index);
long acqWinCaptureRRSetValueHandler(LongLink* link, long value, long index);
double trSetValueHandler(DoubleLink* link, double value, long index);
long contrastsSetValueHandler(LongLink* link, long value, long index);
long segmentsSetValueHandler(LongLink* link, long value, long index);

// The water-excitation offset "seq_res5" (Hz), a parameter of the sequence's own.
unsigned seqRes5GetLabelIdHandler(DoubleLink* link, char* arg[], long index);
unsigned seqRes5GetUnitIdHandler(DoubleLink* link, char* arg[], long index);
bool seqRes5IsAvailableHandler(DoubleLink* link, long index);
bool seqRes5GetLimitsHandler(DoubleLink* link, mrstd::vector<MrLimit<double>>& limits, unsigned long& searchMode,
                             long index);
double seqRes5GetValueHandler(DoubleLink* link, long index);
double seqRes5SetValueHandler(DoubleLink* link, double value, long index);

// After a change of the physiological mode, the acquisition window or TR: the segments that fill the respiratory
// window. Each returns what the replaced handler returned (the value passed when there is none).
unsigned fAdaptSegmentsToAcqWindowU(SelectionLink* link, unsigned value, long index,
                                    SelectionLink::PFctSetValue replaced);
long fAdaptSegmentsToAcqWindowL(LongLink* link, long value, long index, LongLink::PFctSetValue replaced);
double fAdaptSegmentsToAcqWindowD(DoubleLink* link, double value, long index, DoubleLink::PFctSetValue replaced);
