#pragma once
// K-space reordering: the table that maps a reordering index (the order in which the loop measures) to a phase-encoding
// line and a partition. Lines and partitions count from 0 over the measured range; the centre line of a full k-space of
// L lines is L/2. Partial Fourier and the rounding to segments drop lines at the upper side unless told otherwise.

#include "platform/system/Status.h"

#include <algorithm>
#include <optional>
#include <vector>

class MrProt;
class SeqLim;

// One measured k-space position with the two Fourier-transform marks that the raw-data header carries.
struct ReorderEntry
{
    long line = 0;
    long partition = 0;
    bool phaseFFT = false;     // last entry of its partition: the phase-direction transform may start
    bool partitionFFT = false; // last entry of its line (3D only): the partition-direction transform may start
};

// How the table is ordered: which of lines and partitions runs innermost, and the order of each.
namespace reorder {
enum LoopOrder : long
{
    linesInner = 1,
    partitionsInner = 2,
    centreOut = 3, // both directions outward from the centre, nearest first
};
enum LineOrder : long
{
    linesAscending = 1,           // 2 and 3 are ascending too
    linesInBands = 5,             // entry S x shot + i is line i x L/S + shot (S segments, L lines)
    linesInBandsAlike = 8,        // the same bands
    linesInBandsCentreFirst = 10, // the same bands, the band holding the centre first in every shot
};
enum PartitionOrder : long
{
    partitionsAscending = 1,
    partitionsCentric = 2, // centre first, then alternately below and above
};
constexpr long unlimited = -1; // capacity without a bound
} // namespace reorder

class ReorderInfo
{
public:
    // capacity: most entries the table may hold (reorder::unlimited for no bound); the second value is kept for the
    // callers that pass it and has no effect.
    explicit ReorderInfo(long lCapacity = reorder::unlimited, long lReserved = reorder::unlimited);
    virtual ~ReorderInfo();
    ReorderInfo(const ReorderInfo&) = default;
    ReorderInfo& operator=(const ReorderInfo&) = default;

    // The order of the next computation; see the reorder namespace for the values.
    void setReorderMode(long lLoopOrder, long lLineOrder, long lPartitionOrder);
    // Non-zero: partial Fourier and the rounding to segments drop the LOWER side of that direction instead of the
    // upper.
    void setOmitLowerPartOfKSpaceIfPF(int iLines, int iPartitions);
    // Partial-Fourier fractions in [0.5, 1]; -1 takes the protocol's.
    void setPhasePFFactor(double dFactor);
    void setPartitionPFFactor(double dFactor);

    // The computations; 0 on failure, with the reason in getNLSStatus(). reorder() is the one that the
    // parallel-acquisition handlers ask; it works before any setReorderMode, in 2D and 3D.
    virtual int reorder(MrProt* pProt, SeqLim* pLim);
    int reorder3dE(MrProt* pProt, SeqLim* pLim); // elliptical and accelerated 3D; segments are ignored

    // Queries. The index offset is added and the result clamped to the table; check mode reads as described there.
    // The loops ask them every block: those but the virtual one are inline, check mode answered out of line.
    virtual long getLinNo(long lIndex) const;
    long getParNo(long lIndex) const
    {
        return m_bCheckMode ? checkModePartition(lIndex) : indexedEntry(lIndex).partition;
    }
    long getLinNoCenterZero(long lIndex) const { return getLinNo(lIndex) - getKSCenterLin(); }
    long getPosition(long lIndex) const { return clampedPosition(lIndex); } // the table position that lIndex reads
    long getNoOfReorderIndices() const { return static_cast<long>(m_Entries.size()); }
    const ReorderEntry& entry(long lPosition) const;
    ReorderEntry& entry(long lPosition);
    void clearPhaseFFTFlags();
    void clearPartitionFFTFlags();
    // The header marks: the entry's flag, in the last acquisition only and never in check mode.
    bool isPhaseFT(long lIndex) const { return m_bLastAcquisition && !m_bCheckMode && indexedEntry(lIndex).phaseFFT; }
    bool isPartitionFT(long lIndex) const
    {
        return m_bLastAcquisition && !m_bCheckMode && indexedEntry(lIndex).partitionFFT;
    }
    void setReorderIndexOffset(long lOffset);

    // The measured k-space.
    long getKSCenterLin() const { return m_Lines.centre; }
    long getKSCenterPar() const { return m_Partitions.centre; }
    long getNoOfLines() const { return m_Lines.count; } // the full count, partial Fourier included
    long getNoOfPartitions() const { return m_Partitions.count; }
    long getHighestLinNo() const { return m_Lines.highest; } // tops the measured range, measured or not
    long getHighestParNo() const { return m_Partitions.highest; }
    long getNumberOfSegments() const { return m_lSegments; }
    long getRawLinesToKSpaceCenter(SeqLim* pLim) const; // entries before the first that measures the centre line

    // Parallel acquisition: factor 1 and no reference lines when it is off.
    long getPATAccelFactorPE() const { return m_Lines.accel; }
    long getPATAccelFactor3D() const { return m_Partitions.accel; }
    long getPATRefLinesPE() const { return m_Lines.refLines; }
    long getPATRefLines3D() const { return m_Partitions.refLines; }
    virtual long getFirstFourierLine() const;      // centre mod factor
    virtual long getFirstFourierPartition() const; // the same for partitions
    long getFirstRefLine() const;                  // -1 without reference lines
    long getFirstRefPartition() const;
    // A reference line: inside the block of reference lines around the given centre, in both directions.
    virtual bool isPATRefScan(long lLine, long lPartition, long lKSCenterLin, long lKSCenterPar) const;
    // A reference line that also lies on the imaging raster, so that it serves both.
    bool isPATRefAndImaScan(long lIndex) const
    {
        const ReorderEntry& e = indexedEntry(lIndex);
        return isPATRefScan(e.line, e.partition, m_Lines.centre, m_Partitions.centre) && liesOnImagingRaster(e);
    }

    // State that the kernels set and test.
    void setIsLastAcquisition(bool bLast) { m_bLastAcquisition = bLast; }
    bool isLastAcquisition() const { return m_bLastAcquisition; }
    // Check mode, for the check that plays a few indices before the measurement. Without counting down, indices 0..3
    // give the four corners of the measured k-space and any other index one of them again. Counting down, index i
    // reads the table's entry last - i x lSkipLines, taken round to the end again past the first entry: the check plays
    // the table backwards from its last entry, every lSkipLines-th one (a step below 1 counts as 1). Switching check
    // mode off forgets both settings.
    void enableCheckMode(bool bCountDownFromLast = false, long lSkipLines = 1);
    void disableCheckMode();
    bool isCheckMode() const { return m_bCheckMode; }

    Status getNLSStatus() const { return m_NLSStatus; }
    void printData(const char* pszTitle) const;

protected:
    // The measured range of one direction: its full count, centre and highest index after partial Fourier and the
    // rounding to segments, and the measured indices in ascending order (every one without parallel acquisition).
    struct Axis
    {
        long count = 1;
        long centre = 0;
        long highest = 0;
        long accel = 1;
        long refLines = 0;
        std::vector<long> measured;
        bool operator==(const Axis& other) const;
    };
    // What a table is filled from. The preparations ask for the same table again and again: the editor prepares each
    // edit twice, and an edit of the timing leaves k-space as it is. A 3D table holds tens of thousands of entries, so
    // one asked for again from the same inputs is kept and only its marks are put back.
    struct TableInputs
    {
        Axis lines;
        Axis partitions;
        long loopOrder;
        long lineOrder;
        long partitionOrder;
        long segments;
        bool elliptical;
        bool is3D;
        bool operator==(const TableInputs& other) const;
    };

    // The shared computation: the measured axes, then the table in the set order. Segments round the lines (1: none).
    int compute(MrProt* pProt, long lSegments, bool bElliptical);
    TableInputs tableInputs(long lSegments, bool bElliptical) const;
    bool prepareAxis(Axis& axis, long lCount, long lPartialFourier, double dFactor, long lSegments, bool bOmitLower,
                     long lAccel, long lRefLines, Status tooFew);
    bool fillTable(long lSegments, bool bElliptical);
    long centreBand(long lSegments) const;
    void lineSequence(long lSegments, std::vector<long>& order) const;
    void partitionSequence(std::vector<long>& order) const;
    bool addEntry(long lLine, long lPartition);
    void markFourierTransforms();
    void findLastEntries();
    void setFourierTransformMarks();
    void markAt(const std::vector<long>& positions, bool ReorderEntry::*mark, bool value);
    void clearMarks(bool ReorderEntry::*mark, const std::vector<long>& lastEntries);
    void clearTable(); // the entries, and what they were filled from
    bool fail(Status s);
    long clampedPosition(long lIndex) const
    {
        const long n = getNoOfReorderIndices();
        return n == 0 ? 0 : std::clamp(lIndex + m_lIndexOffset, 0L, n - 1);
    }
    // The entry that index lIndex reads, clamped once: entry() would clamp the clamped position again.
    const ReorderEntry& indexedEntry(long lIndex) const;
    long countedDownPosition(long lIndex) const;
    long checkModePartition(long lIndex) const;
    bool liesOnImagingRaster(const ReorderEntry& e) const;

    std::vector<ReorderEntry> m_Entries;
    std::optional<TableInputs> m_filledFrom; // none once the entries were changed otherwise
    std::vector<long> m_lastOfPartition;     // the position of each partition's last entry, or -1
    std::vector<long> m_lastOfLine;
    long m_lCapacity = reorder::unlimited;
    long m_lLoopOrder = reorder::linesInner;
    long m_lLineOrder = reorder::linesAscending;
    long m_lPartitionOrder = reorder::partitionsAscending;
    bool m_bOmitLowerLines = false;
    bool m_bOmitLowerPartitions = false;
    double m_dPhasePF = -1.0;
    double m_dPartitionPF = -1.0;
    Axis m_Lines;
    Axis m_Partitions;
    long m_lSegments = 1;
    long m_lIndexOffset = 0;
    bool m_bLastAcquisition = false;
    bool m_bCheckMode = false;
    bool m_bCheckCountsDown = false;
    long m_lCheckSkipLines = 1;
    bool m_b3D = false;
    Status m_NLSStatus = status::ok;
};

inline const ReorderEntry& ReorderInfo::entry(long lPosition) const
{
    static constexpr ReorderEntry none{};
    if (m_Entries.empty())
        return none;
    return m_Entries[static_cast<std::size_t>(std::clamp(lPosition, 0L, getNoOfReorderIndices() - 1))];
}

inline const ReorderEntry& ReorderInfo::indexedEntry(long lIndex) const
{
    return m_Entries.empty() ? entry(0) : m_Entries[static_cast<std::size_t>(clampedPosition(lIndex))];
}

// The gradient-echo order: every line to measure exactly once, in segments when the protocol has them.
class ReorderInfoZEB : public ReorderInfo
{
public:
    using ReorderInfo::ReorderInfo;
    int reorderZEB(MrProt* pProt, SeqLim* pLim);
    int reorder(MrProt* pProt, SeqLim* pLim) override { return reorderZEB(pProt, pLim); }
};

// The cine order: like the gradient-echo one; with mode (1, 1, 1) ascending, the segments' lines adjacent, so that one
// heartbeat measures neighbouring lines.
class ReorderInfoCineBelva : public ReorderInfoZEB
{
public:
    using ReorderInfoZEB::ReorderInfoZEB;
    int reorderCineBelva(MrProt* pProt, SeqLim* pLim);
    int reorder(MrProt* pProt, SeqLim* pLim) override { return reorderCineBelva(pProt, pLim); }
};

// The shared-echo (view-sharing) order of 2D cine: every shot has Number_RF slots. Slots 1 .. Number_SEG measure one
// line of each band (band i x L/S + shot, as in the band order), and slot 0, like slot Number_RF / 2, measures the line
// of the band that holds the k-space centre, so that either half of a shot ([0, N/2) and [N/2, N)) carries the centre.
// Slots beyond the bands repeat the centre band too.
class ReorderInfoSharedEcho : public ReorderInfo
{
public:
    ReorderInfoSharedEcho(long lSegments, long lSlots, long lCapacity = reorder::unlimited,
                          long lReserved = reorder::unlimited);

    void setNumber_SEG(long lSegments) { m_lNumberSEG = lSegments; }
    long getNumber_SEG() const { return m_lNumberSEG; }
    void setNumber_RF(long lSlots) { m_lNumberRF = lSlots; }
    long getNumber_RF() const { return m_lNumberRF; }

    // 2D only; 0 on failure (also for fewer slots than segments + 1).
    int reorderShEcho(MrProt* pProt, SeqLim* pLim);
    int reorder(MrProt* pProt, SeqLim* pLim) override { return reorderShEcho(pProt, pLim); }

private:
    long m_lNumberSEG;
    long m_lNumberRF;
};
