/*
 * Checks the slice geometry of a protocol: the rotation built from a normal and an in-plane angle,
 * the shifts of a slice centre along the axes of that rotation, and the array of positions that
 * fSUPrepSlicePosArray fills. The vector helpers work out the expected values with plain dot and
 * cross products, apart from the code under test. Tests of order and position build a protocol
 * with protocolWithSlices, adjust it, prepare the array and then read it, entry k being the k-th
 * slice acquired.
 */
#include "platform/protocol/SlicePos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace {

// An absolute bound: the values compared are at most some tens, where rounding of doubles stays
// near 1e-14.
constexpr double tolerance = 1e-12;

// The matrix is stored row first, so an axis is gathered across the rows. Column 0 is the phase
// axis, 1 the read axis and 2 the slice axis.
Vector3 column(const sROT_MATRIX& r, int c)
{
    return {r.dMat[0][c], r.dMat[1][c], r.dMat[2][c]};
}

double dot(const Vector3& a, const Vector3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vector3 cross(const Vector3& a, const Vector3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

void expectVector(const Vector3& actual, const Vector3& expected)
{
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
    }
}

// Thickness 5 with a distance factor of 0.2 puts neighbouring slice centres 5 * 1.2 = 6 apart,
// which the position test counts on.
MrProt protocolWithSlices(long slices, long seriesMode, long concatenations = 1)
{
    MrProt prot;
    prot.sliceSeries().slices = slices;
    prot.sliceSeries().seriesMode = seriesMode;
    prot.sliceSeries().concatenations = concatenations;
    prot.sliceGroup().thickness = 5.0;
    prot.sliceGroup().distanceFactor = 0.2;
    return prot;
}

// Taken by value so that callers can pass a temporary and the preparation still gets an address.
// The status is checked with EXPECT because a fatal assertion cannot be used in a function that
// returns a value.
std::vector<long> acquiredPlaces(MrProt prot)
{
    sSLICE_POS slices[maxSlicePositions];
    EXPECT_EQ(fSUPrepSlicePosArray(&prot, nullptr, slices), status::ok);
    std::vector<long> places;
    for (long k = 0; k < prot.slices(); ++k) {
        // The loop runs in the order of acquisition, while getSliceIndex tells the place within
        // the group; five descending slices therefore give 4 first.
        places.push_back(slices[k].getSliceIndex());
    }
    return places;
}

} // namespace

TEST(SliceRotation, TransverseSliceReadsLeftRightAndEncodesPhaseAnteriorPosterior)
{
    const sROT_MATRIX r = sSLICE_POS::rotationFor({0.0, 0.0, 1.0}, 0.0);
    expectVector(column(r, 0), {0.0, 1.0, 0.0});
    expectVector(column(r, 1), {-1.0, 0.0, 0.0});
    expectVector(column(r, 2), {0.0, 0.0, 1.0});
}

struct Orientation
{
    Vector3 normal;
    double inPlaneRotation;
};

// Names the case in test listings and failure messages.
void PrintTo(const Orientation& c, std::ostream* os)
{
    *os << "normal (" << c.normal[0] << ", " << c.normal[1] << ", " << c.normal[2] << "), in-plane "
        << c.inPlaneRotation;
}

class SliceRotationIsProper : public ::testing::TestWithParam<Orientation>
{
};

// Gradients keep their lengths and handedness under the rotation, and the slice axis is the normal.
TEST_P(SliceRotationIsProper, OrthonormalRightHandedWithSliceAlongTheNormal)
{
    const Orientation o = GetParam();
    const sROT_MATRIX r = sSLICE_POS::rotationFor(o.normal, o.inPlaneRotation);
    const Vector3 phase = column(r, 0);
    const Vector3 read = column(r, 1);
    const Vector3 slice = column(r, 2);
    EXPECT_NEAR(dot(phase, phase), 1.0, tolerance);
    EXPECT_NEAR(dot(read, read), 1.0, tolerance);
    EXPECT_NEAR(dot(phase, read), 0.0, tolerance);
    // The cross product fixes the handedness: a mirrored matrix would pass the three length and
    // angle checks above but give the negated slice axis here.
    expectVector(cross(phase, read), slice);
    // The normals need not have unit length: (1, 1, 1) has n = 1.732 and is expected as 0.577 in
    // each component. A zero normal must not reach the division.
    const double n = std::sqrt(dot(o.normal, o.normal));
    const Vector3 expected = n > 0.0 ? Vector3{o.normal[0] / n, o.normal[1] / n, o.normal[2] / n}
                                     : Vector3{0.0, 0.0, 1.0}; // no normal: transverse
    expectVector(slice, expected);
}

// The cases cover normals along single axes, a reversed one, oblique ones and none at all. The
// squared length of (0.3, -0.4, 0.866) is 0.999956, far enough from 1 to miss the tolerance if the
// normal were used unscaled.
INSTANTIATE_TEST_SUITE_P(Orientations, SliceRotationIsProper,
                         ::testing::Values(Orientation{{1.0, 0.0, 0.0}, 0.0}, Orientation{{0.0, 1.0, 0.0}, 0.0},
                                           Orientation{{0.0, 0.0, -1.0}, 30.0}, Orientation{{0.3, -0.4, 0.866}, 17.0},
                                           Orientation{{1.0, 1.0, 1.0}, -120.0}, Orientation{{0.0, 0.0, 0.0}, 0.0}));

TEST(SliceRotation, QuarterTurnInPlaneTurnsPhaseOntoTheFormerReadDirection)
{
    const Vector3 normal{0.2, 0.5, 0.8};
    const sROT_MATRIX straight = sSLICE_POS::rotationFor(normal, 0.0);
    const sROT_MATRIX turned = sSLICE_POS::rotationFor(normal, 90.0);
    // This fixes the sense of the turn, since a rotation the other way would give the negated read
    // axis. The slice axis must stay where it was.
    expectVector(column(turned, 0), column(straight, 1));
    expectVector(column(turned, 2), column(straight, 2));
}

TEST(SliceShifts, AreTheCentreProjectedOnTheSliceAxes)
{
    sSLICE_POS position;
    Slice slice;
    slice.position = {10.0, -20.0, 30.0};
    slice.normal = {0.0, 0.6, 0.8};
    slice.inPlaneRotation = 25.0;
    position.prep(nullptr, nullptr, slice, 0);
    const sROT_MATRIX& r = position.getROTMatrix();
    // Phase and read axes depend on the in-plane angle, so these two shifts are checked against
    // the matrix's own columns. The slice shift needs only the normal, already of unit length, and
    // comes to -12 + 24 = 12.
    EXPECT_NEAR(position.getPhaseOffCenter(), dot(slice.position, column(r, 0)), tolerance);
    EXPECT_NEAR(position.getReadOffCenter(), dot(slice.position, column(r, 1)), tolerance);
    EXPECT_NEAR(position.getSliceShift(), -20.0 * 0.6 + 30.0 * 0.8, tolerance);
}

TEST(SliceOrder, FollowsTheSeriesMode)
{
    EXPECT_EQ(acquiredPlaces(protocolWithSlices(5, SEQ::ASCENDING)), (std::vector<long>{0, 1, 2, 3, 4}));
    EXPECT_EQ(acquiredPlaces(protocolWithSlices(5, SEQ::DESCENDING)), (std::vector<long>{4, 3, 2, 1, 0}));
    // Interleaving starts at place 0 for an odd count and at place 1 for an even one. A single
    // slice must follow the odd rule, as place 1 would lie outside the group.
    EXPECT_EQ(acquiredPlaces(protocolWithSlices(5, SEQ::INTERLEAVED)), (std::vector<long>{0, 2, 4, 1, 3}));
    EXPECT_EQ(acquiredPlaces(protocolWithSlices(6, SEQ::INTERLEAVED)), (std::vector<long>{1, 3, 5, 0, 2, 4}));
    EXPECT_EQ(acquiredPlaces(protocolWithSlices(1, SEQ::INTERLEAVED)), (std::vector<long>{0}));
}

TEST(SlicePositions, RiseAlongTheNormalByThicknessAndGapAroundTheGroupCentre)
{
    MrProt prot = protocolWithSlices(4, SEQ::INTERLEAVED, 2);
    prot.sliceGroup().position = {5.0, 0.0, -10.0};
    prot.sliceGroup().normal = {0.0, 0.0, 2.0}; // not unit: the direction counts
    sSLICE_POS slices[maxSlicePositions];
    ASSERT_EQ(fSUPrepSlicePosArray(&prot, nullptr, slices), status::ok);
    const double spacing = 5.0 * 1.2;
    for (long k = 0; k < 4; ++k) {
        // Places 0 to 3 have their middle at 1.5. The four interleaved slices come in the order 1,
        // 3, 0, 2, so the offsets are -3, 9, -9 and 3, and the first two form concatenation 0.
        const double offset = (static_cast<double>(slices[k].getSliceIndex()) - 1.5) * spacing;
        expectVector(slices[k].getPosition(), {5.0, 0.0, -10.0 + offset});
        EXPECT_NEAR(slices[k].getSliceShift(), -10.0 + offset, tolerance);
        EXPECT_EQ(slices[k].getAcquisitionIndex(), k);
        EXPECT_EQ(slices[k].getConcatenation(), k / 2) << "consecutive runs of the acquisition order";
    }
}

TEST(SlicePositions, CarryTheExtentOfTheirEncodings)
{
    MrProt prot = protocolWithSlices(1, SEQ::ASCENDING);
    prot.sliceGroup().phaseFOV = 200.0;
    prot.kSpace().phaseOversampling = 0.25;
    prot.kSpace().dimension = SEQ::DIM_3;
    prot.sliceGroup().thickness = 80.0;
    prot.kSpace().sliceOversampling = 0.5;
    sSLICE_POS slices[maxSlicePositions];
    ASSERT_EQ(fSUPrepSlicePosArray(&prot, nullptr, slices), status::ok);
    // Oversampling widens each extent by its fraction: 200 * 1.25 = 250 in phase direction and 80
    // * 1.5 = 120 in slice direction.
    EXPECT_DOUBLE_EQ(slices[0].getPhaseEncodedFOV(), 250.0);
    EXPECT_DOUBLE_EQ(slices[0].getSliceEncodedThickness(), 120.0);
}

TEST(SlicePositions, RefuseCountsOutsideTheArray)
{
    sSLICE_POS slices[maxSlicePositions];
    // Only the first element names the pair type, from which the list takes its own. Four slices
    // are an acceptable count, so the last pair must be refused for its zero concatenations alone.
    for (const auto& [count, concatenations] : {std::pair<long, long>{0, 1}, {129, 1}, {-3, 1}, {4, 0}}) {
        MrProt prot = protocolWithSlices(count, SEQ::ASCENDING, concatenations);
        EXPECT_EQ(fSUPrepSlicePosArray(&prot, nullptr, slices), status::general) << count << " " << concatenations;
    }
}
