#pragma once
// Small services of the measurement software that every sequence calls.

#include "platform/system/Status.h"

#include <cstdint>

class MrProt;
class SeqLim;
class SeqExpo;
class sGRAD_PULSE_RO;
class sREADOUT;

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

// Names the reconstruction program of a measurement for the scheme (as SeqLoop::setRavaProgram); a data rate below 0
// asks for the offline program whatever the rate. False without a protocol, limits or exports.
bool fSUSetRavaProgram(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, long lScheme, double dDataRate);

// The mean cycle of a physiological signal and its standard deviation, in whole ms, as the monitoring unit has measured
// them. False, with both values left as they are, when no unit watches the signal or it shows no cycle. The export
// object is accepted and not used.
bool fSUGetAvgCycleAndStdDev(SeqExpo* pExpo, std::int16_t& mean_ms, std::int16_t& stdDev_ms, long lSignal);

// The readout gradient of a readout: the amplitude of one field of view per column at the dwell time (ns), equal
// ramps sized for that amplitude x dPixelFactor and a flat top as long as the readout samples, rounded up to the
// gradient raster. lRampMode roEqualRamps is the only mode. False, with the gradient's status, when the gradient
// cannot take that timing; false for another mode.
constexpr long roEqualRamps = 0;
bool fSUCalcROGrad(sGRAD_PULSE_RO* pGrad, MrProt* pProt, const sREADOUT* pReadout, double dDwell_ns, long lRampMode,
                   double dPixelFactor);
