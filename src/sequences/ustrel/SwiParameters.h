#pragma once
// The sequence's own dialog parameters: the readout polarity and the settings of the susceptibility-weighted
// reconstruction, each kept in one special-card entry (host only).

class SeqLim;

// Creates "seq_wip1", "seq_wip8", "seq_wip10", "seq_wip11", "seq_wip14", "seq_wip12" and "seq_wip13" with their
// handlers.
void createSwiParameters(SeqLim& lim);
