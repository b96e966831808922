#pragma once
// The steps of fSEQInit that only the host build takes.

#include "platform/system/Status.h"

class SeqLim;

// The editor's standard handlers and the sequence's own parameters.
void bindDialog(SeqLim& lim, bool lowField);
// The parallel-acquisition handlers of segmented sequences.
Status registerParallelAcquisitionHandlers(SeqLim& lim);
