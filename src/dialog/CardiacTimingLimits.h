#pragma once
// The limits that the cardiac timing puts on the dialog of the triggered cine sequences: the acquisition window, the
// trigger delay and TR, and the number of heart phases that fit between the trigger delay and the end of the RR
// interval. Cine sequences with shared phases need S / N TRs where the others need one (S segments, N = S / 2 + 1).
// Times in ms unless named otherwise.

#include "platform/dialog/MrLimit.h"

namespace cardiac_dialog {

// How many TRs a heart phase occupies of the RR interval: 1, or S / N with shared phases.
struct PhaseShare
{
    long segments = 1;
    bool sharedPhases = false;
    double trsPerPhase() const;
    long sharedSlots() const { return segments / 2 + 1; }
};

// The longest acquisition window and TR that the dialog offers: the cardiac cine's, unless a sequence names its own.
struct TimingCeilings
{
    long acquisitionWindow_ms = 10000;
    double untriggeredTR_ms = 10000.0; // without a physiological method
    double sharedTR_ms = 5000.0;       // the cap of the TR at which S / N TRs fill the time, with shared phases
};

// The acquisition window's smallest value: trigger delay, the TRs of a phase and 1 ms; false above the ceiling.
bool acquisitionWindowLimits(long triggerDelay_us, long tr_us, const PhaseShare& share,
                             mrstd::vector<MrLimit<long>>& limits, const TimingCeilings& ceilings = {});

// The trigger delay from the declared minimum to what leaves the TRs of a phase and 1 ms of the RR interval.
bool triggerDelayLimits(long rr_ms, long tr_us, long tdMinimum_us, long tdMaximum_us, long tdIncrement_us,
                        const PhaseShare& share, mrstd::vector<MrLimit<long>>& limits);

// TR from its minimum to the time between the trigger delay and the end of the RR interval (the untriggered ceiling
// without a physiological method), in steps of 0.1 ms up to 10 ms, 1 ms up to 1000 ms and 10 ms beyond.
void trIntervalLimits(double trMinimum_ms, bool physiology, long rr_ms, long triggerDelay_us, const PhaseShare& share,
                      mrstd::vector<MrLimit<double>>& limits, const TimingCeilings& ceilings = {});

// The heart phases that fit after the trigger delay.
long fittingPhases(long rr_ms, long triggerDelay_us, long tr_us, const PhaseShare& share);

// With shared phases the RR interval must hold the trigger delay, the TRs of a phase and 10 ms: the RR interval
// raised to that, or the given one.
long raisedRRInterval(long rr_ms, long triggerDelay_us, long tr_us, const PhaseShare& share);

// The slices whose raw data stay within the limit, from the volume of one slice (MB); no cap (-1) without a volume.
long sliceCap(double oneSliceVolume_MB, double limit_MB);

} // namespace cardiac_dialog
