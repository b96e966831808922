// Reading the reordering table: the positions that an index stands for, its line and partition, the Fourier-transform
// marks of the raw-data header, and the parallel-acquisition raster and reference block.
#include "platform/reordering/ReorderInfo.h"

#include "platform/system/BlockTrace.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Check mode without counting down: the four corners of the measured k-space, in this order.
constexpr long checkCorners = 4;

} // namespace

void ReorderInfo::setReorderIndexOffset(long lOffset)
{
    const long n = getNoOfReorderIndices();
    m_lIndexOffset = n == 0 ? 0 : std::clamp(lOffset, 0L, n - 1);
}

ReorderEntry& ReorderInfo::entry(long lPosition)
{
    static ReorderEntry scratch;
    if (m_Entries.empty()) {
        scratch = ReorderEntry{};
        return scratch;
    }
    // The caller may change the entry: the table no longer stands for what it was filled from.
    m_filledFrom.reset();
    return m_Entries[static_cast<std::size_t>(std::clamp(lPosition, 0L, getNoOfReorderIndices() - 1))];
}

void ReorderInfo::enableCheckMode(bool bCountDownFromLast, long lSkipLines)
{
    m_bCheckMode = true;
    m_bCheckCountsDown = bCountDownFromLast;
    m_lCheckSkipLines = std::max(1L, lSkipLines);
}

void ReorderInfo::disableCheckMode()
{
    m_bCheckMode = false;
    m_bCheckCountsDown = false;
    m_lCheckSkipLines = 1;
}

long ReorderInfo::countedDownPosition(long lIndex) const
{
    const long n = getNoOfReorderIndices();
    if (n == 0)
        return 0;
    // Both factors below n, and the product in 64 bits: a long has 32 on the controller.
    const std::int64_t back = static_cast<std::int64_t>(std::labs(lIndex) % n) * (m_lCheckSkipLines % n) % n;
    return n - 1 - static_cast<long>(back);
}

long ReorderInfo::getLinNo(long lIndex) const
{
    if (m_bCheckMode && m_bCheckCountsDown)
        return entry(countedDownPosition(lIndex)).line;
    if (m_bCheckMode) {
        const long corner = std::labs(lIndex) % checkCorners;
        return corner < 2 ? 0 : m_Lines.highest;
    }
    return indexedEntry(lIndex).line;
}

long ReorderInfo::checkModePartition(long lIndex) const
{
    if (m_bCheckCountsDown)
        return entry(countedDownPosition(lIndex)).partition;
    const long corner = std::labs(lIndex) % checkCorners;
    return corner % 2 == 0 ? 0 : m_Partitions.highest;
}

// A table as it was filled has its marks only on the last entries of its partitions and lines: those are cleared, not
// every one of its tens of thousands of entries.
void ReorderInfo::clearMarks(bool ReorderEntry::*mark, const std::vector<long>& lastEntries)
{
    if (m_filledFrom) {
        markAt(lastEntries, mark, false);
        return;
    }
    for (ReorderEntry& e : m_Entries)
        e.*mark = false;
}

void ReorderInfo::clearPhaseFFTFlags()
{
    clearMarks(&ReorderEntry::phaseFFT, m_lastOfPartition);
}

void ReorderInfo::clearPartitionFFTFlags()
{
    clearMarks(&ReorderEntry::partitionFFT, m_lastOfLine);
}

long ReorderInfo::getRawLinesToKSpaceCenter(SeqLim* /*pLim*/) const
{
    for (long i = 0; i < getNoOfReorderIndices(); ++i) {
        const ReorderEntry& e = m_Entries[static_cast<std::size_t>(i)];
        if (e.line == m_Lines.centre && e.partition == m_Partitions.centre)
            return i;
    }
    return 0;
}

long ReorderInfo::getFirstFourierLine() const
{
    return m_Lines.centre % m_Lines.accel;
}

long ReorderInfo::getFirstFourierPartition() const
{
    return m_Partitions.centre % m_Partitions.accel;
}

long ReorderInfo::getFirstRefLine() const
{
    return m_Lines.refLines > 0 ? m_Lines.centre - m_Lines.refLines / 2 : -1;
}

long ReorderInfo::getFirstRefPartition() const
{
    return m_Partitions.refLines > 0 ? m_Partitions.centre - m_Partitions.refLines / 2 : -1;
}

bool ReorderInfo::isPATRefScan(long lLine, long lPartition, long lKSCenterLin, long lKSCenterPar) const
{
    auto inBlock = [](long k, long centre, long refs) {
        return refs > 0 && k >= centre - refs / 2 && k <= centre + refs - refs / 2 - 1;
    };
    if (!inBlock(lLine, lKSCenterLin, m_Lines.refLines))
        return false;
    // In 3D without reference partitions every partition of a reference line is a reference scan.
    return m_Partitions.refLines == 0 || inBlock(lPartition, lKSCenterPar, m_Partitions.refLines);
}

bool ReorderInfo::liesOnImagingRaster(const ReorderEntry& e) const
{
    const bool lineOnRaster = (e.line - m_Lines.centre) % m_Lines.accel == 0;
    const bool partitionOnRaster = (e.partition - m_Partitions.centre) % m_Partitions.accel == 0;
    return lineOnRaster && partitionOnRaster;
}

void ReorderInfo::printData(const char* pszTitle) const
{
    blockTrace(traceInfo, "%s: %ld indices, centre line %ld, centre partition %ld", pszTitle ? pszTitle : "",
               getNoOfReorderIndices(), m_Lines.centre, m_Partitions.centre);
    for (long i = 0; i < getNoOfReorderIndices(); ++i) {
        const ReorderEntry& e = m_Entries[static_cast<std::size_t>(i)];
        blockTrace(traceInfo, "%6ld: line %4ld partition %4ld%s%s", i, e.line, e.partition, e.phaseFFT ? " PFT" : "",
                   e.partitionFFT ? " 3DFT" : "");
    }
}
