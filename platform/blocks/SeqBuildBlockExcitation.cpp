#include "platform/blocks/SeqBuildBlockExcitation.h"

#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/events/EventBlock.h"
#include "platform/events/EventStatus.h"
#include "platform/events/LobeShape.h"
#include "platform/events/RecentResults.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SlicePos.h"
#include "platform/system/BlockTrace.h"
#include "platform/system/MeasNucleus.h"
#include "platform/system/ScannerConfig.h"

#include <cmath>

bool insertGradient(long t, sGRAD_PULSE_BASE& gradient)
{
    Status s = status::ok;
    switch (gradient.getAxis()) {
    case SEQ::AXIS_PHASE:
        s = fRTEI(t, nullptr, nullptr, nullptr, &gradient);
        break;
    case SEQ::AXIS_READOUT:
        s = fRTEI(t, nullptr, nullptr, nullptr, nullptr, &gradient);
        break;
    case SEQ::AXIS_SLICE:
        s = fRTEI(t, nullptr, nullptr, nullptr, nullptr, nullptr, &gradient);
        break;
    }
    return status::isSuccess(s);
}

// ---- SeqBuildBlockExcitation --------------------------------------------------------------------------------------

SeqBuildBlockExcitation::SeqBuildBlockExcitation(SBBList* list) : SeqBuildBlock(list)
{
    setIdent("SBBExcitation");
}

bool SeqBuildBlockExcitation::prep(MrProt* prot, SeqLim* lim, SeqExpo* expo)
{
    resetPrepared();
    if (!prot) {
        setNLSStatus(status::general, "SeqBuildBlockExcitation::prep", "no protocol");
        return false;
    }
    const MeasNucleus nucleus(prot->txSpec().nucleus.c_str());
    m_dLarmorConst = nucleus.isValid() ? nucleus.getLarmorConstMHz() : currentScanner().gamma;
    updateGradientPerformance(static_cast<SEQ::Gradients>(prot->gradSpec().mode));
    m_GSData.reset();
    if (!prep_insertEvents(prot, lim, expo)) {
        if (!status::isFailure(m_NLSStatus))
            m_NLSStatus = status::general;
        return false;
    }
    const long rampOutside = m_bLastRampDownOutsideSBB ? m_GSData.getLastRampDownTime() : 0;
    setRampTimeOutsideSBB(rampOutside);
    setDurationPerRequest(m_GSData.getlBusyTime() - rampOutside);
    m_lTEContribution = m_lSBBDurationPerRequest_us - m_lRFCenterTime;
    m_NLSStatus = status::ok;
    setPrepared(true);
    return true;
}

bool SeqBuildBlockExcitation::run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    if (!slice) {
        setNLSStatus(status::general, "SeqBuildBlockExcitation::run", "no slice position");
        return false;
    }
    if (!m_bUseOwnEventBlock)
        return run_insertEvents(prot, lim, expo, slice);
    fRTEBInit(&slice->getROTMatrix());
    if (!run_insertEvents(prot, lim, expo, slice))
        return false;
    // The block's own event block lasts exactly its lead time and busy time.
    fRTEI(m_lRequiredLeadTime + m_GSData.getlBusyTime());
    const Status s = fRTEBFinish();
    if (status::isFailure(s)) {
        setNLSStatus(s, "SeqBuildBlockExcitation::run", "fRTEBFinish");
        return false;
    }
    return true;
}

namespace {

struct LobeLimits
{
    double maxAmplitude;
    double minRiseTime;
};

// The shortest ramp on the raster with which a symmetric trapezoid of total time T carries |area| within the limits;
// -1 when none does. Below the amplitude limit the ramp r carries (r / rise time) x (T - r), so the shortest ramp is
// the smaller root of r^2 - T r + rise time x area = 0; above it the amplitude limit holds.
// Whether a lobe of total time T may carry |area| at all: no lobe carries more than the best ramp r would with any real
// value. Below the amplitude limit (r / rise time) x (T - r) is largest at r = T / 2, above it the limit times T - r
// at the shortest full ramp. The margin covers the rounding of the products that shortestRamp compares, so that a
// lobe refused here is one that shortestRamp refuses too.
bool mayCarry(double area, long totalTime, const LobeLimits& limits)
{
    constexpr double roundingMargin = 1e-12;
    if (!(limits.minRiseTime > 0.0))
        return true;
    const double t = static_cast<double>(totalTime);
    const double fullRamp = limits.maxAmplitude * limits.minRiseTime;
    const double largest =
        fullRamp <= 0.5 * t ? limits.maxAmplitude * (t - fullRamp) : 0.25 * t * t / limits.minRiseTime;
    return std::fabs(area) <= largest * (1.0 + roundingMargin);
}

long shortestRamp(double area, long totalTime, const LobeLimits& limits)
{
    const double a = std::fabs(area);
    if (a == 0.0)
        return 0;
    const double t = static_cast<double>(totalTime);
    const auto carries = [&](long r) {
        const double reachable = std::min(limits.maxAmplitude, static_cast<double>(r) / limits.minRiseTime);
        return 2 * r <= totalTime && reachable * (t - static_cast<double>(r)) >= a;
    };
    const double discriminant = t * t - 4.0 * limits.minRiseTime * a;
    const double fullRamp = limits.maxAmplitude * limits.minRiseTime;
    double exact = discriminant >= 0.0 ? 0.5 * (t - std::sqrt(discriminant)) : fullRamp;
    exact = std::min(exact, fullRamp);
    const long r = std::max(gradientRaster_us, roundUpToRaster(exact));
    for (long candidate = r; candidate <= r + 2 * gradientRaster_us; candidate += gradientRaster_us)
        if (carries(candidate))
            return candidate;
    return -1;
}

bool prepareSymmetric(sGRAD_PULSE_TRAP& lobe, double area, long totalTime, long ramp)
{
    const long flatEnd = totalTime - ramp;
    const double amplitude = flatEnd > 0 ? area / static_cast<double>(flatEnd) : 0.0;
    return lobe.prepAmplitude(ramp, flatEnd, ramp, amplitude);
}

// The longest total time of the flow-compensation pair the search tries.
constexpr long maxFlowCompTime_us = 20000;

// The two lobes of total times t1 and t2 that carry zeroth moments a1 and a2 with the shortest ramps.
struct FlowCompPair
{
    bool exists = false;
    long t1 = 0;
    long t2 = 0;
    double a1 = 0.0;
    double a2 = 0.0;
    long ramp1 = 0;
    long ramp2 = 0;
};

// Of the shortest sum that fits, the shortest first lobe: the pair that carries the refocusing moment r and the
// first moment n about the RF centre, the first lobe starting t0 after it.
FlowCompPair searchFlowCompPair(double r, double n, double t0, const LobeLimits& limitsFirst,
                                const LobeLimits& limitsSecond)
{
    for (long sum = 4 * gradientRaster_us; sum <= maxFlowCompTime_us; sum += gradientRaster_us) {
        for (long t1 = 2 * gradientRaster_us; t1 <= sum - 2 * gradientRaster_us; t1 += gradientRaster_us) {
            const long t2 = sum - t1;
            const double a2 = (n - r * (t0 + 0.5 * static_cast<double>(t1))) / (0.5 * static_cast<double>(sum));
            const double a1 = r - a2;
            if (!mayCarry(a1, t1, limitsFirst) || !mayCarry(a2, t2, limitsSecond))
                continue;
            const long ramp1 = shortestRamp(a1, t1, limitsFirst);
            const long ramp2 = shortestRamp(a2, t2, limitsSecond);
            if (ramp1 >= 0 && ramp2 >= 0)
                return {true, t1, t2, a1, a2, ramp1, ramp2};
        }
    }
    return {};
}

// The search for the inputs it was last asked, remembered.
constexpr std::size_t pairsRemembered = 32;
FlowCompPair shortestFlowCompPair(double r, double n, double t0, const LobeLimits& limitsFirst,
                                  const LobeLimits& limitsSecond)
{
    using Memo = RecentResults<7, FlowCompPair, pairsRemembered>;
    thread_local Memo memo;
    const Memo::Key key = {r,
                           n,
                           t0,
                           limitsFirst.maxAmplitude,
                           limitsFirst.minRiseTime,
                           limitsSecond.maxAmplitude,
                           limitsSecond.minRiseTime};
    return memo.answer(key, [&] { return searchFlowCompPair(r, n, t0, limitsFirst, limitsSecond); });
}

} // namespace

bool SeqBuildBlockExcitation::calculateShortestFlowCompGradients(MrProt*, SeqLim*, sGRAD_PULSE_TRAP* first,
                                                                 sGRAD_PULSE_TRAP* second, double moment,
                                                                 SEQ::GradientAxis axis, double factor)
{
    constexpr const char* operation = "SeqBuildBlockExcitation::calculateShortestFlowCompGradients";
    if (!first || !second || !m_GSData.isValid()) {
        setNLSStatus(status::general, operation, "no lobes or no prepared excitation");
        return false;
    }
    first->setAxis(axis);
    second->setAxis(axis);
    const long busy = m_GSData.getlBusyTime();
    first->setStartTime(busy);
    // With the origin at the RF centre the two lobes must carry the refocusing moment R and the first moment N that
    // is still missing: A1 + A2 = R and A1 (t0 + T1/2) + A2 (t0 + T1 + T2/2) = N, t0 being the busy time.
    const double r = m_GSData.getdRequiredRefocusingMoment();
    const double n = moment + m_GSData.getdFirstMoment();
    if (r == 0.0 && n == 0.0) {
        first->prepAmplitude(0, 0, 0, 0.0);
        second->prepAmplitude(0, 0, 0, 0.0);
        second->setStartTime(busy);
        return true;
    }
    const double scale = factor > 0.0 ? factor : 1.0;
    const LobeLimits limitsFirst{first->getMaxMagnitude() * scale, first->getMinRiseTime() / scale};
    const LobeLimits limitsSecond{second->getMaxMagnitude() * scale, second->getMinRiseTime() / scale};
    const double t0 = static_cast<double>(busy - m_lRFCenterTime);
    const FlowCompPair pair = shortestFlowCompPair(r, n, t0, limitsFirst, limitsSecond);
    if (!pair.exists) {
        setNLSStatus(status::flowCompLobe, operation, "no flow-compensation pair fits");
        return false;
    }
    if (!prepareSymmetric(*first, pair.a1, pair.t1, pair.ramp1) ||
        !prepareSymmetric(*second, pair.a2, pair.t2, pair.ramp2)) {
        setNLSStatus(first->isPrepared() ? second->getNLSStatus() : first->getNLSStatus(), operation, "prepAmplitude");
        return false;
    }
    second->setStartTime(busy + pair.t1);
    return true;
}

bool SeqBuildBlockExcitation::checkGradients(MrProt*, SeqLim*)
{
    return true;
}

double SeqBuildBlockExcitation::getEffectiveFactorForSliceThickness(MrProt* prot)
{
    return m_pCalcLimits ? m_pCalcLimits->getFactorForSliceThickness(prot) : 1.0;
}

void SeqBuildBlockExcitation::printExcitationDebugInformation(const char* operation) const
{
    const auto value = [operation](const char* label, long v) {
        blockTrace(traceInfo, "%s: %-40s = %8ld", operation, label, v);
    };
    const auto real = [operation](const char* label, double v) {
        blockTrace(traceInfo, "%s: %-40s = %15.6f", operation, label, v);
    };
    value("m_lRequiredLeadTime", m_lRequiredLeadTime);
    value("m_lRFStartTime", m_lRFStartTime);
    value("m_lRFCenterTime", m_lRFCenterTime);
    value("m_lRFLockTime", m_lRFLockTime);
    value("m_lTotalRFTime", m_lTotalRFTime);
    value("m_lTEContribution", m_lTEContribution);
    value("m_lStartTimeInEventBlock", m_lStartTimeInEventBlock);
    real("m_dAdditionalPhase", m_dAdditionalPhase);
    real("m_dInitialPhase", m_dInitialPhase);
    value("GSData.getlBusyTime()", m_GSData.getlBusyTime());
    value("GSData.getlTimeToFirstFlatTop()", m_GSData.getlTimeToFirstFlatTop());
    real("GSData.getdRequiredRefocusingMoment()", m_GSData.getdRequiredRefocusingMoment());
    real("GSData.getdFirstMoment()", m_GSData.getdFirstMoment());
    real("GSData.getdFirstAmplitude()", m_GSData.getdFirstAmplitude());
    real("GSData.getdLastAmplitude()", m_GSData.getdLastAmplitude());
}

// ---- SeqBuildBlockExcitationRFPulse -------------------------------------------------------------------------------

SeqBuildBlockExcitationRFPulse::SeqBuildBlockExcitationRFPulse(SBBList* list) : SeqBuildBlockExcitation(list)
{
    m_GS.setIdent("SBBExcitation GS");
    m_GS.setAxis(m_eAxis);
}

bool SeqBuildBlockExcitationRFPulse::setExcitationRFPulse(sRF_PULSE* pulse, MrProt*, SeqExpo*)
{
    if (!pulse) {
        setNLSStatus(status::general, "SeqBuildBlockExcitationRFPulse::setExcitationRFPulse", "pulse == NULL");
        return false;
    }
    m_pRF = pulse;
    resetPrepared();
    return true;
}

void SeqBuildBlockExcitationRFPulse::setAxis(SEQ::GradientAxis axis)
{
    SeqBuildBlockExcitation::setAxis(axis);
    m_GS.setAxis(axis);
}

bool SeqBuildBlockExcitationRFPulse::checkGradients(MrProt*, SeqLim*)
{
    if (m_GS.check())
        return true;
    setNLSStatus(m_GS.getNLSStatus(), "SeqBuildBlockExcitationRFPulse::checkGradients", "m_GS.check() failed.");
    return false;
}

void SeqBuildBlockExcitationRFPulse::updateGradientPerformance(SEQ::Gradients mode)
{
    m_GS.setMaxMagnitude(getMaxMagnitude(mode, sliceSelectionRole));
    m_GS.setMinRiseTime(getMinRiseTime(mode, sliceSelectionRole));
}

// One slice lobe: the flat top is the pulse's duration on the raster and ends with the pulse; the ramps are as short as
// the amplitude allows. The part of the ramp-up beyond the longest lead time lies inside the block.
bool SeqBuildBlockExcitationRFPulse::prepareSliceGradient()
{
    const double amplitude = m_pRF->getRequiredGSPolarity() * m_pRF->getGSAmplitude();
    const long flatTop = ((m_pRF->getDuration() + gradientRaster_us - 1) / gradientRaster_us) * gradientRaster_us;
    const double rampExact = std::fabs(amplitude) * m_GS.getMinRiseTime();
    const long ramp = roundUpToRaster(rampExact);
    if (!m_GS.prepAmplitude(ramp, ramp + flatTop, ramp, amplitude) || !m_GS.check()) {
        setNLSStatus(m_GS.getNLSStatus(), "SeqBuildBlockExcitationRFPulse::prep", "slice-selection gradient");
        return false;
    }
    return true;
}

// Times from the block's start; the moments from the RF centre to the end of the ramp-down.
void SeqBuildBlockExcitationRFPulse::recordSliceAxis()
{
    const long ramp = m_GS.getRampUpTime();
    const long flatTop = m_GS.getFlatTopTime();
    m_lRequiredLeadTime = std::min(ramp, maxLeadTime_us);
    const long toFlatTop = ramp - m_lRequiredLeadTime;
    m_lRFLockTime = toFlatTop + flatTop;
    m_lRFStartTime = m_lRFLockTime - m_pRF->getDuration();
    m_lRFCenterTime = m_lRFStartTime + m_pRF->getCenterTime();
    m_lTotalRFTime = m_pRF->getDuration();

    const long centre = m_lRFCenterTime + m_lRequiredLeadTime; // in the lobe's own time
    const long end = m_GS.getTotalTime();

    GradAxisDataForSBBExcitation& data = m_GSData;
    data.reset();
    data.setValid(true);
    data.setlTimeToLastFlatTopEnd(m_lRFLockTime);
    data.setlBusyTime(m_lRFLockTime + m_GS.getRampDownTime());
    data.setdHalfMomentOfFirstLobe(0.5 * m_GS.getMomentumTOT());
    data.setdRequiredRefocusingMoment(-m_GS.getMomentum(centre, end));
    data.setdFirstMoment(-m_GS.getFirstMomentum(-centre, centre, end));
    data.setdMaxwellIntegral(m_GS.getMaxwellIntegral(centre, end));
    data.setdFirstAmplitude(m_GS.getAmplitude());
    data.setdLastAmplitude(m_GS.getAmplitude());
    data.setlFirstRampUpTime(ramp);
    data.setlTimeToFirstFlatTop(toFlatTop);
    data.setlHalfFlatTop(flatTop / 2);
}

bool SeqBuildBlockExcitationRFPulse::prep_insertEvents(MrProt* prot, SeqLim*, SeqExpo* expo)
{
    constexpr const char* operation = "SeqBuildBlockExcitationRFPulse::prep";
    if (!m_pRF) {
        setNLSStatus(status::general, operation, "no excitation pulse");
        return false;
    }
    if (!m_pRF->isPrepared() && !m_pRF->prep(prot, expo)) {
        setNLSStatus(m_pRF->getNLSStatus(), operation, "pulse preparation");
        return false;
    }
    if (!prepareSliceGradient())
        return false;
    recordSliceAxis();
    m_pExcitingRF = m_pRF;
    m_dEnergyPerRequest_Ws = m_pRF->getEnergy();
    m_dRFValuePerPulse = m_pRF->getAmplitudeIntegral();
    m_dRFValueOfTrain = m_dRFValuePerPulse;
    return true;
}

bool SeqBuildBlockExcitationRFPulse::run_insertEvents(MrProt*, SeqLim*, SeqExpo*, sSLICE_POS* slice)
{
    const long t0 = eventBlockStart();
    const double addedPhase = m_dInitialPhase + m_dAdditionalPhase;
    m_RFSet.prepSet(*slice, *m_pRF, m_GS);
    m_RFNeg.prepNeg(m_RFSet, *m_pRF);
    m_RFSet.increasePhase(addedPhase);
    m_RFNeg.decreasePhase(addedPhase);
    const long rfStart = t0 + m_lRFStartTime;
    const bool inserted = insertGradient(t0 - m_lRequiredLeadTime, m_GS) &&
                          status::isSuccess(fRTEI(rfStart, &m_RFSet, m_pRF)) &&
                          status::isSuccess(fRTEI(rfStart + m_pRF->getDuration(), &m_RFNeg));
    if (!inserted) {
        setNLSStatus(status::general, "SeqBuildBlockExcitationRFPulse::run", "event insertion");
        return false;
    }
    return true;
}
