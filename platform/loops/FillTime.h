#pragma once
// Waits that the loops and building blocks play as event blocks of their own.

#include "platform/system/Status.h"

class sSYNC;
class sSYNC_OSC;

// A wait of lDuration µs: one empty event block. A duration of 0 plays an empty block of no length.
Status fSBBFillTimeRun(long lDuration);
// The halt for the physiological trigger: waits for the next trigger of the unit, then plays lFillBefore µs before and
// lFillAfter µs after the halt event. The halt event's own signal selects the trigger.
Status fSBBECGFillTimeRun(sSYNC* pHalt, long lFillBefore, long lFillAfter);
// The oscillator bit that the spectrometer uses to mark the start of a TR: one block with the sync event.
Status SBBOscBitRun(sSYNC_OSC* pOscBit);
