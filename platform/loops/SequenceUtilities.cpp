#include "platform/loops/SequenceUtilities.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SlicePos.h"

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
    std::array<SliceSeries, maxSlicePositions> slices{};
};
std::array<SpoilCaller, maxSpoilCallers> g_aSpoilCallers{};

SpoilCaller* spoilCaller(const double* pPhase)
{
    for (SpoilCaller& caller : g_aSpoilCallers)
        if (caller.pPhase == pPhase)
            return &caller;
    for (SpoilCaller& caller : g_aSpoilCallers)
        if (caller.pPhase == nullptr) {
            caller.pPhase = pPhase;
            return &caller;
        }
    return nullptr;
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
    if (!pCaller)
        return status::general;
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
