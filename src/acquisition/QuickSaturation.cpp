/*
 * Turns a time limit between quick saturations into a spacing in kernel calls and a number per
 * concatenation. The entry point checks its divisors, plans with the protocol's first TR and
 * copies the plan to the caller's outputs.
 */
#include "src/acquisition/QuickSaturation.h"

#include "platform/protocol/MrProt.h"
#include "src/common/Trace.h"

namespace {

long ceilDiv(long x, long y)
{
    return (x + y - 1) / y;
}

} // namespace

QuickSaturationPlan planQuickSaturation(long tr, long tMax, long slicesPerConcat, long intervalMultiple)
{
    // Example: TR 600000, tMax 200000 and 10 slices give 3 saturations per TR, an interval of
    // ceil(10/3) = 4 and a count of ceil(10/4) = 3. With intervalMultiple 3 the interval becomes 6
    // and the count 2.
    const long perTR = ceilDiv(tr, tMax);
    long interval = perTR != 0 ? ceilDiv(slicesPerConcat, perTR) : slicesPerConcat;
    if (interval % intervalMultiple != 0)
        interval = intervalMultiple * ceilDiv(interval, intervalMultiple);

    QuickSaturationPlan plan;
    plan.interval = interval;
    const long count = interval != 0 ? ceilDiv(slicesPerConcat, interval) : slicesPerConcat;
    plan.everyCall = count >= slicesPerConcat;
    plan.perConcatenation = plan.everyCall ? slicesPerConcat : count;
    return plan;
}

Status fCalculateNoOfQuickSatsPerConcat(MrProt* prot, long lMaxTimeBetweenQuickSats_us, long lSlicesPerConcat,
                                        long* plQuickSatsPerConcat, long* plInterval, bool* pbEveryCall,
                                        long lIntervalMultiple)
{
    // Both values become divisors in the plan; on this failure the three outputs stay unwritten.
    if (lMaxTimeBetweenQuickSats_us <= 0 || lIntervalMultiple <= 0) {
        SEQ_TRACE_ERROR("%s: No valid value given for lMaxTimeBetweenQuickSats_us.",
                        "fCalculateNoOfQuickSatsPerConcat");
        return status::general;
    }
    const QuickSaturationPlan plan =
        planQuickSaturation(prot->tr()[0], lMaxTimeBetweenQuickSats_us, lSlicesPerConcat, lIntervalMultiple);
    *plQuickSatsPerConcat = plan.perConcatenation;
    *plInterval = plan.interval;
    *pbEveryCall = plan.everyCall;
    return status::ok;
}
