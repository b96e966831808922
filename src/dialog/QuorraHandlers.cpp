#include "src/dialog/QuorraHandlers.h"

#include "platform/dialog/UILink.h"
#include "platform/protocol/MrProt.h"
#include "platform/reordering/ReorderInfo.h"
#include "src/common/Trace.h"

namespace {

constexpr long refLinesPerFactor = 4;
// Search modes of a get-limits handler: bisect by trial preparations, or try every value.
constexpr unsigned long searchBisect = 1;
constexpr unsigned long searchEveryValue = 2;

// What the registration keeps for the handlers.
ReorderInfo* s_pReorderInfo = nullptr;
long s_lMinRefLines = patDefaultMinRefLines;

long minimumOrDefault(long lMinRefLines)
{
    return lMinRefLines < 0 ? patDefaultMinRefLines : lMinRefLines;
}

// The parameters whose set-value handler adapts the reference lines; one handler slot each.
enum class Adapted
{
    Turbo,
    Segments,
    Matrix,
    AccelerationPE,
    ReadoutFOV,
    PhaseFOV,
    PhaseOversampling,
    PhaseResolution,
    PartialFourier,
    ParallelMode,
};

// One set-value handler: the replaced handler first, then, with parallel acquisition on, the reference lines.
template <class Link, Adapted parameter> struct AdaptingSetValue
{
    using Value = typename Link::value_type;
    static typename Link::PFctSetValue replaced;

    static Value handler(Link* link, Value value, long index)
    {
        if (replaced == nullptr)
            return link->value(index);
        const Value result = replaced(link, value, index);
        if (link->prot().pat().mode != SEQ::PAT_MODE_NONE)
            fPATAdaptNoOfReferenceLines(&link->prot(), &link->seqLimits(), s_pReorderInfo, s_lMinRefLines);
        return result;
    }

    static void install(SeqLim* pSeqLim, const char* tag)
    {
        if (Link* link = _search<Link>(pSeqLim, tag))
            replaced = link->registerSetValueHandler(&handler);
    }
};

template <class Link, Adapted parameter>
typename Link::PFctSetValue AdaptingSetValue<Link, parameter>::replaced = nullptr;

using LongLink = MrUILinkLimited<long>;
using DoubleLink = MrUILinkLimited<double>;
using SelectionLink = MrUILinkSelection<unsigned>;

LongLink::PFctGetLimits s_pOriginalLinesPEGetLimits = nullptr;

// The reference lines keep the limits of the handler they replaced; a segmented reordering accepts only some counts,
// so the editor then tries every value instead of bisecting.
bool patLinesPEGetLimitsHandler(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& searchMode,
                                long index)
{
    const bool result =
        s_pOriginalLinesPEGetLimits != nullptr && s_pOriginalLinesPEGetLimits(link, limits, searchMode, index);
    searchMode =
        s_pReorderInfo != nullptr && s_pReorderInfo->getNumberOfSegments() > 1 ? searchEveryValue : searchBisect;
    return result;
}

// Writes the count, then asks the reordering whether it can reorder the protocol with it.
bool tryRefLines(MrProt* pMrProt, SeqLim* pSeqLim, ReorderInfo& reorder, long lines)
{
    pMrProt->pat().refLinesPE = lines;
    return reorder.reorder(pMrProt, pSeqLim) != 0;
}

} // namespace

bool fPATRegisterUILinkHandlersForSegmentedSequences(SeqLim* pSeqLim, ReorderInfo* pReorderInfo, long lSegmentParameter,
                                                     long lMinRefLines)
{
    s_lMinRefLines = minimumOrDefault(lMinRefLines);
    if (pReorderInfo == nullptr) {
        SEQ_TRACE_INFO("%s: %s", "", "pRI is NULL");
        return false;
    }
    s_pReorderInfo = pReorderInfo;
    LongLink* linesPE = _search<LongLink>(pSeqLim, "pat_lines_pe");
    if (lSegmentParameter == patSegmentParameterTurbo)
        AdaptingSetValue<LongLink, Adapted::Turbo>::install(pSeqLim, "turbo");
    else if (lSegmentParameter == patSegmentParameterSegments)
        AdaptingSetValue<LongLink, Adapted::Segments>::install(pSeqLim, "segments");
    AdaptingSetValue<LongLink, Adapted::Matrix>::install(pSeqLim, "matrix");
    AdaptingSetValue<LongLink, Adapted::AccelerationPE>::install(pSeqLim, "pat_acc_pe");
    AdaptingSetValue<DoubleLink, Adapted::ReadoutFOV>::install(pSeqLim, "readout_fov");
    AdaptingSetValue<DoubleLink, Adapted::PhaseFOV>::install(pSeqLim, "phase_fov");
    AdaptingSetValue<DoubleLink, Adapted::PhaseOversampling>::install(pSeqLim, "ph_os");
    AdaptingSetValue<DoubleLink, Adapted::PhaseResolution>::install(pSeqLim, "ph_res");
    AdaptingSetValue<SelectionLink, Adapted::PartialFourier>::install(pSeqLim, "ppff");
    AdaptingSetValue<SelectionLink, Adapted::ParallelMode>::install(pSeqLim, "pat");
    if (linesPE != nullptr)
        s_pOriginalLinesPEGetLimits = linesPE->registerGetLimitsHandler(&patLinesPEGetLimitsHandler);
    return true;
}

bool fPATAdaptNoOfReferenceLines(MrProt* pMrProt, SeqLim* pSeqLim, ReorderInfo* pReorderInfo, long lMinRefLines)
{
    MrPat& pat = pMrProt->pat();
    if (pat.mode == SEQ::PAT_MODE_NONE) {
        if (pat.refLinesPE != 0)
            pat.refLinesPE = 0;
        return true;
    }
    if (pReorderInfo == nullptr)
        return false;
    ReorderInfo& reorder = *pReorderInfo;
    const long minimum = minimumOrDefault(lMinRefLines);
    const long floor = refLinesPerFactor * pat.accelFactorPE;
    if (pat.refLinesPE < floor)
        pat.refLinesPE = floor;
    const long requested = pat.refLinesPE;
    if (tryRefLines(pMrProt, pSeqLim, reorder, requested))
        return true;

    // Just below the requested count, not under the minimum.
    for (long lines = requested;; --lines) {
        if (tryRefLines(pMrProt, pSeqLim, reorder, lines)) {
            if (lines != 0)
                return true;
            break;
        }
        if (lines - 1 < minimum)
            break;
    }
    // Above it, not beyond the k-space.
    const long ceiling = reorder.getHighestLinNo() + 1;
    for (long lines = requested;; ++lines) {
        if (tryRefLines(pMrProt, pSeqLim, reorder, lines)) {
            if (lines != 0)
                return true;
            break;
        }
        if (lines + 1 > ceiling)
            break;
    }
    // Below the minimum, not under four times the acceleration factor.
    for (long lines = minimum;; --lines) {
        if (tryRefLines(pMrProt, pSeqLim, reorder, lines))
            return lines != 0;
        if (lines - 1 < floor) {
            pat.refLinesPE = lines - 1;
            return false;
        }
    }
}
