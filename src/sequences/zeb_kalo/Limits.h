#pragma once
// The host's steps of fSEQInit: the dialog handlers, the evaluation protocol, the parallel-acquisition handlers and
// the gating card's dialog.

#include "platform/system/Status.h"

class SeqLim;

void bindRetroDialog(SeqLim& lim, bool lowField);
Status registerRetroHostHandlers(SeqLim& lim);
// The handlers and solvers shared with the other gradient-echo sequences; at low field also "seq_res5".
void registerGradientEchoDialog(SeqLim& lim, bool lowField);
