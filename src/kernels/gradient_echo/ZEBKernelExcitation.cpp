// The excitation: every excitation of the kernel goes through one of its binomial blocks, chosen by the
// water-excitation mode, with the sequence's excitation pulse. Without water excitation the block plays the plain
// pulse.

#include "src/kernels/gradient_echo/SeqBuildBlockZEBKernel.h"

#include "platform/protocol/MrProt.h"
#include "src/kernels/gradient_echo/ZEBKernelTrace.h"

namespace {

// Takes in the pulses the caller supplies, picks the binomial block for the current
// water-excitation mode and prepares that block. The pulse setters come first and void any earlier
// timing; calculateSelectWEPulse then points m_pRF_WE at a block, and calculatePrepWEPulse
// configures it from m_pRF_Exc, so it needs both pointers. The resulting m_lExcitationAllTime is
// the time from which the rest of the repetition is laid out.
constexpr const char* setPulseName = "SeqBuildBlockZEBKernel::setRFPulseForExcitation";
constexpr const char* selectName = "SeqBuildBlockZEBKernel::calculateSelectWEPulse";
constexpr const char* prepPulseName = "SeqBuildBlockZEBKernel::calculatePrepWEPulse";

// The three reasons to refuse a pulse, with the texts for the excitation and the pre-pulse.
struct PulseTexts
{
    const char* missing;
    const char* notExcitation;
    const char* notPrepared;
};
constexpr PulseTexts singlePulse = {"pSRF == NULL", "pSRF->isTypeExcitation() == false", "pSRF->isPrepared()==false"};
constexpr PulseTexts excitationPulse = {"pSRF_Exc == NULL", "pSRF_Exc->isTypeExcitation() == false",
                                        "pSRF_Exc->isPrepared()==false"};
constexpr PulseTexts prePulse = {"pSRF_Pre == NULL", "pSRF_Pre->isTypeExcitation() == false",
                                 "pSRF_Pre->isPrepared()==false"};

// The reason a pulse cannot excite, or null.
const char* refusal(const sRF_PULSE* pSRF, const PulseTexts& texts)
{
    // Null has to be ruled out first, since the two later tests dereference the pointer.
    if (pSRF == nullptr)
        return texts.missing;
    if (!pSRF->isTypeExcitation())
        return texts.notExcitation;
    if (!pSRF->isPrepared())
        return texts.notPrepared;
    return nullptr;
}

// The sinc sub-pulses of the 1-1 trains that the kernel defines itself. The medium train excites 0.8 of the slab with
// long sub-pulses when the excitation is slab-selective.
constexpr long mediumSubPulseDuration_us = 2000;
constexpr double mediumSubPulseBandwidthTime = 10.16;
constexpr long mediumSubPulseSamples = 500;
constexpr double mediumSubPulseSlabFraction = 0.8;
constexpr long ninetySubPulseDuration_us = 600;
constexpr double ninetySubPulseBandwidthTime = 6.0;
constexpr long ninetySubPulseSamples = 300;

} // namespace

bool SeqBuildBlockZEBKernel::setRFPulseForExcitation(sRF_PULSE* pSRF)
{
    // Both flags drop before the pulse is checked, so even a refused pulse forces timing and
    // preparation to be done again.
    m_bTimingCalculated = false;
    resetPrepared();
    if (const char* reason = refusal(pSRF, singlePulse)) {
        setNLSStatus(status::general, setPulseName, reason);
        return false;
    }
    // The kernel keeps the pointer and not a copy, so the caller's pulse must outlive its use
    // here. A refused pulse leaves the earlier pointer in place.
    m_pRF_Exc = pSRF;
    return true;
}

bool SeqBuildBlockZEBKernel::setRFPulseForExcitation(sRF_PULSE* pSRF_Exc, sRF_PULSE* pSRF_Pre)
{
    m_bTimingCalculated = false;
    resetPrepared();
    // Both pulses are checked before either member is assigned, so a refused pre-pulse cannot
    // leave a new excitation paired with an old pre-pulse.
    const char* reason = refusal(pSRF_Exc, excitationPulse);
    if (reason == nullptr)
        reason = refusal(pSRF_Pre, prePulse);
    if (reason != nullptr) {
        setNLSStatus(status::general, setPulseName, reason);
        return false;
    }
    m_pRF_Exc = pSRF_Exc;
    m_pRF_Pre = pSRF_Pre;
    return true;
}

void SeqBuildBlockZEBKernel::useWEOffsetFrequency(bool bUse, double dOffset)
{
    m_bUseWEOffsetFrequency = bUse;
    // Switching the offset off also zeroes the stored value: (true, 200) followed by (false, 200)
    // leaves 0. The block receives it in calculatePrepWEPulse, so a change takes effect only when
    // that runs again.
    m_dWEOffsetFrequency = bUse ? dOffset : 0.0;
}

// Sub-pulse 0 is filled from the arguments and sub-pulse 1 copies it through the getters, so both
// halves of the train match. The two objects are members shared by the medium and the 90 train,
// and the block is given their addresses: a call for the other train overwrites them.
bool SeqBuildBlockZEBKernel::registerSubPulses(SeqBuildBlockBinomialPulses& block, const char* failureText,
                                               long lDuration_us, double dBandwidthTimeProduct, long lSamples,
                                               double dThickness)
{
    m_sWESubPulse0.setDuration(lDuration_us);
    m_sWESubPulse0.setBandwidthTimeProduct(dBandwidthTimeProduct);
    m_sWESubPulse0.setSamples(lSamples);
    m_sWESubPulse0.setInitialPhase(0.0);
    m_sWESubPulse0.setThickness(dThickness);
    m_sWESubPulse1.setDuration(m_sWESubPulse0.getDuration());
    m_sWESubPulse1.setBandwidthTimeProduct(m_sWESubPulse0.getBandwidthTimeProduct());
    m_sWESubPulse1.setSamples(m_sWESubPulse0.getSamples());
    m_sWESubPulse1.setInitialPhase(m_sWESubPulse0.getInitialPhase());
    m_sWESubPulse1.setThickness(m_sWESubPulse0.getThickness());
    if (block.registerBinomialRFPulse(0, &m_sWESubPulse0) && block.registerBinomialRFPulse(1, &m_sWESubPulse1))
        return true;
    setNLSStatus(status::general, selectName, failureText);
    return false;
}

bool SeqBuildBlockZEBKernel::calculateSelectWEPulse(MrProt* pMrProt, SeqLim*, SeqExpo*)
{
    const double thickness = pMrProt->sliceGroup().thickness;
    switch (m_eWEMode) {
    case WE_11_45:
        m_pRF_WE = &m_RF_WE11_45;
        return true;
    case WE_11_MEDIUM:
        if (pMrProt->txSpec().excitation == SEQ::EXCITATION_SLICE_SELECTIVE) {
            // The slab fraction narrows the excited thickness: a slab of 100 gives sub-pulses of
            // 80, whereas the 90 train below passes the full 100.
            if (!registerSubPulses(m_RF_WE11_medium, "m_RF_WE11_medium.registerBinomialRFPulse failed.",
                                   mediumSubPulseDuration_us, mediumSubPulseBandwidthTime, mediumSubPulseSamples,
                                   thickness * mediumSubPulseSlabFraction))
                return false;
        } else {
            // The block outlives this call, so sub-pulses registered while the protocol was
            // slab-selective have to be dropped here.
            m_RF_WE11_medium.unregisterBinomialRFPulses();
        }
        m_pRF_WE = &m_RF_WE11_medium;
        return true;
    case WE_11_90:
        if (!registerSubPulses(m_RF_WE11_90, "m_RF_WE11_90.registerBinomialRFPulse failed.", ninetySubPulseDuration_us,
                               ninetySubPulseBandwidthTime, ninetySubPulseSamples, thickness))
            return false;
        m_pRF_WE = &m_RF_WE11_90;
        return true;
    case WE_11_180:
        m_pRF_WE = &m_RF_WE11_180;
        return true;
    case WE_121_90:
        m_pRF_WE = &m_RF_WE121_90;
        return true;
    case WE_121_180:
        m_pRF_WE = &m_RF_WE121_180;
        return true;
    }
    // Each listed mode returns inside the switch, so only an unlisted value arrives here, with
    // m_pRF_WE unchanged.
    setNLSStatus(status::general, selectName, "Unknown water excitation mode.");
    return false;
}

bool SeqBuildBlockZEBKernel::calculatePrepWEPulse(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo)
{
    if (m_pRF_WE == nullptr || m_pRF_Exc == nullptr) {
        setNLSStatus(status::general, prepPulseName, "m_pRF_WE == NULL or m_pRF_Exc == NULL \n");
        return false;
    }
    m_pRF_WE->setUseWEOffsetFrequency(m_bUseWEOffsetFrequency, m_dWEOffsetFrequency);
    m_pRF_WE->setBandwidthTimeProduct(m_dWEBandwidthTimeProduct);
    m_pRF_WE->setNonSelectiveWERFDuration(m_pRF_Exc->getDuration());
    // The final gradient ramp is left out of the block's own time so that encoding can overlap it;
    // insertEncoding adds getRampTimeOutsideSBB where an event has to wait for it.
    m_pRF_WE->setLastRampDownOutsideSBB(true);
    // runTiming opens one event block for the whole repetition, and the excitation has to join it.
    m_pRF_WE->setUseOwnEventBlock(false);
    m_pRF_WE->setThickness(m_pRF_Exc->getThickness());

    // The excitation's failures are not traced while the editor searches a limit: a trial is expected to fail.
    const bool silent = zeb_kernel::isBinarySearch(pSeqLim);
    auto fail = [&](const char* text) {
        if (silent)
            setNLSStatus(m_pRF_WE->getNLSStatus());
        else
            setNLSStatus(m_pRF_WE->getNLSStatus(), prepPulseName, text);
        return false;
    };
    if (m_pRF_WE->setPointerToCalculationLimits(getPointerToCalculationLimits()) == 0)
        return fail("m_pRF_WE->setPointerToCalculationLimits");
    if (!m_pRF_WE->setExcitationRFPulse(m_pRF_Exc, pMrProt, pSeqExpo))
        return fail("m_pRF_WE->setExcitationRFPulse");
    if (!m_pRF_WE->prep(pMrProt, pSeqLim, pSeqExpo))
        return fail("m_pRF_WE->prep");
    // Read only after prep has succeeded. The lead time is included because runTiming starts the
    // pulse that much after t0: a duration of 2600 us with a lead of 100 us gives 2700 us.
    m_lExcitationAllTime = m_pRF_WE->getDurationPerRequest() + m_pRF_WE->getRequiredLeadTime();
    m_lTEFromExcitation = m_pRF_WE->getTEContribution();
    return true;
}
