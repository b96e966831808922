#pragma once
// The preparation of a protocol: rules, slice positions, reordering, loop, kernel, saturations, fill times, time,
// energy and exports, reconstruction program and the closing checks.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;

Status prepareSequence(MrProt& prot, SeqLim& lim, SeqExpo& expo);
