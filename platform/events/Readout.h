#pragma once
// The ADC event: `columns` samples of `dwell` ns each, with the raw-data header that travels with them. The header is
// read when the block is finished, so a caller may still write it after inserting the readout.

#include "platform/events/MdhProxy.h"

class sREADOUT
{
public:
    static constexpr int identSize = 32; // 31 characters and the terminating zero

    explicit sREADOUT(const char* ident = nullptr);

    void setIdent(const char* ident);
    const char* getIdent() const { return m_acIdent; }

    void setColumns(long columns) { m_lColumns = columns; }
    long getColumns() const { return m_lColumns; }
    // Dwell time per column (ns).
    void setDwellTime(long dwell_ns) { m_lDwellTime = dwell_ns; }
    long getDwellTime() const { return m_lDwellTime; }
    // Sampling time: columns x dwell (us), not rounded.
    double getDuration() const { return double(m_lColumns) * m_lDwellTime * 1e-3; }
    // The sampling time rounded up to whole us: what the block is occupied for.
    long getRoundedDuration() const;
    // Columns and dwell time are set (a readout plays only then).
    bool isPrepared() const { return m_lColumns > 0 && m_lDwellTime > 0; }

    MdhProxy& getMDH() { return m_Mdh; }
    const MdhProxy& getMDH() const { return m_Mdh; }

    // Whether the measurement-time bookkeeping counts this readout; the platform clears it once it is played.
    void setRelevantForMeasTime(bool relevant) { m_bRelevantForMeasTime = relevant; }
    bool isRelevantForMeasTime() const { return m_bRelevantForMeasTime; }

    void setStartTime(long t) { m_lStartTime = t; }
    long getStartTime() const { return m_lStartTime; }
    // Plays the readout into the open event block at t + its start time.
    bool run(long t = 0);

private:
    char m_acIdent[identSize] = {};
    long m_lColumns = 0;
    long m_lDwellTime = 0;
    long m_lStartTime = 0;
    bool m_bRelevantForMeasTime = false;
    MdhProxy m_Mdh;
};
