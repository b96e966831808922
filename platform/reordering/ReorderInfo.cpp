#include "platform/reordering/ReorderInfo.h"

#include "platform/protocol/KSpaceRules.h"
#include "platform/protocol/MrProt.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool validFraction(double f)
{
    return f >= 0.5 && f <= 1.0;
}

long floorDiv(long a, long b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Lines to measure by the protocol's one rule, for its partial-Fourier code or an explicit fraction.
Status measuredCount(long count, long partialFourierCode, double fraction, long segments, Status tooFew, long& result)
{
    return validFraction(fraction) ? countToMeasureFraction(count, fraction, segments, tooFew, result)
                                   : countToMeasure(count, partialFourierCode, segments, tooFew, result);
}

} // namespace

ReorderInfo::ReorderInfo(long lCapacity, long /*lReserved*/) : m_lCapacity(lCapacity) {}

ReorderInfo::~ReorderInfo() = default;

void ReorderInfo::setReorderMode(long lLoopOrder, long lLineOrder, long lPartitionOrder)
{
    m_lLoopOrder = lLoopOrder;
    m_lLineOrder = lLineOrder;
    m_lPartitionOrder = lPartitionOrder;
}

void ReorderInfo::setOmitLowerPartOfKSpaceIfPF(int iLines, int iPartitions)
{
    m_bOmitLowerLines = iLines != 0;
    m_bOmitLowerPartitions = iPartitions != 0;
}

void ReorderInfo::setPhasePFFactor(double dFactor)
{
    m_dPhasePF = validFraction(dFactor) ? dFactor : -1.0;
}

void ReorderInfo::setPartitionPFFactor(double dFactor)
{
    m_dPartitionPF = validFraction(dFactor) ? dFactor : -1.0;
}

int ReorderInfo::reorder(MrProt* pProt, SeqLim* /*pLim*/)
{
    return compute(pProt, pProt ? std::max(1L, pProt->segments()) : 1, false);
}

int ReorderInfo::reorder3dE(MrProt* pProt, SeqLim* /*pLim*/)
{
    return compute(pProt, 1, pProt && pProt->kSpace().ellipticalScanning);
}

int ReorderInfoZEB::reorderZEB(MrProt* pProt, SeqLim* pLim)
{
    return ReorderInfo::reorder(pProt, pLim);
}

int ReorderInfoCineBelva::reorderCineBelva(MrProt* pProt, SeqLim* pLim)
{
    return reorderZEB(pProt, pLim);
}

bool ReorderInfo::Axis::operator==(const Axis& other) const
{
    return count == other.count && centre == other.centre && highest == other.highest && accel == other.accel &&
           refLines == other.refLines && measured == other.measured;
}

bool ReorderInfo::TableInputs::operator==(const TableInputs& other) const
{
    return lines == other.lines && partitions == other.partitions && loopOrder == other.loopOrder &&
           lineOrder == other.lineOrder && partitionOrder == other.partitionOrder && segments == other.segments &&
           elliptical == other.elliptical && is3D == other.is3D;
}

ReorderInfo::TableInputs ReorderInfo::tableInputs(long lSegments, bool bElliptical) const
{
    return {m_Lines, m_Partitions, m_lLoopOrder, m_lLineOrder, m_lPartitionOrder, lSegments, bElliptical, m_b3D};
}

void ReorderInfo::clearTable()
{
    m_Entries.clear();
    m_filledFrom.reset();
}

bool ReorderInfo::fail(Status s)
{
    m_NLSStatus = s;
    clearTable();
    return false;
}

int ReorderInfo::compute(MrProt* pProt, long lSegments, bool bElliptical)
{
    if (!pProt)
        return fail(status::general);
    const MrProt& prot = *pProt;
    const MrKSpace& k = prot.kSpace();
    const MrPat& pat = prot.pat();
    const bool bPAT = pat.mode != SEQ::PAT_MODE_NONE;
    m_b3D = prot.is3D();
    m_lSegments = lSegments;
    m_NLSStatus = status::ok;

    const long lines = std::max(1L, k.phaseEncodingLines);
    const long partitions = m_b3D ? std::max(1L, k.partitions) : 1;
    // With parallel acquisition the measured range is not rounded to segments; the count must be a multiple instead.
    const long rounding = bPAT ? 1 : lSegments;
    if (!prepareAxis(m_Lines, lines, k.phasePartialFourier, m_dPhasePF, rounding, m_bOmitLowerLines,
                     bPAT ? pat.accelFactorPE : 1, bPAT ? pat.refLinesPE : 0, status::tooFewLines))
        return 0;
    const bool bPartitionPAT = bPAT && m_b3D;
    if (!prepareAxis(m_Partitions, partitions, m_b3D ? k.slicePartialFourier : SEQ::PF_OFF,
                     m_b3D ? m_dPartitionPF : -1.0, 1, m_bOmitLowerPartitions, bPartitionPAT ? pat.accelFactor3D : 1,
                     bPartitionPAT ? pat.refLines3D : 0, status::tooFewPartitions))
        return 0;
    if (static_cast<long>(m_Lines.measured.size()) % lSegments != 0)
        return fail(status::general);
    TableInputs inputs = tableInputs(lSegments, bElliptical);
    // The entries of the same inputs are the same; only the marks may have been cleared since.
    if (m_filledFrom == inputs) {
        setFourierTransformMarks();
        return 1;
    }
    if (!fillTable(lSegments, bElliptical))
        return 0;
    m_filledFrom = std::move(inputs);
    return 1;
}

bool ReorderInfo::prepareAxis(Axis& axis, long lCount, long lPartialFourier, double dFactor, long lSegments,
                              bool bOmitLower, long lAccel, long lRefLines, Status tooFew)
{
    // The raw-data header counts lines and partitions in 16 bits: a longer axis could not be labelled, and its table
    // alone could exhaust the memory.
    constexpr long headerCounterRange = 1L << 16;
    if (lCount > headerCounterRange)
        return fail(status::general);
    long lMeasured = lCount;
    const Status s = measuredCount(lCount, lPartialFourier, dFactor, lSegments, tooFew, lMeasured);
    if (status::isFailure(s) || lMeasured < 1)
        return fail(status::isFailure(s) ? s : tooFew);
    if (lAccel < 1 || lRefLines < 0)
        return fail(status::general);

    axis.count = lCount;
    axis.centre = lCount / 2 - (bOmitLower ? lCount - lMeasured : 0);
    axis.highest = lMeasured - 1;
    axis.accel = lAccel;
    axis.refLines = lAccel > 1 ? lRefLines : 0;

    const long firstRef = axis.centre - axis.refLines / 2;
    const long lastRef = axis.centre + axis.refLines - axis.refLines / 2 - 1;
    if (axis.refLines > 0 && (firstRef < 0 || lastRef > axis.highest))
        return fail(status::patReferenceLines);

    axis.measured.clear();
    for (long k = 0; k <= axis.highest; ++k) {
        const bool imaging = floorDiv(k - axis.centre, lAccel) * lAccel == k - axis.centre;
        const bool reference = axis.refLines > 0 && k >= firstRef && k <= lastRef;
        if (imaging || reference)
            axis.measured.push_back(k);
    }
    return true;
}

// The band of the measured lines, cut into lSegments bands of equal size, that holds the centre line.
long ReorderInfo::centreBand(long lSegments) const
{
    const long perBand = static_cast<long>(m_Lines.measured.size()) / lSegments;
    const auto centreIt = std::lower_bound(m_Lines.measured.begin(), m_Lines.measured.end(), m_Lines.centre);
    return std::min(lSegments - 1, static_cast<long>(centreIt - m_Lines.measured.begin()) / perBand);
}

// The order of the measured lines, as positions in the ascending list. In bands, the shot-th shot measures one line of
// every band: band i contributes line i x N/S + shot.
void ReorderInfo::lineSequence(long lSegments, std::vector<long>& order) const
{
    const long n = static_cast<long>(m_Lines.measured.size());
    order.resize(static_cast<std::size_t>(n));
    const bool bands = m_lLineOrder == reorder::linesInBands || m_lLineOrder == reorder::linesInBandsAlike ||
                       m_lLineOrder == reorder::linesInBandsCentreFirst;
    if (!bands || lSegments <= 1) {
        for (long e = 0; e < n; ++e)
            order[static_cast<std::size_t>(e)] = e;
        return;
    }
    const long perBand = n / lSegments;
    // With "centre first" every shot starts in the band that holds the centre line and moves outward.
    const long centre = centreBand(lSegments);
    std::vector<long> bandOrder(static_cast<std::size_t>(lSegments));
    for (long i = 0; i < lSegments; ++i)
        bandOrder[static_cast<std::size_t>(i)] = i;
    if (m_lLineOrder == reorder::linesInBandsCentreFirst)
        std::stable_sort(bandOrder.begin(), bandOrder.end(),
                         [centre](long a, long b) { return std::labs(a - centre) < std::labs(b - centre); });
    for (long shot = 0; shot < perBand; ++shot)
        for (long i = 0; i < lSegments; ++i)
            order[static_cast<std::size_t>(lSegments * shot + i)] =
                bandOrder[static_cast<std::size_t>(i)] * perBand + shot;
}

// The order of the measured partitions: ascending, or centric (centre, then alternately below and above).
void ReorderInfo::partitionSequence(std::vector<long>& order) const
{
    const long n = static_cast<long>(m_Partitions.measured.size());
    order.resize(static_cast<std::size_t>(n));
    for (long e = 0; e < n; ++e)
        order[static_cast<std::size_t>(e)] = e;
    if (m_lPartitionOrder != reorder::partitionsCentric)
        return;
    const auto& measured = m_Partitions.measured;
    const long centre = m_Partitions.centre;
    std::stable_sort(order.begin(), order.end(), [&](long a, long b) {
        const long da = measured[static_cast<std::size_t>(a)] - centre;
        const long db = measured[static_cast<std::size_t>(b)] - centre;
        if (std::labs(da) != std::labs(db))
            return std::labs(da) < std::labs(db);
        return da < db;
    });
}

bool ReorderInfo::addEntry(long lLine, long lPartition)
{
    if (m_lCapacity >= 0 && static_cast<long>(m_Entries.size()) >= m_lCapacity)
        return fail(status::general);
    m_Entries.push_back({lLine, lPartition});
    return true;
}

bool ReorderInfo::fillTable(long lSegments, bool bElliptical)
{
    std::vector<long> lineOrder;
    std::vector<long> partitionOrder;
    lineSequence(lSegments, lineOrder);
    partitionSequence(partitionOrder);

    // Elliptical scanning keeps the entries inside the ellipse that touches the edges of the full k-space.
    const double halfLines = std::max(1.0, 0.5 * static_cast<double>(m_Lines.count));
    const double halfPartitions = std::max(1.0, 0.5 * static_cast<double>(m_Partitions.count));
    auto radius2 = [&](long line, long partition) {
        const double x = static_cast<double>(line - m_Lines.centre) / halfLines;
        const double y = static_cast<double>(partition - m_Partitions.centre) / halfPartitions;
        return x * x + y * y;
    };
    constexpr double ellipseTolerance = 1e-9;
    const bool cutToEllipse = bElliptical && m_b3D;
    // The entries are written in place, over those of the last table: a 3D table holds one a line and partition, tens
    // of thousands of them, and every entry written has its marks clear.
    m_Entries.resize(lineOrder.size() * partitionOrder.size());
    auto next = m_Entries.begin();
    auto add = [&](long l, long p) {
        const long line = m_Lines.measured[static_cast<std::size_t>(l)];
        const long partition = m_Partitions.measured[static_cast<std::size_t>(p)];
        if (!cutToEllipse || radius2(line, partition) <= 1.0 + ellipseTolerance)
            *next++ = {line, partition};
    };
    if (m_lLoopOrder == reorder::partitionsInner) {
        for (long l : lineOrder)
            for (long p : partitionOrder)
                add(l, p);
    } else {
        for (long p : partitionOrder)
            for (long l : lineOrder)
                add(l, p);
    }
    m_Entries.erase(next, m_Entries.end());
    if (m_lCapacity >= 0 && getNoOfReorderIndices() > m_lCapacity)
        return fail(status::general);
    // Sorting the kept entries gives the order of sorting all and keeping those inside: the sort is stable.
    if (m_lLoopOrder == reorder::centreOut)
        std::stable_sort(m_Entries.begin(), m_Entries.end(), [&](const ReorderEntry& a, const ReorderEntry& b) {
            return radius2(a.line, a.partition) < radius2(b.line, b.partition);
        });
    if (m_Entries.empty())
        return fail(status::tooFewLines);
    markFourierTransforms();
    return true;
}

// The phase transform of a partition may start once its last line is in; the partition transform of a line once its
// last partition is in (3D only).
void ReorderInfo::markFourierTransforms()
{
    findLastEntries();
    setFourierTransformMarks();
}

// One pass finds where each line and each partition is measured last.
void ReorderInfo::findLastEntries()
{
    constexpr long never = -1;
    m_lastOfPartition.assign(static_cast<std::size_t>(m_Partitions.highest + 1), never);
    m_lastOfLine.assign(static_cast<std::size_t>(m_Lines.highest + 1), never);
    for (long i = 0; i < getNoOfReorderIndices(); ++i) {
        const ReorderEntry& e = m_Entries[static_cast<std::size_t>(i)];
        m_lastOfPartition[static_cast<std::size_t>(e.partition)] = i;
        m_lastOfLine[static_cast<std::size_t>(e.line)] = i;
    }
}

// Sets the marks where the last entries were found. No other flag is set: a table is filled without any, and
// clearing takes marks away but sets none.
void ReorderInfo::setFourierTransformMarks()
{
    markAt(m_lastOfPartition, &ReorderEntry::phaseFFT, true);
    if (m_b3D)
        markAt(m_lastOfLine, &ReorderEntry::partitionFFT, true);
}

void ReorderInfo::markAt(const std::vector<long>& positions, bool ReorderEntry::*mark, bool value)
{
    for (long i : positions)
        if (i >= 0)
            m_Entries[static_cast<std::size_t>(i)].*mark = value;
}

ReorderInfoSharedEcho::ReorderInfoSharedEcho(long lSegments, long lSlots, long lCapacity, long lReserved)
    : ReorderInfo(lCapacity, lReserved), m_lNumberSEG(lSegments), m_lNumberRF(lSlots)
{
}

int ReorderInfoSharedEcho::reorderShEcho(MrProt* pProt, SeqLim* /*pLim*/)
{
    const long S = m_lNumberSEG;
    const long N = m_lNumberRF;
    if (!pProt || pProt->kSpace().dimension != SEQ::DIM_2 || S < 1 || N < S + 1)
        return fail(status::general);
    // The measured lines, rounded to the segments, as the band order lays them out.
    if (compute(pProt, S, false) == 0)
        return 0;
    const long perBand = static_cast<long>(m_Lines.measured.size()) / S;
    const long centre = centreBand(S);
    clearTable();
    for (long shot = 0; shot < perBand; ++shot) {
        for (long slot = 0; slot < N; ++slot) {
            const long band = slot >= 1 && slot <= S ? slot - 1 : centre;
            if (!addEntry(m_Lines.measured[static_cast<std::size_t>(band * perBand + shot)], 0))
                return 0;
        }
    }
    markFourierTransforms();
    return 1;
}
