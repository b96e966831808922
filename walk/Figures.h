#pragma once
// What a walk counted: the edits and what became of them, the forced cases and what became of those, and every
// failure by its kind with the first few reproducers. Workers hand them to the driver as JSON, which adds them up.

#include "scansim/io/Report.h"

#include <map>
#include <string>
#include <vector>

namespace walk {

// One failure: what went wrong and the scansim command line that brings the protocol back.
struct Failure
{
    std::string kind;
    std::string detail;
    std::string reproducer;
};

struct Figures
{
    // Within the offered limits.
    long long edits = 0;
    long long refused = 0;
    long long accepted = 0; // applied or solved
    long long solved = 0;
    long long prepared = 0;     // on the controller build
    long long checkRefused = 0; // the check refuses what the preparation let through: a failure too
    long long checked = 0;
    long long played = 0;
    long long capped = 0; // stopped at the played-time cap
    long long readouts = 0;
    // Outside the limits.
    long long forced = 0;
    long long forcedNotStorable = 0; // the protocol file cannot hold the value: refused before any build sees it
    long long forcedHostRefused = 0;
    long long forcedHostPrepared = 0;
    long long forcedControllerRefused = 0;
    long long forcedPlayed = 0;
    // Pairs of sequence and scanner walked, and those that the sequence does not admit.
    long long pairs = 0;
    std::vector<std::string> notAdmitted;
    std::map<std::string, long long> failures; // kind -> count
    std::vector<Failure> examples;             // the first few of each kind
    double seconds = 0.0;

    void fail(const Failure& failure);
    long long failureCount() const;
    void add(const Figures& other);
};

scansim::OrderedJson toJson(const Figures& figures);
Figures figuresFromJson(const scansim::OrderedJson& json);

// The figures as a person reads them.
std::string describe(const Figures& figures);

} // namespace walk
