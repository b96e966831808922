/*
 * Works out which slots of a shared-echo cycle a call covers and what they cost in time and
 * energy; it plays no events itself. The segment and slot counts live in the reorder object, which
 * setReorder fills and the mode functions read back, so it has to run before they are asked about
 * a new order. An unknown mode is reported through the return value, with the outputs left
 * untouched.
 */
#include "src/kernels/flow_compensated/SharedEchoCycle.h"

#include "src/kernels/flow_compensated/FCKernelConstants.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double fillEpsilon = 1e-10;
constexpr double raster = 10.0;
constexpr double largestFill_us = 2147483647.0; // saturates where a 32-bit long ends
} // namespace

long roundFillDown(double fill_us)
{
    double x = fill_us;
    const double q = x / raster;
    // The tolerance keeps a value a hair under a raster point from losing a whole step. Others
    // drop to the multiple below: 1237 gives round(123.2) x 10 = 1230.
    if (std::fabs(q - std::round(q)) > fillEpsilon)
        x = raster * std::round((x - raster / 2.0) / raster);
    x = std::clamp(x, 0.0, fc_kernel::maxTime_us);
    // The 0.1 keeps the truncating cast from losing a microsecond to floating-point error.
    const double value = x + 0.1;
    return value >= largestFill_us ? static_cast<long>(largestFill_us) : static_cast<long>(value);
}

void SharedEchoCycle::setReorder(long segmentCount, long slotsHalf)
{
    m_ReorderInfoSharedEcho.setNumber_SEG(segmentCount);
    // Doubling keeps the slot count even, so slots() / 2 splits the cycle exactly.
    m_ReorderInfoSharedEcho.setNumber_RF(2 * slotsHalf);
}

bool SharedEchoCycle::slotRange(MyPhaseType mode, long& start, long& end) const
{
    switch (mode) {
    case PHASE_FULL_CYCLE:
        start = 1;
        end = slots();
        return true;
    case PHASE_FIRST_HALF:
        start = 0;
        end = slots() / 2;
        return true;
    case PHASE_SECOND_HALF:
        start = slots() / 2;
        end = slots();
        return true;
    }
    return false;
}

long SharedEchoCycle::linesOfMode(MyPhaseType mode) const
{
    switch (mode) {
    case PHASE_FULL_CYCLE:
        // Matches the slots of slotRange when S = N - 1, for example 7 segments and 8 slots.
        return segments();
    case PHASE_FIRST_HALF:
    case PHASE_SECOND_HALF:
        return slots() / 2;
    }
    return -1;
}

long SharedEchoCycle::getNoOfReorderIndices() const
{
    if (slots() <= 0)
        return 0;
    // Dividing first counts whole cycles only: 64 indices, 8 slots and 7 segments give 56.
    return m_ReorderInfoSharedEcho.getNoOfReorderIndices() / slots() * segments();
}

bool SharedEchoCycle::duration(MyPhaseType mode, long kernelTime, long spacing, long saturationsPerLine, long encodings,
                               long& result) const
{
    const long lines = linesOfMode(mode);
    if (lines < 0)
        return false;
    const long saturations =
        mode == PHASE_FULL_CYCLE ? saturationsPerLine * segments() : slots() * saturationsPerLine / 2;
    // Four lines with two encodings take seven spacings, then one kernel time.
    result = kernelTime + (lines * encodings - 1) * spacing + encodings * saturations;
    return true;
}

bool SharedEchoCycle::energy(MyPhaseType mode, double perExcitation, long encodings, double& result) const
{
    const double v = static_cast<double>(encodings);
    switch (mode) {
    case PHASE_FULL_CYCLE:
        result = static_cast<double>(segments()) * perExcitation * v;
        return true;
    case PHASE_FIRST_HALF:
    case PHASE_SECOND_HALF:
        result = perExcitation * static_cast<double>(slots()) * 0.5 * v;
        return true;
    }
    return false;
}

long SharedEchoCycle::fillEnd(long kernelTime, long spacing, long outerFill, long innerFill, bool lastLineOfCall,
                              long heartPhase, long phases)
{
    if (outerFill == 0 && innerFill == 0)
        return -1;
    const double outer = static_cast<double>(outerFill);
    if (lastLineOfCall && heartPhase + 1 == phases) {
        // The last heart phase takes up what the rounding cut from the others.
        const double p = static_cast<double>(phases);
        // With 4 phases and a fill of 1235, three get 1230 and the last 4940 - 3690 = 1250.
        return kernelTime + static_cast<long>(p * outer - (p - 1.0) * static_cast<double>(roundFillDown(outer)));
    }
    if (lastLineOfCall)
        return kernelTime + roundFillDown(outer);
    return spacing + roundFillDown(static_cast<double>(innerFill));
}
