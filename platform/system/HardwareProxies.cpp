/*
 * Answers hardware queries, mostly from the current scanner's configuration, which is asked for
 * again on each call, so no proxy holds a copy of it. Gradient limits are looked up by mode and
 * then by role, each step with a fallback of its own. The receiver gaps are instead computed from
 * the dwell time, and list queries check their index first.
 */
#include "platform/system/HardwareProxies.h"

#include "platform/system/MeasNucleus.h"
#include "platform/system/ScannerConfig.h"

#include <algorithm>

namespace {

constexpr long fallbackMode = 1;

// The scanner's entry of a mode, or that of mode 1 when the scanner does not offer it.
const GradientModeSpec* modeOrFallback(long mode)
{
    const ScannerConfig& scanner = currentScanner();
    const GradientModeSpec* spec = scanner.findMode(mode);
    // Null only when the scanner offers neither the mode nor mode 1; the callers then take the
    // absolute limits.
    return spec != nullptr ? spec : scanner.findMode(fallbackMode);
}

// Must hold before a role is cast to an array index: a negative one would become a huge unsigned
// number.
bool isRole(long role)
{
    return role >= 0 && role < gradientRoleCount;
}

// Receiver gaps: a fixed time plus six dwell times.
constexpr double dwellTimesPerGap = 6.0;
constexpr double readoutToReadoutBase_us = 30.0;
constexpr double readoutToRFBase_us = 20.0;
constexpr double readoutToRFMinimum_us = 50.0;

} // namespace

double GPAProxy::getGradMaxAmpl(long mode) const
{
    const GradientModeSpec* spec = modeOrFallback(mode);
    return spec != nullptr ? spec->maxAmplitude : currentScanner().maxAmplitudeAbsolute;
}

double GPAProxy::getGradMinRiseTime(long mode) const
{
    const GradientModeSpec* spec = modeOrFallback(mode);
    return spec != nullptr ? spec->minRiseTime : currentScanner().minRiseTimeAbsolute;
}

double GPAProxy::getGradMaxAmpl(long mode, long role) const
{
    const GradientModeSpec* spec = modeOrFallback(mode);
    // The overload without a role repeats the lookup, so an unknown role gets the mode's general
    // limit and a missing mode the absolute one.
    if (spec == nullptr || !isRole(role)) {
        return getGradMaxAmpl(mode);
    }
    return spec->roleMaxAmplitude[static_cast<std::size_t>(role)];
}

double GPAProxy::getGradMinRiseTime(long mode, long role) const
{
    const GradientModeSpec* spec = modeOrFallback(mode);
    if (spec == nullptr || !isRole(role)) {
        return getGradMinRiseTime(mode);
    }
    return spec->roleMinRiseTime[static_cast<std::size_t>(role)];
}

double GPAProxy::getGradMaxAmplAbsolute() const
{
    return currentScanner().maxAmplitudeAbsolute;
}

double GPAProxy::getGradMinRiseTimeAbsolute() const
{
    return currentScanner().minRiseTimeAbsolute;
}

double GPAProxy::getGradMaxAmplNominal() const
{
    return currentScanner().maxAmplitudeNominal;
}

float MSUProxy::getNominalB0() const
{
    return static_cast<float>(currentScanner().nominalB0);
}

std::string MSUProxy::getSystemType() const
{
    return currentScanner().systemType;
}

double GCProxy::getGradientCoilFoVMax() const
{
    return currentScanner().gradientCoilFoVMax;
}

double RX4Proxy::getMinDurationBetweenReadoutAndReadout(double dwellTime_us) const
{
    // A dwell time of 5 us gives 6 x 5 + 30 = 60 us.
    return std::max(0.0, dwellTimesPerGap * dwellTime_us + readoutToReadoutBase_us);
}

double RX4Proxy::getMinDurationBetweenReadoutAndRFPulse(double dwellTime_us) const
{
    // The minimum decides up to a dwell time of 5 us, where 6 x 5 + 20 reaches 50: 2 us would give
    // 32 and yields 50, while 10 us yields 80.
    return std::max(readoutToRFMinimum_us, dwellTimesPerGap * dwellTime_us + readoutToRFBase_us);
}

AccMeasPerm& AccMeasPerm::getInstance()
{
    // Built on the first call and shared by all callers.
    static AccMeasPerm instance;
    return instance;
}

float AccMeasPerm::get_flGCFoVMax() const
{
    return static_cast<float>(currentScanner().gradientCoilFoVMax);
}

int AccMeasPerm::get_sICL_iMaxMeasData() const
{
    return static_cast<int>(currentScanner().maxMeasData);
}

float AccMeasPerm::get_aflGCAcousticResonanceFrequency(int i) const
{
    const auto& resonances = currentScanner().acousticResonances;
    // The sign is tested before the cast to unsigned. With two resonances, indices 0 and 1 are
    // read and 2 gives 0.
    return i >= 0 && static_cast<std::size_t>(i) < resonances.size()
               ? static_cast<float>(resonances[static_cast<std::size_t>(i)].frequency)
               : 0.0f;
}

float AccMeasPerm::get_aflGCAcousticResonanceBandwidth(int i) const
{
    const auto& resonances = currentScanner().acousticResonances;
    // Takes the same index and bounds as the frequency, so both values of a pair come from one
    // entry or are both 0.
    return i >= 0 && static_cast<std::size_t>(i) < resonances.size()
               ? static_cast<float>(resonances[static_cast<std::size_t>(i)].bandwidth)
               : 0.0f;
}

std::string AccMeasPerm::get_asNucleus_tType(int i) const
{
    return i >= 0 && i < MeasNucleus::count ? MeasNucleus::nameAt(i) : "";
}

long AccMeasPerm::get_asNucleus_lLarmorConstant(int i) const
{
    // Same bounds as the name query: an index without a nucleus gives 0 here and an empty name
    // there.
    return i >= 0 && i < MeasNucleus::count ? static_cast<long>(MeasNucleus::larmorConstHzAt(i)) : 0;
}

Status MeasPatient::getPosition(long& position) const
{
    // The position is fixed and does not depend on the scanner's configuration.
    position = HeadFirstSupine;
    return status::ok;
}
