#pragma once
// Counts of k-space that the preparation derives from a reordering, and the choice of the innermost encoding loop.

// Lines (or partitions) actually sampled: the imaging lines below and above the centre, every `acceleration`-th one,
// plus the reference lines, less those reference lines that coincide with imaging lines. Indices count from 0.
long measuredEncodingCount(long centre, long highest, long acceleration, long referenceLines);

// Which encoding runs innermost in 3D: 1 lines, 2 partitions.
enum LoopOrder : long
{
    linesInnermost = 1,
    partitionsInnermost = 2,
};

// For a breast coil the phase-encoding direction follows the slab's orientation: a slab whose normal is mainly along
// the first axis takes lines innermost when its in-plane rotation keeps the phase direction within 45 degrees of its
// default; one whose normal is mainly along the third axis always does.
LoopOrder breastLoopOrder(double normalFirst, double normalSecond, double normalThird, double inPlaneRotation_deg);
