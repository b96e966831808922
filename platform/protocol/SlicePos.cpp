/*
 * Turns a protocol's slice group into slice positions in the order of their measurement, each with
 * its rotation matrix. fSUPrepSlicePosArray checks the counts, asks sliceAcquisitionOrder for the
 * order, and for each entry computes the centre, calls prep and then sets what prep leaves alone:
 * acquisition index, concatenation and encoded extent. Both prep and setOrientation get the matrix
 * from rotationFor, so normal, in-plane rotation and matrix stay in step.
 */
#include "platform/protocol/SlicePos.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degreesToRadians = pi / 180.0;
// Shorter normals count as zero and are replaced by the transverse one, which avoids dividing by a
// vanishing length.
constexpr double zeroLength = 1e-12;

// Unscoped, so that the names index a Vector3 directly; the values must match its component order.
enum Axis : std::size_t
{
    Sagittal = 0,
    Coronal = 1,
    Transverse = 2,
};

Vector3 cross(const Vector3& a, const Vector3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(const Vector3& a, const Vector3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double length(const Vector3& v)
{
    return std::sqrt(dot(v, v));
}

Vector3 scaled(const Vector3& v, double factor)
{
    return {v[0] * factor, v[1] * factor, v[2] * factor};
}

Vector3 sum(const Vector3& a, const Vector3& b)
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

// The main orientation: the largest component of the normal; ties go to transverse, then coronal.
Axis mainOrientation(const Vector3& n)
{
    const double s = std::fabs(n[Sagittal]);
    const double c = std::fabs(n[Coronal]);
    const double t = std::fabs(n[Transverse]);
    if (t >= c && t >= s) {
        return Transverse;
    }
    return c >= s ? Coronal : Sagittal;
}

// Phase runs anterior-posterior in transverse and sagittal slices, left-right in coronal ones.
Vector3 unrotatedPhase(Axis orientation)
{
    return orientation == Coronal ? Vector3{1.0, 0.0, 0.0} : Vector3{0.0, 1.0, 0.0};
}

} // namespace

sROT_MATRIX sSLICE_POS::rotationFor(const Vector3& normal, double inPlaneRotation)
{
    const double normalLength = length(normal);
    const Vector3 n = normalLength > zeroLength ? scaled(normal, 1.0 / normalLength) : Vector3{0.0, 0.0, 1.0};
    // The main orientation's phase direction, projected into the slice plane.
    const Vector3 start = unrotatedPhase(mainOrientation(n));
    // Removing the part along the normal leaves a vector in the slice plane. It cannot vanish: the
    // start axis is never the normal's largest component, so at least about 0.7 of its length
    // remains.
    Vector3 phase = sum(start, scaled(n, -dot(start, n)));
    phase = scaled(phase, 1.0 / length(phase));
    // Rotate phase about the normal; read completes the right-handed frame.
    const double angle = inPlaneRotation * degreesToRadians;
    // Phase is perpendicular to the normal, so these two terms are the whole rotation. For normal
    // (0, 0, 1) and 90 degrees, phase (0, 1, 0) becomes (-1, 0, 0).
    phase = sum(scaled(phase, std::cos(angle)), scaled(cross(n, phase), std::sin(angle)));
    const Vector3 read = cross(n, phase);
    sROT_MATRIX matrix;
    for (std::size_t row = 0; row < 3; ++row) {
        matrix.dMat[row][0] = phase[row];
        matrix.dMat[row][1] = read[row];
        matrix.dMat[row][2] = n[row];
    }
    return matrix;
}

bool sSLICE_POS::prep(MrProt*, SeqLim*, const Slice& slice, long sliceIndex)
{
    m_slice = slice;
    m_lSliceIndex = sliceIndex;
    m_sROT_MATRIX = rotationFor(slice.normal, slice.inPlaneRotation);
    return true;
}

void sSLICE_POS::setOrientation(const Vector3& normal, double inPlaneRotation)
{
    m_slice.normal = normal;
    m_slice.inPlaneRotation = inPlaneRotation;
    m_sROT_MATRIX = rotationFor(normal, inPlaneRotation);
}

// The caller provides room for `count` elements; a count of zero or less writes nothing.
void sliceAcquisitionOrder(long count, long seriesMode, long* order)
{
    long k = 0;
    switch (seriesMode) {
    case SEQ::DESCENDING:
        for (long i = count - 1; i >= 0; --i) {
            order[k++] = i;
        }
        break;
    case SEQ::INTERLEAVED: {
        // Odd counts start with the lowest slice, even counts with the second, so that neighbours are apart in time.
        const long first = count % 2 == 1 ? 0 : 1;
        for (long i = first; i < count; i += 2) {
            order[k++] = i;
        }
        // The second pass takes the other parity, so every place occurs exactly once.
        for (long i = 1 - first; i < count; i += 2) {
            order[k++] = i;
        }
        break;
    }
    default:
        for (long i = 0; i < count; ++i) {
            order[k++] = i;
        }
        break;
    }
}

long slicePositionAt(const sSLICE_POS* slices, long count, long place)
{
    for (long k = 0; k < count; ++k) {
        if (slices[k].getSliceIndex() == place) {
            return k;
        }
    }
    return -1;
}

Status fSUPrepSlicePosArray(MrProt* prot, SeqLim* lim, sSLICE_POS* slices)
{
    const long count = prot->slices();
    const long concatenations = prot->concatenations();
    // The upper bound also protects the fixed-size order array below.
    if (count < 1 || count > maxSlicePositions || concatenations < 1 || slices == nullptr) {
        return status::general;
    }
    const MrProtSliceGroup& group = prot->sliceGroup();
    const double normalLength = length(group.normal);
    const Vector3 n = normalLength > zeroLength ? scaled(group.normal, 1.0 / normalLength) : Vector3{0.0, 0.0, 1.0};
    const double spacing = group.thickness * (1.0 + group.distanceFactor);
    // Half the index range, so the group's position is the middle of the stack: 4 slices lie at
    // -1.5, -0.5, 0.5 and 1.5 spacings.
    const double centre = 0.5 * static_cast<double>(count - 1);
    // Rounded up, so the last concatenations may get fewer slices or none: 5 slices in 4
    // concatenations give runs of 2, 2, 1 and 0.
    const long perConcatenation = (count + concatenations - 1) / concatenations;

    const double phaseEncodedFOV = group.phaseFOV * (1.0 + prot->kSpace().phaseOversampling);
    const double sliceEncodedThickness =
        prot->is3D() ? group.thickness * (1.0 + prot->kSpace().sliceOversampling) : group.thickness;

    long order[maxSlicePositions];
    sliceAcquisitionOrder(count, prot->sliceSeries().seriesMode, order);
    for (long k = 0; k < count; ++k) {
        // The place along the normal sets the geometry, while k sets the time of measurement and
        // the concatenation.
        const long place = order[k];
        Slice slice;
        slice.position = sum(group.position, scaled(n, (static_cast<double>(place) - centre) * spacing));
        slice.normal = n;
        slice.inPlaneRotation = group.inPlaneRotation;
        slice.thickness = group.thickness;
        slice.readoutFOV = group.readoutFOV;
        slice.phaseFOV = group.phaseFOV;
        sSLICE_POS& position = slices[k];
        position.prep(prot, lim, slice, place);
        position.setAcquisitionIndex(k);
        position.setConcatenation(k / perConcatenation);
        position.setEncodedExtent(phaseEncodedFOV, sliceEncodedThickness);
    }
    return status::ok;
}
