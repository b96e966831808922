#pragma once
// From the protocol to a timed kernel: the k-space order, the excitation pulse, the kernel's settings and its timing.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;
class sRF_PULSE;

// The k-space order: a segmented cine order with retrospective gating, one shot per slab in 3D; the counts go to the
// six outputs.
Status fCalculateReordering(MrProt* prot, SeqLim* lim, long* plLines, long* plLinesToMeasure, long* plCenterLine,
                            long* plPartitions, long* plPartitionsToMeasure, long* plCenterPartition);
// An elliptical slab is measured along its own table, one index for line and partition.
bool encodes3DAsOneIndex(const MrProt& prot);
Status fSelectAndPrepRFPulse(MrProt* prot, SeqExpo* expo, sRF_PULSE** ppExcitation);
Status fSetKernelParameter(MrProt* prot, SeqLim* lim, long lLines, long lCenterLine, long lPartitions,
                           long lCenterPartition);
Status fCalculateZEBTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo);
