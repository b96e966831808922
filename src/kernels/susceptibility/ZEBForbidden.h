#pragma once
// The table of forbidden repetition times: bands of TR whose repetition frequency, or a harmonic of it, falls into an
// acoustic resonance of the gradient coil. A TR inside a band is moved to the band's upper edge.

#include "platform/system/EntryPoints.h"

#include <memory>

struct ZEB_Interval
{
    double lower = 0.0; // ms
    double upper = 0.0; // ms
};

class SEQ_EXPORT ZEB_Forbidden
{
public:
    ZEB_Forbidden() = default;
    ZEB_Forbidden(const ZEB_Forbidden& other);
    ZEB_Forbidden& operator=(const ZEB_Forbidden& other);
    ~ZEB_Forbidden();

    // Builds the table from the coil's resonances, `harmonics` bands per resonance. The pointer must not be null;
    // what it points to is not read. A table that holds bands already stays as it is.
    bool init(long* source, long harmonics);
    bool isInitialized() const { return m_bInitialised; }
    unsigned int getSize() const { return m_uiSize; }
    ZEB_Interval* getInterval() const { return m_pIntervals.get(); }
    // The allowed TR (us) for a TR (us): moved out of every band it falls into, raised to the 10 us raster.
    long getAllowedTR_us(long tr) const;

private:
    bool sort();
    static int _cmp(const void* a, const void* b);

    unsigned int m_uiSize = 0;
    unsigned int m_uiCapacity = 0;
    std::unique_ptr<ZEB_Interval[]> m_pIntervals;
    bool m_bInitialised = false;
};
