#pragma once
// The parameter combinations that the sequence refuses, each with the text the operator reads.

class MrProt;

// The text of the first rule that the protocol breaks (empty for a rule that refuses silently), or null.
const char* violatedRule(const MrProt& prot);
