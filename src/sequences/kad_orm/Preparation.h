#pragma once
// fSEQPrep's work: rules, reordering, loop, saturations, gradient performance, the kernel's timing, slice positions
// and the exports.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;

Status prepareSequence(MrProt& prot, SeqLim& lim, SeqExpo& expo);
