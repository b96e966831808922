/*
 * Turns the gating entries of the protocol's special card and its physiology settings into RR
 * limits, an arrhythmia mode and a check of the cardiac phases. Apart from the switch for
 * automatic TR limits, the object keeps no state: results are written back into the protocol, even
 * by const methods. saveRRInProt_us stores a measured mean and deviation in microseconds, and
 * setRRWindow derives from them, or from the target RR, the millisecond limits that getMinRR_ms
 * and getMaxRR_ms return. The limits are not recomputed on reading, so setRRWindow has to run
 * again after its inputs change.
 */
#include "src/sequences/zeb_kalo/GatingCard.h"
#include "src/sequences/zeb_kalo/StdRoutines.h"

#include "platform/protocol/MrProt.h"
#include "src/common/BuildTarget.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr const char* autoTRLimitsKey = "TRetroAutoTRLimits";
constexpr const char* autoTRLimitsValue = "V1";

constexpr long fallbackRRMean_us = 1000000;
constexpr long fallbackRRStdDev_us = 20000;
constexpr long measuredValueFloor = 100;      // entries 15 and 16 at or below this are not measured
constexpr long dynamicStdDevFloor_us = 10000; // the dynamic window uses at least this deviation
constexpr long maxRRCeiling_ms = 10000;
constexpr long maxPhases = 512;
constexpr long minPhases = 3;
constexpr long minPhasesPerBeat = 3;
constexpr long shortestBeat_us = 500000; // the fixed check: 3 phases in a beat of 500 ms ...
constexpr long longestBeat_us = 1500000; // ... and at most 512 phases in a beat of 1500 ms
constexpr long usPerMs = 1000;

// Only the first physio signal counts, and only a cardiac one; respiratory gating therefore never
// has arrhythmia detection.
bool detectionActive(const MrProt& prot)
{
    const MrPhysiology& physio = prot.physiology();
    if (!isCardiacSignal(physio.signal1))
        return false;
    const long setting = physio.signal(physio.signal1).arrhythmiaDetection;
    return setting == SEQ::AD_TIMEBASED || setting == SEQ::AD_PATTERNBASED;
}

// Returns a reference into the protocol, so callers assign through it as well as read. The index
// must be one of the long entries named in card.
long& entry(MrProt* prot, int index)
{
    return prot->specialCard().longs[static_cast<std::size_t>(index)];
}

} // namespace

bool isCardiacSignal(long signal)
{
    return signal == SEQ::SIGNAL_EKG || signal == SEQ::SIGNAL_PULSE || signal == SEQ::SIGNAL_EXT;
}

bool isTriggerSignal(long signal)
{
    return isCardiacSignal(signal) || signal == SEQ::SIGNAL_RESPIRATION;
}

long msToTicks(long ms)
{
    // A tick lasts 2.5 ms, hence 0.4 ticks per millisecond, and 0.5 rounds to the nearest: 999 ms
    // gives 399.6 and so 400 ticks.
    return static_cast<long>(static_cast<double>(ms) * 0.4 + 0.5);
}

long retroPhaseLimit(long segments)
{
    const long h = std::max(1L, segments);
    // The inner division rounds up. With 15 segments, 526 / 15 gives 35 and the limit is 70; one
    // segment would give 1024 and is cut to 512, while 512 segments give 2 and are raised to 3.
    return std::clamp(2 * ((h + maxPhases - 1) / h), minPhases, maxPhases);
}

checkRetroUI::checkRetroUI()
{
    // Only the host reads the setting; elsewhere the switch keeps its initial 0 until
    // setAutoTRLimits is called.
    if constexpr (build::isHost)
        m_lAutoTRLimits = readSequenceSetting(autoTRLimitsKey, autoTRLimitsValue, 0, autoTRLimitsValue);
}

bool checkRetroUI::checkNPhsPerHB(MrProt* prot) const
{
    if constexpr (build::isController)
        return true;
    // A TR of zero or less counts as 1 us, which keeps the divisions below defined.
    const long tr = std::max(1L, prot->tr()[0]);
    if (m_lAutoTRLimits != 0) {
        const long n =
            static_cast<long>(static_cast<unsigned long>(getRRMean_us(prot)) / static_cast<unsigned long>(tr));
        // The upper bound is one below the limit. A mean RR of 1000000 us and a TR of 40000 us
        // give 25 phases, which pass with 15 segments, where up to 69 are allowed.
        return n >= minPhasesPerBeat && n <= retroPhaseLimit(prot->segments()) - 1;
    }
    // With whole-number division this accepts a TR from 2924 to 166666 us.
    return shortestBeat_us / tr >= minPhasesPerBeat && longestBeat_us / tr <= maxPhases;
}

void checkRetroUI::saveRRInProt_us(MrProt* prot, long mean_us, long stdDev_us) const
{
    entry(prot, card::rrMean) = mean_us;
    entry(prot, card::rrStdDev) = stdDev_us;
    if constexpr (build::isHost)
        entry(prot, card::rrSaveTime) = static_cast<long>(std::time(nullptr));
}

bool checkRetroUI::setRRWindow(MrProt* prot) const
{
    const MrPhysiology& physio = prot->physiology();
    const long window = isCardiacSignal(physio.signal1) ? physio.signal(physio.signal1).triggerWindow : 0;
    // A respiratory signal supplies an RR interval but no window, so in fixed mode both limits
    // fall on the target itself.
    const long rr = isTriggerSignal(physio.signal1) ? physio.signal(physio.signal1).rrInterval_ms : 0;
    long& minimum = entry(prot, card::minRR);
    long& maximum = entry(prot, card::maxRR);
    if (entry(prot, card::fixedWindow) == card::windowFixed) {
        // The window is a full width in ms: a target of 900 with a window of 200 gives 800 to
        // 1000.
        const long half_us = window * usPerMs / 2;
        minimum = rr - half_us / usPerMs;
        maximum = rr + half_us / usPerMs;
    } else {
        // Here the window counts standard deviations across its full width. A mean of 1000000 us,
        // a deviation of 20000 us and a window of 4 give 960 to 1040 ms. The floor keeps a very
        // steady heartbeat from narrowing the window to almost nothing.
        const long sd =
            entry(prot, card::rrStdDev) > dynamicStdDevFloor_us ? entry(prot, card::rrStdDev) : dynamicStdDevFloor_us;
        const long half_us = static_cast<long>(static_cast<double>(window) * static_cast<double>(sd) * 0.5);
        minimum = (entry(prot, card::rrMean) - half_us) / usPerMs;
        maximum = (entry(prot, card::rrMean) + half_us) / usPerMs;
    }
    minimum = std::max(0L, minimum);
    maximum = std::min(maxRRCeiling_ms, maximum);
    return true;
}

long checkRetroUI::getRRMean_us(MrProt* prot) const
{
    const long v = entry(prot, card::rrMean);
    return v > measuredValueFloor ? v : fallbackRRMean_us;
}

long checkRetroUI::getRRSDev_us(MrProt* prot) const
{
    const long v = entry(prot, card::rrStdDev);
    return v > measuredValueFloor ? v : fallbackRRStdDev_us;
}

bool checkRetroUI::isRetroActive(MrProt* prot) const
{
    return prot->physiology().method1 == SEQ::METHOD_RETROGATING;
}

// Besides answering, this rewrites the card's mode: active detection sets it to repeat, replacing
// an earlier ignore, and inactive detection sets it to none. Without retrogating the entry stays
// untouched.
bool checkRetroUI::isArrhythmiaModeActive(MrProt* prot) const
{
    if (!isRetroActive(prot))
        return false;
    const bool active = detectionActive(*prot);
    entry(prot, card::arrhythmiaMode) = active ? card::arrhythmiaRepeat : card::arrhythmiaNone;
    return active;
}

// Reads the mode without changing it; the stored entry counts only while retrogating and detection
// are both active.
long checkRetroUI::getArrhythmiaMode(MrProt* prot) const
{
    return isRetroActive(prot) && detectionActive(*prot) ? entry(prot, card::arrhythmiaMode) : card::arrhythmiaNone;
}

long checkRetroUI::getTargetRR_ms(MrProt* prot) const
{
    const MrPhysiology& physio = prot->physiology();
    return isRetroActive(prot) && isTriggerSignal(physio.signal1) ? physio.signal(physio.signal1).rrInterval_ms : 0;
}

long checkRetroUI::getRRAccepanceWindow_ms(MrProt* prot) const
{
    const MrPhysiology& physio = prot->physiology();
    return isRetroActive(prot) && isCardiacSignal(physio.signal1) ? physio.signal(physio.signal1).triggerWindow : 0;
}

long checkRetroUI::getMinRR_ms(MrProt* prot) const
{
    return entry(prot, card::minRR);
}

long checkRetroUI::getMaxRR_ms(MrProt* prot) const
{
    return entry(prot, card::maxRR);
}

bool checkRetroUI::isORBUTrace(MrProt* prot) const
{
    return entry(prot, card::orbuTrace) == card::switchOn;
}

bool checkRetroUI::isDebugMode(MrProt* prot) const
{
    return entry(prot, card::debugMode) == card::switchOn;
}

long checkRetroUI::getPhaseIncrementMode(MrProt* prot) const
{
    return entry(prot, card::phaseIncMode);
}

double checkRetroUI::getPhaseIncrement(MrProt* prot) const
{
    return prot->specialCard().doubles[card::phaseIncrement];
}

bool checkRetroUI::isORBU3Installed(MrProt* prot) const
{
    return entry(prot, card::orbu3) != 0;
}

long checkRetroUI::getPMUPollInterval(MrProt* prot) const
{
    return entry(prot, card::pollInterval);
}

bool checkRetroUI::fixedWindow(MrProt* prot) const
{
    return entry(prot, card::fixedWindow) == card::windowFixed;
}

// Not simply the opposite of fixedWindow: for an entry that is neither 1 nor 2 both return false.
bool checkRetroUI::dynamicWindow(MrProt* prot) const
{
    return entry(prot, card::fixedWindow) == card::windowDynamic;
}
