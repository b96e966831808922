#pragma once
// fSEQPrep of the cardiac cine sequence and its fill-time step, which the dialog's TI searches also run.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;

// Evaluates the loop's TR and TI fills with the timing values of the last preparation; TIneeded and TRneeded receive
// the TI and TR that the protocol would need.
bool calculateTRTIFillTimes(MrProt* prot, SeqLim* lim, SeqExpo* expo, long* TIneeded, long* TRneeded);
