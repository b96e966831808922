/*
 * Supplies the echo spacing that fSEQInit and the dialog handlers build on: a Larmor constant,
 * from the site's table or from the nucleus itself, and the nominal field give the period, and
 * each summed echo time is then rounded to the grid. Nothing is cached, so every call asks the
 * hardware proxies or the mask again.
 */
#include "src/sequences/zeb_tolvik/InPhase.h"

#include "platform/system/HardwareProxies.h"
#include "platform/system/MeasNucleus.h"
#include "src/common/MaskReading.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace fieldmap {

namespace {
constexpr double usPerSecond = 1.0e6;
constexpr double perMega = 1.0e-6;
constexpr double echoGrid_us = 10.0;
constexpr int siteNuclei = MeasNucleus::count;
} // namespace

double inPhasePeriod_us(double larmor_HzPerT, double b0_T)
{
    const double shift_Hz = larmor_HzPerT * perMega * b0_T * fatWaterShift_ppm;
    // The shift is negative, so the minus sign makes the period positive. Protons at 1.5 T (42.577
    // MHz/T) give about -210.8 Hz and 4744.8 us, which integerInPhasePeriod_us cuts to 4744.
    return shift_Hz == 0.0 ? 0.0 : -usPerSecond / shift_Hz;
}

long integerInPhasePeriod_us(double larmor_HzPerT, double b0_T)
{
    return static_cast<long>(inPhasePeriod_us(larmor_HzPerT, b0_T));
}

long roundToEchoGrid(double t_us)
{
    // Adding 0.5 before the cast rounds halves up, 14745 to 14750, but only for times that are not
    // negative.
    return static_cast<long>(t_us / echoGrid_us + 0.5) * static_cast<long>(echoGrid_us);
}

double siteLarmorConstant(const char* type)
{
    const AccMeasPerm& site = AccMeasPerm::getInstance();
    for (int i = 0; i < siteNuclei; ++i)
        if (site.get_asNucleus_tType(i) == type)
            return static_cast<double>(site.get_asNucleus_lLarmorConstant(i));
    return 0.0;
}

double siteLarmorConstantOfNucleus(const char* nucleus)
{
    const long index = MeasNucleus(nucleus).getIndex();
    if (index < 0 || index >= siteNuclei)
        return 0.0;
    return static_cast<double>(AccMeasPerm::getInstance().get_asNucleus_lLarmorConstant(static_cast<int>(index)));
}

double larmorConstantOfNucleus(const char* nucleus)
{
    return MeasNucleus(nucleus).getLarmorConstHz();
}

double nominalField_T()
{
    return static_cast<double>(MSUProxy().getNominalB0());
}

bool independentEchoTimes()
{
    // The mask's top bit is set, so a reading that arrives as a negative number matches only after
    // the cast to 32 unsigned bits.
    return static_cast<std::uint32_t>(readSequenceMask(controlMaskName)) == independentEchoTimesMask;
}

} // namespace fieldmap
