// The host's part of fSEQInit: the dialog set-up, the TR limits of triggered protocols, the parallel-acquisition
// handlers and the gating card's dialog.

#include "src/sequences/zeb_kalo/Globals.h"
#include "src/sequences/zeb_kalo/Limits.h"
#include "src/sequences/zeb_kalo/RetroUI.h"

#include "platform/dialog/MrLimit.h"
#include "platform/dialog/Solvers.h"
#include "platform/dialog/UILink.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "src/common/Trace.h"
#include "src/dialog/QuorraHandlers.h"

RetroUI m_RetroUI;

namespace {

using DoubleLink = MrUILinkLimited<double>;

// Segment increment code handed to the parallel-acquisition handlers together with the reordering
// object.
constexpr long segmentsIncrementCode = 8;
// KernelSetup.cpp holds the same number for adapting the reference lines, so a change here has to
// be made there too, or dialog and reordering would work with different minima.
constexpr long minimumReferenceLines = 24;
constexpr const wchar_t* evaluationProtocol = L"%ValdrinEvaDefProt%\\Inline\\Inline.evp";
constexpr double msPerUs = 0.001;

DoubleLink::PFctGetLimits previousTRLimits = nullptr;

// The longest TR of a triggered protocol is the share of the cardiac cycle that each phase may take; retrospective
// gating and protocols without a signal keep the declared range.
double maximumTR_ms(const MrProt& prot, double declaredMax_ms, bool& valid)
{
    const MrPhysiology& physio = prot.physiology();
    valid = true;
    if (physio.signal1 == SEQ::SIGNAL_NONE && physio.signal2 == SEQ::SIGNAL_NONE)
        return declaredMax_ms;
    if (retroPrepared.bRetroGated2D)
        return declaredMax_ms;
    // A signal without an index has no interval or delay to read, so both stay 0 and the resulting
    // maximum is 0.
    const bool signal = MrPhysiology::indexOf(physio.signal1) >= 0;
    const double rr = signal ? static_cast<double>(physio.signal(physio.signal1).rrInterval_ms) : 0.0;
    const double delay = signal ? static_cast<double>(physio.signal(physio.signal1).triggerDelay_us) : 0.0;
    // Zero phases would make the division below meaningless; clearing valid makes the limits
    // handler report that it has no range.
    if (physio.phases == 0) {
        valid = false;
        return 0.0;
    }
    // The delay is in microseconds and the interval in milliseconds. An interval of 1000 ms, a
    // delay of 50000 us and 10 phases give (1000 - 50) / 10 = 95 ms.
    return (rr - delay * msPerUs) / static_cast<double>(physio.phases);
}

bool trRetroGetLimitsHandler(DoubleLink* link, mrstd::vector<MrLimit<double>>& limits, unsigned long& verify,
                             long index)
{
    verify = search_mode::bisect;
    const ParLimArray declared = link->seqLimits().getTR();
    // An index outside the declared array falls back to the first TR entry.
    const long entry = status::isSuccess(declared.checkArrayIndex(index)) ? index : 0;
    const ParLim& tr = declared[entry];
    if (tr.ranges.empty())
        return false;
    const double minimum = tr.ranges.front().first * msPerUs;
    const double increment = tr.ranges.front().step * msPerUs;
    bool valid = true;
    const double maximum = maximumTR_ms(link->prot(), tr.ranges.back().last * msPerUs, valid);
    if (!valid)
        return false;
    limits.resize(1);
    // Half an increment rounds the end of the range to the nearest step instead of down. With
    // minimum 20, increment 10 and maximum 94, top is 99 and count becomes 7 + 1 = 8, so the
    // values run from 20 to 90.
    const double top = maximum + 0.5 * increment;
    // This check has to stand before the division by the increment; a maximum too far below the
    // minimum also ends here, without a range.
    if (top < minimum || increment <= 0.0)
        return false;
    if (top - minimum < increment) {
        limits[0].setSingleValue(minimum);
        return true;
    }
    const auto count = static_cast<unsigned long>((top - minimum) / increment) + 1;
    limits[0].set(minimum, increment, count, count > 1 ? limit_flags::rangeOfValues : limit_flags::singleValue);
    return true;
}

} // namespace

void bindRetroDialog(SeqLim& lim, bool lowField)
{
    (void)fStdImagingInitPost(&lim, nullptr, nullptr, nullptr);
    registerGradientEchoDialog(lim, lowField);
    // The lookup follows the shared dialog set-up, so this handler takes the place of the limits
    // handler registered by then. If the search finds no TR control, the step is skipped.
    auto* tr = _search<DoubleLink>(&lim, "tr.0");
    if (tr != nullptr)
        previousTRLimits = tr->registerGetLimitsHandler(trRetroGetLimitsHandler);
    lim.setDefaultEVAProt(evaluationProtocol);
}

Status registerRetroHostHandlers(SeqLim& lim)
{
    // The parallel-acquisition handlers come first; if they fail, the gating card is not
    // initialised and the caller gets a general error.
    if (!fPATRegisterUILinkHandlersForSegmentedSequences(&lim, &Reorder, segmentsIncrementCode,
                                                         minimumReferenceLines)) {
        SEQ_TRACE_INFO("%s: %s", "fSEQInit", "fPATRegisterUILinkHandlersForSegmentedSequences failed!");
        return status::general;
    }
    return m_RetroUI.init(&lim);
}
