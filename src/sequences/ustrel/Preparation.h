#pragma once
// fSEQPrep: from an edited protocol to a prepared measurement.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;

Status prepareSequence(MrProt& prot, SeqLim& lim, SeqExpo& expo);
