#pragma once
// The chain that turns a protocol into a kernel ready to calculate its timing: the reordering, the excitation pulse,
// the kernel's settings and the timing with its fallback to an asymmetric echo. fCalculateTEMin runs the whole chain
// for the dialog's limit searches.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;
class Sequence;
class sRF_PULSE;

Status fCalculateReordering(MrProt* prot, SeqLim* lim, long* plLines, long* plLinesMeasured, long* plCenterLine,
                            long* plPartitions, long* plPartitionsMeasured, long* plCenterPartition);
// Into the file-scope results.
Status fCalculateReordering(MrProt* prot, SeqLim* lim);
Status fSelectAndPrepRFPulse(MrProt* prot, SeqExpo* expo, sRF_PULSE** ppRF);
Status fSetKernelParameter(MrProt* prot, SeqLim* lim, long lLines, long lCenterLine, long lPartitions,
                           long lCenterPartition);
Status fCalculateZEBTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo);
Status fCalculateTEMin(MrProt* prot, SeqLim* lim, SeqExpo* expo, Sequence* sequence, long* plTEMin, long* plTEFill);
// 3D encodes lines and partitions as one index with elliptical scanning or a 3D acceleration.
bool encodes3DAsOneIndex(const MrProt& prot);
