#pragma once
// The kernel timing step of the gradient-echo sequences that allow an asymmetric echo: a symmetric readout window
// first, and when only the protocol's TE is out of reach, a second attempt with the echo moved forward in the window.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;
class SeqBuildBlockZEBKernel;

// 0x28140002 when the kernel's timing was calculated, else the kernel's status.
Status fCalculateZEBTiming(SeqBuildBlockZEBKernel& kernel, MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo);
