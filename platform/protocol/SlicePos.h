#pragma once
// Slice positions. Each slice has a rotation matrix R that turns the logical axes into magnet axes:
// magnet = R x (phase, read, slice), R[row][column], so column 0 is the phase direction, column 1 the read direction
// and column 2 the slice direction in (sagittal, coronal, transverse) coordinates. The slice direction is the normal;
// (phase, read, slice) is right-handed, read = slice x phase.
//
// The phase direction of an unrotated slice follows its main orientation (the largest component of the normal; ties go
// to transverse, then coronal): anterior-posterior for transverse and sagittal slices, left-right for coronal ones,
// projected into the slice plane. The in-plane rotation turns phase and read about the normal.

#include "platform/protocol/MrProt.h"
#include "platform/protocol/RotationMatrix.h"
#include "platform/system/Status.h"

class SeqLim;

constexpr int maxSlicePositions = 128;

// One slice (or slab) as the protocol describes it.
struct Slice
{
    Vector3 position{0.0, 0.0, 0.0};
    Vector3 normal{0.0, 0.0, 1.0};
    double inPlaneRotation = 0.0;
    double thickness = 5.0;
    double readoutFOV = 300.0;
    double phaseFOV = 300.0;
};

class sSLICE_POS
{
public:
    sSLICE_POS() = default;

    // Takes the slice's geometry and computes its rotation matrix; `sliceIndex` is its place along the normal.
    bool prep(MrProt* prot, SeqLim* lim, const Slice& slice, long sliceIndex);

    const sROT_MATRIX& getROTMatrix() const { return m_sROT_MATRIX; }
    // The same, as the event blocks take it.
    sROT_MATRIX* getROT_MATRIX() { return &m_sROT_MATRIX; }
    const sROT_MATRIX* getROT_MATRIX() const { return &m_sROT_MATRIX; }
    const Vector3& getPosition() const { return m_slice.position; }
    const Vector3& getNormal() const { return m_slice.normal; }
    double getThickness() const { return m_slice.thickness; }
    const Slice& getSlice() const { return m_slice; }

    // The centre's offsets along the slice's own axes (mm).
    double getSliceShift() const { return dotColumn(2); }
    double getPhaseOffCenter() const { return dotColumn(0); }
    double getReadOffCenter() const { return dotColumn(1); }

    // What the encodings span (mm): the phase FOV with its oversampling, and in 3D the slab with its oversampling
    // (in 2D the slice thickness).
    double getPhaseEncodedFOV() const { return m_dPhaseEncodedFOV; }
    double getSliceEncodedThickness() const { return m_dSliceEncodedThickness; }
    void setEncodedExtent(double phaseEncodedFOV, double sliceEncodedThickness)
    {
        m_dPhaseEncodedFOV = phaseEncodedFOV;
        m_dSliceEncodedThickness = sliceEncodedThickness;
    }

    // Place along the normal (0 = lowest), place in the acquisition order, and the concatenation that measures it.
    long getSliceIndex() const { return m_lSliceIndex; }
    void setSliceIndex(long index) { m_lSliceIndex = index; }
    long getAcquisitionIndex() const { return m_lAcquisitionIndex; }
    void setAcquisitionIndex(long index) { m_lAcquisitionIndex = index; }
    long getConcatenation() const { return m_lConcatenation; }
    void setConcatenation(long concatenation) { m_lConcatenation = concatenation; }

    // Moves the slice and recomputes the matrix from its normal and in-plane rotation.
    void setPosition(const Vector3& position) { m_slice.position = position; }
    void setOrientation(const Vector3& normal, double inPlaneRotation);

    // The rotation for a normal and in-plane rotation (degrees). A zero normal gives the transverse one.
    static sROT_MATRIX rotationFor(const Vector3& normal, double inPlaneRotation);

private:
    // The position along one column of the matrix. Inline: the frequency/phase events ask for three offsets every
    // repetition.
    double dotColumn(int column) const
    {
        double result = 0.0;
        for (int row = 0; row < 3; ++row) {
            result += m_slice.position[static_cast<std::size_t>(row)] * m_sROT_MATRIX.dMat[row][column];
        }
        return result;
    }

    Slice m_slice;
    sROT_MATRIX m_sROT_MATRIX;
    long m_lSliceIndex = 0;
    long m_lAcquisitionIndex = 0;
    long m_lConcatenation = 0;
    double m_dPhaseEncodedFOV = 300.0;
    double m_dSliceEncodedThickness = 5.0;
};

// The slice positions of a protocol in acquisition order: asSLC[k] is the k-th slice measured. Slices sit along the
// normal, centred on the slice group's position, one thickness x (1 + distance factor) apart (slabs alike in 3D).
// The order is ascending, descending or interleaved (0, 2, .., 1, 3 for an odd count; 1, 3, .., 0, 2 for an even one);
// the concatenations take consecutive runs of ceil(slices / concatenations) of that order. Each position also carries
// the extent of its encodings.
// Fails with 0xEE14000D for no slices, more than 128, or no concatenations.
Status fSUPrepSlicePosArray(MrProt* prot, SeqLim* lim, sSLICE_POS* slices);

// The acquisition order of `count` slices for a series mode: order[k] = place along the normal of the k-th measured.
void sliceAcquisitionOrder(long count, long seriesMode, long* order);

// The element of the first `count` slice positions that lies at `place` along the normal; -1 when none does.
long slicePositionAt(const sSLICE_POS* slices, long count, long place);
