/*
 * Turns operator input into slice geometry. For the control, receiveMouseData checks and stores a
 * position record, and calcAndSetNewOrientation later applies it to the first slice; the
 * new-position flag links the two, so records arriving in between replace one another and only the
 * last is played. Both init and an active prep drop a pending record. Separately,
 * sRTSlice_Pos::prep builds a slice from a rotation matrix and the protocol's first slice group.
 */
#include "platform/loops/RealTimeControl.h"

#include "platform/loops/RealTimeSlice.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SEQData.h"
#include "platform/protocol/SlicePos.h"

#include <cmath>

namespace {

// A position record: centre (3 values, mm), normal (3) and in-plane rotation (degrees).
constexpr std::size_t positionValues = 7;
constexpr double radiansToDegrees = 180.0 / 3.14159265358979323846;
constexpr double degreesToRadians = 1.0 / radiansToDegrees;
constexpr double minimumNormalLength = 1e-6;
// A matrix whose columns are further than this from orthonormal is no rotation.
constexpr double rotationTolerance = 1e-3;

double dot(const Vector3& a, const Vector3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vector3 column(const double (*m)[3], int c)
{
    return {m[0][c], m[1][c], m[2][c]};
}
Vector3 column(const sROT_MATRIX& m, int c)
{
    return {m.dMat[0][c], m.dMat[1][c], m.dMat[2][c]};
}

bool isRotation(const double (*m)[3])
{
    // Compares each pair of columns with the identity: 1 for a column with itself, 0 for two
    // different ones.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            if (std::fabs(dot(column(m, a), column(m, b)) - (a == b ? 1.0 : 0.0)) > rotationTolerance)
                return false;
    const Vector3 x = column(m, 0);
    const Vector3 y = column(m, 1);
    const Vector3 z = column(m, 2);
    const Vector3 xy{x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
    // Orthonormal columns may still form a mirror image; the triple product is near +1 for a
    // rotation and near -1 for a reflection, which is refused.
    return dot(xy, z) > 0.0;
}

} // namespace

bool sRTSlice_Pos::prep(GradientPeRoSlVec& shift, double (*pdMatrix)[3], MrProt* pProt)
{
    if (!pdMatrix || !pProt || !isRotation(pdMatrix))
        return false;
    const MrProtSliceGroup& group = pProt->sliceGroup();
    const Vector3 normal = column(pdMatrix, 2);
    // The in-plane rotation that turns the unrotated phase direction of this normal into the matrix's.
    const sROT_MATRIX unrotated = sSLICE_POS::rotationFor(normal, 0.0);
    const Vector3 phase = column(pdMatrix, 0);
    // Projects the matrix's phase column onto the unrotated phase and read directions. A phase
    // column equal to the unrotated read direction gives atan2(1, 0), which is 90 degrees.
    const double angle =
        std::atan2(dot(phase, column(unrotated, 1)), dot(phase, column(unrotated, 0))) * radiansToDegrees;
    Slice slice;
    slice.normal = normal;
    slice.inPlaneRotation = angle;
    slice.thickness = group.thickness;
    slice.readoutFOV = group.readoutFOV;
    slice.phaseFOV = group.phaseFOV;
    // The shift is given along the slice's own axes, so each component is multiplied by its matrix
    // column before it is added to the protocol's position in magnet coordinates.
    for (int axis = 0; axis < 3; ++axis)
        slice.position[static_cast<std::size_t>(axis)] = group.position[static_cast<std::size_t>(axis)] +
                                                         pdMatrix[axis][0] * shift.dPE + pdMatrix[axis][1] * shift.dRO +
                                                         pdMatrix[axis][2] * shift.dSL;
    return sSLICE_POS::prep(pProt, nullptr, slice, 0);
}

bool RealTimeControl::init(SeqLim* /*pLim*/)
{
    m_bNewPosition = false;
    m_bSwapped = false;
    return true;
}

bool RealTimeControl::prep(MrProt* pProt, SeqLim* /*pLim*/, SeqExpo* /*pExpo*/, sSLICE_POS* pSlcPos)
{
    // An inactive control returns before the pointer check, so it accepts null arguments and
    // leaves its flags alone.
    if (!m_bRealTime)
        return true;
    if (!pProt || !pSlcPos)
        return false;
    m_bNewPosition = false;
    m_bSwapped = false;
    return true;
}

bool RealTimeControl::receiveMouseData(SEQData* pData)
{
    if (!m_bRealTime)
        return true;
    if (!pData || pData->getCount() < positionValues)
        return false;
    // Values go into a local array first, so a record refused halfway leaves the last stored
    // position and its flag untouched. Values beyond the seventh are ignored.
    double values[positionValues];
    for (std::size_t i = 0; i < positionValues; ++i) {
        values[i] = pData->getValue(i);
        if (!std::isfinite(values[i]))
            return false;
    }
    const double length = std::sqrt(values[3] * values[3] + values[4] * values[4] + values[5] * values[5]);
    // A normal of almost no length has no direction, and dividing by it below would give useless
    // or infinite components.
    if (length < minimumNormalLength)
        return false;
    for (int axis = 0; axis < 3; ++axis) {
        m_adPosition[axis] = values[axis];
        // The device's normal need not have unit length: (0, 0, 2) is stored as (0, 0, 1).
        m_adNormal[axis] = values[3 + axis] / length;
    }
    m_dInPlaneRotation = values[6];
    m_bNewPosition = true;
    return true;
}

// Applies the last received position to the first slice. The readout counts as swapped when the in-plane rotation
// turns it closer to the unrotated phase direction than to its own.
bool RealTimeControl::calcAndSetNewOrientation(MrProt* /*pProt*/, SeqLim* /*pLim*/, sSLICE_POS* pSlcPos,
                                               sREADOUT* /*pADC*/)
{
    // With nothing new to apply, the slice and the swapped state stay as the last applied position
    // left them.
    if (!m_bRealTime || !m_bNewPosition)
        return true;
    if (!pSlcPos)
        return false;
    pSlcPos[0].setPosition({m_adPosition[0], m_adPosition[1], m_adPosition[2]});
    pSlcPos[0].setOrientation({m_adNormal[0], m_adNormal[1], m_adNormal[2]}, m_dInPlaneRotation);
    const double angle = m_dInPlaneRotation * degreesToRadians;
    // Absolute values make opposite directions equal: 30 degrees gives 0.5 against 0.87, not
    // swapped; 60 and 120 degrees both give 0.87 against 0.5, swapped.
    m_bSwapped = std::fabs(std::sin(angle)) > std::fabs(std::cos(angle));
    // Cleared only after the slice has been set, so a call that failed for lack of slices keeps
    // the position pending.
    m_bNewPosition = false;
    return true;
}
