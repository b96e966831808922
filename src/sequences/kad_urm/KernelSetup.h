#pragma once
// The chain that turns a protocol into a kernel whose timing can be computed: the reordering and its counts, the
// excitation pulse, the kernel's settings, and the minimum TE and TR that follow.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;
class Sequence;
class sRF_PULSE;

// The first double is not used; the second is the partition partial-Fourier factor.
Status fCalculateReordering(MrProt* prot, SeqLim* lim, double, double dPartitionFactor, long* plLinesToMeasure,
                            long* plMeasuredLines, long* plCenterLine, long* plPartitionsToMeasure,
                            long* plMeasuredPartitions, long* plCenterPartition);
// The same into the sequence's own results.
Status fCalculateReordering(MrProt* prot, SeqLim* lim);

Status fSelectAndPrepRFPulse(MrProt* prot, SeqLim* lim, SeqExpo* expo, sRF_PULSE** ppSRF);
Status fSetKernelParameter(MrProt* prot, SeqLim* lim, long lLines, long lCentreLine, long lPartitions,
                           long lCentrePartition);
Status fGetTEAndTRMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, long* plTEMin, long* plTRMin);
// The trial of the conflict solvers: true when the protocol prepares to its minimum TE.
bool fTryProtTEAndTRMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, Sequence* seq, long* alTE);

// Fat saturation or at least one regional band: played once per set of partitions.
bool isQuickSat(const MrProt& prot);
bool isTriggered();
