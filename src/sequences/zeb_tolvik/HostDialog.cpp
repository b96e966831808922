// The dialog handlers of the field map (host build). In the standard mode the echoes after the first follow it at one
// in-phase period each and cannot be edited; with the control mask's independent-echo-time mode every echo time is
// the framework's to edit. The mask is read anew on every call, so that a change of it takes effect at once. Adding an
// echo places it one period after the last and gives it the readout and flow compensation of the one before.

#include "src/sequences/zeb_tolvik/HostDialog.h"

#include "src/sequences/zeb_tolvik/InPhase.h"

#include "platform/dialog/Solvers.h"
#include "platform/dialog/UILink.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SeqLimTags.h"
#include "src/common/Units.h"
#include "src/dialog/CardiacHandlers.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using LongLink = MrUILinkLimited<long>;
using DoubleLink = MrUILinkLimited<double>;

constexpr const char* separateExcitationText = "Separate excitation for each contrast.\n";
constexpr double shortestInPhaseEcho_ms = 0.1;
constexpr double nsPerSecond = 1.0e9;
constexpr double dwellUnit_ns = 100.0; // dwell times are set in steps of 100 ns
constexpr long shortestDwellSteps = 10;
constexpr long longestDwellSteps = 16384;
constexpr long shortestDwell_ns = 1000;
constexpr long longestDwell_ns = 1638400;

DoubleLink::PFctGetLimits replacedTELimits = nullptr;
DoubleLink::PFctSetValue replacedSetTE = nullptr;
char contrastsToolTip[64];
char teToolTip[256];

long integerPeriodOf(const MrProt& prot)
{
    return fieldmap::integerInPhasePeriod_us(fieldmap::larmorConstantOfNucleus(prot.txSpec().nucleus.c_str()),
                                             fieldmap::nominalField_T());
}

long& te(MrProt& prot, long index)
{
    return prot.te()[static_cast<std::size_t>(index)];
}

// The dwell time of an added contrast from the bandwidth declared for it, per pixel (over the base resolution's
// samples) or over the whole readout, on the 100-ns raster; without either, the previous contrast's.
long dwellTimeOf(const MrProt& prot, const SeqLim& lim, long contrast)
{
    double readoutBandwidth = 0.0; // Hz
    if (lim.declaredCount(tags::bandwidth) > 1)
        readoutBandwidth =
            lim.find(tags::bandwidth, contrast)->defaultValue * static_cast<double>(prot.kSpace().baseResolution);
    else if (lim.declaredCount(tags::totalBandwidth) > 1)
        readoutBandwidth = lim.find(tags::totalBandwidth, contrast)->defaultValue;
    else
        return prot.rxSpec().effDwellTime(static_cast<int>(contrast - 1));
    const long steps =
        static_cast<long>(nsPerSecond / (readoutBandwidth * lim.getReadoutOSFactor() * dwellUnit_ns) + 0.5);
    if (steps <= shortestDwellSteps)
        return shortestDwell_ns;
    if (steps >= longestDwellSteps)
        return longestDwell_ns;
    return steps * static_cast<long>(dwellUnit_ns);
}

long flowCompensationOf(const MrProt& prot, const SeqLim& lim, long contrast)
{
    if (lim.declaredCount(tags::flowComp) <= 1)
        return prot.flowCompensation()[static_cast<std::size_t>(contrast - 1)];
    return lim.find(tags::flowComp, contrast)->defaultOption();
}

unsigned fFMGetContrastsToolTip(LongLink*, char* arg[], long)
{
    std::snprintf(contrastsToolTip, sizeof contrastsToolTip, "%s", separateExcitationText);
    arg[0] = contrastsToolTip;
    return text_id::format;
}

long fFMSetContrasts(LongLink* link, long count, long)
{
    MrProt& prot = link->prot();
    const SeqLim& lim = link->seqLimits();
    const long n = prot.contrasts;
    if (count == n)
        return count;
    for (long i = count; i < n; ++i)
        te(prot, i) = static_cast<long>(lim.find(tags::te, i)->defaultValue);
    // Without the nucleus's Larmor constant there is no period to place the added echoes by.
    const long d = integerPeriodOf(prot);
    for (long i = n; i < count; ++i) {
        if (d != 0)
            te(prot, i) = fieldmap::roundToEchoGrid(static_cast<double>(te(prot, i - 1) + d));
        prot.rxSpec().effDwellTime()[static_cast<std::size_t>(i)] = dwellTimeOf(prot, lim, i);
        prot.flowCompensation()[static_cast<std::size_t>(i)] = flowCompensationOf(prot, lim, i);
    }
    prot.contrasts = count;
    return count;
}

double fFMSetTE(DoubleLink* link, double value_ms, long index)
{
    if (fieldmap::independentEchoTimes())
        return replacedSetTE != nullptr ? replacedSetTE(link, value_ms, index) : value_ms;
    MrProt& prot = link->prot();
    if (index == 0) {
        te(prot, 0) = std::lround(value_ms * units::us_per_ms);
        const long d = integerPeriodOf(prot);
        for (long i = 1; d != 0 && i < prot.contrasts; ++i)
            te(prot, i) = fieldmap::roundToEchoGrid(static_cast<double>(te(prot, 0) + i * d));
    }
    return static_cast<double>(te(prot, index)) * units::ms_per_us;
}

bool fFMGetTELimits(DoubleLink* link, mrstd::vector<MrLimit<double>>& limits, unsigned long& searchMode, long index)
{
    if (index == 0 || fieldmap::independentEchoTimes())
        return replacedTELimits != nullptr && replacedTELimits(link, limits, searchMode, index);
    // Fixed by the first echo: nothing to choose.
    limits.clear();
    return true;
}

const char* echoRole(long index, bool independent)
{
    switch (index) {
    case 0:
        return "First TE is variable.\n";
    case 1:
        return independent ? "Second TE is variable.\n" : "Second TE is fixed relative to first TE.\n";
    default:
        return independent ? "Third TE is variable.\n" : "Third TE is fixed relative to first TE.\n";
    }
}

unsigned fFMGetTEToolTip(DoubleLink* link, char* arg[], long index)
{
    const bool independent = fieldmap::independentEchoTimes();
    const MrProt& prot = link->prot();
    std::string text = separateExcitationText;
    text += echoRole(index, independent);
    const double dp = fieldmap::inPhasePeriod_us(fieldmap::siteLarmorConstantOfNucleus(prot.txSpec().nucleus.c_str()),
                                                 fieldmap::nominalField_T());
    // Without the nucleus's Larmor constant there is no in-phase period to show.
    if (dp > 0.0) {
        const double k = std::trunc(static_cast<double>(prot.te()[static_cast<std::size_t>(index)]) / dp);
        double first = k * dp * units::ms_per_us;
        if (first < shortestInPhaseEcho_ms)
            first += dp * units::ms_per_us;
        const double second = first + dp * units::ms_per_us;
        char line[96];
        std::snprintf(line, sizeof line, "TE for fat/water in phase: %.2fms, %.2fms.\n", first, second);
        text += line;
    }
    std::snprintf(teToolTip, sizeof teToolTip, "%s", text.c_str());
    arg[0] = teToolTip;
    return text_id::format;
}

void registerContrastsHandlers(SeqLim& lim)
{
    LongLink* contrasts = _search<LongLink>(&lim, tags::contrasts);
    if (contrasts == nullptr)
        return;
    contrasts->registerGetToolTipIdHandler(fFMGetContrastsToolTip);
    contrasts->registerSetValueHandler(fFMSetContrasts);
    contrasts->registerSolveHandler(fBSolveContrastsConflict);
}

void registerEchoTimeHandlers(SeqLim& lim)
{
    DoubleLink* echoTimes = _searchElm<DoubleLink>(&lim, tags::te);
    if (echoTimes == nullptr)
        return;
    echoTimes->registerGetToolTipIdHandler(fFMGetTEToolTip);
    replacedTELimits = echoTimes->registerGetLimitsHandler(fFMGetTELimits);
    replacedSetTE = echoTimes->registerSetValueHandler(fFMSetTE);
}

} // namespace

Status initialiseHost(SeqLim& lim)
{
    fStdImagingInitPost(&lim, nullptr, nullptr, nullptr);
    registerContrastsHandlers(lim);
    registerEchoTimeHandlers(lim);
    return status::ok;
}
