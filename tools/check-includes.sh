#!/usr/bin/env bash
# Checks that includes point one way: sequences -> dialog -> acquisition -> kernels -> blocks -> common -> platform, and
# scansim -> platform. No sequence includes another, and the platform includes nothing of src/ but the two thin
# instances of src/blocks/ named below. Within the platform: loops -> blocks -> events -> protocol -> system, and
# reordering and dialog on protocol. Prints each include that points the wrong way and fails if there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

grep -rnE '^#include "' --include='*.h' --include='*.cpp' src platform scansim | awk -F: '
# The tier of a file or an include target; a file may include its own tier or a lower one.
function tier(path) {
    if (path ~ /^src\/sequences\//) return 6
    if (path ~ /^src\/dialog\//) return 5
    if (path ~ /^src\/acquisition\//) return 4
    if (path ~ /^src\/kernels\//) return 3
    if (path ~ /^src\/blocks\//) return 2
    if (path ~ /^src\/common\//) return 1
    if (path ~ /^platform\//) return 0
    return -1
}
function sequenceFolder(path, parts) { split(path, parts, "/"); return parts[3] }
function platformFolder(path, parts) { split(path, parts, "/"); return parts[2] }
function report(file, target, why) { printf "%s: includes %s (%s)\n", file, target, why; ++violations }
BEGIN {
    # The platform binomial and phase-stabilisation blocks are instances of src/blocks/, so each algorithm is
    # written once.
    allowedUpward["platform/blocks/SeqBuildBlockBinomialPulses.h src/blocks/BinomialPulses.h"] = 1
    allowedUpward["platform/blocks/SeqBuildBlockPhaseStabScan.h src/blocks/PhaseStabScan.h"] = 1
    # The folders of the platform, and those that each may include besides itself.
    below["system"] = ""
    below["protocol"] = " system "
    below["events"] = " system protocol "
    below["blocks"] = " system protocol events "
    below["reordering"] = " system protocol "
    below["loops"] = " system protocol events blocks "
    below["dialog"] = " system protocol "
}
{
    file = $1
    target = $0
    sub(/^[^"]*"/, "", target)
    sub(/".*$/, "", target)
    from = tier(file)
    to = tier(target)
    if (file ~ /^scansim\//) {
        if (to > 0) report(file, target, "scansim sees only the platform")
    } else if (from < 0 || to < 0) {
        next
    } else if (from == 6 && to == 6 && sequenceFolder(file) != sequenceFolder(target)) {
        report(file, target, "one sequence includes another")
    } else if (to > from && !((file " " target) in allowedUpward)) {
        report(file, target, "points up")
    } else if (from == 0 && to == 0) {
        own = platformFolder(file)
        other = platformFolder(target)
        if (!(own in below))
            report(file, target, "a platform folder outside the layers")
        else if (own != other && index(below[own], " " other " ") == 0)
            report(file, target, "platform/" own " does not stand on platform/" other)
    }
}
END {
    if (violations > 0) {
        printf "%d include(s) against the direction of the design\n", violations
        exit 1
    }
    print "Include directions checked"
}'
