#pragma once
// The binding of the sequence to the protocol editor (host only): TE follows the kernel's minimum through every edit,
// TR is raised to the minimum, conflicts are solved with the sequence's trial preparation.

#include "platform/system/Status.h"

class SeqLim;

void InitUI(SeqLim* lim);
// The standard dialog, the parallel-acquisition handlers, InitUI and the evaluation protocol.
Status bindDialog(SeqLim& lim);
