#pragma once
// The host's side of the gating settings: the defaults of the special card, the values of the site that every
// preparation copies into it, and the hooks on the trigger card's dialog parameters.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;

class RetroUI
{
public:
    RetroUI();
    virtual ~RetroUI() = default;

    Status init(SeqLim* lim);
    Status prep(MrProt* prot, SeqLim* lim, SeqExpo* expo) const;

private:
    void writeDefaults(MrProt* prot) const;

    long m_alDefaults2to9[8];
    double m_dDefaultPhaseIncrement;
    long m_alDefaults11to14[4];
};
