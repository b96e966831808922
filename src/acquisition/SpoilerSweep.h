#pragma once
// The spoiler after the saturation pulses changes its moments from one play to the next, so that the transverse
// magnetisation left by successive saturations is not refocused by a later one.

// The two swept moments (mT/m*us) of one play of the spoiler.
struct SpoilerMoments
{
    double falling; // read axis: from high towards low
    double rising;  // slice axis: from low towards high
};

// The moments that the preparation chose: the sweep runs between `low` and `high` in steps of `step`.
struct SpoilerSweep
{
    double low = 0.0;
    double high = 0.0;
    double step = 0.0;
    long quickSaturationCalls = 0; // kernel calls with a quick saturation per concatenation
    long duration = 0;             // us, the spoiler's duration per request
};

// A sweep of three steps whose counter runs 0, 2, 1, 0, ...; both moments use the counter before the play.
SpoilerMoments playCyclicSweep(const SpoilerSweep& sweep, long& counter);

// A sweep of as many steps as there are quick-saturation calls: the counter visits the even steps first, then the odd
// ones, and the falling moment runs one step ahead of the rising one.
SpoilerMoments playQuickSaturationSweep(const SpoilerSweep& sweep, long& counter);
