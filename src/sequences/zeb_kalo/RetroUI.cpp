#include "src/sequences/zeb_kalo/RetroUI.h"

#include "src/sequences/zeb_kalo/GatingCard.h"
#include "src/sequences/zeb_kalo/RetroDialog.h"

#include "platform/dialog/MrLimit.h"
#include "platform/dialog/UILink.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/Registry.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using LongLink = MrUILinkLimited<long>;
using SelectionLink = MrUILinkSelection<unsigned>;

constexpr const char* sequenceKey = "SOFTWARE\\Valdrin\\Castrel4\\MRConfig\\ModalityPermanent\\Sequence\\";
constexpr const char* pollIntervalKey = "TRetroPMUPollInterval";
constexpr const char* defaultValueName = "V1";
constexpr long defaultPollInterval = 4;
constexpr const char* orbuTypeKey = "SOFTWARE\\Valdrin\\Castrel4\\Config\\Site\\Measurement\\ORBU_TYPE";

constexpr long constantEntryValue = 90;
constexpr long newSignalRR_ms = 1000;
constexpr long newSignalTriggerWindow = 200;

// Reads a 32-bit number; a missing key or value is created with the default.
long readNumber(const std::string& path, const char* valueName, long defaultValue)
{
    registry::Key key;
    bool created = false;
    const registry::Result opened = key.create(path, created);
    if (opened != registry::success) {
        std::printf("%s\n", registry::messageText(opened).c_str());
        return defaultValue;
    }
    std::int32_t value = static_cast<std::int32_t>(defaultValue);
    if (created || key.queryNumber(valueName, value) != registry::success) {
        value = static_cast<std::int32_t>(defaultValue);
        const registry::Result written = key.setNumber(valueName, value);
        if (written != registry::success)
            std::printf("%s\n", registry::messageText(written).c_str());
    }
    return value;
}

checkRetroUI& checker()
{
    static checkRetroUI instance;
    return instance;
}

using BoolLink = MrUILinkSelection<bool>;

// The handlers each hook replaced, one slot per hook.
SelectionLink::PFctSetValue previousSigMode1 = nullptr;
LongLink::PFctGetLimits previousPhaseLimits = nullptr;
LongLink::PFctIsAvailable previousPhaseAvailable = nullptr;
LongLink::PFctGetUnitId previousTrigWinUnit = nullptr;
LongLink::PFctGetLimits previousTrigWinLimits = nullptr;
BoolLink::PFctIsAvailable previousCaptureRRAvailable = nullptr;
struct AcquisitionWindowSlots
{
    LongLink::PFctIsAvailable available = nullptr;
    LongLink::PFctGetLimits limits = nullptr;
    LongLink::PFctGetLabelId label = nullptr;
};
AcquisitionWindowSlots acquisitionWindow;
AcquisitionWindowSlots acquisitionWindowCaptureRR;

constexpr long trigWinMin = 10;
constexpr long trigWinMax = 10000;
constexpr long trigWinStep = 10;
constexpr long acqWinMin = 5;
constexpr long acqWinMax = 10000;
constexpr long acqWinStep = 5;
constexpr unsigned targetRRLabel = 690;

bool retroActive(MrUILinkBase* link)
{
    return checker().isRetroActive(&link->prot());
}

// With retrospective gating the trigger window is a number of milliseconds (fixed window) or of deviations.
unsigned trigWinUnit(LongLink* link, char* arg[], long index)
{
    if (!retroActive(link))
        return previousTrigWinUnit ? previousTrigWinUnit(link, arg, index) : text_id::format;
    static char unit[] = "[ms]";
    arg[0] = unit;
    return text_id::format;
}

bool trigWinLimits(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& searchMode, long index)
{
    if (!retroActive(link))
        return previousTrigWinLimits ? previousTrigWinLimits(link, limits, searchMode, index) : true;
    limits.resize(1);
    limits[0].setEqualSpaced(trigWinMin, trigWinMax, trigWinStep);
    searchMode = search_mode::trustLimits;
    return true;
}

// The phases follow from the segmentation while retrospective gating is on.
bool phaseAvailable(LongLink* link, long index)
{
    if (retroActive(link))
        return false;
    return previousPhaseAvailable && previousPhaseAvailable(link, index);
}

// Capturing the RR interval and the acquisition window serve the arrhythmia detection only.
bool captureRRAvailable(BoolLink* link, long index)
{
    return checker().isArrhythmiaModeActive(&link->prot()) && previousCaptureRRAvailable &&
           previousCaptureRRAvailable(link, index);
}

template <AcquisitionWindowSlots& slots> bool acqWinAvailable(LongLink* link, long index)
{
    return checker().isArrhythmiaModeActive(&link->prot()) && slots.available && slots.available(link, index);
}

template <AcquisitionWindowSlots& slots>
bool acqWinLimits(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& searchMode, long index)
{
    if (!retroActive(link))
        return slots.limits ? slots.limits(link, limits, searchMode, index) : true;
    limits.resize(1);
    limits[0].setEqualSpaced(acqWinMin, acqWinMax, acqWinStep);
    searchMode = search_mode::trustLimits;
    return true;
}

template <AcquisitionWindowSlots& slots> unsigned acqWinLabel(LongLink* link, char* arg[], long index)
{
    if (retroActive(link))
        return targetRRLabel;
    if (slots.label)
        (void)slots.label(link, arg, index);
    return text_id::format;
}

template <AcquisitionWindowSlots& slots> void hookAcquisitionWindow(SeqLim* lim, const char* tag)
{
    auto* link = _search<LongLink>(lim, tag);
    if (link == nullptr)
        return;
    slots.available = link->registerIsAvailableHandler(acqWinAvailable<slots>);
    slots.limits = link->registerGetLimitsHandler(acqWinLimits<slots>);
    slots.label = link->registerGetLabelIdHandler(acqWinLabel<slots>);
    (void)link->registerGetToolTipIdHandler(nullptr);
}

bool phaseLimits(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& searchMode, long /*index*/)
{
    MrProt& prot = link->prot();
    limits.resize(1);
    if (checker().isRetroActive(&prot))
        limits[0].setEqualSpaced(1, retroPhaseLimit(prot.segments()), 1);
    else
        limits[0].setSingleValue(1);
    searchMode = search_mode::trustLimits;
    return true;
}

// A newly chosen signal starts from the nominal rhythm and, with retro gating, the nominal acceptance window.
unsigned sigMode1SetValue(SelectionLink* link, unsigned option, long index)
{
    const unsigned result = previousSigMode1 ? previousSigMode1(link, option, index) : option;
    MrProt& prot = link->prot();
    MrPhysiology& physio = prot.physiology();
    if (MrPhysiology::indexOf(physio.signal1) >= 0)
        physio.signal(physio.signal1).rrInterval_ms = newSignalRR_ms;
    const bool cardiac =
        physio.signal1 == SEQ::SIGNAL_EKG || physio.signal1 == SEQ::SIGNAL_PULSE || physio.signal1 == SEQ::SIGNAL_EXT;
    if (checker().isRetroActive(&prot) && cardiac)
        physio.signal(physio.signal1).triggerWindow = newSignalTriggerWindow;
    return result;
}

} // namespace

bool isORBU3()
{
    registry::Key key;
    if (key.open(orbuTypeKey) != registry::success)
        return false;
    std::wstring text;
    if (key.queryText(defaultValueName, text) != registry::success)
        return false;
    return text.find(L'3') != std::wstring::npos;
}

RetroUI::RetroUI()
    : m_alDefaults2to9{card::arrhythmiaRepeat, 1, 1, 2, 0, 100, 400, 2000},
      m_dDefaultPhaseIncrement(180.0), m_alDefaults11to14{1, 2, 2, card::windowFixed}
{
}

Status RetroUI::init(SeqLim* lim)
{
    if (auto* trigWin = _search<LongLink>(lim, "trig_win")) {
        previousTrigWinUnit = trigWin->registerGetUnitIdHandler(trigWinUnit);
        previousTrigWinLimits = trigWin->registerGetLimitsHandler(trigWinLimits);
    }
    if (auto* captureRR = _search<BoolLink>(lim, "capture_rr"))
        previousCaptureRRAvailable = captureRR->registerIsAvailableHandler(captureRRAvailable);
    hookAcquisitionWindow<acquisitionWindow>(lim, "acq_win1");
    hookAcquisitionWindow<acquisitionWindowCaptureRR>(lim, "acq_win1_for_Capture_RR");
    if (auto* phases = _search<LongLink>(lim, tags::phases)) {
        previousPhaseAvailable = phases->registerIsAvailableHandler(phaseAvailable);
        previousPhaseLimits = phases->registerGetLimitsHandler(phaseLimits);
    }
    if (auto* sigMode = _search<SelectionLink>(lim, "sig_mode1"))
        previousSigMode1 = sigMode->registerSetValueHandler(sigMode1SetValue);
    createGatingParameters(lim);
    return status::okPrepared;
}

Status RetroUI::prep(MrProt* prot, SeqLim* /*lim*/, SeqExpo* /*expo*/)
{
    auto& longs = prot->specialCard().longs;
    if (longs[card::initialised] == 0) {
        longs[card::initialised] = card::initialisedMark;
        for (int i = 0; i < 8; ++i)
            longs[static_cast<std::size_t>(card::arrhythmiaMode + i)] = m_alDefaults2to9[i];
        prot->specialCard().doubles[card::phaseIncrement] = m_dDefaultPhaseIncrement;
        for (int i = 0; i < 4; ++i)
            longs[static_cast<std::size_t>(card::firstImageAtZero + i)] = m_alDefaults11to14[i];
        longs[card::rrSaveTime] = 0;
        longs[card::constantEntry] = constantEntryValue;
    }
    longs[card::orbu3] = isORBU3() ? 1 : 0;
    longs[card::pollInterval] =
        readNumber(std::string(sequenceKey) + pollIntervalKey, defaultValueName, defaultPollInterval);
    return longs[card::initialised] != 0 ? status::okPrepared : status::general;
}
