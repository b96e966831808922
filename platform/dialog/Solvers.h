#pragma once
// The editor's conflict solvers and helpers, for the sequences' own dialog handlers. A solver is called when the
// operator's change leaves a protocol that does not prepare: it writes entry 0 of the solve record for the changed
// parameter, makes the changes that let the protocol prepare (echo, repetition and inversion times first), lists them
// in the record, and answers solve_answer::solved or notSolved. What did not help is left for the editor to undo.
//
// Each solver takes three optional callbacks of the sequence:
//   tryProt    the trial preparation; it answers whether the protocol can be prepared and fills the minimum TE of
//              every contrast (16 entries, µs). Without it the trial is Sequence::prepareForBinarySearch.
//   calcTEMin  the partial preparation that computes the minimum TEs alone; used when tryProt is absent.
//   fillTimes  the loop's fill-time evaluation; it answers whether TR and TI fit and hands back the TI and TR the
//              protocol needs (µs).

#include "platform/dialog/UILink.h"
#include "platform/system/Status.h"

constexpr long maxContrastsInTrial = 16;

using TryProtFunction = bool (*)(MrProt* prot, SeqLim* limits, SeqExpo* expo, Sequence* sequence, long* alTEMin);
using CalcTEMinFunction = Status (*)(MrProt* prot, SeqLim* limits, SeqExpo* expo, long* alTEMin);
using FillTimesFunction = bool (*)(MrProt* prot, SeqLim* limits, SeqExpo* expo, long* TIneeded, long* TRneeded);

// Rounding of fSetLongWithinLimits and fSetDoubleWithinLimits: bit 1 up, bit 2 down, neither the nearest value.
// fUICSetWithinLimits speaks its own modes: 5 up, 6 down, any other the nearest value.
namespace within_limits {
constexpr unsigned long nearest = 0;
constexpr unsigned long roundUp = 1;
constexpr unsigned long roundDown = 2;
constexpr unsigned long uicRoundUp = 5;
constexpr unsigned long uicRoundDown = 6;
} // namespace within_limits

// The framework's standard dialog set-up after the sequence has declared its limits: the standard solve handlers that
// every parameter carries from the start use the callbacks given (each may be null). It replaces no handler.
bool fStdImagingInitPost(SeqLim* limits, TryProtFunction tryProt, CalcTEMinFunction calcTEMin,
                         FillTimesFunction fillTimes);

// Sets the parameter tag (element index, or the plain parameter for a negative index) to the allowed value next to
// value, rounded as mode says, through setter when one is given, else through the link's set-value handler. The
// limits are those of the link's current get-limits handler. value is in the editor's unit (ms, mm, ...) and
// receives the value set. Answers false when the parameter does not exist, is not available or has no limits, and,
// when rounding up (down), whether the value set is at least (at most) the value wanted.
bool fUICSetWithinLimits(MrUILinkBase* link, double& value, const char* tag, unsigned long mode, long index,
                         MrUILinkLimited<double>::PFctSetValue setter);
bool fUICSetWithinLimits(MrUILinkBase* link, long& value, const char* tag, unsigned long mode, long index,
                         MrUILinkLimited<long>::PFctSetValue setter);
// The same walk for the sequences that search the limits themselves: with a setter given, the limits come from the
// link's current get-limits handler, a handler that answers false standing for the current value alone.
bool fSetLongWithinLimits(MrUILinkBase* link, long& value, const char* tag, unsigned long mode, long index,
                          MrUILinkLimited<long>::PFctSetValue setter);
bool fSetDoubleWithinLimits(MrUILinkBase* link, double& value, const char* tag, unsigned long mode, long index,
                            MrUILinkLimited<double>::PFctSetValue setter);

// The value within limits that mode rounds value to; false for an empty list. Shared by the setters above.
template <class T> bool fUICRoundWithinLimits(const mrstd::vector<MrLimit<T>>& limits, T& value, unsigned long mode);

// The standard solver: entry 0 is left as the caller wrote it; after the proposals already written (proposals), it
// raises TE, TR and TI as far as the protocol needs, lists those changes and answers solved when the protocol then
// passes the trial. teMost, when given, is the largest first TE (us) it may propose: a protocol that needs the echo
// raised beyond it is not solved.
unsigned fUICStandardSolveHandler(MrUILinkBase* link, char** message, const MrProt* orig, TryProtFunction tryProt,
                                  CalcTEMinFunction calcTEMin, FillTimesFunction fillTimes, long proposals,
                                  const long* teMost);

// Raises TE, TR and TI of the edited protocol as far as it needs to prepare, leaving the parameter `keep` (null: none)
// as it is; answers whether it then prepares. What the standard solver does, also for a new protocol.
bool fUICRaiseTimesToFit(SeqLim* limits, const MrUILinkBase* keep, TryProtFunction tryProt, CalcTEMinFunction calcTEMin,
                         FillTimesFunction fillTimes);

// Appends the TE, TR and TI changes between orig and the edited protocol to the record after entries; answers the
// number of entries then in use. index is the element of TE, TR and TI to compare, or -1 for all of them.
long fUICFormatTETRTIChanges(MrUILinkBase* link, char** message, const void* memory, const MrProt* orig, long entries,
                             long index);

// Solvers by the kind of the parameter changed; each writes entry 0 and hands on to the standard solver.
unsigned fUICSolveBoolParamConflict(MrUILinkSelection<bool>* link, char** message, const void* memory,
                                    const MrProt* orig, long index, TryProtFunction tryProt = nullptr,
                                    CalcTEMinFunction calcTEMin = nullptr, FillTimesFunction fillTimes = nullptr);
unsigned fUICSolveSelectionConflict(MrUILinkSelection<unsigned>* link, char** message, const void* memory,
                                    const MrProt* orig, long index, TryProtFunction tryProt = nullptr,
                                    CalcTEMinFunction calcTEMin = nullptr, FillTimesFunction fillTimes = nullptr);
unsigned fUICSolveLongParamConflict(MrUILinkLimited<long>* link, char** message, const void* memory, const MrProt* orig,
                                    long index, TryProtFunction tryProt = nullptr,
                                    CalcTEMinFunction calcTEMin = nullptr, FillTimesFunction fillTimes = nullptr);
unsigned fUICSolveDoubleParamConflict(MrUILinkLimited<double>* link, char** message, const void* memory,
                                      const MrProt* orig, long index, TryProtFunction tryProt = nullptr,
                                      CalcTEMinFunction calcTEMin = nullptr, FillTimesFunction fillTimes = nullptr);
unsigned fUICSolveSegmentsConflict(MrUILinkLimited<long>* link, char** message, const void* memory, const MrProt* orig,
                                   long index, TryProtFunction tryProt = nullptr, CalcTEMinFunction calcTEMin = nullptr,
                                   FillTimesFunction fillTimes = nullptr);
// Inversion ("inv"): the inversion time is raised to what the loop needs.
unsigned fUICInversionConflict(MrUILinkSelection<unsigned>* link, char** message, const void* memory,
                               const MrProt* orig, long index, TryProtFunction tryProt = nullptr,
                               CalcTEMinFunction calcTEMin = nullptr, FillTimesFunction fillTimes = nullptr);
unsigned fUICDarkBloodConflict(MrUILinkSelection<bool>* link, char** message, const void* memory, const MrProt* orig,
                               long index, TryProtFunction tryProt = nullptr, CalcTEMinFunction calcTEMin = nullptr,
                               FillTimesFunction fillTimes = nullptr);
// Base resolution ("matrix"): the solve handler that the sequence replaced is asked first; a non-zero answer stands.
unsigned fUICSolveBaseResolutionConflict(MrUILinkLimited<long>* link, char** message, const void* memory,
                                         const MrProt* orig, long index, TryProtFunction tryProt,
                                         CalcTEMinFunction calcTEMin, FillTimesFunction fillTimes,
                                         MrUILinkLimited<long>::PFctSolve replaced, const long* teMost);

// TR limits restricted by the physiological timing: with triggering, no TR beyond (RR - trigger delay) / phases.
// The replaced handler gives the limits to restrict; search mode 1.
bool fUICGetRestrictedTRLimits(MrUILinkLimited<double>::PFctGetLimits replaced, MrUILinkLimited<double>* link,
                               mrstd::vector<MrLimit<double>>& limits, unsigned long& searchMode, long index);
// TI limits from the replaced handler, starting at the TI that the loop needs (fillTimes on a copy of the protocol).
bool fUICGetTILimits(MrUILinkLimited<double>* link, mrstd::vector<MrLimit<double>>& limits, unsigned long& searchMode,
                     long index, MrUILinkLimited<double>::PFctGetLimits replaced, FillTimesFunction fillTimes);
// Raises TI and TR to what the loop needs; solved when the fill times then fit.
unsigned fUICSolveTITRConflict(MrUILinkLimited<double>* link, char** message, const void* memory, const MrProt* orig,
                               long index, FillTimesFunction fillTimes);

// Turns the loop's fill-time result into the TI and TR the protocol needs (µs): the protocol's own when the loop's
// times fit (true); the loop's needed values where it names them, after a conflict it handled (true); false when the
// times do not fit and the loop needs nothing it could name.
bool fUICEvaluateSeqLoopTrTiFillTimes(MrProt* prot, SeqLim* limits, bool fillTimesFit, long loopTIneeded,
                                      long loopTRneeded, long* TIneeded, long* TRneeded);
