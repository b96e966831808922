/*
 * Holds the state that building blocks share: list membership, status, the prepared flag, results
 * per request and a table of gradient limits by mode and role. A derived block's prep reads the
 * limits, stores energy and duration and sets the flag; until then the getters for these results
 * answer 0. Changing the table through the block clears the flag, so new limits take effect at the
 * next prep. The list writes the block's back pointer on joining, and the destructor leaves
 * through it.
 */
#include "platform/blocks/SeqBuildBlock.h"

#include "platform/blocks/SBBList.h"
#include "platform/protocol/MrProt.h"
#include "platform/system/BlockTrace.h"
#include "platform/system/ScannerConfig.h"

#include <cstdio>

// The result is the mode's row in the performance table, so the order of gradientModes fixes the
// table's layout. Callers must test for -1 before indexing.
int gradientModeIndex(long mode)
{
    for (int i = 0; i < gradientModeCount; ++i)
        if (gradientModes[i] == mode)
            return i;
    return -1;
}

namespace {

bool isRole(long role)
{
    return role >= 0 && role < gradientRoles;
}

// The role's value of a scanner mode, the mode's own value where the scanner gives none for the role, mode 1's where
// the scanner does not offer the mode.
const GradientModeSpec* scannerMode(long mode)
{
    const ScannerConfig& scanner = currentScanner();
    const GradientModeSpec* spec = scanner.findMode(mode);
    // Still null when the scanner lists neither the mode nor mode 1; setDefaults then uses the
    // absolute limits.
    return spec ? spec : scanner.findMode(SEQ::GRAD_FAST);
}

} // namespace

GradientPerformanceTable::GradientPerformanceTable()
{
    setDefaults();
}

void GradientPerformanceTable::setDefaults()
{
    const ScannerConfig& scanner = currentScanner();
    for (int m = 0; m < gradientModeCount; ++m) {
        const GradientModeSpec* spec = scannerMode(gradientModes[m]);
        for (long r = 0; r < gradientRoles; ++r) {
            Entry& e = m_aEntries[m][r];
            if (!spec) {
                e = Entry{scanner.maxAmplitudeAbsolute, scanner.minRiseTimeAbsolute};
                continue;
            }
            const double amplitude = spec->roleMaxAmplitude[r];
            const double riseTime = spec->roleMinRiseTime[r];
            // A role value of 0 or below counts as not given: role amplitude 0 with mode amplitude
            // 24 stores 24. Amplitude and rise time fall back separately.
            e.maxMagnitude = amplitude > 0.0 ? amplitude : spec->maxAmplitude;
            e.minRiseTime = riseTime > 0.0 ? riseTime : spec->minRiseTime;
        }
    }
}

const GradientPerformanceTable::Entry& GradientPerformanceTable::entry(long mode, long role) const
{
    const int m = gradientModeIndex(mode);
    // Reading never fails: an unknown mode takes row 0, and a role outside 0..6, -1 included,
    // takes column 0.
    return m_aEntries[m < 0 ? 0 : m][isRole(role) ? role : 0];
}

double GradientPerformanceTable::maxMagnitude(long mode, long role) const
{
    return entry(mode, role).maxMagnitude;
}

double GradientPerformanceTable::minRiseTime(long mode, long role) const
{
    return entry(mode, role).minRiseTime;
}

bool GradientPerformanceTable::setMaxMagnitude(long mode, long role, double value)
{
    const int m = gradientModeIndex(mode);
    // Both are checked before any write, so a refused call leaves the table as it was.
    if (m < 0 || !(isRole(role) || role == allGradientRoles))
        return false;
    for (long r = 0; r < gradientRoles; ++r)
        if (role == allGradientRoles || r == role)
            m_aEntries[m][r].maxMagnitude = value;
    return true;
}

bool GradientPerformanceTable::setMinRiseTime(long mode, long role, double value)
{
    const int m = gradientModeIndex(mode);
    if (m < 0 || !(isRole(role) || role == allGradientRoles))
        return false;
    for (long r = 0; r < gradientRoles; ++r)
        if (role == allGradientRoles || r == role)
            m_aEntries[m][r].minRiseTime = value;
    return true;
}

SeqBuildBlock::SeqBuildBlock(SBBList* list)
{
    // Inside a constructor the virtual call reaches this class's addToSBBList, not an override. If
    // the list is full, the block exists without a list and carries the failure status.
    if (list)
        addToSBBList(list);
}

SeqBuildBlock::~SeqBuildBlock()
{
    if (m_pSBBList)
        m_pSBBList->remove(this);
}

void SeqBuildBlock::setRequestsPerMeasurement(long requests)
{
    m_lRequestsPerMeasurement = requests;
}

void SeqBuildBlock::setLastRampDownOutsideSBB(bool outside)
{
    // The flag decides whether the last ramp counts in the duration, so a change makes earlier
    // results stale; setting the same value keeps them.
    if (outside != m_bLastRampDownOutsideSBB)
        resetPrepared();
    m_bLastRampDownOutsideSBB = outside;
}

void SeqBuildBlock::setFlipAngle(double flipAngle)
{
    m_dFlipAngle = flipAngle;
}

double SeqBuildBlock::getEnergyPerRequest()
{
    // The member keeps its old value after resetPrepared; the flag is what hides it.
    return m_bPrepared ? m_dEnergyPerRequest_Ws : 0.0;
}

long SeqBuildBlock::getDurationPerRequest()
{
    return m_bPrepared ? m_lSBBDurationPerRequest_us : 0;
}

long SeqBuildBlock::getRampTimeOutsideSBB()
{
    return m_bPrepared ? m_lRampTimeOutsideSBB : 0;
}

long SeqBuildBlock::getRequestsPerMeasurement()
{
    return m_lRequestsPerMeasurement;
}

void SeqBuildBlock::updateGradientPerformance(SEQ::Gradients) {}

bool SeqBuildBlock::addToSBBList(SBBList* list)
{
    if (!list) {
        setNLSStatus(status::general, "SeqBuildBlock::addToSBBList", "no list");
        return false;
    }
    if (list == m_pSBBList)
        return true;
    // The list itself takes the block out of a former list. As this is not null, a refusal means a
    // full list, whose status is copied.
    if (!list->add(this)) {
        setNLSStatus(list->getNLSStatus(), "SeqBuildBlock::addToSBBList", "the list is full");
        return false;
    }
    return true;
}

void SeqBuildBlock::setIdent(const char* ident)
{
    std::snprintf(m_pIdent, sizeof m_pIdent, "%s", ident ? ident : "");
}

void SeqBuildBlock::setNLSStatus(Status status)
{
    m_NLSStatus = status;
}

void SeqBuildBlock::setNLSStatus(Status status, const char* operation, const char* text)
{
    m_NLSStatus = status;
    traceBlockFailure(operation, text, status);
}

double SeqBuildBlock::getMinRiseTime(SEQ::Gradients mode, long role) const
{
    return m_GradPerf.minRiseTime(mode, role);
}

double SeqBuildBlock::getMaxMagnitude(SEQ::Gradients mode, long role) const
{
    return m_GradPerf.maxMagnitude(mode, role);
}

void SeqBuildBlock::setMinRiseTimes(const double values[3], long role)
{
    setMinRiseTimes(values[0], values[1], values[2], role);
}

void SeqBuildBlock::setMinRiseTimes(double fast, double normal, double whisper, long role)
{
    const std::array<double, plainGradientModes.size()> values = {fast, normal, whisper};
    // The GSWD rows stay as they are until setGSWDGradientPerformance or another setter writes
    // them.
    for (std::size_t i = 0; i < values.size(); ++i)
        m_GradPerf.setMinRiseTime(plainGradientModes[i], role, values[i]);
    resetPrepared();
}

void SeqBuildBlock::setMaxMagnitudes(const double values[3], long role)
{
    setMaxMagnitudes(values[0], values[1], values[2], role);
}

void SeqBuildBlock::setMaxMagnitudes(double fast, double normal, double whisper, long role)
{
    const std::array<double, plainGradientModes.size()> values = {fast, normal, whisper};
    for (std::size_t i = 0; i < values.size(); ++i)
        m_GradPerf.setMaxMagnitude(plainGradientModes[i], role, values[i]);
    resetPrepared();
}

void SeqBuildBlock::setMinRiseTimeGSWD(double value, long role)
{
    m_GradPerf.setMinRiseTime(SEQ::GRAD_FAST_GSWD_RISETIME, role, value);
    resetPrepared();
}

void SeqBuildBlock::setMaxMagnitudeGSWD(double value, long role)
{
    m_GradPerf.setMaxMagnitude(SEQ::GRAD_FAST_GSWD_RISETIME, role, value);
    resetPrepared();
}

void SeqBuildBlock::setDefaultGradientPerformance()
{
    m_GradPerf.setDefaults();
    resetPrepared();
}

void SeqBuildBlock::setGSWDGradientPerformance(MrProt* prot, SeqLim*)
{
    constexpr std::array<std::pair<SEQ::Gradients, SEQ::Gradients>, 3> gswdOfMode = {{
        {SEQ::GRAD_FAST_GSWD_RISETIME, SEQ::GRAD_FAST},
        {SEQ::GRAD_NORMAL_GSWD_RISETIME, SEQ::GRAD_NORMAL},
        {SEQ::GRAD_WHISPER_GSWD_RISETIME, SEQ::GRAD_WHISPER},
    }};
    const double protocolRiseTime = prot ? prot->gradSpec().gswdMinRiseTime : 0.0;
    for (const auto& [gswd, base] : gswdOfMode) {
        for (long r = 0; r < gradientRoles; ++r) {
            // The fallback is mode 1's rise time for all three GSWD modes, while the amplitude
            // below follows the base mode. A protocol rise time of 10 gives 10 everywhere; with 0,
            // role 2 of the normal GSWD mode takes mode 1's rise time for role 2.
            const double riseTime =
                protocolRiseTime > 0.0 ? protocolRiseTime : m_GradPerf.minRiseTime(SEQ::GRAD_FAST, r);
            m_GradPerf.setMinRiseTime(gswd, r, riseTime);
            m_GradPerf.setMaxMagnitude(gswd, r, m_GradPerf.maxMagnitude(base, r));
        }
    }
    resetPrepared();
}

int SeqBuildBlock::setPointerToCalculationLimits(KernelCalculationLimits* limits)
{
    if (!limits) {
        setNLSStatus(status::general, "SeqBuildBlock::setPointerToCalculationLimits", "no calculation limits");
        return 0;
    }
    // Only the address is kept and the destructor does not delete it, so the limits must outlive
    // their use by the block. A refused null leaves the earlier pointer in place.
    m_pCalcLimits = limits;
    return 1;
}

double SeqBuildBlock::effectiveFlipAngle(const MrProt& prot) const
{
    // The initial -1 selects the protocol: with 15 degrees there, -1 or 0 gives 15, and an own
    // angle of 90 gives 90.
    return m_dFlipAngle > 0.0 ? m_dFlipAngle : prot.txSpec().flipAngle;
}
