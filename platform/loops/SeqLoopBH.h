#pragma once
// The breath-hold loop. Without breath-hold scouts it plays exactly as the plain loop; it adds the breath-hold queries
// that the sequences make and the adaptation of the regional saturation bands.

#include "platform/loops/SeqLoop.h"

class SeqLoopBH : public SeqLoop
{
public:
    SeqLoopBH() = default;
    ~SeqLoopBH() override = default;

    // Places the protocol's regional saturation bands on the first lCount blocks; true when every block took its band.
    bool adaptRSatPos(SeqBuildBlockRSat* pRSat, long lCount);
    // Energy of the breath-hold scouts, Ws: none are played.
    double getScoutEnergy_Ws() const { return 0.0; }
    // Time of the breath-hold pauses added to a measurement, µs: none without breath-hold scouts.
    double getExtraMeasurementTime_us(long lMeasurement) const;
    // Series interleaved in breath-holds: several slices measured breath-hold after breath-hold.
    bool seriesInterlInBH(const MrProt* pProt) const;
};
