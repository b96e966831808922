/*
 * Lets the gradient-echo dialog follow physiological gating, chiefly respiratory triggering, where
 * the acquisition window and TR determine the segments. Most handlers call the one they displaced,
 * kept in replacedHandlers, and add their own rule before or after it. Set-value handlers for
 * signal, window and TR share adaptSegments, which rewrites the segments from the new protocol
 * state, while the segments' own limits are withdrawn in that mode. Other handlers cap TR for
 * interleaved slices, build the window's tool tip, offer fat saturation modes and serve the water
 * excitation offset.
 */
#include "src/dialog/GradientEchoHandlers.h"

#include "src/dialog/GradientEchoDialogRules.h"
#include "src/dialog/TrialPreparation.h"

#include "platform/dialog/Sequence.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "src/common/Trace.h"
#include "src/common/Units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// An entry may be null: limits handlers then answer false, and set-value handlers answer the value
// they were given.
ReplacedHandlers replacedHandlers;

namespace {

// Tool tip of the acquisition window: a format with three resource texts and the table.
constexpr char toolTipFormat[] = "\t%1!r! %2!r!\t\t%3!r! \n%4!S!";
constexpr long toolTipTexts[] = {220, 28, 84};
constexpr unsigned toolTipAnswer = 2;
constexpr unsigned long toolTipTableSize = 500;

constexpr unsigned fatSatModeWeakOption = 614;
constexpr unsigned fatSatModeStrongOption = 615;

constexpr double weOffsetLowest_Hz = -50.0;
constexpr double weOffsetStep_Hz = 1.0;
// From -50 to 50 in steps of 1 there are 101 values, both ends included. A change of the lowest
// value or the step needs a new count.
constexpr unsigned long weOffsetValues = 101;

constexpr unsigned long roundUpFromMinimum = 5;

bool respiratoryTriggering(const MrProt& prot)
{
    return prot.physiology().signal1 == SEQ::SIGNAL_RESPIRATION && prot.physiology().method1 == SEQ::METHOD_TRIGGERING;
}

// The window and trigger delay (ms) of the signal that gates the measurement; false for an unknown signal.
bool gatingWindow(const MrProt& prot, double& window, double& delay)
{
    const MrPhysiology& physio = prot.physiology();
    auto of = [&](long signal) {
        const MrPhysioSignal& s = physio.signal(signal);
        window = static_cast<double>(s.acquisitionWindow_ms);
        // Respiration counts without a delay here. For the other signals the division is in whole
        // ms, so a delay of 1900 us counts as 1 ms.
        delay = signal == SEQ::SIGNAL_RESPIRATION ? 0.0 : static_cast<double>(s.triggerDelay_us / units::us_per_ms);
    };
    // The first signal takes precedence; the second is looked at only when the first is none.
    switch (physio.signal1) {
    case SEQ::SIGNAL_EKG:
    case SEQ::SIGNAL_PULSE:
    case SEQ::SIGNAL_EXT:
    case SEQ::SIGNAL_RESPIRATION:
        of(physio.signal1);
        return true;
    case SEQ::SIGNAL_NONE:
        break;
    default:
        SEQ_TRACE_ERROR("%s: Unknown physiologic signal 1 = %d  ", "trGetLimitsHandler",
                        static_cast<int>(physio.signal1));
        return false;
    }
    switch (physio.signal2) {
    case SEQ::SIGNAL_EKG:
    case SEQ::SIGNAL_PULSE:
    case SEQ::SIGNAL_EXT:
    case SEQ::SIGNAL_RESPIRATION:
        of(physio.signal2);
        return true;
    case SEQ::SIGNAL_NONE:
        // With no signal at all the window of 0 tells trGetLimitsHandler to apply no cap from
        // gating, which is a success and not an error.
        window = 0.0;
        delay = 0.0;
        return true;
    default:
        SEQ_TRACE_ERROR("%s: Unknown physiologic signal 2 = %d  ", "trGetLimitsHandler",
                        static_cast<int>(physio.signal2));
        return false;
    }
}

// Shared by the normal and the capture window, which differ only in the handler they displaced.
// That handler answers alone unless respiratory triggering is on.
bool acquisitionWindowLimits(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& searchMode,
                             long index, LongLink::PFctGetLimits replaced)
{
    MrProt& prot = link->prot();
    if (!respiratoryTriggering(prot))
        return replaced != nullptr && replaced(link, limits, searchMode, index);
    limits.resize(1);
    searchMode = search_mode::trustLimits;
    // A preparation that answers 0 means that no window is offered.
    if (link->sequence().prepareForBinarySearch(&prot) == 0)
        return false;
    // From one TR up to the longest window.
    const long first = static_cast<long>(std::ceil(static_cast<double>(prot.tr()[0]) / units::us_per_ms));
    // Rounding up keeps a whole TR inside the smallest window: 12500 us gives 13 ms, and 13 to
    // 10000 makes 10001 - 13 = 9988 values. A TR longer than the longest window leaves nothing to
    // offer.
    if (first > gradient_echo_dialog::longestAcquisitionWindow_ms)
        return false;
    if (first == gradient_echo_dialog::longestAcquisitionWindow_ms)
        limits[0].set(first, 1, 1, limit_flags::singleValue);
    else
        limits[0].set(first, 1,
                      static_cast<unsigned long>(gradient_echo_dialog::longestAcquisitionWindow_ms + 1 - first),
                      limit_flags::rangeOfValues);
    return true;
}

// Has to run after the displaced handler, whose choice of search mode it overrides while slice
// partial Fourier is on. The answer itself passes through unchanged.
bool limitsWithPartialFourierSearch(bool answer, const MrProt& prot, unsigned long& searchMode)
{
    if (prot.kSpace().slicePartialFourier != SEQ::PF_OFF)
        searchMode = search_mode::tryEvery;
    return answer;
}

// The segments of the respiratory window after a change of what they depend on.
template <class Link>
typename Link::value_type adaptSegments(Link* link, typename Link::value_type value, long index,
                                        typename Link::PFctSetValue replaced)
{
    // The displaced handler goes first so that the TR, window and signal read below already
    // include the change. Its result is what the caller gets back, whatever happens to the
    // segments.
    const typename Link::value_type result = replaced != nullptr ? replaced(link, value, index) : value;
    MrProt& prot = link->prot();
    if (!respiratoryTriggering(prot))
        return result;
    const long tr = prot.tr()[0];
    // Without a TR there is no number of TRs that fit: the segments stay as they are.
    if (tr <= 0)
        return result;
    const MrPhysioSignal& signal = prot.physiology().signal(SEQ::SIGNAL_RESPIRATION);
    // Whole TRs only: a window of 3000 ms less a delay of 200 ms holds 5 TRs of 500 ms, the
    // remaining 300 ms being dropped.
    const long n = (signal.acquisitionWindow_ms * units::us_per_ms - signal.triggerDelay_us) / tr;
    const ParLim* segments = link->seqLimits().find(tags::segments);
    if (segments == nullptr || segments->ranges.empty())
        return result;
    // The lower end and the step come from the first range, the upper end from the whole limit. A
    // parameter with several ranges is therefore snapped to the grid of the first.
    const LimitRange& range = segments->ranges.front();
    const long snapped = gradient_echo_dialog::snapSegments(
        n, static_cast<long>(range.first), static_cast<long>(segments->maximum()), static_cast<long>(range.step));
    // The segments are written through their own link. If the search finds none, they stay as they
    // were.
    if (LongLink* segmentsLink = _search<LongLink>(link, tags::segments))
        segmentsLink->value(snapped, index);
    return result;
}

} // namespace

bool segmentsGetLimitsHandler(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& searchMode,
                              long index)
{
    // Under respiratory triggering adaptSegments sets the segments, so answering false keeps them
    // from being offered as a free choice.
    if (respiratoryTriggering(link->prot())) {
        searchMode = search_mode::bisect;
        return false;
    }
    const auto replaced = replacedHandlers.segmentsGetLimits;
    return replaced != nullptr && replaced(link, limits, searchMode, index);
}

bool acqWinGetLimitsHandler(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& searchMode, long index)
{
    return acquisitionWindowLimits(link, limits, searchMode, index, replacedHandlers.acqWinGetLimits);
}

bool acqWinCaptureRRGetLimitsHandler(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& searchMode,
                                     long index)
{
    return acquisitionWindowLimits(link, limits, searchMode, index, replacedHandlers.acqWinCaptureRRGetLimits);
}

bool trGetLimitsHandler(DoubleLink* link, mrstd::vector<MrLimit<double>>& limits, unsigned long& searchMode, long index)
{
    const MrProt& prot = link->prot();
    const auto replaced = replacedHandlers.trGetLimits;
    // Only interleaved slices need the cap below; sequential ones take the displaced handler's
    // limits as they are.
    switch (prot.kSpace().multiSliceMode) {
    case SEQ::MSM_SEQUENTIAL:
        return replaced != nullptr && replaced(link, limits, searchMode, index);
    case SEQ::MSM_INTERLEAVED:
        break;
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence multi slice mode = %d  ", "trGetLimitsHandler",
                        static_cast<int>(prot.kSpace().multiSliceMode));
        return false;
    }
    // Set before the displaced handler is called, which receives the same variable and may still
    // change it.
    searchMode = search_mode::bisect;
    double window = 0.0;
    double delay = 0.0;
    if (!gatingWindow(prot, window, delay))
        return false;
    // All phases of an interleaved call must fit into the window after the trigger delay.
    const ParLim* trLimit = link->seqLimits().find(tags::tr, index);
    // Without a declared TR limit the upper end is 0, and no positive TR passes the cut.
    double upper = trLimit != nullptr ? trLimit->maximum() / units::us_per_ms : 0.0;
    const double phases = static_cast<double>(prot.phases());
    // A window of 1000 ms with a delay of 200 ms and 4 phases caps TR at 800 / 4 = 200 ms. The
    // test on phases also avoids a division by zero.
    if (window > 0.0 && phases > 0.0)
        upper = std::min(upper, (window - delay) / phases);
    // The offered limits need a vector of their own, because cutLimitsAbove clears its target
    // before it reads the source.
    mrstd::vector<MrLimit<double>> offered;
    if (replaced == nullptr || !replaced(link, offered, searchMode, index))
        return false;
    gradient_echo_dialog::cutLimitsAbove(offered, upper, limits);
    // When every interval lies above the cap nothing is left, and the answer is false.
    return !limits.empty();
}

bool slOSGetLimitsHandler(DoubleLink* link, mrstd::vector<MrLimit<double>>& limits, unsigned long& searchMode,
                          long index)
{
    const auto replaced = replacedHandlers.slOSGetLimits;
    const bool answer = replaced != nullptr && replaced(link, limits, searchMode, index);
    return limitsWithPartialFourierSearch(answer, link->prot(), searchMode);
}

bool ipsGetLimitsHandler(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& searchMode, long index)
{
    const auto replaced = replacedHandlers.ipsGetLimits;
    const bool answer = replaced != nullptr && replaced(link, limits, searchMode, index);
    return limitsWithPartialFourierSearch(answer, link->prot(), searchMode);
}

bool physPhasIsAvailableHandler(LongLink* link, long index)
{
    // Under respiratory triggering the number of phases is withdrawn without asking the displaced
    // handler.
    if (respiratoryTriggering(link->prot()))
        return false;
    const auto replaced = replacedHandlers.physPhasIsAvailable;
    return replaced != nullptr && replaced(link, index);
}

unsigned acqWinGetToolTipIdHandler(LongLink* link, char* arg[], long index)
{
    MrProt& prot = link->prot();
    if (!respiratoryTriggering(prot)) {
        const auto replaced = replacedHandlers.acqWinToolTip;
        return replaced != nullptr ? replaced(link, arg, index) : text_id::none;
    }
    const double tr_us = static_cast<double>(prot.tr()[0]);
    const long tr = static_cast<long>(std::ceil(tr_us / units::us_per_ms));
    // The present window is derived from TR and segments, not read from the signal. It is rounded
    // once, after the product: 12500 us and 8 segments give 100 ms, whereas the rounded TR of 13
    // ms would give 104.
    const long acq = static_cast<long>(std::ceil(tr_us * static_cast<double>(prot.segments()) / units::us_per_ms));
    if (link->sequence().prepareForBinarySearch(&prot) == 0)
        return text_id::none;
    const ParLim* segments = link->seqLimits().find(tags::segments);
    // Without a declared limit or range the step falls back to 1, and the call below raises a step
    // of 0 to 1 so that the rows advance.
    const long increment =
        segments != nullptr && !segments->ranges.empty() ? static_cast<long>(segments->ranges.front().step) : 1;
    const long minimum = segments != nullptr ? static_cast<long>(segments->minimum()) : 1;
    // The table stays valid after the handler returns, until its next call.
    static char table[toolTipTableSize];
    // The argument slots take writable char pointers, so the constant format is copied into a
    // static array that outlives the call.
    static char format[sizeof toolTipFormat];
    gradient_echo_dialog::acquisitionWindowTable(tr, acq, prot.segments(), std::max(1L, increment), minimum, table,
                                                 sizeof table);
    std::memcpy(format, toolTipFormat, sizeof toolTipFormat);
    // Five slots are filled, and arg must have room for them: the format, three text numbers and
    // the table, in the order of the placeholders %1 to %4.
    arg[0] = format;
    // The text numbers travel as pointer values; they must not be dereferenced as strings.
    for (int i = 0; i < 3; ++i)
        arg[i + 1] = reinterpret_cast<char*>(static_cast<std::intptr_t>(toolTipTexts[i]));
    arg[4] = table;
    return toolTipAnswer;
}

bool fatSatModeGetOptionsHandler(SelectionLink* link, mrstd::vector<unsigned>& options, unsigned long& searchMode, long)
{
    // Cleared before the first test, so a false answer never leaves options from an earlier call.
    options.clear();
    if (link->prot().preparations().fatSuppression != SEQ::FAT_SATURATION_QUICK)
        return false;
    searchMode = search_mode::bisect;
    const ParLim* modes = link->seqLimits().find(tags::fatSatMode);
    // A sequence that does not declare the parameter allows neither mode, so the list stays empty
    // and the handler answers false.
    auto allows = [modes](long mode) {
        return modes != nullptr &&
               std::find(modes->options.begin(), modes->options.end(), mode) != modes->options.end();
    };
    if (allows(SEQ::FAT_SAT_WEAK))
        options.push_back(fatSatModeWeakOption);
    if (allows(SEQ::FAT_SAT_STRONG))
        options.push_back(fatSatModeStrongOption);
    return !options.empty();
}

bool fatSatModeIsAvailableHandler(SelectionLink* link, long)
{
    // The same condition opens the option list above; the two must change together, or the
    // parameter would show without options.
    return link->prot().preparations().fatSuppression == SEQ::FAT_SATURATION_QUICK;
}

// The displaced handler comes in as an argument, so one adapter serves any selection whose change
// affects the number of fitting TRs. The variants for long and double work alike.
unsigned fAdaptSegmentsToAcqWindowU(SelectionLink* link, unsigned value, long index,
                                    SelectionLink::PFctSetValue replaced)
{
    return adaptSegments(link, value, index, replaced);
}

long fAdaptSegmentsToAcqWindowL(LongLink* link, long value, long index, LongLink::PFctSetValue replaced)
{
    return adaptSegments(link, value, index, replaced);
}

double fAdaptSegmentsToAcqWindowD(DoubleLink* link, double value, long index, DoubleLink::PFctSetValue replaced)
{
    return adaptSegments(link, value, index, replaced);
}

unsigned sigMode1SetValueHandler(SelectionLink* link, unsigned value, long index)
{
    return fAdaptSegmentsToAcqWindowU(link, value, index, replacedHandlers.sigMode1SetValue);
}

long acqWinSetValueHandler(LongLink* link, long value, long index)
{
    return fAdaptSegmentsToAcqWindowL(link, value, index, replacedHandlers.acqWinSetValue);
}

long acqWinCaptureRRSetValueHandler(LongLink* link, long value, long index)
{
    return fAdaptSegmentsToAcqWindowL(link, value, index, replacedHandlers.acqWinCaptureRRSetValue);
}

// TR is already stored when the segments are recomputed, so a longer TR lowers their number in the
// same step, down to the lower limit.
double trSetValueHandler(DoubleLink* link, double value, long index)
{
    return fAdaptSegmentsToAcqWindowD(link, value, index, replacedHandlers.trSetValue);
}

long contrastsSetValueHandler(LongLink* link, long value, long index)
{
    const auto replaced = replacedHandlers.contrastsSetValue;
    // The new number of contrasts has to be in the protocol before the preparation and the TE
    // calculation below, which both work on that protocol.
    const long result = replaced != nullptr ? replaced(link, value, index) : value;
    MrProt& prot = link->prot();
    Sequence& sequence = link->sequence();
    (void)sequence.prepareForBinarySearch(&prot);
    long teMin[4] = {0, 0, 0, 0};
    // If no minimum TE can be calculated, the first TE is set to 0 and the second echo is left
    // alone. The contrasts' value is still answered as set.
    if (fCalculateTEMin(&prot, &link->seqLimits(), sequence.getSEQ_BUFF()->getSeqExpo(), teMin) != status::ok) {
        prot.te()[0] = 0;
        return result;
    }
    // This tests the value requested, not the one the displaced handler answered. Other numbers of
    // contrasts leave the echo times as they are.
    if (value == 2) {
        // The second echo starts from its minimum, within its limits.
        double te_ms = static_cast<double>(teMin[1]) * units::ms_per_us;
        // Index 1 addresses the second echo, matching teMin[1]; the minimum is converted from us
        // to the ms of the link.
        fUICSetWithinLimits(link, te_ms, tags::te, roundUpFromMinimum, 1, nullptr);
    }
    return result;
}

long segmentsSetValueHandler(LongLink* link, long value, long index)
{
    const auto replaced = replacedHandlers.segmentsSetValue;
    return replaced != nullptr ? replaced(link, value, index) : value;
}

unsigned seqRes5GetLabelIdHandler(DoubleLink*, char* arg[], long)
{
    // The text is static because the caller reads it through arg after the return, and not const
    // because the slot is a plain char pointer.
    static char label[] = "WE offset";
    arg[0] = label;
    return text_id::format;
}

unsigned seqRes5GetUnitIdHandler(DoubleLink*, char* arg[], long)
{
    static char unit[] = "[Hz]";
    arg[0] = unit;
    return text_id::format;
}

bool seqRes5IsAvailableHandler(DoubleLink*, long)
{
    return true;
}

bool seqRes5GetLimitsHandler(DoubleLink*, mrstd::vector<MrLimit<double>>& limits, unsigned long& searchMode, long)
{
    limits.assign(1, MrLimit<double>(weOffsetLowest_Hz, weOffsetStep_Hz, weOffsetValues, limit_flags::rangeOfValues));
    // The grid is fixed and independent of the protocol, so the search may take the limits as they
    // stand.
    searchMode = search_mode::trustLimits;
    return true;
}

double seqRes5GetValueHandler(DoubleLink* link, long)
{
    return link->prot().preparations().waterExcitationOffset_Hz;
}

double seqRes5SetValueHandler(DoubleLink* link, double value, long)
{
    // The getter above reads this same field, so the dialog shows what was stored here. The value
    // goes in as given, with no rounding to the grid.
    link->prot().preparations().waterExcitationOffset_Hz = value;
    return value;
}
