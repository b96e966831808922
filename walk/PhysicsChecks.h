#pragma once
// The physics a played protocol must show: from its played gradients, integrated, the echo on the centre column at
// TE and every line where its header says and measured once; from the whole run, the exported time and energy equal
// to what was played where the sequence claims so. Each sequence claims what its own tests prove; a sequence without a
// row claims the echo and the lines only.

#include "scansim/io/Report.h"
#include "tests/fixture/PlayedBlock.h"
#include "tests/fixture/Readouts.h"

#include "platform/protocol/MrProt.h"

#include <string>
#include <vector>

namespace walk {

struct PlayedRun
{
    const MrProt& prot;
    const std::vector<physics::PlayedBlock>& blocks;
    const std::vector<physics::Readout>& readouts;
    bool complete = true; // false: stopped at the cap
};

struct PhysicsFault
{
    std::string kind;
    std::string detail;
};

// The readouts of a run: at most one fault of each kind, the first one played.
std::vector<PhysicsFault> checkReadouts(const std::string& sequence, const PlayedRun& run);

// The exported time and energy against what a run played (its blocks' durations without the waits for a trigger,
// and its RF energy): equal for a whole run; for a run that the cap stopped, at least what it played so far.
std::vector<PhysicsFault> checkTotals(const std::string& sequence, const MrProt& prot,
                                      const scansim::ExportValues& exports, const scansim::PlayedCounts& played,
                                      bool complete = true);

} // namespace walk
