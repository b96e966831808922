#pragma once
// The combinations of protocol parameters that the susceptibility-weighted sequence refuses.

class MrProt;

// The text of the first rule the protocol breaks ("" for a rule without text), or null when it breaks none.
const char* violatedRule(const MrProt& prot);
