#pragma once
// The parameters that the sequence offers, with their limits and defaults, and the steps of fSEQInit that only the
// host build takes.

#include "platform/system/Status.h"

class SeqLim;

// Host only: the editor's standard handlers, then the sequence's own.
void bindDialog(SeqLim& lim, bool lowField);
void setDefaultEvaluationProtocol(SeqLim& lim);
// Host only: the parallel-acquisition handlers of segmented sequences.
Status registerParallelAcquisitionHandlers(SeqLim& lim);
