#pragma once
// The preparation of a protocol: rules, slice positions, reordering, loop, kernel, saturations, fill times, the
// measurement time in heartbeats, energy and exports, reconstruction program and the closing checks.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;

Status prepareRetroSequence(MrProt& prot, SeqLim& lim, SeqExpo& expo);

// The first rule of the protocol that the sequence refuses: its message ("" for a silent refusal), or null. The
// phases are those the protocol brought, before the preparation sets them.
// The long-term-averaging rule is traced rather than shown and ends the preparation without a fill time.
struct RetroRule
{
    bool (*applies)(const MrProt& prot, long phasesFound);
    const char* text;
    bool tracedWithoutFill = false;
};
const RetroRule* violatedRetroRule(const MrProt& prot, long phasesFound);
