// The forbidden-TR table: built from the gradient coil's acoustic resonances, sorted, merged, and queried per TR.

#include "src/kernels/susceptibility/ZEBForbidden.h"

#include "platform/system/BlockTrace.h"
#include "platform/system/HardwareProxies.h"
#include "src/common/RasterRounding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// Upper bound on the resonances read from the measurement permissions; together with the harmonics
// it sets the capacity of the table.
constexpr int maxResonances = 5;
constexpr double msToUs = 1000.0;
constexpr double maxTime_us = 3.6e9;
constexpr double raster_us = 10.0;
constexpr double rasterEpsilon = 1e-10;

// A band edge on the 10 us raster: the lower edge rounded down, the upper one up.
double onRaster(double edge_us, double towards)
{
    // An edge already on the raster must skip the shift: 20 with +5 would become round(2.5) * 10 =
    // 30. Off the raster, 12 gives 10 with -5 and 20 with +5.
    if (std::fabs(edge_us * 0.1 - std::round(edge_us * 0.1)) > rasterEpsilon)
        edge_us = std::round((edge_us + towards) * 0.1) * raster_us;
    return std::clamp(edge_us, 0.0, maxTime_us);
}

} // namespace

ZEB_Forbidden::ZEB_Forbidden(const ZEB_Forbidden& other)
{
    *this = other;
}

ZEB_Forbidden& ZEB_Forbidden::operator=(const ZEB_Forbidden& other)
{
    // Without this test the reset below would free the very array that is to be copied.
    if (this == &other)
        return *this;
    m_pIntervals.reset();
    m_uiCapacity = 0;
    if (other.m_pIntervals) {
        // A failed allocation does not throw; it leaves this table empty and uninitialised, as the
        // size and flag below follow the pointer.
        m_pIntervals.reset(new (std::nothrow) ZEB_Interval[other.m_uiCapacity]);
        if (m_pIntervals) {
            m_uiCapacity = other.m_uiCapacity;
            std::copy(other.m_pIntervals.get(), other.m_pIntervals.get() + m_uiCapacity, m_pIntervals.get());
        }
    }
    m_uiSize = m_pIntervals ? other.m_uiSize : 0;
    m_bInitialised = m_pIntervals ? other.m_bInitialised : false;
    return *this;
}

ZEB_Forbidden::~ZEB_Forbidden()
{
    m_uiSize = 0;
}

bool ZEB_Forbidden::init(long* source, long harmonics)
{
    // Cleared first, so that each early return leaves the object reported as uninitialised.
    m_bInitialised = false;
    if (source == nullptr) {
        blockTrace(traceError, "%s: No valid acoustic frequencies.", "ZEB_Forbidden::init");
        return false;
    }
    // The call that fills the table sizes it: an earlier call with fewer harmonics left too little room.
    const unsigned int needed = static_cast<unsigned int>(maxResonances * std::max(0L, harmonics));
    // A table that holds bands is never reallocated; with 3 harmonics an empty one needs room for
    // 15.
    if (!m_pIntervals || (m_uiSize == 0 && m_uiCapacity < needed)) {
        m_pIntervals.reset(new (std::nothrow) ZEB_Interval[needed > 0 ? needed : 1]);
        m_uiCapacity = m_pIntervals ? needed : 0;
        if (!m_pIntervals)
            return false;
    }
    if (m_uiSize == 0) {
        const GCProxy coil;
        (void)coil;
        const AccMeasPerm& perm = AccMeasPerm::getInstance();
        for (int i = 0; i < maxResonances; ++i) {
            const double f = perm.get_aflGCAcousticResonanceFrequency(i);
            const double w = perm.get_aflGCAcousticResonanceBandwidth(i);
            // The first entry with a zero frequency or bandwidth ends the list; later ones are not
            // read.
            if (std::fabs(f) < std::numeric_limits<double>::min() || std::fabs(w) < std::numeric_limits<double>::min())
                break;
            const double b = w * 0.5;
            for (long j = 1; j <= harmonics && m_uiSize < m_uiCapacity; ++j) {
                // The higher frequency gives the shorter time, so f + b yields the lower edge. For
                // f = 500 and w = 100, harmonic 1 spans 1.818 to 2.222 ms and harmonic 2 spans
                // 3.636 to 4.444 ms.
                m_pIntervals[m_uiSize].lower = msToUs / ((f + b) / double(j));
                m_pIntervals[m_uiSize].upper = msToUs / ((f - b) / double(j));
                ++m_uiSize;
            }
        }
        if (!sort())
            return false;
    }
    m_bInitialised = m_uiSize > 0;
    return m_bInitialised;
}

int ZEB_Forbidden::_cmp(const void* a, const void* b)
{
    const double la = static_cast<const ZEB_Interval*>(a)->lower;
    const double lb = static_cast<const ZEB_Interval*>(b)->lower;
    if (la == lb)
        return 0;
    return la > lb ? 1 : -1;
}

bool ZEB_Forbidden::sort()
{
    if (!m_pIntervals)
        return false;
    // Merging compares neighbours only, so the bands must first be in ascending order of their
    // lower edges.
    std::qsort(m_pIntervals.get(), m_uiSize, sizeof(ZEB_Interval), _cmp);
    unsigned int i = 1;
    while (i < m_uiSize) {
        ZEB_Interval& previous = m_pIntervals[i - 1];
        if (m_pIntervals[i].lower <= previous.upper) {
            // The maximum keeps the wider edge when one band contains the other: 1 to 5 and 2 to 3
            // stay 1 to 5. The index does not advance, so the next band is tested against the
            // widened one.
            previous.upper = std::max(previous.upper, m_pIntervals[i].upper);
            std::copy(m_pIntervals.get() + i + 1, m_pIntervals.get() + m_uiSize, m_pIntervals.get() + i);
            --m_uiSize;
            m_pIntervals[m_uiSize] = ZEB_Interval{};
        } else {
            ++i;
        }
    }
    return true;
}

long ZEB_Forbidden::getAllowedTR_us(long tr) const
{
    for (unsigned int i = 0; i < m_uiSize; ++i) {
        const long lo = static_cast<long>(onRaster(m_pIntervals[i].lower * msToUs, -5.0) + 0.1);
        const long hi = static_cast<long>(onRaster(m_pIntervals[i].upper * msToUs, 5.0) + 0.1);
        // Both edges are themselves allowed. With a band of 1.818 to 2.222 ms, a TR of 2000 lies
        // between 1810 and 2230 and becomes 2230. One ascending pass is enough, because a raised
        // TR is still tested against the later bands.
        if (tr > lo && tr < hi)
            tr = hi;
    }
    // The band edges lie on the same raster, so rounding up cannot carry an allowed TR past a
    // lower edge into a band. The 0.1 keeps the cast from losing a unit to a value just below an
    // integer.
    return static_cast<long>(fRoundUpToIncrementWithinLimits(0.0, maxTime_us, double(tr), raster_us) + 0.1);
}
