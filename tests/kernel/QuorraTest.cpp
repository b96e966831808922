// The parallel-acquisition step: coil combination, the rules that refuse a protocol, and the exported first lines.

#include "src/acquisition/Quorra.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/reordering/ReorderInfo.h"
#include "tests/kernel/TraceCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A reordering with a given measured range, as the preparation leaves it.
class FixedReordering : public ReorderInfo
{
public:
    // Fills the base class's line data directly, so a test can choose the range without running a
    // real reordering.
    FixedReordering(long centreLine, long highestLine, long accelPE, long refLinesPE)
    {
        m_Lines.centre = centreLine;
        m_Lines.highest = highestLine;
        m_Lines.accel = accelPE;
        m_Lines.refLines = refLinesPE;
    }
    // The lowest line on the same acceleration raster as the centre: a centre of 64 with factor 2
    // gives 64 % 2 = 0. The factor must not be zero.
    long getFirstFourierLine() const override { return m_Lines.centre % m_Lines.accel; }
};

constexpr long patModeOther = 2; // parallel acquisition on, not in the Velda mode

// The channel is what counts as a receiver: two elements with the same number supply only one.
struct Element
{
    const char* id;
    long channel;
};

// GoogleTest builds a new fixture for each test, so changes do not leak between tests. Within a
// test they persist, so the rows of a table must set every value they depend on.
class ParallelAcquisition : public ::testing::Test
{
protected:
    // An accelerated 2D protocol that passes every rule: factor 2, 24 reference lines, four head elements.
    ParallelAcquisition()
    {
        prot.pat().mode = patModeOther;
        prot.pat().accelFactorPE = 2;
        prot.pat().refLinesPE = 24;
        selectElements({{"Holmen:H1", 1}, {"Holmen:H2", 2}, {"Holmen:H3", 3}, {"Holmen:H4", 4}});
    }

    void selectElements(std::initializer_list<Element> elements)
    {
        std::size_t i = 0;
        // All elements are cleared first; otherwise a shorter list would leave part of the
        // previous selection active. The list must not be longer than the protocol's element
        // array.
        for (MrCoilElement& element : prot.coilSelect().elements)
            element = MrCoilElement{};
        for (const Element& e : elements) {
            MrCoilElement& element = prot.coilSelect().elements[i++];
            element.id = e.id;
            element.selected = 1;
            element.rxChannel = e.channel;
        }
    }

    // The protocol is passed by pointer and the preparation may write to it, as the Velda test
    // relies on.
    Status prepare(ReorderInfo* reordering) { return fPATPrepPost(&prot, &lim, &expo, reordering); }
    Status prepare() { return prepare(&reorder); }

    MrProt prot;
    SeqLim lim;
    SeqExpo expo;
    FixedReordering reorder{64, 127, 2, 24};
};

// With parallel acquisition off, the null reordering and the empty coil selection are accepted.
// The exports still get defined values, with -1 standing for no reference line or partition.
TEST_F(ParallelAcquisition, OffSucceedsWithoutReorderingOrCoils)
{
    prot.pat().mode = SEQ::PAT_MODE_NONE;
    selectElements({});
    EXPECT_EQ(prepare(nullptr), status::okPrepared);
    EXPECT_EQ(expo.getCoilElementCombinationAllowed(), 1);
    EXPECT_EQ(expo.getFirstFourierLine(), 0);
    EXPECT_EQ(expo.getFirstRefLine(), -1);
    EXPECT_EQ(expo.getFirstFourierPartition(), 0);
    EXPECT_EQ(expo.getFirstRefPartition(), -1);
}

TEST_F(ParallelAcquisition, ExportsTheFirstReferenceAndFourierLinesOfTheReordering)
{
    FixedReordering wide{128, 255, 2, 25};
    EXPECT_EQ(prepare(&wide), status::okPrepared);
    EXPECT_EQ(expo.getFirstRefLine(), 116); // 128 - 25 / 2, truncated
    EXPECT_EQ(expo.getFirstFourierLine(), 0);
    EXPECT_EQ(expo.getFirstRefPartition(), -1);
}

TEST_F(ParallelAcquisition, AllowsCombiningOnlyHeadOrBothBodyArrays)
{
    // Combining is allowed with a head element or with both body arrays present. The first row may
    // not combine but has a channel for each element, so it succeeds. The fourth may not combine
    // although its two elements share channel 1, so it is refused. The last may combine, but its
    // single channel is too few for factor 2.
    const struct
    {
        std::initializer_list<Element> elements;
        long allowed;
        Status result;
    } cases[] = {
        {{{"Sprell:S1", 1}, {"Sprell:S2", 2}}, 0, status::okPrepared},
        {{{"Holmen:H1", 1}, {"Tarvik_Front:F1", 2}}, 1, status::okPrepared},
        {{{"Tarvik_Front:F1", 1}, {"Tarvik_Back:B1", 2}, {"Sprell:S1", 3}}, 1, status::okPrepared},
        {{{"Tarvik_Front:F1", 1}, {"Tarvik_Front:F2", 1}}, 0, status::patElementsNotCombinable},
        {{{"Holmen:H1", 1}, {"Holmen:H2", 1}}, 1, status::patTooFewChannels},
    };
    for (const auto& c : cases) {
        selectElements(c.elements);
        EXPECT_EQ(prepare(), c.result) << c.elements.begin()->id;
        // The flag is checked for refused rows too, so it has to be exported before the
        // preparation returns its error.
        EXPECT_EQ(expo.getCoilElementCombinationAllowed(), c.allowed) << c.elements.begin()->id;
    }
}

TEST_F(ParallelAcquisition, NeedsFourReferenceLinesPerFactorOrSixForAnExtraScan)
{
    // With factor 2 the minimum is 4 * 2 = 8 lines in place and 6 * 2 = 12 for an extra scan, so
    // each mode is tested one line below its limit and exactly on it.
    const struct
    {
        long refScanMode;
        long refLines;
        bool refused;
    } cases[] = {{SEQ::PAT_REF_SCAN_INPLACE, 7, true},
                 {SEQ::PAT_REF_SCAN_INPLACE, 8, false},
                 {SEQ::PAT_REF_SCAN_EXTRA, 11, true},
                 {SEQ::PAT_REF_SCAN_EXTRA, 12, false}};
    for (const auto& c : cases) {
        prot.pat().refScanMode = c.refScanMode;
        prot.pat().refLinesPE = c.refLines;
        // A new capture per row keeps the message of a refused row from being found in the
        // accepted row after it.
        TraceCapture traces;
        const Status result = prepare();
        EXPECT_EQ(result == status::general, c.refused) << c.refLines;
        EXPECT_EQ(traces.contains("RefLines < Accel"), c.refused) << c.refLines;
    }
}

TEST_F(ParallelAcquisition, RefusesSilentlyInALimitSearch)
{
    // Seven lines are one short of the eight needed, so the protocol is still refused; only the
    // trace is left out.
    prot.pat().refLinesPE = 7;
    lim.setContext(SEQ::PREP_CONTEXT_BINARY_SEARCH);
    TraceCapture traces;
    EXPECT_EQ(prepare(), status::general);
    EXPECT_TRUE(traces.lines().empty());
}

TEST_F(ParallelAcquisition, CountsReceiverChannelsOnlyOutsideAnyContext)
{
    selectElements({});
    EXPECT_EQ(prepare(), status::patTooFewChannels);
    // The same empty selection passes once a context is set, because the channel count is then not
    // checked.
    lim.setContext(SEQ::PREP_CONTEXT_BINARY_SEARCH);
    EXPECT_EQ(prepare(), status::okPrepared);
}

TEST_F(ParallelAcquisition, RefusesAFactorOfZeroAndAMissingReordering)
{
    TraceCapture traces;
    EXPECT_EQ(prepare(nullptr), status::general);
    EXPECT_TRUE(traces.contains("function call without pointer to ReorderInfo class"));
    // The second call has a valid reordering, so the zero factor is the only reason left to
    // refuse. One capture serves both calls because their texts differ.
    prot.pat().accelFactor3D = 0;
    EXPECT_EQ(prepare(), status::general);
    EXPECT_TRUE(traces.contains("Accel.PE or Accel3D == 0"));
}

TEST_F(ParallelAcquisition, RefusesBothFactorsOneAnd3DWithEllipticalScanning)
{
    prot.pat().accelFactorPE = 1;
    EXPECT_EQ(prepare(), status::general);
    // The factor is restored so that the second refusal comes from 3D with elliptical scanning and
    // not from the factors.
    prot.pat().accelFactorPE = 2;
    prot.kSpace().dimension = SEQ::DIM_3;
    prot.kSpace().ellipticalScanning = true;
    EXPECT_EQ(prepare(), status::general);
}

TEST_F(ParallelAcquisition, Holds3DAccelerationToItsPartitionAndRawDataRules)
{
    prot.kSpace().dimension = SEQ::DIM_3;
    prot.pat().accelFactorPE = 1;
    prot.pat().accelFactor3D = 2;
    prot.pat().refLines3D = 24;
    prot.pat().refLinesPE = 24;
    expo.setMeasuredPELines(1024);
    // Each refused row breaks one rule for a 3D factor of 2. Thirty partitions are not a multiple
    // of 4, while 40 at resolution 1.25 count as 40 / 1.25 = 32 and fail only on resolution.
    // Twenty-five reference lines are not a multiple of 2, and 1025 * 2 = 2050 exceeds 2048.
    const struct
    {
        long partitions;
        double sliceResolution;
        long measuredLines;
        long pcAlgorithm;
        long refLines3D;
        const char* refusal; // null: accepted
    } cases[] = {
        {31, 1.0, 1024, SEQ::PC_ALGORITHM_NONE, 24, nullptr}, // 31 rounds up to 32, a multiple of 4
        {30, 1.0, 1024, SEQ::PC_ALGORITHM_NONE, 24, "Number of partitions must be multiple of accel.factor3D"},
        {40, 1.25, 1024, SEQ::PC_ALGORITHM_NONE, 24, "Slice resolution > 100% not allowed"}, // 32 at full resolution
        {32, 1.0, 1024, SEQ::PC_ALGORITHM_MARGOSIAN, 24, "Margosian phase correction not allowd"},
        {32, 1.0, 1024, SEQ::PC_ALGORITHM_NONE, 25, "Number of ref.lines3D must be multiple of accel.factor3D"},
        {32, 1.0, 1025, SEQ::PC_ALGORITHM_NONE, 24, "getMeasuredPELines() * AccelFact3D > 2048"},
        {32, 1.0, 1024, SEQ::PC_ALGORITHM_NONE, 24, nullptr}, // exactly 2048
    };
    for (const auto& c : cases) {
        prot.kSpace().partitions = c.partitions;
        prot.kSpace().sliceResolution = c.sliceResolution;
        prot.pat().refLines3D = c.refLines3D;
        // The preparation reads the line count and the phase correction algorithm from the export
        // object, so both are set before it runs.
        expo.setMeasuredPELines(c.measuredLines);
        expo.setPCAlgorithm(c.pcAlgorithm);
        TraceCapture traces;
        const Status result = prepare();
        if (c.refusal == nullptr) {
            EXPECT_EQ(result, status::okPrepared) << c.partitions;
        } else {
            EXPECT_EQ(result, status::general) << c.partitions;
            EXPECT_TRUE(traces.contains(c.refusal)) << c.refusal;
        }
    }
}

// A missing flag is refused until the context lets the preparation set it in the protocol. The
// filter is refused afterwards even though that context and the flag are still in place.
TEST_F(ParallelAcquisition, VeldaModeSetsItsFlagOnlyWhereThePreparationMayChangeTheProtocol)
{
    prot.pat().mode = SEQ::PAT_MODE_VELDA;
    prot.pat().veldaFlag = false;
    EXPECT_EQ(prepare(), status::general);
    lim.setContext(SEQ::PREP_CONTEXT_MAY_CHANGE_PROTOCOL);
    EXPECT_EQ(prepare(), status::okPrepared);
    EXPECT_TRUE(prot.pat().veldaFlag);
    prot.pat().veldaFilter = true;
    EXPECT_EQ(prepare(), status::general);
}

TEST(ReferenceLineFit, ComparesWithTheLinesAboutTheCentre)
{
    // 128 lines at 300 mm both ways, no oversampling: the window is the whole k-space, 128 lines, less every second.
    MrProt prot;
    prot.pat().accelFactorPE = 2;
    // The reordering carries no reference lines of its own; the count under test is the protocol's
    // refLinesPE.
    FixedReordering reorder{64, 127, 2, 0};
    prot.pat().refLinesPE = 64;
    EXPECT_TRUE(fPATcheckMaxNoOfReferenceLines(&reorder, &prot));
    prot.pat().refLinesPE = 65;
    EXPECT_FALSE(fPATcheckMaxNoOfReferenceLines(&reorder, &prot));
    // A phase FOV of half the read FOV keeps 64 lines about the centre: 32 of them fit.
    prot.sliceGroup().phaseFOV = 150.0;
    // Halving the lines along with the FOV keeps the pixel size, 300 / 128 = 150 / 64 mm. The
    // reordering is unchanged, so the limit drops from 64 to 32 through the protocol alone.
    prot.kSpace().phaseEncodingLines = 64;
    prot.pat().refLinesPE = 32;
    EXPECT_TRUE(fPATcheckMaxNoOfReferenceLines(&reorder, &prot));
    prot.pat().refLinesPE = 33;
    EXPECT_FALSE(fPATcheckMaxNoOfReferenceLines(&reorder, &prot));
}

} // namespace
