#!/usr/bin/env bash
# Plays each sequence's example protocol on the controller build and prints a line a sequence: its echo and
# repetition times, the exported measurement time and RF energy, and what was played.
set -uo pipefail
scansim=$1
cd "$(dirname "$0")/.."
status=0
printf '%-13s %-12s %-8s %-10s %-12s %s\n' sequence "TE (ms)" "TR (ms)" "time (s)" "energy (Ws)" "played"
for protocol in protocols/*.json; do
    sequence=$(basename "$protocol" .json)
    if ! output=$("$scansim" run "$sequence" --protocol "$protocol" 2>&1); then
        printf '%-13s FAILED: %s\n' "$sequence" "$(head -n 1 <<<"$output")"
        status=1
        continue
    fi
    awk -v sequence="$sequence" '
        /^  TE / { sub(/^  TE /, ""); split($0, t, ", TR "); te = t[1]; sub(/ ms$/, "", te); split(t[2], r, " ms"); tr = r[1] }
        /^  measurement time/ { time = $3; energy = $(NF - 1) }
        /^  played/ { played = $2 " blocks, " $5 " readouts" }
        END { printf "%-13s %-12s %-8s %-10s %-12s %s\n", sequence, te, tr, time, energy, played }
    ' <<<"$output"
done
exit $status
