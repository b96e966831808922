#pragma once
// The rules of the preparation on combinations of protocol values: each refusal has its text.

class MrProt;
class SeqLoopBH;

struct RuleResult
{
    const char* text = nullptr;  // the refusal, or null when the protocol passes
    bool silentInSearch = false; // printed only outside a binary search
    bool refused() const { return text != nullptr; }
};

// The rules on contrasts and on the multi-slice mode with segments or a travelling saturation.
RuleResult checkContrastAndSegmentRules(const MrProt& prot);
// The further rules that come before the copy of the physiological settings.
RuleResult checkCombinationRules(const MrProt& prot, const SeqLoopBH& loop);
// The rules of the shared-phases build on its segments and preparation pulses.
RuleResult checkSharedPhasesRules(const MrProt& prot);
// The retrospective-gating rules and the rule of simultaneous excitation with cardiac preparations.
RuleResult checkPhysiologyRules(const MrProt& prot);
