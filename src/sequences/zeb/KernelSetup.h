#pragma once
// From the protocol to a timed kernel: the excitation pulse, the kernel's settings, its timing and the minimum TEs.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;
class sRF_PULSE;

Status fSelectAndPrepRFPulse(MrProt* prot, SeqExpo* expo, sRF_PULSE** ppExcitation);
Status fSetKernelParameter(MrProt* prot, SeqLim* lim, long lLines, long lCenterLine, long lPartitions,
                           long lCenterPartition);
// The kernel's timing, retried with an asymmetric readout window when the TE fill turns out negative.
Status fCalculateZEBTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo);
// The partial preparation of the limit searches: reordering, pulse, kernel settings and timing. Writes one minimum TE
// (us) per contrast, also when the timing fails.
Status fCalculateTEMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, long* alTEMin);
