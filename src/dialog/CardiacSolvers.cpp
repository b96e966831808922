/*
 * Adapts the framework's conflict solvers and its TR restriction to the handler signatures of the
 * dialog links. Each register function installs a handler and stores the one it displaced in a
 * file-wide pointer, which that handler later passes on to the framework. There is one pointer per
 * kind, so a later registration changes what every link with that handler passes on.
 */
#include "src/dialog/CardiacSolvers.h"

#include "platform/dialog/UILink.h"

using LongLink = MrUILinkLimited<long>;
using DoubleLink = MrUILinkLimited<double>;
using SelectionLink = MrUILinkSelection<unsigned>;

namespace {

// The handlers that the registrations replaced, for the life of the deliverable.
LongLink::PFctSolve replacedMatrixSolve = nullptr;
DoubleLink::PFctGetLimits replacedTRLimits = nullptr;

} // namespace

unsigned fBSolveSelectionConflict(SelectionLink* link, char** message, const void*, const MrProt* orig, long)
{
    return fUICSolveSelectionConflict(link, message, nullptr, orig, 0);
}

unsigned fBSolveDoubleParamConflict(DoubleLink* link, char** message, const void*, const MrProt* orig, long index)
{
    return fUICSolveDoubleParamConflict(link, message, nullptr, orig, index);
}

unsigned fBSolveMatrixConflict(LongLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    return fUICSolveBaseResolutionConflict(link, message, memory, orig, index, nullptr, nullptr, nullptr,
                                           replacedMatrixSolve, nullptr);
}

bool fBGetTRLimits(DoubleLink* link, mrstd::vector<MrLimit<double>>& limits, unsigned long& mode, long index)
{
    return fUICGetRestrictedTRLimits(replacedTRLimits, link, limits, mode, index);
}

void registerMatrixSolver(LongLink* matrix)
{
    // A null link leaves the pointer of an earlier registration untouched.
    if (matrix != nullptr)
        replacedMatrixSolve = matrix->registerSolveHandler(fBSolveMatrixConflict);
}

void registerTRLimits(DoubleLink* tr)
{
    if (tr != nullptr)
        replacedTRLimits = tr->registerGetLimitsHandler(fBGetTRLimits);
}
