/*
 * Connects the sequence's parameters to handlers in the protocol editor and completes the
 * host-side set-up. initialiseHost binds the handlers first, then sets the evaluation protocol,
 * reads the block limit into a global and ends with the framework's post-initialisation. The solve
 * handlers pass a conflict on to a solver; the one for multiple series instead decides whether the
 * control is offered, building on the handler it displaced, which a namespace variable keeps
 * between registration and later queries.
 */
#include "src/sequences/kad_orm/HostDialog.h"

#include "src/sequences/kad_orm/Globals.h"

#include "platform/dialog/MrLimit.h"
#include "platform/dialog/Solvers.h"
#include "platform/dialog/UILink.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SeqLimTags.h"
#include "src/acquisition/ReconstructionBlockLimit.h"
#include "src/dialog/CardiacSolvers.h"

#include <algorithm>

namespace {

using LongLink = MrUILinkLimited<long>;
using DoubleLink = MrUILinkLimited<double>;
using SelectionLink = MrUILinkSelection<unsigned>;
using SwitchLink = MrUILinkSelection<bool>;

constexpr const wchar_t* evaluationProtocol = L"%ValdrinEvaDefProt%\\Inline\\Inline.evp";

// The is-available handler that the sequence's registration replaced and still asks.
SwitchLink::PFctIsAvailable replacedMultipleSeriesAvailable = nullptr;

// The conflicts go to the framework's solver of their kind, without a trial preparation: the sequence corrects
// neither TE nor TR itself. All but this one are the cine dialog's.
unsigned ipsSolveHandler(LongLink* link, char** message, const void*, const MrProt* orig, long index)
{
    return fUICSolveLongParamConflict(link, message, nullptr, orig, index);
}

// Multiple series is for 2D only: 3D slabs are always one series.
bool multipleSeriesIsAvailableHandler(SwitchLink* link, long index)
{
    // The earlier handler can only narrow the result: its false is final, while its true still has
    // to pass the dimension test below.
    if (replacedMultipleSeriesAvailable != nullptr) {
        if (!replacedMultipleSeriesAvailable(link, index))
            return false;
    } else {
        // With no earlier handler the limits decide: one of the two switch settings among the
        // options is enough, and a missing limit offers nothing.
        const ParLim* limit = link->seqLimits().find(tags::multipleSeries);
        const auto offers = [&](long option) {
            return limit != nullptr &&
                   std::find(limit->options.begin(), limit->options.end(), option) != limit->options.end();
        };
        if (!offers(SEQ::SWITCH_OFF) && !offers(SEQ::SWITCH_ON))
            return false;
    }
    return link->prot().kSpace().dimension != SEQ::DIM_3;
}

// A tag that finds no control of this link type is passed over, so the tag lists may name
// parameters that the dialog lacks.
template <class Link> void solveWith(SeqLim* lim, const char* tag, typename Link::PFctSolve handler)
{
    if (Link* link = _search<Link>(lim, tag))
        link->registerSolveHandler(handler);
}

constexpr const char* selectionTags[] = {"fat_sat", "h2o_sat", "grad_mode", "rf_type", "dim"};
constexpr const char* doubleTags[] = {"bw.0", "sl_thick", "ph_res", "sl_res", "readout_fov", "phase_fov"};

void bindHandlers(SeqLim* lim)
{
    for (const char* tag : selectionTags)
        solveWith<SelectionLink>(lim, tag, fBSolveSelectionConflict);
    if (SelectionLink* flowComp = _searchElm<SelectionLink>(lim, "flow_comp"))
        flowComp->registerSolveHandler(fBSolveSelectionConflict);
    for (const char* tag : doubleTags)
        solveWith<DoubleLink>(lim, tag, fBSolveDoubleParamConflict);
    solveWith<LongLink>(lim, "ips", ipsSolveHandler);
    registerMatrixSolver(_search<LongLink>(lim, "matrix"));
    // The handler that the registration returns must be kept, because the new one consults it on
    // each query.
    if (SwitchLink* series = _search<SwitchLink>(lim, "multiple_series"))
        replacedMultipleSeriesAvailable = series->registerIsAvailableHandler(multipleSeriesIsAvailableHandler);
    registerTRLimits(_searchElm<DoubleLink>(lim, "tr"));
}

} // namespace

Status initialiseHost(SeqLim& lim)
{
    bindHandlers(&lim);
    lim.setDefaultEVAProt(evaluationProtocol);
    // A failure here leaves the handlers bound but skips the post-initialisation.
    if (readReconstructionBlockLimit(lMaxRavaBlocChest) != status::ok)
        return status::general;
    fStdImagingInitPost(&lim, nullptr, nullptr, nullptr);
    return status::ok;
}
