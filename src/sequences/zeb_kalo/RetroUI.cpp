/*
 * Connects the gating settings to the dialog and to the special card. init replaces handlers of
 * existing dialog parameters and keeps the old ones in file-level slots, so a hook can pass the
 * call on while retrospective gating is off. Each hook asks m_checkRetroUI about the link's
 * current protocol, so switching the gating mode takes effect without registering again. prep
 * fills the card: defaults once per protocol, site values on every call.
 */
#include "src/sequences/zeb_kalo/RetroUI.h"

#include "src/sequences/zeb_kalo/GatingCard.h"
#include "src/sequences/zeb_kalo/RetroDialog.h"
#include "src/sequences/zeb_kalo/StdRoutines.h"

#include "platform/dialog/MrLimit.h"
#include "platform/dialog/Sequence.h"
#include "platform/dialog/UILink.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

using LongLink = MrUILinkLimited<long>;
using SelectionLink = MrUILinkSelection<unsigned>;

constexpr const char* pollIntervalKey = "TRetroPMUPollInterval";
constexpr const char* pollIntervalValue = "V1";
constexpr long defaultPollInterval = 4;

constexpr long constantEntryValue = 90;
// The nominal rhythm that a new protocol and a newly chosen signal start from.
constexpr long newSignalRR_ms = 1000;
constexpr long newSignalTriggerWindow = 200;

using BoolLink = MrUILinkSelection<bool>;

// The handlers each hook replaced, one slot per hook.
SelectionLink::PFctSetValue previousSigMode1 = nullptr;
LongLink::PFctGetLimits previousPhaseLimits = nullptr;
LongLink::PFctIsAvailable previousPhaseAvailable = nullptr;
LongLink::PFctGetUnitId previousTrigWinUnit = nullptr;
LongLink::PFctGetLimits previousTrigWinLimits = nullptr;
BoolLink::PFctIsAvailable previousCaptureRRAvailable = nullptr;
using TextLink = MrUILinkString;
TextLink::PFctGetToolTipId previousTimeToolTip = nullptr;
// The window for normal use and the one for RR capture have the same three hooks, so their
// replaced handlers are grouped and kept apart per parameter.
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

// Registers a hook and keeps the handler it replaced; a second initialisation finds the hook itself in place and
// keeps the handler kept the first time, so that the hook never calls itself.
template <class Handler, class Register> void hook(Handler& replaced, Handler own, Register registerOn)
{
    // Registering returns the handler that was in place, so one call both installs the hook and
    // yields the handler to keep.
    const Handler previous = registerOn(own);
    if (previous != own)
        replaced = previous;
}

bool retroActive(MrUILinkBase* link)
{
    return m_checkRetroUI.isRetroActive(&link->prot());
}

// With retrospective gating the trigger window is a number of milliseconds (fixed window) or of deviations.
unsigned trigWinUnit(LongLink* link, char* arg[], long index)
{
    if (!retroActive(link)) {
        // The replaced handler is called for the arguments it fills in; its returned text id is
        // dropped in favour of the plain format text.
        if (previousTrigWinUnit)
            (void)previousTrigWinUnit(link, arg, index);
        return text_id::format;
    }
    // Static because the dialog reads the text through arg after this function has returned.
    static char unit[] = "[ms]";
    arg[0] = unit;
    return text_id::format;
}

bool trigWinLimits(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& searchMode, long index)
{
    if (!retroActive(link)) {
        // Without a replaced handler the limits stay as the caller passed them. The result is true
        // in either case, whatever the replaced handler returned.
        if (previousTrigWinLimits)
            (void)previousTrigWinLimits(link, limits, searchMode, index);
        return true;
    }
    limits.resize(1);
    limits[0].setEqualSpaced(trigWinMin, trigWinMax, trigWinStep);
    // The limits are to be taken as given, without the dialog trying each value: 10, 20, 30 and so
    // on up to 10000.
    searchMode = search_mode::trustLimits;
    return true;
}

// The phases follow from the segmentation while retrospective gating is on.
bool phaseAvailable(LongLink* link, long index)
{
    if (retroActive(link))
        return false;
    // A parameter that had no handler before stays unavailable.
    return previousPhaseAvailable && previousPhaseAvailable(link, index);
}

// Capturing the RR interval and the acquisition window serve the arrhythmia detection only.
bool captureRRAvailable(BoolLink* link, long index)
{
    // The test for a kept handler stands before the call, since the slot is null until init has
    // filled it.
    return m_checkRetroUI.isArrhythmiaModeActive(&link->prot()) && previousCaptureRRAvailable &&
           previousCaptureRRAvailable(link, index);
}

// The slots are a template argument because a handler is a plain function pointer that can carry
// no data. Each instantiation is a function of its own that finds its own replaced handlers.
template <AcquisitionWindowSlots& slots> bool acqWinAvailable(LongLink* link, long index)
{
    return m_checkRetroUI.isArrhythmiaModeActive(&link->prot()) && slots.available && slots.available(link, index);
}

template <AcquisitionWindowSlots& slots>
bool acqWinLimits(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& searchMode, long index)
{
    // Unlike the trigger window, the replaced handler's own result is passed on here, and true
    // stands in when there is none.
    if (!retroActive(link))
        return slots.limits ? slots.limits(link, limits, searchMode, index) : true;
    limits.resize(1);
    limits[0].setEqualSpaced(acqWinMin, acqWinMax, acqWinStep);
    searchMode = search_mode::trustLimits;
    return true;
}

template <AcquisitionWindowSlots& slots> unsigned acqWinLabel(LongLink* link, char* arg[], long index)
{
    // Under retrospective gating the field appears under a different label. Otherwise the replaced
    // handler fills in the arguments for the format text.
    if (retroActive(link))
        return targetRRLabel;
    if (slots.label)
        (void)slots.label(link, arg, index);
    return text_id::format;
}

template <AcquisitionWindowSlots& slots> void hookAcquisitionWindow(SeqLim* lim, const char* tag)
{
    // A parameter that the dialog does not have is skipped, which leaves its slots empty.
    auto* link = _search<LongLink>(lim, tag);
    if (link == nullptr)
        return;
    hook(slots.available, &acqWinAvailable<slots>, [link](auto h) { return link->registerIsAvailableHandler(h); });
    hook(slots.limits, &acqWinLimits<slots>, [link](auto h) { return link->registerGetLimitsHandler(h); });
    hook(slots.label, &acqWinLabel<slots>, [link](auto h) { return link->registerGetLabelIdHandler(h); });
    (void)link->registerGetToolTipIdHandler(nullptr);
}

bool phaseLimits(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& searchMode, long /*index*/)
{
    MrProt& prot = link->prot();
    limits.resize(1);
    // Retrospective gating offers 1 up to the limit that follows from the segments, in steps of 1;
    // without it 1 is the single choice.
    if (m_checkRetroUI.isRetroActive(&prot))
        limits[0].setEqualSpaced(1, retroPhaseLimit(prot.segments()), 1);
    else
        limits[0].setSingleValue(1);
    searchMode = search_mode::trustLimits;
    return true;
}

// With breath-holds under retrospective gating the measurement time is told per breath-hold.
constexpr unsigned breathHoldTimeToolTip = 609;
constexpr double secondsPerMicrosecond = 1e-6;
constexpr double wholeSecondsFrom_s = 10.0;
constexpr std::intptr_t positiveNumberCode = 127;
constexpr std::intptr_t negativeNumberCode = 399;

// A number argument of a dialog text: sign code, integer part, separator, decimals and the decimal digits.
void numberArgument(double value, int decimals, char* arg[])
{
    // The value is printed first and then split, so that rounding carries into the integer part.
    // With one decimal 7.46 prints as 7.5 and gives 7 and 5, while 9.96 prints as 10.0 and gives
    // 10 and 0.
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.*f", decimals, std::fabs(value));
    char* end = nullptr;
    const long whole = std::strtol(printed, &end, 10);
    // Without decimals there is no point in the text, so the fraction is 0.
    const long fraction = *end == '.' ? std::strtol(end + 1, nullptr, 10) : 0;
    // The five slots carry numbers in place of pointers and must not be dereferenced. The sign
    // goes into the first slot, as the digits were printed from the absolute value.
    arg[0] = reinterpret_cast<char*>(value < 0.0 ? negativeNumberCode : positiveNumberCode);
    arg[1] = reinterpret_cast<char*>(static_cast<std::intptr_t>(whole));
    arg[2] = reinterpret_cast<char*>(static_cast<std::intptr_t>(decimals > 0 ? '.' : ' '));
    arg[3] = reinterpret_cast<char*>(static_cast<std::intptr_t>(decimals));
    arg[4] = reinterpret_cast<char*>(static_cast<std::intptr_t>(fraction));
}

unsigned timeToolTip(TextLink* link, char* arg[], long index)
{
    MrProt& prot = link->prot();
    // The replaced tool tip answers unless both retro gating and breath-hold are on.
    if (!retroActive(link) || prot.physiology().rspCompMode != SEQ::RESP_COMP_BREATH_HOLD)
        return previousTimeToolTip ? previousTimeToolTip(link, arg, index) : text_id::none;
    Sequence& sequence = link->sequence();
    // Preparing the protocol first brings the exports up to date, since the breath-hold time read
    // below is a result of preparation. If it fails, no tool tip is shown rather than an outdated
    // time.
    if (sequence.prepareForBinarySearch(&prot) == 0)
        return text_id::none;
    const double perBreathHold_s =
        sequence.getSEQ_BUFF()->getSeqExpo()->getMeasTimePerBreathholdUSec() * secondsPerMicrosecond;
    // Below 10 s the time has one decimal, from 10 s on it is in whole seconds.
    numberArgument(perBreathHold_s, perBreathHold_s < wholeSecondsFrom_s ? 1 : 0, arg);
    return breathHoldTimeToolTip;
}

// A newly chosen signal starts from the nominal rhythm and, with retro gating, the nominal acceptance window.
unsigned sigMode1SetValue(SelectionLink* link, unsigned option, long index)
{
    // The replaced handler goes first, because the lines below read the signal that it has put
    // into the protocol.
    const unsigned result = previousSigMode1 ? previousSigMode1(link, option, index) : option;
    MrProt& prot = link->prot();
    MrPhysiology& physio = prot.physiology();
    // A negative index marks a signal without an entry of its own, which must not be used to
    // address one.
    if (MrPhysiology::indexOf(physio.signal1) >= 0)
        physio.signal(physio.signal1).rrInterval_ms = newSignalRR_ms;
    if (m_checkRetroUI.isRetroActive(&prot) && isCardiacSignal(physio.signal1))
        physio.signal(physio.signal1).triggerWindow = newSignalTriggerWindow;
    return result;
}

} // namespace

// The two arrays are copied as blocks into consecutive slots of the card, so the order of their
// values is the order of the slots, starting at card::arrhythmiaMode and card::firstImageAtZero.
RetroUI::RetroUI()
    : m_alDefaults2to9{card::arrhythmiaRepeat, 1, 1, 2, 0, 100, 400, 2000},
      m_dDefaultPhaseIncrement(180.0), m_alDefaults11to14{1, 2, 2, card::windowFixed}
{
}

// Each parameter is searched by its tag, and a missing one is skipped without an error. It may run
// again, as hook keeps the handlers saved the first time.
Status RetroUI::init(SeqLim* lim)
{
    // Read once at the start and handed to createGatingParameters, which runs after the existing
    // parameters have been hooked.
    const GatingSwitches switches = readGatingSwitches();
    if (auto* trigWin = _search<LongLink>(lim, "trig_win")) {
        hook(previousTrigWinUnit, &trigWinUnit, [trigWin](auto h) { return trigWin->registerGetUnitIdHandler(h); });
        hook(previousTrigWinLimits, &trigWinLimits, [trigWin](auto h) { return trigWin->registerGetLimitsHandler(h); });
    }
    if (auto* time = _search<TextLink>(lim, "time"))
        hook(previousTimeToolTip, &timeToolTip, [time](auto h) { return time->registerGetToolTipIdHandler(h); });
    if (auto* captureRR = _search<BoolLink>(lim, "capture_rr"))
        hook(previousCaptureRRAvailable, &captureRRAvailable,
             [captureRR](auto h) { return captureRR->registerIsAvailableHandler(h); });
    hookAcquisitionWindow<acquisitionWindow>(lim, "acq_win1");
    hookAcquisitionWindow<acquisitionWindowCaptureRR>(lim, "acq_win1_for_Capture_RR");
    // Availability and limits are both hooked: the first hides the field under retro gating, the
    // second still bounds the value that the gating sets.
    if (auto* phases = _search<LongLink>(lim, tags::phases)) {
        hook(previousPhaseAvailable, &phaseAvailable,
             [phases](auto h) { return phases->registerIsAvailableHandler(h); });
        hook(previousPhaseLimits, &phaseLimits, [phases](auto h) { return phases->registerGetLimitsHandler(h); });
    }
    if (auto* sigMode = _search<SelectionLink>(lim, "sig_mode1"))
        hook(previousSigMode1, &sigMode1SetValue, [sigMode](auto h) { return sigMode->registerSetValueHandler(h); });
    createGatingParameters(lim, switches);
    return status::okPrepared;
}

// A new protocol gets the card's defaults on its first preparation that may change it; the first cardiac signal
// then starts from a beat of 1000 ms and a window of 200.
void RetroUI::writeDefaults(MrProt* prot) const
{
    auto& longs = prot->specialCard().longs;
    // The mark keeps later preparations from coming here again, so values the user has changed
    // since are not overwritten.
    longs[card::initialised] = card::initialisedMark;
    // Fills eight consecutive slots; inserting a card index within that range would shift the
    // values after it.
    std::copy(std::begin(m_alDefaults2to9), std::end(m_alDefaults2to9), longs.begin() + card::arrhythmiaMode);
    prot->specialCard().doubles[card::phaseIncrement] = m_dDefaultPhaseIncrement;
    std::copy(std::begin(m_alDefaults11to14), std::end(m_alDefaults11to14), longs.begin() + card::firstImageAtZero);
    longs[card::rrSaveTime] = 0;
    longs[card::constantEntry] = constantEntryValue;
    MrPhysiology& physio = prot->physiology();
    // The interval is set for any trigger signal, the window below for cardiac signals alone.
    if (isTriggerSignal(physio.signal1))
        physio.signal(physio.signal1).rrInterval_ms = newSignalRR_ms;
    if (isCardiacSignal(physio.signal1))
        physio.signal(physio.signal1).triggerWindow = newSignalTriggerWindow;
}

Status RetroUI::prep(MrProt* prot, SeqLim* lim, SeqExpo* /*expo*/) const
{
    auto& longs = prot->specialCard().longs;
    // Both conditions matter: a preparation that may not change the protocol leaves a new card
    // without defaults and fails at the end.
    if (lim->getSeqBuffContext().mayChangeProtocol() && longs[card::initialised] == 0)
        writeDefaults(prot);
    // Written on every preparation, so the card shows the current system and site setting and not
    // what was stored with the protocol.
    longs[card::orbu3] = isORBU3() ? 1 : 0;
    longs[card::pollInterval] =
        readSequenceSetting(pollIntervalKey, pollIntervalValue, defaultPollInterval, pollIntervalValue);
    return longs[card::initialised] != 0 ? status::okPrepared : status::general;
}
