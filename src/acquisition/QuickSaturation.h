#pragma once
// How often a quick saturation is played so that no more than a given time passes between two of them.

#include "platform/system/Status.h"

class MrProt;

// The plan for one kind of quick saturation within a concatenation.
struct QuickSaturationPlan
{
    long perConcatenation = 0; // saturations played per concatenation
    long interval = 0;         // kernel calls from one saturation to the next
    bool everyCall = false;    // the interval fell to one call: the saturation is played in every call
};

// The plan for a repetition time TR (us), the longest gap tMax (us), C slices per concatenation and an interval that
// must be a multiple of `intervalMultiple`. Both tMax and intervalMultiple are positive.
QuickSaturationPlan planQuickSaturation(long tr, long tMax, long slicesPerConcat, long intervalMultiple);

Status fCalculateNoOfQuickSatsPerConcat(MrProt* prot, long lMaxTimeBetweenQuickSats_us, long lSlicesPerConcat,
                                        long* plQuickSatsPerConcat, long* plInterval, bool* pbEveryCall,
                                        long lIntervalMultiple);
