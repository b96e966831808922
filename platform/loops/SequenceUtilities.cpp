#include "platform/loops/SequenceUtilities.h"

#include "platform/events/GradientPulse.h"
#include "platform/events/LobeShape.h"
#include "platform/events/PhysioUnit.h"
#include "platform/events/Readout.h"
#include "platform/loops/RavaProgram.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SlicePos.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

// The verifier keeps, per caller (told apart by the address of its phase) and slice, where that slice's series stands.
constexpr int maxSpoilCallers = 8;
struct SliceSeries
{
    double phase = 0.0;
    double increment = 0.0;
};
struct SpoilCaller
{
    const double* pPhase = nullptr;
    long lLastSlice = -1;
    unsigned long long lastUse = 0;
    std::array<SliceSeries, maxSlicePositions> slices{};
};
std::array<SpoilCaller, maxSpoilCallers> g_aSpoilCallers{};

unsigned long long g_spoilUses = 0;

// A new caller takes a free place or, when every place is taken, the one used longest ago: the host loads and unloads
// many sequences in its life, and a caller that has gone must not block the verifier.
SpoilCaller* spoilCaller(const double* pPhase)
{
    // A caller holds one place at most, so the search ends at the first match.
    const auto known = std::find_if(g_aSpoilCallers.begin(), g_aSpoilCallers.end(),
                                    [pPhase](const SpoilCaller& caller) { return caller.pPhase == pPhase; });
    SpoilCaller* pCaller = known != g_aSpoilCallers.end() ? &*known : nullptr;
    if (!pCaller) {
        pCaller = &*std::min_element(g_aSpoilCallers.begin(), g_aSpoilCallers.end(),
                                     [](const SpoilCaller& a, const SpoilCaller& b) { return a.lastUse < b.lastUse; });
        *pCaller = SpoilCaller{};
        pCaller->pPhase = pPhase;
    }
    pCaller->lastUse = ++g_spoilUses;
    return pCaller;
}

constexpr std::size_t maxSequenceString = 7;
constexpr double usPerMs = 1000.0;

} // namespace

Status fSUVerifyRFSpoil(MrProt* /*pProt*/, SeqLim* /*pLim*/, long /*lFirstSlice*/, long lSlice, double* pdPhase,
                        double* pdIncrement, double*, double*, double*, double*, double*, double*, double*, double*)
{
    if (!pdPhase || !pdIncrement || lSlice < 0 || lSlice >= maxSlicePositions)
        return status::general;
    SpoilCaller* pCaller = spoilCaller(pdPhase);
    if (pCaller->lLastSlice >= 0 && pCaller->lLastSlice != lSlice) {
        SliceSeries& previous = pCaller->slices[static_cast<std::size_t>(pCaller->lLastSlice)];
        previous.phase = *pdPhase;
        previous.increment = *pdIncrement;
        const SliceSeries& next = pCaller->slices[static_cast<std::size_t>(lSlice)];
        *pdPhase = next.phase;
        *pdIncrement = next.increment;
    }
    pCaller->lLastSlice = lSlice;
    return status::ok;
}

bool fSUSetSequenceString(const char* pszText, MrProt* /*pProt*/, SeqExpo* pExpo)
{
    if (!pszText || !pExpo)
        return false;
    pExpo->setSequenceString(std::string(pszText).substr(0, maxSequenceString));
    return true;
}

// Large voxels give much signal: the low gain keeps it within the ADC's range.
long fSURxGainCode(MrProt* pProt, SeqLim* /*pLim*/, long lGainThreshold, long lForce)
{
    constexpr long forceHigh = 1;
    constexpr long forceLow = 2;
    if (lForce == forceHigh || lForce == forceLow)
        return lForce;
    if (!pProt)
        return forceHigh;
    const MrKSpace& k = pProt->kSpace();
    const MrProtSliceGroup& g = pProt->sliceGroup();
    const double dThickness = pProt->is3D() ? g.thickness / std::max(1L, k.partitions) : g.thickness;
    const double dVoxel =
        g.readoutFOV / std::max(1L, k.baseResolution) * g.phaseFOV / std::max(1L, k.phaseEncodingLines) * dThickness;
    return dVoxel > lGainThreshold ? forceLow : forceHigh;
}

// Each halt costs whole heartbeats: as many as the acquisition of one trigger needs.
double fSUGetEstimatedMeasTimeUsec(MrProt* pProt, SeqExpo* /*pExpo*/, long lHalts, long lRRInterval_ms)
{
    if (!pProt || lHalts <= 0)
        return 0.0;
    const MrPhysiology& physio = pProt->physiology();
    const long lRR = MrPhysiology::indexOf(physio.signal1) >= 0 ? physio.signal(physio.signal1).rrInterval_ms : 0;
    if (lRR <= 0)
        return usPerMs * lHalts * lRRInterval_ms;
    const long lBeats = std::max(1L, (lRRInterval_ms + lRR - 1) / lRR);
    return usPerMs * lHalts * lBeats * lRR;
}

bool fSUGetAvgCycleAndStdDev(SeqExpo*, std::int16_t& mean_ms, std::int16_t& stdDev_ms, long lSignal)
{
    double mean = 0.0;
    double deviation = 0.0;
    if (!physio::averageCycle(static_cast<SEQ::PhysioSignal>(lSignal), mean, deviation))
        return false;
    constexpr double largest = INT16_MAX;
    mean_ms = static_cast<std::int16_t>(std::lround(std::min(mean, largest)));
    stdDev_ms = static_cast<std::int16_t>(std::lround(std::min(deviation, largest)));
    return true;
}

bool fSUCalcROGrad(sGRAD_PULSE_RO* pGrad, MrProt* pProt, const sREADOUT* pReadout, double dDwell_ns, long lRampMode,
                   double dPixelFactor)
{
    if (pGrad == nullptr || pReadout == nullptr || lRampMode != roEqualRamps || !pGrad->prepRO(pProt, dDwell_ns))
        return false;
    const long ramp = roundUpToRaster(std::fabs(pGrad->getAmplitude()) * dPixelFactor * pGrad->getMinRiseTime());
    const long flatTop = roundUpToRaster(pReadout->getDuration());
    return pGrad->prep(ramp, ramp + flatTop, ramp);
}

bool fSUSetRavaProgram(MrProt* pProt, SeqLim* pLim, SeqExpo* pExpo, long lScheme, double dDataRate)
{
    if (pProt == nullptr || pLim == nullptr || pExpo == nullptr)
        return false;
    const bool online = dDataRate >= 0.0 && dDataRate <= rava::defaultMaxOnlineDataRate_MBps;
    rava::setProgram(*pProt, *pLim, *pExpo, online, pProt->pat().mode != SEQ::PAT_MODE_NONE, lScheme);
    return true;
}
