#pragma once
// The k-space order of the protocol and the counts that the rest of the sequence derives from it.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;

Status fCalculateReordering(MrProt* prot, SeqLim* lim, long* plLines, long* plLinesMeasured, long* plCenterLine,
                            long* plPartitions, long* plPartitionsMeasured, long* plCenterPartition);

// The reordering into the sequence's own results.
Status fCalculateReordering(MrProt* prot, SeqLim* lim);

// 3D runs both encodings as one reordering index when the corners are omitted (elliptical scanning) or, where the
// variant does so, when the partitions are accelerated.
bool encodes3DAsOneIndex(const MrProt& prot);
