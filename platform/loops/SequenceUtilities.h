#pragma once
// Small services of the measurement software that every sequence calls.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;

// Keeps the quadratic RF-spoiling series of every slice intact when one caller plays several slices in turn. The phase
// and increment behind the pointers are the caller's running values; the verifier stores them for the slice just played
// and hands back those of lSlice, so that each slice continues its own series (50, 150, 300, ... degrees). lFirstSlice
// is accepted and not used: callers pass either a flag or the slice index there. The eight further doubles are the
// caller's bookkeeping; they are kept as handed in.
Status fSUVerifyRFSpoil(MrProt* pProt, SeqLim* pLim, long lFirstSlice, long lSlice, double* pdPhase,
                        double* pdIncrement, double* pdPrev1, double* pdPrev2, double* pdPrev3, double* pdPrev4,
                        double* pdPrev5, double* pdPrev6, double* pdPrev7, double* pdPrev8);

// The sequence's short name shown with the images ("fl", "tfl", ...), at most 7 characters.
bool fSUSetSequenceString(const char* pszText, MrProt* pProt, SeqExpo* pExpo);

// The receiver gain code: high gain when the signal is expected to stay below the limit of the ADC, from the voxel
// volume (mm³) and the bandwidth. lGainThreshold is the voxel volume above which the low gain is chosen; lForce 1 high,
// 2 low, 0 by volume.
long fSURxGainCode(MrProt* pProt, SeqLim* pLim, long lGainThreshold, long lForce);

// The operator's estimate of the measurement time with physiological halts, each lasting one RR interval (ms).
double fSUGetEstimatedMeasTimeUsec(MrProt* pProt, SeqExpo* pExpo, long lHalts, long lRRInterval_ms);
