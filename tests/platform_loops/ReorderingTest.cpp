// The reorderings measure every k-space position that the protocol asks for exactly once, in the order the loop
// counters and the segments expect.

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqEnums.h"
#include "platform/reordering/ReorderInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <utility>

namespace {

using Position = std::pair<long, long>; // line, partition

// One row of the coverage table. protocolFor turns it into a protocol for the code under test, and
// expectedPositions works out the answer from the same row independently. The rows are filled by
// position, so a field added or moved here shifts the values in every row.
struct KSpaceCase
{
    // Also becomes the test's name suffix, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    long dimension;
    long lines;
    long partitions;
    long phasePF;
    long segments;
    bool omitLower;
    bool elliptical;
    // A factor of 1 means no acceleration on that axis; the reference lines then have no effect.
    long patFactorPE;
    long patRefLinesPE;
    long patFactor3D;
    long patRefLines3D;
    // The three orders go unchanged to setReorderMode. With loop order 1 the lines run innermost,
    // with 2 the partitions.
    long loopOrder;
    long lineOrder;
    long partitionOrder;
};

// Names the case in test listings and failure messages.
void PrintTo(const KSpaceCase& c, std::ostream* os)
{
    *os << c.name;
}

MrProt protocolFor(const KSpaceCase& c)
{
    MrProt prot;
    prot.kSpace().dimension = c.dimension;
    prot.kSpace().phaseEncodingLines = c.lines;
    prot.kSpace().partitions = c.partitions;
    prot.kSpace().phasePartialFourier = c.phasePF;
    prot.kSpace().ellipticalScanning = c.elliptical;
    prot.fastImaging().segments = c.segments;
    // Without acceleration the parallel acquisition fields keep the protocol's defaults, so the
    // row's reference lines are not passed on.
    if (c.patFactorPE > 1 || c.patFactor3D > 1) {
        prot.pat().mode = SEQ::PAT_MODE_LINES;
        prot.pat().accelFactorPE = c.patFactorPE;
        prot.pat().refLinesPE = c.patRefLinesPE;
        prot.pat().accelFactor3D = c.patFactor3D;
        prot.pat().refLines3D = c.patRefLines3D;
    }
    return prot;
}

// What should be measured, worked out directly from the protocol: the partial-Fourier range rounded to the segments,
// the lines on the acceleration raster around the centre and the block of reference lines, and the ellipse.
std::set<Position> expectedPositions(const KSpaceCase& c)
{
    // Settings other than 6/8 and 7/8 count as full sampling here; a row with another fraction
    // needs a branch of its own.
    const double fraction = c.phasePF == SEQ::PF_6_8 ? 0.75 : c.phasePF == SEQ::PF_7_8 ? 0.875 : 1.0;
    long measured = static_cast<long>(std::ceil(fraction * static_cast<double>(c.lines)));
    const bool pat = c.patFactorPE > 1 || c.patFactor3D > 1;
    // Rounds up to the next multiple of the segments, or down if that would exceed k-space: 128
    // lines in 3 segments would need 129, so 126 are measured. With acceleration nothing is
    // rounded, since the count then depends on the raster.
    if (!pat && c.segments > 1 && measured % c.segments != 0)
        measured = (measured / c.segments + 1) * c.segments > c.lines ? (measured / c.segments) * c.segments
                                                                      : (measured / c.segments + 1) * c.segments;
    // Line numbers start at 0 even when the lower part is omitted, so the centre moves down by the
    // number of lines left out: 128 lines at 6/8 measure 96, and the centre goes from 64 to 64 -
    // 32 = 32.
    const long centre = c.lines / 2 - (c.omitLower ? c.lines - measured : 0);
    const bool is3D = c.dimension == SEQ::DIM_3;
    const long partitions = is3D ? c.partitions : 1;
    const long pCentre = partitions / 2;
    // Decides for one axis whether index k is measured, as a line of the acceleration raster
    // through the centre or as part of the reference block.
    auto onAxis = [](long k, long centre0, long accel, long refs) {
        const long d = k - centre0;
        // Below the centre d is negative and so is its remainder in C++; adding accel brings it
        // into 0..accel-1, for example -5 with factor 3 gives -2 and then 1.
        const bool imaging = accel <= 1 || ((d % accel) + accel) % accel == 0;
        // The block starts refs / 2 below the centre and has exactly refs lines: centre 64 with 24
        // lines gives 52..75.
        const bool reference = accel > 1 && refs > 0 && k >= centre0 - refs / 2 && k < centre0 - refs / 2 + refs;
        return imaging || reference;
    };
    std::set<Position> positions;
    for (long l = 0; l < measured; ++l) {
        for (long p = 0; p < partitions; ++p) {
            // A position needs both axes to accept it. In 2D the partition axis gets factor 1 and
            // accepts its single partition.
            if (!onAxis(l, centre, c.patFactorPE, c.patRefLinesPE) ||
                !onAxis(p, pCentre, is3D ? c.patFactor3D : 1, c.patRefLines3D))
                continue;
            // Scaled by half the full line count, not the measured one, so partial Fourier cuts
            // the ellipse without shrinking it.
            const double x = static_cast<double>(l - centre) / (0.5 * static_cast<double>(c.lines));
            // The lower bound of 1 applies to a single partition, where half the count would be
            // 0.5.
            const double y = static_cast<double>(p - pCentre) / std::max(1.0, 0.5 * static_cast<double>(partitions));
            if (c.elliptical && is3D && x * x + y * y > 1.0 + 1e-9)
                continue;
            positions.insert({l, p});
        }
    }
    return positions;
}

class Coverage : public ::testing::TestWithParam<KSpaceCase>
{
};

// Builds the table for one row and compares the positions it lists with those of
// expectedPositions. The order of the entries is not checked here but in the Reordering tests.
TEST_P(Coverage, MeasuresEveryPositionExactlyOnce)
{
    const KSpaceCase& c = GetParam();
    MrProt prot = protocolFor(c);
    // The first argument is the capacity in entries, far above the largest row's 64 x 32 = 2048.
    ReorderInfoZEB reorder(0x20000, -1);
    reorder.setReorderMode(c.loopOrder, c.lineOrder, c.partitionOrder);
    reorder.setOmitLowerPartOfKSpaceIfPF(c.omitLower ? 1 : 0, 0);
    // Acceleration along the partitions also goes through reorder3dE, even without elliptical
    // scanning; expectedPositions then cuts no corners.
    const bool useEllipse = c.elliptical || c.patFactor3D > 1;
    // The reorder methods return 0 on failure, so the status is printed only then.
    ASSERT_NE(useEllipse ? reorder.reorder3dE(&prot, nullptr) : reorder.reorderZEB(&prot, nullptr), 0)
        << std::hex << reorder.getNLSStatus();

    std::map<Position, int> seen;
    for (long i = 0; i < reorder.getNoOfReorderIndices(); ++i)
        ++seen[{reorder.getLinNo(i), reorder.getParNo(i)}];
    const std::set<Position> expected = expectedPositions(c);
    // Equal sizes together with the membership check below make the two sets identical: a missing
    // position shows up here, a foreign one there.
    EXPECT_EQ(seen.size(), expected.size());
    for (const auto& [position, count] : seen) {
        EXPECT_EQ(count, 1) << "line " << position.first << " partition " << position.second;
        EXPECT_TRUE(expected.count(position)) << "line " << position.first << " partition " << position.second;
    }
}

// Three rows by numbers: partialFourier2D expects 96 lines; segmentsCentreFirst 224, already 7 x
// 32 and not rounded; patPartialFourier 48, from 32 raster lines and 24 reference lines of which 8
// lie on the raster.
INSTANTIATE_TEST_SUITE_P(
    KSpace, Coverage,
    ::testing::Values(
        KSpaceCase{"full2D", SEQ::DIM_2, 128, 1, SEQ::PF_OFF, 1, false, false, 1, 0, 1, 0, 1, 1, 1},
        KSpaceCase{"partialFourier2D", SEQ::DIM_2, 128, 1, SEQ::PF_6_8, 1, false, false, 1, 0, 1, 0, 1, 1, 1},
        KSpaceCase{"partialFourierLower", SEQ::DIM_2, 128, 1, SEQ::PF_6_8, 1, true, false, 1, 0, 1, 0, 1, 1, 1},
        KSpaceCase{"segmentsInBands", SEQ::DIM_2, 128, 1, SEQ::PF_OFF, 3, true, false, 1, 0, 1, 0, 1, 5, 2},
        KSpaceCase{"segmentsCentreFirst", SEQ::DIM_2, 256, 1, SEQ::PF_7_8, 7, false, false, 1, 0, 1, 0, 1, 10, 1},
        KSpaceCase{"linesInner3D", SEQ::DIM_3, 64, 32, SEQ::PF_OFF, 1, true, false, 1, 0, 1, 0, 1, 1, 1},
        KSpaceCase{"partitionsInnerCentric3D", SEQ::DIM_3, 64, 20, SEQ::PF_OFF, 1, true, false, 1, 0, 1, 0, 2, 1, 2},
        KSpaceCase{"centreOut3D", SEQ::DIM_3, 32, 16, SEQ::PF_7_8, 1, false, false, 1, 0, 1, 0, 3, 1, 1},
        KSpaceCase{"elliptical3D", SEQ::DIM_3, 64, 32, SEQ::PF_OFF, 1, false, true, 1, 0, 1, 0, 2, 1, 1},
        KSpaceCase{"pat2D", SEQ::DIM_2, 128, 1, SEQ::PF_OFF, 1, true, false, 2, 24, 1, 0, 1, 1, 1},
        KSpaceCase{"patPartialFourier", SEQ::DIM_2, 128, 1, SEQ::PF_6_8, 1, true, false, 3, 24, 1, 0, 1, 1, 1},
        KSpaceCase{"pat3D", SEQ::DIM_3, 64, 32, SEQ::PF_OFF, 1, true, false, 2, 16, 2, 8, 2, 1, 1}),
    [](const ::testing::TestParamInfo<KSpaceCase>& p) { return std::string(p.param.name); });

// Returns a reordering whose table is already built for the given modes. Unlike Coverage, it
// passes omitLower for both arguments of setOmitLowerPartOfKSpaceIfPF.
ReorderInfoZEB prepared(MrProt& prot, long loop, long lineOrder, long partitionOrder, bool omitLower)
{
    ReorderInfoZEB reorder(0x20000, -1);
    reorder.setReorderMode(loop, lineOrder, partitionOrder);
    reorder.setOmitLowerPartOfKSpaceIfPF(omitLower ? 1 : 0, omitLower ? 1 : 0);
    // EXPECT instead of ASSERT, because ASSERT can only be used in functions that return void.
    // After a failure the caller still gets the object, and its own checks go on.
    EXPECT_NE(reorder.reorderZEB(&prot, nullptr), 0) << std::hex << reorder.getNLSStatus();
    return reorder;
}

TEST(Reordering, PartialFourierDropsTheUpperSideUnlessToldLower)
{
    MrProt prot;
    prot.kSpace().phaseEncodingLines = 128;
    prot.kSpace().phasePartialFourier = SEQ::PF_6_8;
    const ReorderInfoZEB upper = prepared(prot, 1, 1, 1, false);
    // Both variants measure 96 lines numbered 0..95, so the highest line cannot tell them apart;
    // only the centre does, 64 against 32. getNoOfLines stays at the protocol's 128.
    EXPECT_EQ(upper.getHighestLinNo(), 95);
    EXPECT_EQ(upper.getKSCenterLin(), 64);
    const ReorderInfoZEB lower = prepared(prot, 1, 1, 1, true);
    EXPECT_EQ(lower.getHighestLinNo(), 95);
    EXPECT_EQ(lower.getKSCenterLin(), 32);
    EXPECT_EQ(lower.getNoOfLines(), 128);
}

TEST(Reordering, AnExplicitFractionReplacesTheProtocolsAndMinusOneRestoresIt)
{
    MrProt prot;
    prot.kSpace().phaseEncodingLines = 100;
    prot.kSpace().phasePartialFourier = SEQ::PF_7_8;
    ReorderInfoZEB r;
    // The fraction stays in the object over later calls, and any table built before the reset to
    // -1 uses it: 0.8 x 100 = 80 lines, although the protocol asks for 7/8.
    r.setPhasePFFactor(0.8);
    ASSERT_NE(r.reorderZEB(&prot, nullptr), 0);
    EXPECT_EQ(r.getNoOfReorderIndices(), 80);
    r.setPhasePFFactor(-1.0);
    ASSERT_NE(r.reorderZEB(&prot, nullptr), 0);
    EXPECT_EQ(r.getNoOfReorderIndices(), 88); // ceil(7/8 x 100)
}

TEST(Reordering, SegmentsRoundTheLinesAndKeepTheCentreInTheMiddleSegment)
{
    MrProt prot;
    prot.kSpace().phaseEncodingLines = 128;
    prot.fastImaging().segments = 3;
    const ReorderInfoZEB r = prepared(prot, 1, 5, 1, true);
    // The loops below compute with 126, so a different count has to end the test here. The two
    // lines dropped lie on the lower side, which moves the centre from 64 to 62.
    ASSERT_EQ(r.getNoOfReorderIndices(), 126);
    EXPECT_EQ(r.getKSCenterLin(), 62);
    // Entry S x shot + i measures line i x L/S + shot, so each shot spans k-space once and the centre lies in segment
    // S/2 of its shot.
    const long S = 3, L = 126;
    for (long shot = 0; shot < L / S; ++shot)
        for (long i = 0; i < S; ++i)
            EXPECT_EQ(r.getLinNo(S * shot + i), i * L / S + shot);
    // If the centre line is not found, -1 % 3 remains -1 and the comparison below fails.
    long centreIndex = -1;
    for (long u = 0; u < L; ++u)
        if (r.getLinNo(u) == r.getKSCenterLin())
            centreIndex = u;
    EXPECT_EQ(centreIndex % S, S / 2);
}

TEST(Reordering, PartitionsCentricStartAtTheCentre)
{
    MrProt prot;
    prot.kSpace().dimension = SEQ::DIM_3;
    prot.kSpace().phaseEncodingLines = 8;
    prot.kSpace().partitions = 8;
    const ReorderInfoZEB r = prepared(prot, 2, 1, 2, false);
    // Starts at partition 8 / 2 = 4 and alternates below and above it, ending at the edge with 0.
    const long expected[] = {4, 3, 5, 2, 6, 1, 7, 0};
    for (long i = 0; i < 8; ++i)
        EXPECT_EQ(r.getParNo(i), expected[i]) << i;
    EXPECT_EQ(r.getLinNo(8), 1);
}

TEST(Reordering, ParallelAcquisitionCountsImagingAndReferenceLines)
{
    MrProt prot;
    prot.kSpace().phaseEncodingLines = 128;
    prot.pat().mode = SEQ::PAT_MODE_LINES;
    prot.pat().accelFactorPE = 2;
    prot.pat().refLinesPE = 24;
    const ReorderInfoZEB r = prepared(prot, 1, 1, 1, false);
    // 24 + 63/2 + 64/2 - 11/2 - 12/2 = 76.
    EXPECT_EQ(r.getNoOfReorderIndices(), 76);
    // The end of the covered range, not the last line measured: the raster through centre 64 holds
    // the even lines and ends at 126.
    EXPECT_EQ(r.getHighestLinNo(), 127);
    EXPECT_EQ(r.getFirstFourierLine(), 0);
    EXPECT_EQ(r.getFirstRefLine(), 52);
    EXPECT_TRUE(r.isPATRefScan(52, 0, 64, 0));
    EXPECT_TRUE(r.isPATRefScan(75, 0, 64, 0));
    EXPECT_FALSE(r.isPATRefScan(76, 0, 64, 0));
    // Counts the entries that serve as reference and as imaging line at once. They are stored
    // once, which is why the total is less than the sum of both groups.
    long refAndImaging = 0;
    for (long i = 0; i < r.getNoOfReorderIndices(); ++i)
        refAndImaging += r.isPATRefAndImaScan(i) ? 1 : 0;
    EXPECT_EQ(refAndImaging, 12); // the even lines of 52..75
}

TEST(Reordering, ParallelAcquisitionOffIgnoresTheProtocolsFactorAndLines)
{
    MrProt prot;
    prot.kSpace().phaseEncodingLines = 64;
    // The mode is deliberately left unset in this protocol. Factor and reference lines alone must
    // not switch acceleration on, and the getters must report the neutral values 1, 0 and -1.
    prot.pat().accelFactorPE = 2;
    prot.pat().refLinesPE = 24;
    const ReorderInfoZEB r = prepared(prot, 1, 1, 1, false);
    EXPECT_EQ(r.getNoOfReorderIndices(), 64);
    EXPECT_EQ(r.getPATAccelFactorPE(), 1);
    EXPECT_EQ(r.getPATRefLinesPE(), 0);
    EXPECT_EQ(r.getFirstRefLine(), -1);
    EXPECT_FALSE(r.isPATRefScan(32, 0, 32, 0));
}

TEST(Reordering, RefusesWhatCannotBeMeasured)
{
    struct Refusal
    {
        const char* what;
        long lines, accel, refLines, segments;
        long phasePF;
    };
    // With 32 lines the centre is 16, and a block of 40 would start at 16 - 20 = -4. In the second
    // row 76 is no multiple of 3, and an accelerated count is refused rather than rounded.
    const Refusal refusals[] = {
        {"reference block leaves k-space", 32, 2, 40, 1, SEQ::PF_OFF},
        {"count no multiple of the segments", 128, 2, 24, 3, SEQ::PF_OFF}, // 76 lines
        {"factor 0", 128, 0, 24, 1, SEQ::PF_OFF},
    };
    for (const Refusal& r : refusals) {
        MrProt prot;
        prot.kSpace().phaseEncodingLines = r.lines;
        prot.kSpace().phasePartialFourier = r.phasePF;
        prot.fastImaging().segments = r.segments;
        prot.pat().mode = SEQ::PAT_MODE_LINES;
        prot.pat().accelFactorPE = r.accel;
        prot.pat().refLinesPE = r.refLines;
        ReorderInfoZEB reorder;
        // A refusal has three parts: the return value 0, a failure status, and an empty table, so
        // that no caller can play leftover entries.
        EXPECT_EQ(reorder.reorderZEB(&prot, nullptr), 0) << r.what;
        EXPECT_TRUE(status::isFailure(reorder.getNLSStatus())) << r.what;
        EXPECT_EQ(reorder.getNoOfReorderIndices(), 0) << r.what;
    }
    MrProt big;
    big.kSpace().phaseEncodingLines = 64;
    // Room for 32 entries while the protocol needs 64.
    ReorderInfoZEB small(32, -1);
    EXPECT_EQ(small.reorderZEB(&big, nullptr), 0) << "capacity";
}

// The phase mark sits on the last entry of its partition, the 3D mark on the last of its line.
void expectMarksCloseEachPartitionAndLine(const ReorderInfo& r, std::size_t partitions, std::size_t lines)
{
    std::set<long> partitionsClosed;
    std::set<long> linesClosed;
    for (long i = 0; i < r.getNoOfReorderIndices(); ++i) {
        const ReorderEntry& e = r.entry(i);
        // Looks through all later entries for the same partition and the same line. This is
        // quadratic, which is fine for the small tables used here.
        bool laterPartition = false, laterLine = false;
        for (long j = i + 1; j < r.getNoOfReorderIndices(); ++j) {
            laterPartition |= r.entry(j).partition == e.partition;
            laterLine |= r.entry(j).line == e.line;
        }
        // Checked for equality, so a mark that comes too early fails as well as one that is
        // missing.
        EXPECT_EQ(e.phaseFFT, !laterPartition) << i;
        EXPECT_EQ(e.partitionFFT, !laterLine) << i;
        if (e.phaseFFT)
            partitionsClosed.insert(e.partition);
        if (e.partitionFFT)
            linesClosed.insert(e.line);
    }
    // The sets hold only closed partitions and lines, so their sizes show that none was left
    // without a mark.
    EXPECT_EQ(partitionsClosed.size(), partitions);
    EXPECT_EQ(linesClosed.size(), lines);
}

// Four lines by three partitions, twelve entries: the smallest slab here in which both kinds of
// mark occur several times.
MrProt smallSlab()
{
    MrProt prot;
    prot.kSpace().dimension = SEQ::DIM_3;
    prot.kSpace().phaseEncodingLines = 4;
    prot.kSpace().partitions = 3;
    return prot;
}

TEST(Reordering, FourierTransformMarksCloseEachPartitionAndLine)
{
    MrProt prot = smallSlab();
    ReorderInfoZEB r = prepared(prot, 1, 1, 1, false); // lines innermost
    expectMarksCloseEachPartitionAndLine(r, 3, 4);

    // The last entry ends both its partition and its line and carries both marks, so the queries
    // below depend only on the acquisition, check mode and clearing.
    const long last = r.getNoOfReorderIndices() - 1;
    EXPECT_FALSE(r.isPhaseFT(last)) << "only in the last acquisition";
    r.setIsLastAcquisition(true);
    EXPECT_TRUE(r.isPhaseFT(last));
    EXPECT_TRUE(r.isPartitionFT(last));
    r.enableCheckMode();
    EXPECT_FALSE(r.isPhaseFT(last)) << "never in check mode";
    // Check mode has to be off again before the flags are cleared, otherwise it would hide the
    // mark and the next check would prove nothing.
    r.disableCheckMode();
    r.clearPhaseFFTFlags();
    EXPECT_FALSE(r.isPhaseFT(last));
    // Clearing the phase marks leaves the partition marks alone.
    EXPECT_TRUE(r.isPartitionFT(last));
}

// A preparation asks for the same table again after it cleared marks, or after an entry was changed through entry().
TEST(Reordering, AskedForAgainTheTableHasItsMarksAndEveryPositionOnce)
{
    MrProt prot = smallSlab();
    ReorderInfoZEB r = prepared(prot, 1, 1, 1, false);
    r.clearPhaseFFTFlags();
    r.clearPartitionFFTFlags();
    // Protocol and modes are the same as before, so this fails if an unchanged request is answered
    // with the old table and its cleared marks.
    ASSERT_NE(r.reorderZEB(&prot, nullptr), 0);
    expectMarksCloseEachPartitionAndLine(r, 3, 4);

    // entry() gives write access to the table. This makes entry 0 a duplicate of entry 1 and loses
    // one position, which the rebuilt table has to bring back: 4 x 3 = 12 different ones.
    r.entry(0).line = r.entry(1).line;
    ASSERT_NE(r.reorderZEB(&prot, nullptr), 0);
    std::set<Position> seen;
    for (long i = 0; i < r.getNoOfReorderIndices(); ++i)
        seen.insert({r.entry(i).line, r.entry(i).partition});
    EXPECT_EQ(seen.size(), 12u);
    expectMarksCloseEachPartitionAndLine(r, 3, 4);
}

TEST(Reordering, QueriesAreClampedAndCheckModeGivesTheCornersOrCountsDown)
{
    MrProt prot;
    prot.kSpace().dimension = SEQ::DIM_3;
    prot.kSpace().phaseEncodingLines = 16;
    prot.kSpace().partitions = 8;
    ReorderInfoZEB r = prepared(prot, 1, 1, 1, false);
    const long n = r.getNoOfReorderIndices();
    EXPECT_EQ(r.getLinNo(n + 100), r.getLinNo(n - 1));
    EXPECT_EQ(r.getLinNo(-5), r.getLinNo(0));
    // An offset of one partition's 16 lines: index 0 now reads entry 16, the first of partition 1.
    r.setReorderIndexOffset(16);
    EXPECT_EQ(r.getParNo(0), 1);
    // The limit applies after the offset is added, so n + 16 still reads the last entry.
    EXPECT_EQ(r.getParNo(n), r.entry(n - 1).partition);
    // Back to 0, since the checks below compare plain indices with entries.
    r.setReorderIndexOffset(0);

    r.enableCheckMode();
    const Position corners[] = {{0, 0}, {0, 7}, {15, 0}, {15, 7}};
    for (long i = 0; i < 4; ++i)
        EXPECT_EQ(Position(r.getLinNo(i), r.getParNo(i)), corners[i]) << i;
    // Beyond the four corners only the line is checked, and it must still be an outermost one.
    const long outer = r.getLinNo(9);
    EXPECT_TRUE(outer == 0 || outer == 15);

    // Counting down, index i reads the entry last - i x step, round to the end again past the first (42 x 3 = 126,
    // 43 x 3 = 129). Switched off, the table reads as before, and check mode without settings gives the corners again.
    ASSERT_EQ(n, 128);
    constexpr long step = 3;
    r.enableCheckMode(true, step);
    // For index 43 the entry would be 127 - 129 = -2, and adding the 128 entries gives 126.
    const long backwards[][2] = {{0, 127}, {1, 124}, {42, 1}, {43, 126}};
    for (const auto& [index, position] : backwards)
        EXPECT_EQ(Position(r.getLinNo(index), r.getParNo(index)),
                  Position(r.entry(position).line, r.entry(position).partition))
            << index;
    r.disableCheckMode();
    EXPECT_EQ(r.getLinNo(5), r.entry(5).line);
    r.enableCheckMode();
    EXPECT_EQ(Position(r.getLinNo(3), r.getParNo(3)), corners[3]);
}

TEST(Reordering, WorksBeforeAnyModeIsSetIn2DAnd3D)
{
    for (long dimension : {SEQ::DIM_2, SEQ::DIM_3}) {
        MrProt prot;
        prot.kSpace().dimension = dimension;
        prot.kSpace().phaseEncodingLines = 32;
        prot.kSpace().partitions = 4;
        ReorderInfoZEB fresh;
        // Calls reorder through the base class with no mode set, then reads the result from the
        // derived object.
        ReorderInfo& base = fresh;
        ASSERT_NE(base.reorder(&prot, nullptr), 0);
        // In 2D the 4 partitions of the protocol are ignored: 32 entries instead of 32 x 4 = 128.
        EXPECT_EQ(fresh.getNoOfReorderIndices(), dimension == SEQ::DIM_3 ? 128 : 32);
    }
}

} // namespace

namespace {

// View sharing: slots 1..S of each shot measure every line once over the shots; slot 0 repeats what slot N/2 measures,
// the line of the centre band, so that both halves of a shot reach the k-space centre's band.
TEST(SharedEchoReordering, SlotsCoverTheLinesOnceAndShareTheCentreBand)
{
    MrProt prot;
    prot.kSpace().phaseEncodingLines = 112;
    // Seven segments measured in eight slots per shot: 112 / 7 = 16 shots give 16 x 8 = 128
    // entries for 112 lines.
    ReorderInfoSharedEcho r(7, 8, -1, -1);
    r.setReorderMode(1, 5, 1);
    ASSERT_NE(r.reorderShEcho(&prot, nullptr), 0) << std::hex << r.getNLSStatus();
    const long S = 7, N = 8, shots = 112 / 7;
    ASSERT_EQ(r.getNoOfReorderIndices(), shots * N);
    std::map<long, int> seen;
    for (long shot = 0; shot < shots; ++shot) {
        // Starts at slot 1, because slot 0 repeats a line and would make its count 2.
        for (long slot = 1; slot <= S; ++slot)
            ++seen[r.getLinNo(N * shot + slot)];
        EXPECT_EQ(r.getLinNo(N * shot), r.getLinNo(N * shot + N / 2)) << shot;
    }
    EXPECT_EQ(seen.size(), 112u);
    for (const auto& [line, count] : seen)
        EXPECT_EQ(count, 1) << line;
    // The centre line is measured in slot N/2 of its shot.
    bool centreInMiddle = false;
    for (long shot = 0; shot < shots; ++shot)
        centreInMiddle |= r.getLinNo(N * shot + N / 2) == r.getKSCenterLin();
    EXPECT_TRUE(centreInMiddle);

    // A copy that differs only in its dimension, so the refusal by the same object can come from
    // nothing else.
    MrProt volume = prot;
    volume.kSpace().dimension = SEQ::DIM_3;
    EXPECT_EQ(r.reorderShEcho(&volume, nullptr), 0) << "2D only";
}

} // namespace
