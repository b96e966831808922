// The named limits that a sequence declares in fSEQInit, each a limit of the dialog's tag for that parameter.
#include "platform/protocol/SeqLim.h"

#include "platform/protocol/SeqEnums.h"

namespace {

// Increment codes of the resolution limits.
struct IncrementCode
{
    // The number a sequence passes as its increment, matched for equality.
    long code;
    // The step that the limits get in place of the code.
    long step;
};
// The codes that stand for a step of their own. The search runs from the top, so of two entries
// with one code the first would count. A code missing from this table is not refused: its own
// number becomes the step.
constexpr IncrementCode incrementCodes[] = {
    {SEQ::INC_NORMAL, 1},
    {SEQ::INC_BASE2, 64},
};

// Turns the increment argument of the two resolution setters into the step for setNumeric.
// SEQ::INC_BASE2 gives the fixed step 64, not a doubling from value to value.
long stepOfIncrementCode(long code)
{
    for (const IncrementCode& entry : incrementCodes) {
        if (entry.code == code) {
            return entry.step;
        }
    }
    // Any other number is taken as a plain step and returned unchanged. A plain step must not
    // share its number with a listed code, or it would be replaced by that code's step.
    return code;
}

} // namespace

// Only this setter and setPELines translate increment codes. The other setters that take an
// increment hand it on as the step itself, so a SEQ::INC_ code given to them would count as a
// plain number.
void SeqLim::setBaseResolution(long minimum, long maximum, long incrementCode, long defaultValue)
{
    // Index 0 is used for parameters with a single value; the array parameters pass the caller's
    // index instead.
    setNumeric(tags::baseResolution, 0, minimum, maximum, stepOfIncrementCode(incrementCode), defaultValue);
}

// ReorderInfo fails for more than 65536 phase-encoding lines, so a larger maximum would admit
// protocols that cannot be reordered.
void SeqLim::setPELines(long minimum, long maximum, long incrementCode, long defaultValue)
{
    setNumeric(tags::peLines, 0, minimum, maximum, stepOfIncrementCode(incrementCode), defaultValue);
}

// Without parallel acquisition the reordering rounds the measured lines to the segments. With it,
// the measured lines must already be a multiple of them: 60 measured lines suit 4 segments, 62
// make the reordering fail.
void SeqLim::setSegments(long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::segments, 0, minimum, maximum, increment, defaultValue);
}
// The reordering counts partitions in 3D only; a 2D protocol is laid out with one partition
// whatever its value here.
void SeqLim::setPartition(long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::partitions, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setImagesPerSlab(long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::imagesPerSlab, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setContrasts(long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::contrasts, 0, minimum, maximum, increment, defaultValue);
}
// The slice positions multiply the phase FOV by 1 plus the protocol's oversampling, so that field
// is a fraction: 0.5 makes 300 mm span 450 mm.
void SeqLim::setPhaseOversampling(double minimum, double maximum, double increment, double defaultValue)
{
    setNumeric(tags::phaseOversampling, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setSliceOversampling(double minimum, double maximum, double increment, double defaultValue)
{
    setNumeric(tags::sliceOversampling, 0, minimum, maximum, increment, defaultValue);
}
// Fills the tag "bw", while setBandWidth fills "bw_total". The two are kept apart, and neither
// call derives the limits of the other.
void SeqLim::setBandWidthPerPixel(long index, double minimum, double maximum, double increment, double defaultValue)
{
    setNumeric(tags::bandwidth, index, minimum, maximum, increment, defaultValue);
}
void SeqLim::setBandWidth(long index, double minimum, double maximum, double increment, double defaultValue)
{
    setNumeric(tags::totalBandwidth, index, minimum, maximum, increment, defaultValue);
}
// One call covers one index, so a sequence with three echo times calls this for 0, 1 and 2. TR, TI
// and TD work alike.
void SeqLim::setTE(long index, long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::te, index, minimum, maximum, increment, defaultValue);
}
void SeqLim::setTR(long index, long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::tr, index, minimum, maximum, increment, defaultValue);
}
void SeqLim::setTI(long index, long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::ti, index, minimum, maximum, increment, defaultValue);
}
void SeqLim::setTD(long index, long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::td, index, minimum, maximum, increment, defaultValue);
}

// fSUPrepSlicePosArray fails outside 1 to 128 slices, so limits beyond that range admit protocols
// whose slices cannot be prepared.
void SeqLim::setSlices(long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::slices, 0, minimum, maximum, increment, defaultValue);
}
// The minimum has to be at least 1, since fSUPrepSlicePosArray divides the slices by this count
// and fails for less.
void SeqLim::setConcatenations(long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::concatenations, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setSliceThickness(double minimum, double maximum, double increment, double defaultValue)
{
    setNumeric(tags::sliceThickness, 0, minimum, maximum, increment, defaultValue);
}
// The caller gives a range only; there is no step or default to choose, unlike in the other
// setters.
void SeqLim::setSlabThickness(double minimum, double maximum)
{
    // The minimum doubles as the default and the step is 0.0: a range of 20 to 200 is passed on
    // with default 20.
    setNumeric(tags::slabThickness, 0, minimum, maximum, 0.0, minimum);
}
void SeqLim::setSliceDistanceFactor(double minimum, double maximum, double increment, double defaultValue)
{
    setNumeric(tags::distanceFactor, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::set3DPartThickness(double minimum, double maximum, double increment, double defaultValue)
{
    setNumeric(tags::partitionThickness, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setReadoutFOV(double minimum, double maximum, double increment, double defaultValue)
{
    setNumeric(tags::readoutFOV, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setPhaseFOV(double minimum, double maximum, double increment, double defaultValue)
{
    setNumeric(tags::phaseFOV, 0, minimum, maximum, increment, defaultValue);
}

void SeqLim::setFlipAngle(double minimum, double maximum, double increment, double defaultValue)
{
    setNumeric(tags::flipAngle, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setMeasPause(long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::measPause, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setRSats(long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::rsats, 0, minimum, maximum, increment, defaultValue);
}
// Index 0 is fixed, so one thickness range is declared however many saturations setRSats allows.
void SeqLim::setRSatThickness(double minimum, double maximum, double increment, double defaultValue)
{
    setNumeric(tags::rsatThickness, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setTSats(long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::tsats, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setTSatThickness(double minimum, double maximum, double increment, double defaultValue)
{
    setNumeric(tags::tsatThickness, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setTSatGapToSlice(double minimum, double maximum, double increment, double defaultValue)
{
    setNumeric(tags::tsatGap, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setPSatThickness(double minimum, double maximum, double increment, double defaultValue)
{
    setNumeric(tags::psatThickness, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setPSatGapToSlice(double minimum, double maximum, double increment, double defaultValue)
{
    setNumeric(tags::psatGap, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setGridTagDistance(double minimum, double maximum, double increment, double defaultValue)
{
    setNumeric(tags::gridTagDistance, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setLineTagDistance(double minimum, double maximum, double increment, double defaultValue)
{
    setNumeric(tags::lineTagDistance, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setAverages(long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::averages, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setRepetitions(long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::repetitions, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setRepetitionsDelayTime(long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::repetitionsDelay, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setPhases(long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::phases, 0, minimum, maximum, increment, defaultValue);
}
// With parallel acquisition on, ReorderInfo fails for a factor below 1; a factor of 1 measures
// every line and drops the reference lines.
void SeqLim::setAccelFactorPE(long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::accelFactorPE, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setRefLinesPE(long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::refLinesPE, 0, minimum, maximum, increment, defaultValue);
}
// One velocity range is declared under index 0, whatever count setNoOfVelocities allows.
void SeqLim::setVelocity(double minimum, double maximum, double increment, double defaultValue)
{
    setNumeric(tags::velocity, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setNoOfVelocities(long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::noOfVelocities, 0, minimum, maximum, increment, defaultValue);
}
void SeqLim::setRetroGatedImages(long minimum, long maximum, long increment, long defaultValue)
{
    setNumeric(tags::retroGatedImages, 0, minimum, maximum, increment, defaultValue);
}
