/*
 * Computes the spoiler's two opposed moments for each play and moves on a step counter that the
 * caller owns and must keep between plays.
 */
#include "src/acquisition/SpoilerSweep.h"

namespace {

constexpr long cyclicSteps = 3;
constexpr long counterAdvance = 2;

long advanceCyclic(long counter)
{
    const long next = counter + counterAdvance;
    if (next == cyclicSteps)
        return 0;
    if (next > cyclicSteps)
        return 1;
    return next;
}

// The parity of `calls` picks the restart after the end: 4 calls run 0, 2, 1, 3, 0 and 5 calls run
// 0, 2, 4, 1, 3, 0. Zero calls leave the counter alone.
long advanceOverCalls(long counter, long calls)
{
    if (calls == 0)
        return counter;
    const bool odd = calls % 2 != 0;
    const long next = counter + counterAdvance;
    if (next == calls)
        return odd ? 0 : 1;
    if (next > calls)
        return odd ? 1 : 0;
    return next;
}

} // namespace

SpoilerMoments playCyclicSweep(const SpoilerSweep& sweep, long& counter)
{
    const double k = static_cast<double>(counter);
    const SpoilerMoments moments{sweep.high - k * sweep.step, sweep.low + k * sweep.step};
    counter = advanceCyclic(counter);
    return moments;
}

SpoilerMoments playQuickSaturationSweep(const SpoilerSweep& sweep, long& counter)
{
    // The counter outlives a change of the number of calls; a value past the new number would leave the sweep's range.
    if (sweep.quickSaturationCalls != 0 && counter > sweep.quickSaturationCalls)
        counter = 0;
    const double rising = sweep.low + static_cast<double>(counter) * sweep.step;
    // The advance must stay between the two moments. With low 10, high 30, step 5, counter 0 and 4
    // calls, rising is 10 and falling 30 - 2 * 5 = 20.
    counter = advanceOverCalls(counter, sweep.quickSaturationCalls);
    const double falling = sweep.high - static_cast<double>(counter) * sweep.step;
    return {falling, rising};
}
