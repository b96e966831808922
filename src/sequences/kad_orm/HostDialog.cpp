#include "src/sequences/kad_orm/HostDialog.h"

#include "src/sequences/kad_orm/Globals.h"

#include "platform/dialog/MrLimit.h"
#include "platform/dialog/Solvers.h"
#include "platform/dialog/UILink.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SeqLimTags.h"
#include "src/acquisition/ReconstructionBlockLimit.h"
#include "src/dialog/HandlerChain.h"

#include <algorithm>

namespace {

using LongLink = MrUILinkLimited<long>;
using DoubleLink = MrUILinkLimited<double>;
using SelectionLink = MrUILinkSelection<unsigned>;
using SwitchLink = MrUILinkSelection<bool>;

constexpr const wchar_t* evaluationProtocol = L"%ValdrinEvaDefProt%\\Inline\\Inline.evp";

// The handlers that the sequence's registrations replaced and still asks.
LongLink::PFctSolve replacedMatrixSolve = nullptr;
SwitchLink::PFctIsAvailable replacedMultipleSeriesAvailable = nullptr;
DoubleLink::PFctGetLimits replacedTRLimits = nullptr;

// The conflict goes to the framework's solver of its kind, without a trial preparation: the sequence corrects neither
// TE nor TR itself.
unsigned fBSolveSelectionConflict(SelectionLink* link, char** message, const void*, const MrProt* orig, long)
{
    return fUICSolveSelectionConflict(link, message, nullptr, orig, 0);
}

unsigned fBSolveDoubleConflict(DoubleLink* link, char** message, const void*, const MrProt* orig, long index)
{
    return fUICSolveDoubleParamConflict(link, message, nullptr, orig, index);
}

unsigned fBSolveMatrixConflict(LongLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    return fUICSolveBaseResolutionConflict(link, message, memory, orig, index, nullptr, nullptr, nullptr,
                                           replacedMatrixSolve, nullptr);
}

bool fBGetTRLimits(DoubleLink* link, mrstd::vector<MrLimit<double>>& limits, unsigned long& searchMode, long index)
{
    return fUICGetRestrictedTRLimits(replacedTRLimits, link, limits, searchMode, index);
}

unsigned ipsSolveHandler(LongLink* link, char** message, const void*, const MrProt* orig, long index)
{
    return fUICSolveLongParamConflict(link, message, nullptr, orig, index);
}

// Multiple series is for 2D only: 3D slabs are always one series.
bool multipleSeriesIsAvailableHandler(SwitchLink* link, long index)
{
    if (replacedMultipleSeriesAvailable != nullptr) {
        if (!replacedMultipleSeriesAvailable(link, index))
            return false;
    } else {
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
        solveWith<DoubleLink>(lim, tag, fBSolveDoubleConflict);
    solveWith<LongLink>(lim, "ips", ipsSolveHandler);
    if (LongLink* matrix = _search<LongLink>(lim, "matrix"))
        keepReplaced(matrix->registerSolveHandler(fBSolveMatrixConflict), &fBSolveMatrixConflict, replacedMatrixSolve);
    if (SwitchLink* series = _search<SwitchLink>(lim, "multiple_series"))
        keepReplaced(series->registerIsAvailableHandler(multipleSeriesIsAvailableHandler),
                     &multipleSeriesIsAvailableHandler, replacedMultipleSeriesAvailable);
    if (DoubleLink* tr = _searchElm<DoubleLink>(lim, "tr"))
        keepReplaced(tr->registerGetLimitsHandler(fBGetTRLimits), &fBGetTRLimits, replacedTRLimits);
}

} // namespace

Status initialiseHost(SeqLim& lim)
{
    bindHandlers(&lim);
    lim.setDefaultEVAProt(evaluationProtocol);
    if (readReconstructionBlockLimit(lMaxRavaBlocChest) != status::ok)
        return status::general;
    fStdImagingInitPost(&lim, nullptr, nullptr, nullptr);
    return status::ok;
}
