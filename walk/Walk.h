#pragma once
// The walk of one sequence on one scanner. The random operator edits a new protocol within the offered limits; an
// edit is accepted (a refused offered value is a failure, and a refused position or normal leaves the protocol
// unchanged), and it leaves a protocol that the host prepares and that a freshly
// started controller program prepares with the same exports, checks and plays whole without a hardware violation,
// playing the time and energy it exports. The host build then plays the protocol in-process, and the gradients of
// its first blocks are integrated for the echo and the lines (under retrospective gating, which the host cannot play
// without a heartbeat, those of the controller's event log). A refusal at the check is counted, not a failure. Between
// the edits, values forced outside the limits go straight into a copy of the protocol: the host build (in a child
// process of its own) and the controller program either refuse or play it, and neither crashes nor hangs. Every few
// edits the walk starts again from a new protocol.

#include "walk/Figures.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace walk {

struct WalkPlan
{
    std::string sequence;
    std::string scanner = "3t"; // a scanner name or file
    std::uint64_t seed = 1;
    long edits = 100;                   // within the offered limits
    long forced = 0;                    // values forced outside them
    long restartEvery = 25;             // edits from one new protocol
    double playCap_s = 600.0;           // measurement time the controller plays at most; a longer run is stopped there
    long blockCap = 5000;               // blocks of the host's run whose gradients are integrated
    std::chrono::seconds timeLimit{60}; // for one edit, preparation or controller program; past it the case hangs
    std::string buildDir;               // holds the plug-ins and the controller programs
    std::string journal;                // the case being run is written here first; empty: nowhere
};

// Throws std::runtime_error when the plug-in cannot be loaded.
Figures walkSequence(const WalkPlan& plan);

// The failure kinds of a walker that did not come back: it crashed or hung in the host build.
extern const char* const hostCrashed;
extern const char* const hostHung;

} // namespace walk
