#pragma once
// RF spoiling of the gradient-echo sequences: from one excitation to the next the increment grows by 50 degrees and the
// phase by the increment, so that the phase advances quadratically and no transverse coherence builds up from TR to
// TR. Both are kept modulo 360000 degrees, a whole number of turns. The framework's check of the series
// (fSUVerifyRFSpoil) keeps its own bookkeeping of the previous slice beside them.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;

struct RFSpoilState
{
    static constexpr double incrementStep = 50.0; // degrees
    static constexpr double wrap = 360000.0;      // degrees

    double phase = 0.0;     // degrees
    double increment = 0.0; // degrees
    double previous[2] = {0.0, 0.0};
    double history[6] = {999999.0, 999999.0, 999999.0, 999999.0, 999999.0, 999999.0};

    // Hands the series to fSUVerifyRFSpoil; a failure writes the error line of `caller` and is returned.
    Status verify(MrProt* prot, SeqLim* lim, long firstSlice, long slice, const char* caller);
    // The next step of the series.
    void advance();
};
