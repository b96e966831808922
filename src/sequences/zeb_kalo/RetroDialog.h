#pragma once
// The sequence parameters of the gating card that the site switches on: each edits one entry of the special card.

class SeqLim;

// Creates "seq_wip1", "seq_wip2", "seq_wip3", "seq_wip6", "seq_wip10" and "seq_wip11" where the site's registry
// switch is on.
void createGatingParameters(SeqLim* lim);
