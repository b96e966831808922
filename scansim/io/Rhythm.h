#pragma once
// `--rhythm RR,RR,...|flat`: the heartbeats that the physiological unit plays, in ms; the last interval repeats. "flat"
// is a heart that gives no trigger at all.

#include <string>
#include <vector>

namespace scansim {

struct Rhythm
{
    bool flat = false;
    std::vector<long> intervals_ms; // empty and not flat: the unit's own regular rhythm
};

// Throws std::invalid_argument naming the bad part.
Rhythm parseRhythm(const std::string& text);

// Gives the physiological unit this rhythm from its first beat on (its own one when the rhythm is empty).
void applyRhythm(const Rhythm& rhythm);

} // namespace scansim
