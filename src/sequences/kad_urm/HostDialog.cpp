/*
 * Binds the sequence's own behaviour to the parameters of the protocol editor. bindDialog sets up
 * the standard dialog and the parallel-acquisition handlers first, and InitUI then lays its
 * handlers over them. Set handlers pass an edit on to the handler they replaced and then recompute
 * TE and, if needed, TR. Solve handlers answer a conflicting edit by changing a second parameter
 * through its link, describing that change in the message and testing the protocol. Replaced
 * handlers are kept in static variables, so the order of installation decides what gets called
 * later.
 */
#include "src/sequences/kad_urm/HostDialog.h"

#include "src/sequences/kad_urm/Globals.h"
#include "src/sequences/kad_urm/KernelSetup.h"

#include "platform/dialog/MrLimit.h"
#include "platform/dialog/Sequence.h"
#include "platform/dialog/SolveRecord.h"
#include "platform/dialog/Solvers.h"
#include "platform/dialog/UILink.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SeqLimTags.h"
#include "src/common/Trace.h"
#include "src/dialog/CardiacSolvers.h"
#include "src/dialog/QuorraHandlers.h"
#include "src/dialog/SolveChange.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using LongLink = MrUILinkLimited<long>;
using DoubleLink = MrUILinkLimited<double>;
using SelectionLink = MrUILinkSelection<unsigned>;
using SwitchLink = MrUILinkSelection<bool>;

constexpr double us_per_ms = 1000.0;
constexpr const wchar_t* evaluationProtocol = L"%ValdrinEvaDefProt%\\Inline\\Inline.evp";
// The parallel-acquisition handlers hook "segments"; 24 reference lines at least.
constexpr long segmentsParameter = 8;
constexpr long minimumReferenceLines = 24;

// Option ids of the dialog.
constexpr unsigned optionFatSatOff = 35;
// These ids go to setOption, which speaks to the dialog. allowsOption takes the protocol's SEQ
// values instead, and the two are not interchangeable.
constexpr unsigned option3D = 68;
// Message numbers of the proposals.
constexpr long msgEllipticalOn = 63;
constexpr long msgSwitchOff = 391;
constexpr long msgSwitchOn = 392;
constexpr long msgFatSat = 32;
constexpr long msgFatSaturation = 33;
constexpr long msgQuickFatSat = 469;
constexpr long msgFatSatNone = 35;
constexpr long msgDimension = 65;
constexpr long msg2D = 67;
constexpr long msg3D = 68;

// ---- TE at its minimum ----------------------------------------------------------------------------------------------

// TE on the raster of its limits at or above x (ms); the raster ends at the maximum. Returns TE in ms.
double fSetTEMinOnRaster(MrUILinkBase* link, double x)
{
    // Without a limit both ends are 0 and the step is 1, so the function ends with a TE of 0.
    const ParLim* limit = link->seqLimits().find(tags::te, 0);
    long m = limit != nullptr ? static_cast<long>(limit->minimum()) : 0;
    long maximum = limit != nullptr ? static_cast<long>(limit->maximum()) : 0;
    // The increment may be negative and the limits may come in reverse order, so both are
    // normalised. A step of 0 becomes 1, because the step is a divisor below.
    long step = limit != nullptr ? std::labs(static_cast<long>(limit->increment())) : 1;
    if (m > maximum)
        std::swap(m, maximum);
    step = std::max(1L, step);
    const long t = static_cast<long>(x * us_per_ms + 0.5);
    // The maximum is the answer when the range is shorter than one step or when the wanted time
    // lies above it.
    long te = maximum;
    if (maximum - m >= step && t <= maximum) {
        m = std::max(m, t);
        // The raster is counted down from the maximum, and the whole-number division rounds the
        // count down, so TE never falls below m. With a maximum of 10050, a step of 100 and x =
        // 2.47 ms, m is 2470, 75 steps fit, and TE becomes 10050 - 7500 = 2550 us.
        te = maximum - step * ((maximum - m) / step);
    }
    link->prot().te()[0] = te;
    return static_cast<double>(te) / us_per_ms;
}

// The result of the trial preparation is discarded; fGetTEAndTRMin alone decides. If that fails, 0
// is passed on, which puts TE at the lowest raster point within its limits, and TR is left alone.
void followMinimumTE(MrUILinkBase* link)
{
    Sequence& seq = link->sequence();
    MrProt& prot = link->prot();
    (void)seq.prepareForBinarySearch(&prot);
    long teMin = 0;
    long trMin = 0;
    const bool ok = fGetTEAndTRMin(&prot, &link->seqLimits(), &seq.expo(), &teMin, &trMin) == status::ok;
    fSetTEMinOnRaster(link, ok ? static_cast<double>(teMin) / us_per_ms : 0.0);
    // TR is only ever raised here. A longer TR chosen by the operator stays, and a shorter one is
    // rounded up so that it does not end below the minimum.
    if (ok && prot.tr()[0] < trMin) {
        double tr_ms = static_cast<double>(trMin) / us_per_ms;
        fUICSetWithinLimits(link, tr_ms, "tr", within_limits::uicRoundUp, 0, nullptr);
    }
}

// One instance per parameter, each with the handler it replaced.
template <class Link, int Slot> struct TEFollower
{
    static inline typename Link::PFctSetValue replaced = nullptr;

    static typename Link::value_type set(Link* link, typename Link::value_type value, long index)
    {
        // The replaced handler has to run first, so that the minimum TE is computed from the
        // protocol after the edit. Its result is what the dialog gets back, since it may differ
        // from the value asked for.
        const typename Link::value_type result = replaced != nullptr ? replaced(link, value, index) : value;
        followMinimumTE(link);
        return result;
    }

    // Install once per link. A second installation on the same link would store set as its own
    // predecessor, and the next edit would recurse without end. A parameter that the dialog lacks
    // is skipped.
    static void install(SeqLim* lim, const char* tag)
    {
        if (Link* link = _search<Link>(lim, tag))
            replaced = link->registerSetValueHandler(set);
    }
};

// ---- solve handlers -------------------------------------------------------------------------------------------------

LongLink::PFctSolve replacedMatrixSolve = nullptr;

// Passes on the solve handler that was registered before this one, so the earlier behaviour for
// the matrix stays available to the platform's solver.
unsigned angioMatrixSolveHandler(LongLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    return fUICSolveBaseResolutionConflict(link, message, memory, orig, index, fTryProtTEAndTRMin, nullptr, nullptr,
                                           replacedMatrixSolve, nullptr);
}

// This handler and the three after it leave the solving to the platform and contribute only
// fTryProtTEAndTRMin, the sequence's own trial.
unsigned angioSegmentsSolveHandler(LongLink* link, char** message, const void*, const MrProt* orig, long)
{
    return fUICSolveSegmentsConflict(link, message, nullptr, orig, 0, fTryProtTEAndTRMin);
}

unsigned angioBwSolveHandler(DoubleLink* link, char** message, const void*, const MrProt* orig, long index)
{
    return fUICSolveDoubleParamConflict(link, message, nullptr, orig, index, fTryProtTEAndTRMin);
}

unsigned angioSelectionSolveHandler(SelectionLink* link, char** message, const void*, const MrProt* orig, long)
{
    return fUICSolveSelectionConflict(link, message, nullptr, orig, 0, fTryProtTEAndTRMin);
}

unsigned angioInvSolveHandler(SelectionLink* link, char** message, const void*, const MrProt* orig, long)
{
    return fUICInversionConflict(link, message, nullptr, orig, 0, fTryProtTEAndTRMin);
}

// A parameter without a limit counts as not allowed. The solve handlers ask this before setOption,
// so a forbidden option leaves the protocol unchanged.
bool allowsOption(const SeqLim& lim, const char* tag, long value)
{
    const ParLim* limit = lim.find(tag, 0);
    return limit != nullptr && std::find(limit->options.begin(), limit->options.end(), value) != limit->options.end();
}

// True only if the link exists, can be edited and reports back the very option that was asked for.
// A link that settles on another value counts as a refusal.
template <class Link> bool setOption(MrUILinkBase* from, const char* tag, typename Link::value_type option)
{
    Link* target = _search<Link>(from, tag);
    return target != nullptr && target->isEditable(0) && target->value(option, 0) == option;
}

// Writes the message numbers into the slots of entry 0 that carry them: label, old value, new value, unit, marker.
void writeNumbers(char** message, long label, long oldValue, long newValue, long unit, long marker)
{
    // Without a message buffer there is nothing to describe, but the calling handler still goes on
    // to try its change.
    if (message == nullptr)
        return;
    setSolveNumber(message, 0, solve_record::label, label);
    setSolveNumber(message, 0, solve_record::oldKind, oldValue);
    setSolveNumber(message, 0, solve_record::newKind, newValue);
    setSolveNumber(message, 0, solve_record::unit, unit);
    setSolveNumber(message, 0, solve_record::marker, marker);
}

// Entry 0 for the changed parameter, then the proposal in entry 1.
void describeProposal(MrUILinkBase* link, char** message, const void* memory, const MrProt* orig, long index,
                      long label, long oldValue, long newValue, long marker)
{
    describeChange(link, message, memory, orig, index);
    if (message == nullptr)
        return;
    fUICWriteProposal(message, 1, label, oldValue, 0, newValue, 0);
    setSolveNumber(message, 1, solve_record::unit, solve_record::proposalUnit);
    setSolveNumber(message, 1, solve_record::marker, marker);
}

// If the protocol passes with the proposal alone, the open marker that the caller wrote in entry 1
// is replaced by the closed one. Otherwise the marker stays and the standard handler searches on,
// with TE and TR adapted by the trial.
unsigned tryOrStandard(MrUILinkBase* link, char** message, const void* memory, const MrProt* orig, long index)
{
    if (link->tryProt(memory, orig, index)) {
        if (message != nullptr)
            setSolveNumber(message, 1, solve_record::marker, solve_record::closedProposal);
        return solve_answer::solved;
    }
    return fUICStandardSolveHandler(link, message, orig, fTryProtTEAndTRMin, nullptr, nullptr,
                                    message != nullptr ? 1 : 0, nullptr);
}

// Elliptical scanning with fat saturation: the saturation goes.
unsigned angioEsSolveHandler(SwitchLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    const MrProt& prot = link->prot();
    // Copied before setOption changes the protocol, because the message has to name the saturation
    // that was active until now.
    const long fat = prot.preparations().fatSuppression;
    if (!prot.kSpace().ellipticalScanning || (fat != SEQ::FAT_SATURATION && fat != SEQ::FAT_SATURATION_QUICK))
        return solve_answer::notSolved;
    writeNumbers(message, msgEllipticalOn, msgSwitchOff, msgSwitchOn, 1, 0);
    if (message != nullptr) {
        fUICWriteProposal(message, 1, msgFatSat, fat == SEQ::FAT_SATURATION ? msgFatSaturation : msgQuickFatSat, 0,
                          msgFatSatNone, 0);
        setSolveNumber(message, 1, solve_record::marker, solve_record::closedProposal);
    }
    if (!allowsOption(link->seqLimits(), tags::fatSuppression, SEQ::FAT_SUPPRESSION_OFF) ||
        !setOption<SelectionLink>(link, "fat_sat", optionFatSatOff))
        return solve_answer::notSolved;
    // There is no fallback to the standard handler here: either dropping the saturation is enough
    // or the conflict stays unsolved.
    return link->tryProt(memory, orig, index) ? solve_answer::solved : solve_answer::notSolved;
}

// Fat saturation in 2D: the protocol becomes 3D.
unsigned proposeThreeD(MrUILinkBase* link, char** message, const void* memory, const MrProt* orig, long index)
{
    describeProposal(link, message, memory, orig, index, msgDimension, msg2D, msg3D, solve_record::openProposal);
    if (!allowsOption(link->seqLimits(), tags::dimension, SEQ::DIM_3) ||
        !setOption<SelectionLink>(link, "dim", option3D))
        return solve_answer::notSolved;
    return tryOrStandard(link, message, memory, orig, index);
}

unsigned angioFatSatSolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig,
                                 long index)
{
    const MrProt& prot = link->prot();
    // Only the full saturation is handled here; the quick one is left unsolved.
    if (prot.preparations().fatSuppression != SEQ::FAT_SATURATION)
        return solve_answer::notSolved;
    // Elliptical scanning is dealt with first, and this branch returns in either case. A protocol
    // that is both elliptical and 2D therefore never reaches the 3D proposal.
    if (prot.kSpace().ellipticalScanning) {
        describeProposal(link, message, memory, orig, index, msgEllipticalOn, msgSwitchOn, msgSwitchOff, 0);
        if (!allowsOption(link->seqLimits(), tags::elliptical, SEQ::SWITCH_OFF) ||
            !setOption<SwitchLink>(link, "es", false))
            return solve_answer::notSolved;
        return link->tryProt(memory, orig, index) ? solve_answer::solved : solve_answer::notSolved;
    }
    if (orig != nullptr && orig->kSpace().dimension == SEQ::DIM_2)
        return proposeThreeD(link, message, memory, orig, index);
    return solve_answer::notSolved;
}

// A 2D protocol with fat saturation: the saturation goes.
unsigned angioDimSolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    // The dimension comes from the link's protocol and the saturation from orig. This is the
    // mirror image of proposeThreeD: an edit to fat saturation keeps the saturation and gives up
    // 2D, while an edit to 2D keeps 2D and gives up the saturation.
    if (link->prot().kSpace().dimension != SEQ::DIM_2 || orig == nullptr ||
        orig->preparations().fatSuppression != SEQ::FAT_SATURATION)
        return solve_answer::notSolved;
    describeProposal(link, message, memory, orig, index, msgFatSat, msgFatSaturation, msgFatSatNone,
                     solve_record::openProposal);
    if (!allowsOption(link->seqLimits(), tags::fatSuppression, SEQ::FAT_SUPPRESSION_OFF) ||
        !setOption<SelectionLink>(link, "fat_sat", optionFatSatOff))
        return solve_answer::notSolved;
    return tryOrStandard(link, message, memory, orig, index);
}

// ---- limits and availability ----------------------------------------------------------------------------------------

bool angioReorderIsAvailableHandler(SelectionLink* link, long)
{
    const MrProt& prot = link->prot();
    // A single segment makes the choice unavailable, and so does full fat saturation with any
    // number of segments. Quick saturation does not.
    return prot.segments() >= 2 && prot.preparations().fatSuppression != SEQ::FAT_SATURATION;
}

// The previous handler is dropped. The matrix is therefore registered by hand in InitUI, where its
// predecessor is kept.
template <class Link> void installSolve(SeqLim* lim, const char* tag, typename Link::PFctSolve handler)
{
    if (Link* link = _search<Link>(lim, tag))
        link->registerSolveHandler(handler);
}

// A slot number must be unique within its link type. Two parameters sharing one would share a
// single replaced handler, and the later installation would overwrite the earlier one's.
void installTEFollowers(SeqLim* lim)
{
    TEFollower<LongLink, 0>::install(lim, "matrix");
    TEFollower<LongLink, 1>::install(lim, "segments");
    TEFollower<LongLink, 2>::install(lim, "ips");
    TEFollower<DoubleLink, 0>::install(lim, "phase_fov");
    TEFollower<DoubleLink, 1>::install(lim, "readout_fov");
    TEFollower<DoubleLink, 2>::install(lim, "ph_res");
    TEFollower<DoubleLink, 3>::install(lim, "sl_res");
    TEFollower<DoubleLink, 4>::install(lim, "sl_thick");
    TEFollower<DoubleLink, 5>::install(lim, "sg_thick");
    TEFollower<DoubleLink, 6>::install(lim, "bw.0");
    TEFollower<DoubleLink, 7>::install(lim, "sl_os");
    TEFollower<DoubleLink, 8>::install(lim, "ph_os");
    TEFollower<SelectionLink, 0>::install(lim, "sig_mode1");
    TEFollower<SelectionLink, 1>::install(lim, "fat_sat");
    TEFollower<SelectionLink, 2>::install(lim, "dim");
    TEFollower<SelectionLink, 3>::install(lim, "grad_mode");
    TEFollower<SelectionLink, 4>::install(lim, "rf_type");
    TEFollower<SelectionLink, 5>::install(lim, "aecho");
    TEFollower<SelectionLink, 6>::install(lim, "excit_pulse");
}

} // namespace

void InitUI(SeqLim* lim)
{
    installTEFollowers(lim);
    // TE is the kernel's minimum: the operator does not set it.
    if (DoubleLink* te = _search<DoubleLink>(lim, "te.0"))
        te->registerSetValueHandler(nullptr);
    installSolve<SwitchLink>(lim, "es", angioEsSolveHandler);
    if (LongLink* matrix = _search<LongLink>(lim, "matrix"))
        replacedMatrixSolve = matrix->registerSolveHandler(angioMatrixSolveHandler);
    installSolve<LongLink>(lim, "segments", angioSegmentsSolveHandler);
    installSolve<DoubleLink>(lim, "bw.0", angioBwSolveHandler);
    installSolve<SelectionLink>(lim, "grad_mode", angioSelectionSolveHandler);
    installSolve<SelectionLink>(lim, "rf_type", angioSelectionSolveHandler);
    installSolve<SelectionLink>(lim, "inv", angioInvSolveHandler);
    installSolve<SelectionLink>(lim, "fat_sat", angioFatSatSolveHandler);
    installSolve<SelectionLink>(lim, "dim", angioDimSolveHandler);
    registerTRLimits(_searchElm<DoubleLink>(lim, "tr"));
    if (SelectionLink* reorder = _search<SelectionLink>(lim, "reorder"))
        reorder->registerIsAvailableHandler(angioReorderIsAvailableHandler);
}

Status bindDialog(SeqLim& lim)
{
    // The order matters. InitUI wraps whatever handlers it finds, so those of the standard dialog
    // and of the parallel acquisition must be registered by then; in the reverse order they could
    // displace the TE followers.
    fStdImagingInitPost(&lim, nullptr, nullptr, nullptr);
    // A failure ends the binding before InitUI, so neither the sequence's handlers nor the
    // evaluation protocol are set.
    if (!fPATRegisterUILinkHandlersForSegmentedSequences(&lim, &Reorder, segmentsParameter, minimumReferenceLines)) {
        SEQ_TRACE_INFO("%s: %s", "fSEQInit", "fPATRegisterUILinkHandlersForSegmentedSequences failed!");
        return status::general;
    }
    InitUI(&lim);
    lim.setDefaultEVAProt(evaluationProtocol);
    return status::ok;
}
