#pragma once
// The arithmetic of the gradient-echo dialog handlers: how segments snap into their limits, how TR limits are cut to
// what the physiological window admits, and the acquisition-window table of the tool tip.

#include "platform/dialog/MrLimit.h"

namespace gradient_echo_dialog {

constexpr long longestAcquisitionWindow_ms = 10000;

// The segments that fit n TRs, snapped into the segments limits [lo, hi] in steps of s.
long snapSegments(long n, long lo, long hi, long s);
// The intervals of `from` cut to values at most `upper`, each with the origin bit it carried.
void cutLimitsAbove(const mrstd::vector<MrLimit<double>>& from, double upper, mrstd::vector<MrLimit<double>>& to);
// The table of the acquisition-window tool tip: the ranges of windows (ms) that g segments of tr (ms) fill, from a few
// increments below the present segments up to the longest window, the row of the present window (acq, ms) marked.
void acquisitionWindowTable(long tr, long acq, long segments, long increment, long minimum, char* text,
                            unsigned long size);

} // namespace gradient_echo_dialog
