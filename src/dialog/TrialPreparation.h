#pragma once
// The partial preparations with which the gradient-echo dialog handlers try a protocol. Each sequence that installs the
// handlers defines both for its own kernel.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;
class Sequence;

// Reordering, excitation, kernel settings and timing; one minimum TE (us) per contrast, written also on failure.
Status fCalculateTEMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, long* alTEMin);
// Whether the protocol can be prepared; a TE that is too short counts as preparable, and the minimum TEs reported are
// never below the protocol's own.
bool fTryProtTEMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, Sequence* sequence, long* alTEMin);
