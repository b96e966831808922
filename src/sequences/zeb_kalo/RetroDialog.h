#pragma once
// The sequence parameters of the gating card that the site switches on: each edits one entry of the special card.

#include <array>

class SeqLim;

// The site's switches of "seq_wip6", "seq_wip1", "seq_wip2", "seq_wip11", "seq_wip3" and "seq_wip10", in this order,
// read from the registry; a switch that cannot be read is off.
constexpr std::size_t gatingParameterCount = 6;
using GatingSwitches = std::array<bool, gatingParameterCount>;
GatingSwitches readGatingSwitches();

// Creates the parameters whose switch is on.
void createGatingParameters(SeqLim* lim, const GatingSwitches& on);
