// The echo and repetition times of the susceptibility-weighted kernel: the time the lobes reach past the kernel,
// the minimum TE of every echo and its fill, the minimum TR, the readout start and the forbidden TRs.

#include "src/kernels/susceptibility/KernelTimingHelpers.h"
#include "src/kernels/susceptibility/SBBZEBKernel.h"

#include "platform/protocol/MrProt.h"

#include <algorithm>
#include <cmath>

using namespace susceptibility_timing;

bool SBBZEBKernel::calculateOverTime(MrProt* prot, SeqLim*)
{
    if (m_pRF_WE == nullptr)
        return fail("SBBZEBKernel::calculateOverTime", noPulse);
    // The last ramp may reach past the kernel by at most E, the time up to the pulse's first flat
    // top plus its lead time.
    const long E = m_pRF_WE->getGSData().getlTimeToFirstFlatTop() + m_pRF_WE->getRequiredLeadTime();
    // G is the part of the end gap that E does not cover and that must remain inside the kernel. A
    // gap of 50 us with E at 30 us leaves 20 us, rounded up to the gradient raster.
    const long G = m_lMinEndGap - E >= 1 ? RoundUpGRT(m_lMinEndGap - E) : 0;
    const auto cap = [E](long r) { return r < E ? r : E; };
    if (!m_bRampsOutsideOfEventBlock) {
        m_lOverTime = 0;
        return true;
    }
    if (phaseStabilisation(*prot)) {
        m_lOverTime = cap(m_sP_ROD.getRampDownTime());
        const long W = m_sP_ROD.getTotalTime();
        if (W - m_lOverTime < G)
            m_lOverTime = W - G;
        return true;
    }
    const long d3 = m_sTB_3DR.getDuration();
    const long dP = m_sTB_PER.getDuration();
    const bool rewinding = m_ReadOutGradType == Rewinder || m_ReadOutGradType == Symmetric_Rewinder;
    if (dP < d3) {
        const long dD = m_sP_ROD.getDuration() + (rewinding ? lastReadOut().getlRampDownTime() : 0);
        m_lOverTime = dD < d3 ? cap(m_sTB_3DR.getRampDownTime()) : cap(m_sP_ROD.getRampDownTime());
    } else {
        m_lOverTime = m_sP_ROD.getDuration() < dP ? cap(m_sTB_PER.getRampDownTime()) : cap(m_sP_ROD.getRampDownTime());
    }
    // Lobes shorter than G make the result negative, and calculateTRMin, which subtracts it, then
    // lengthens the TR. A rephasing time of 10 us with G at 20 us gives -10 us.
    if (m_lRephaseTime - m_lOverTime < G)
        m_lOverTime = m_lRephaseTime - G;
    return true;
}

bool SBBZEBKernel::calculateAddOn(MrProt*, SeqLim*, SeqExpo*)
{
    return true;
}

// The running time t excludes the fills. With 2000 us of prephasing, 1000 us from the excitation
// and readouts of 3000 us that have their echo at 1500 us, the minima are 4500 and 7500 us.
bool SBBZEBKernel::calculateTEMin(MrProt*)
{
    long t = m_lPrephaseTime + m_lTEFromExcitation;
    for (long i = 0; i < m_lNoOfContrasts; ++i) {
        m_alTEMin[i] = RoundUpGRT(t + m_pReadOut[i].getlTimeToEcho());
        t += m_pReadOut[i].getDurationPerRequest();
    }
    return true;
}

bool SBBZEBKernel::calculateTEFill(MrProt* prot)
{
    long sum = 0;
    for (long i = 0; i < m_lNoOfContrasts; ++i) {
        // Earlier fills already delay this echo, so they are taken off. Minima of 4500 and 7500 us
        // with TEs of 6000 and 10000 us give fills of 1500 and 1000 us.
        m_alTEFill[i] = prot->te()[i] - m_alTEMin[i] - sum;
        sum += m_alTEFill[i];
    }
    return true;
}

bool SBBZEBKernel::calculateTRMin(MrProt* prot)
{
    long fills = 0;
    for (long i = 0; i < m_lNoOfContrasts; ++i)
        fills += m_bAvoidAcousticResonances ? std::max(0L, m_alTEFill[i]) : m_alTEFill[i];
    m_lTRMin = m_lExcitationAllTime + m_lPrephaseTime + m_lReadOutTime + m_lRephaseTime - m_lOverTime + fills;
    // calculateRephaseTime leaves the readout dephaser out when phase stabilisation is on, because
    // the dephaser then runs after the stabilisation scan. Both are added here instead.
    if (phaseStabilisation(*prot))
        m_lTRMin += m_sP_ROD.getTotalTime() + m_PhaseStabScan.getDurationPerRequest();
    if (m_bAvoidAcousticResonances)
        m_lTRFill = std::max(0L, getAllowedTR_us(m_lTRMin) - m_lTRMin);
    return true;
}

bool SBBZEBKernel::calculateROStartTime(MrProt*, SeqLim*, SeqExpo*)
{
    long t = m_lExcitationAllTime + m_lPrephaseTime;
    for (long i = 0; i < m_lNoOfContrasts; ++i) {
        // The fill belongs in front of its own readout, so it is added before the start time is
        // set.
        t += m_alTEFill[i];
        m_pReadOut[i].setlStartTime(t);
        t += m_pReadOut[i].getDurationPerRequest();
    }
    return true;
}

bool SBBZEBKernel::initForbiddenTRHandling(long* source, long harmonics)
{
    if constexpr (!build::isHost)
        return true;
    return m_ForbiddenTR.init(source, harmonics);
}

long SBBZEBKernel::getAllowedTR_us(long tr) const
{
    return m_ForbiddenTR.getAllowedTR_us(tr);
}
