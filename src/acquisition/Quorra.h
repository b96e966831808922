#pragma once
// Parallel acquisition: the last step of the protocol preparation of every sequence that offers it. It decides whether
// the reconstruction may combine the selected coil elements, refuses protocols whose acceleration factors, reference
// lines, partitions or phase correction do not suit parallel acquisition, and exports the first Fourier line and
// partition and the first reference line and partition.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;
class ReorderInfo;

// 0x28140001 on success; 0xEE14000D, 0xEF1403ED (fewer receiver channels than an acceleration factor) or 0xEF1403EE
// (coil elements that cannot be combined, on fewer channels than elements) on failure. Without a reordering only the
// mode "off" succeeds.
Status fPATPrepPost(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo, ReorderInfo* pReorderInfo);

// Whether the phase-encoding reference lines fit into the raw-data lines of the k-space window about the centre.
bool fPATcheckMaxNoOfReferenceLines(ReorderInfo* pReorderInfo, MrProt* pMrProt);
