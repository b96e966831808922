/*
 * Holds the protocol-free calculations behind the gradient-echo handlers, working on plain
 * numbers, limit vectors and a caller's text buffer. Cutting TR limits rebuilds each interval
 * through emitUpTo, which recounts its steps, while snapping and the table work in whole numbers.
 * Nothing is kept between calls.
 */
#include "src/dialog/GradientEchoDialogRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr double toleranceOfIncrement = 0.001;
constexpr long toolTipRowsAround = 5;
constexpr int toolTipFurtherRows = 10;
constexpr int toolTipDashes = 82;

unsigned long keptBit(unsigned long flags)
{
    // An interval without the kept flag is marked as coming from the framework, so each rebuilt
    // interval carries one of the two bits.
    return (flags & limit_flags::kept) != 0 ? limit_flags::kept : limit_flags::fromFramework;
}

// One interval from `lower` up to `last`, in steps of `increment`, or nothing when the conditions fail.
void emitUpTo(double lower, double increment, double last, unsigned long kept, mrstd::vector<MrLimit<double>>& to)
{
    // A thousandth of a step is added so that rounding does not lose the last value: 10 to 12 in
    // steps of 1 gives a span of 2.001 and 3 values. The negated tests also reject NaN.
    const double top = last + increment * toleranceOfIncrement;
    if (!(lower <= top) || !(increment > 0.0))
        return;
    const double span = top - lower;
    if (span < increment) {
        to.emplace_back(lower, 1.0, 1, limit_flags::single | kept);
        return;
    }
    const auto count = static_cast<unsigned long>(std::floor(span / increment)) + 1;
    to.emplace_back(lower, increment, count, (count > 1 ? limit_flags::range : limit_flags::single) | kept);
}

} // namespace

namespace gradient_echo_dialog {

long snapSegments(long n, long lo, long hi, long s)
{
    if (hi < lo)
        std::swap(lo, hi);
    s = std::labs(s);
    // With limits 4 to 20 in steps of 4, n = 15 gives 4 + 4 * (11 / 4) = 12, so the result never
    // exceeds n. A smaller n, a zero step or a range shorter than one step gives lo.
    if (s > 0 && hi - lo >= s && n >= lo)
        return lo + s * ((std::min(n, hi) - lo) / s);
    return lo;
}

void cutLimitsAbove(const mrstd::vector<MrLimit<double>>& from, double upper, mrstd::vector<MrLimit<double>>& to)
{
    // Clearing first means that from and to must be different vectors.
    to.clear();
    for (const MrLimit<double>& interval : from) {
        const double last = interval.last();
        const unsigned long kept = keptBit(interval.flags());
        if (last <= upper) {
            emitUpTo(interval.lower(), interval.increment(), last, kept, to);
            continue;
        }
        if (interval.lower() <= upper) {
            emitUpTo(interval.lower(), interval.increment(), upper, kept, to);
            // The interval that contains the bound ends the walk, which relies on the intervals
            // being in ascending order.
            return;
        }
    }
}

void acquisitionWindowTable(long tr, long acq, long segments, long increment, long minimum, char* text,
                            unsigned long size)
{
    char row[128];
    std::snprintf(text, size, "%s\n", std::string(toolTipDashes, '-').c_str());
    auto append = [&](long low, long high, long g, bool marked) {
        std::snprintf(row, sizeof row, marked ? ">>>\t%8ld    -- %7ld\t\t%8ld\n" : "\t%8ld    -- %7ld\t\t%8ld\n", low,
                      high, g);
        // The room is measured afresh for each row, so a full buffer cuts the table short instead
        // of overrunning.
        std::strncat(text, row, size - std::strlen(text) - 1);
    };
    long g = std::max(minimum, segments - toolTipRowsAround * increment);
    // A row covers the windows that hold g segments but not yet one increment more: a TR of 50 ms,
    // g = 10 and an increment of 1 give 500 to 549.
    long low = tr * g;
    long high = tr * (g + increment) - 1;
    append(low, high, g, low <= acq && acq <= high);
    for (int i = 0; i < toolTipFurtherRows; ++i) {
        g += increment;
        low = tr * g;
        if (low > longestAcquisitionWindow_ms)
            break;
        high = std::min(low + tr * increment - 1, longestAcquisitionWindow_ms);
        append(low, high, g, low <= acq && acq < high);
    }
}

} // namespace gradient_echo_dialog
