#pragma once
// fSEQPrep: rules, reordering, loop, pulse, kernel timing, saturations, time and energy, exports.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;

Status prepareSequence(MrProt& prot, SeqLim& lim, SeqExpo& expo);
