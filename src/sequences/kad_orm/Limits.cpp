// fSEQInit: the limits and defaults of every parameter the sequence offers, its texts and the identifiers of its
// blocks; on the host also its dialog and the site's limit of reconstruction blocks.

#include "src/sequences/kad_orm/Limits.h"

#include "src/acquisition/LimitValues.h"
#include "src/sequences/kad_orm/Globals.h"
#include "src/sequences/kad_orm/HostDialog.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SeqLimTags.h"
#include "platform/system/EntryPoints.h"
#include "platform/system/HardwareProxies.h"
#include "src/common/Trace.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

// Printed at the head of each trace line of this file, so the log shows which entry point wrote
// it.
constexpr const char* functionName = "fSEQInit";
constexpr const char* sourcePath = "src/sequences/kad_orm/Limits.cpp";
constexpr const char* sequenceOwner = "Time-of-flight angiography";
constexpr const char* externalPulseFile = "%MEASDAT%/extrf.dat";

// This bit alone gives the dump of the debug mask; the build line needs entryTraceBit as well. A
// mask of 0x100 therefore writes only the dump, and 0x101 writes both.
constexpr unsigned long initTraceBit = 0x100;
constexpr unsigned long entryTraceBit = 0x1;

// A nominal field strictly below this counts as low field. fSEQInit tests it once and hands the
// result on, so that the choice of fat suppression and the bandwidth range cannot disagree.
constexpr double lowFieldLimit_T = 0.5;
constexpr double smallestFov_mm = 85.0;

constexpr const char* hintLines[] = {
    "  Application: Multi slab time-of-flight angiography.",
    "       Basics: Gradient echo; RF tone pulses; flow compensation in read and",
    "               slice direction; lower bandwidth for 512/1024 points in read",
    "               direction; interpolation in slice select to speed up imaging time.",
};
// Pads the hint lines to a common width. The format pads but does not cut: a padded line takes 81
// characters, a newline and the terminator, 83 of the 128 in hint()'s buffer. A text of 127
// characters or more would lose its newline there.
constexpr int hintLineWidth = 81;

std::string hint()
{
    std::string text = "\n";
    for (const char* line : hintLines) {
        char padded[128];
        std::snprintf(padded, sizeof padded, "%-*s\n", hintLineWidth, line);
        text += padded;
    }
    // Date and time are those of the compilation of this source file, so a change elsewhere that
    // does not recompile it leaves the text as it was.
    text += std::string("        Build: ") + __DATE__ + "   " + __TIME__ + "\n";
    return text;
}

void traceEntry(const SeqLim& lim)
{
    const unsigned long mask = lim.getSeqDebugMode();
    if ((mask & (initTraceBit | entryTraceBit)) == (initTraceBit | entryTraceBit))
        SEQ_TRACE_INFO("%s: time-of-flight angiography, built %s %s", functionName, __DATE__, __TIME__);
    if ((mask & initTraceBit) != 0) {
        char bits[33];
        // Highest bit first: index 0 holds bit 31 and index 31 holds bit 0, so 0x101 shows ones at
        // indices 23 and 31. Bits above 31 of a wider long appear only in the hexadecimal value.
        for (int i = 0; i < 32; ++i)
            bits[i] = (mask >> (31 - i)) & 1 ? '1' : '0';
        bits[32] = '\0';
        SEQ_TRACE_INFO("%s: DebugMask = 0x%08lx = %s\n", functionName, mask, bits);
    }
}

void setResolution(SeqLim& lim)
{
    lim.setAllowedFrequency(3200000, 130850000);
    lim.setRequiredGradAmpl(1.0);
    lim.setRequiredGradSlewRate(1.0);
    lim.setGradients(SEQ::GRAD_FAST, SEQ::GRAD_NORMAL, SEQ::GRAD_WHISPER, SEQ::GRAD_FAST_GSWD_RISETIME,
                     SEQ::GRAD_NORMAL_GSWD_RISETIME, SEQ::GRAD_WHISPER_GSWD_RISETIME);
    lim.setBaseResolution(256, 1024, SEQ::INC_BASE2, 256);
    // One set of limits serves both in-plane directions; its upper end depends on the gradient
    // coil's largest field of view, so it can differ between systems.
    const FieldOfViewLimits fov =
        fieldOfViewLimits(static_cast<double>(AccMeasPerm::getInstance().get_flGCFoVMax()), smallestFov_mm);
    lim.setReadoutFOV(fov.minimum, fov.maximum, 1.0, fov.defaultValue);
    lim.setPhaseFOV(fov.minimum, fov.maximum, 1.0, fov.defaultValue);
    // The numeric ranges read smallest, largest, step, default. TE, TR, TD and the bandwidth put
    // an index in front: this TE has index 0 and runs from 1000 to 20000 us in steps of 10, with
    // 10000 as default.
    lim.setTE(0, 1000, 20000, 10, 10000);
    lim.setContrasts(1, 1, 0, 1);
    lim.setInversion(SEQ::INVERSION_OFF, 0, 0);
    lim.setTR(0, 2000, 2000000, 100, 2000);
    lim.setConcatenations(1, 128, 1, 1);
    lim.setSlices(1, 128, 1, 1);
    lim.setSliceThickness(0.5, 10.0, 0.5, 5.0);
    // Slabs overlap: the distance factor runs from -1 in hundredths.
    lim.setSliceDistanceFactor(-1.0, 8.0, 0.01, -0.5);
    lim.setMultiSliceMode(SEQ::MSM_SEQUENTIAL, 0, 0);
    lim.setSliceSeriesMode(SEQ::ASCENDING, SEQ::DESCENDING, 0);
    lim.enableSliceShift();
    lim.disableMSMA();
    lim.enableOffcenter();
    lim.setAllowedSliceOrientation(4);
    lim.setPhaseOversampling(0.0, 1.0, 0.01, 0.0);
    lim.setPELines(32, 1024, SEQ::INC_SINGLE, 256);
    // Each partial Fourier setting offered here or for the slice direction needs a row in
    // partialFourierFractions of the preparation; its reorder step refuses a setting it cannot
    // find there.
    lim.setPhasePartialFourierFactor(SEQ::PF_6_8, SEQ::PF_7_8, SEQ::PF_OFF, 0, 0);
    lim.setDimension(SEQ::DIM_3, SEQ::DIM_2, 0);
    lim.setPartition(8, 256, 2, 32);
    // In 3D the preparation asks for a distance factor of at most -3 / images. The defaults pass:
    // 32 images need about -0.094 or less and the default factor is -0.5. At 8 images the bound is
    // already -0.375.
    lim.setImagesPerSlab(8, 512, 2, 32);
    lim.setSlabThickness(5.0, 100.0);
    lim.setSliceOversampling(0.0, 1.0, 0.01, 0.0);
    lim.set3DPartThickness(0.1, 5.0, 0.01, 2.0);
    lim.setSlicePartialFourierFactor(SEQ::PF_6_8, SEQ::PF_7_8, SEQ::PF_OFF, 0, 0);
    lim.setMinSliceResolution(0.63);
    lim.setEllipticalScanning(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setDisplayMode(tags::elliptical, displayHidden);
    lim.setPATMode(SEQ::PAT_MODE_NONE, SEQ::PAT_MODE_VELDA, SEQ::PAT_MODE_LINES);
    lim.setRefScanMode(SEQ::PAT_REF_SCAN_INPLACE, 0, 0, 0);
    lim.setAccelFactorPE(2, 4, 1, 2);
    lim.setRefLinesPE(2, 256, 1, 24);
    lim.setTD(0, 0, 30000000, 1, 0);
}

void setPreparations(SeqLim& lim, bool lowField)
{
    lim.setAverages(1, 32, 1, 1);
    lim.setRepetitions(0, 512, 1, 0);
    lim.setRepetitionsDelayTime(0, 2100000000, 100000, 0);
    lim.setIntro(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setAveragingMode(SEQ::INNER_LOOP, SEQ::OUTER_LOOP);
    lim.setRSats(0, 6, 1, 0);
    lim.setRSatThickness(3.0, 150.0, 1.0, 50.0);
    lim.setPSatMode(SEQ::PSAT_NONE, SEQ::PSAT_SINGLE_REG, SEQ::PSAT_DOUBLE_REG, 0, 0);
    lim.setPSatThickness(3.0, 150.0, 1.0, 50.0);
    lim.setPSatGapToSlice(5.0, 50.0, 1.0, 10.0);
    lim.setTSats(0, 1, 1, 0);
    lim.setTSatThickness(3.0, 150.0, 1.0, 40.0);
    lim.setTSatGapToSlice(0.0, 50.0, 1.0, 10.0);
    // A 0 fills an unused slot, so low field offers only off and fat saturation. Since
    // checkSlabRules refuses fat saturation in 3D, water excitation is the one active choice left
    // to a slab protocol, and at low field there is none.
    lim.setFatSuppression(SEQ::FAT_SUPPRESSION_OFF, SEQ::FAT_SATURATION, lowField ? 0L : long{SEQ::WATER_EXCITATION}, 0,
                          0, 0, 0);
    // Water saturation can be chosen here but holds for 2D only; checkSlabRules refuses it in 3D.
    lim.setWaterSuppression(SEQ::WATER_SUPPRESSION_NO, SEQ::WATER_SATURATION, 0, 0);
    lim.setMTC(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setDarkBlood(SEQ::SWITCH_OFF, 0);
    lim.setFlowCompensation(0, SEQ::FLOW_COMPENSATION_READ_SLICE, SEQ::FLOW_COMPENSATION_NO,
                            SEQ::FLOW_COMPENSATION_READ, SEQ::FLOW_COMPENSATION_SLICE);
}

// The physiological modes the kernel can play: no signal, triggering on any signal, and gating on the breath, which
// the host offers only while its debug key asks for it.
struct OfferedPhysioMode
{
    // Compared bit by bit with the protocol's signal, whereas the method must match exactly. The
    // entry without a signal therefore matches only if its constant carries a bit of its own.
    long signalMask;
    long method;
    bool needsGatingKey;
};
// Read twice: setPhysiologyAndPulses offers the rows, and isPlayablePhysioMode accepts protocols
// by them. The second ignores needsGatingKey, so a stored protocol with respiratory gating still
// prepares where the dialog does not offer it. A new row is offered and accepted at once, so the
// kernel must be able to play it.
constexpr OfferedPhysioMode physioModes[] = {
    {SEQ::SIGNAL_NONE, SEQ::METHOD_NONE, false},
    {SEQ::SIGNAL_CARDIAC, SEQ::METHOD_TRIGGERING, false},
    {SEQ::SIGNAL_RESPIRATION, SEQ::METHOD_TRIGGERING, false},
    {SEQ::SIGNAL_RESPIRATION, SEQ::METHOD_GATING, true},
};

void setPhysiologyAndPulses(SeqLim& lim, bool lowField)
{
    for (const OfferedPhysioMode& mode : physioModes)
        if (!mode.needsGatingKey || bRespGatingAllowed)
            lim.addPhysioMode(mode.signalMask, mode.method, 1, 1);
    lim.setPhases(1, 1, 1, 1);
    lim.setCardiacScanWindowDialog(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    // Offered for the protocol; the tone pulse follows the protocol's tone-pulse settings, not this choice.
    lim.setFlowSensitivity(1, 2, 4);
    lim.setFlipAngle(1.0, 90.0, 1.0, 20.0);
    lim.setExtSrfFilename(externalPulseFile);
    lim.setRFSpoiling(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    // The default of 78 lies in both ranges, 16 to 130 at low field and 65 to 1560 otherwise, so
    // one default serves either.
    lim.setBandWidthPerPixel(0, lowField ? 16.0 : 65.0, lowField ? 130.0 : 1560.0, 1.0, 78.0);
    lim.setAsymmetricEcho(SEQ::SWITCH_ON, 0);
    lim.set2DInterpolation(SEQ::SWITCH_OFF, SEQ::SWITCH_ON);
    lim.setReconstructionMode(SEQ::RECONMODE_MAGNITUDE, 0, 0, 0, 0);
    lim.setMultipleSeries(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    mySeqLoop.initRegistryEntries();
    lim.setAdjShim(SEQ::ADJSHIM_TUNEUP, SEQ::ADJSHIM_STANDARD, 0, 0, 0, 0);
}

void nameBlocks()
{
    // The bands are numbered from 1, ToF1 for RSat[0]. snprintf cuts a name that would not fit
    // into identSize, so the buffer cannot overflow.
    for (int i = 0; i < regionalSaturationCount; ++i) {
        char ident[SeqBuildBlock::identSize];
        std::snprintf(ident, sizeof ident, "ToF%1d", i + 1);
        RSat[i].setIdent(ident);
    }
    CSatFat.setIdent("ToFFS");
    CSatWat.setIdent("ToFWS");
    MSat.setIdent("ToFMS");
    TSat.setIdent("ToFTS");
    OscBit.setIdent("Osc0");
    OscBit.setDuration(sSYNC_OSC::defaultDuration_us);
}

// The largest entry of an ascending table at or below v; v itself below the table.
template <std::size_t N> double nextSmaller(const double (&table)[N], double v)
{
    // Searching from the top makes the first hit the largest one. With the field of view table 200
    // gives 180, 180 stays 180, and 50, below all entries, comes back unchanged.
    for (auto entry = std::rbegin(table); entry != std::rend(table); ++entry)
        if (*entry <= v)
            return *entry;
    return v;
}

// Both tables must stay in ascending order, because nextSmaller stops at the first entry from the
// end that fits.
constexpr double fovTable_mm[] = {60.0, 120.0, 180.0, 280.0};
constexpr double thicknessTable_mm[] = {2.0, 3.0, 5.1, 10.1, 20.0, 70.0};

} // namespace

bool isPlayablePhysioMode(long signal, long method)
{
    return std::any_of(std::begin(physioModes), std::end(physioModes), [&](const OfferedPhysioMode& mode) {
        return (mode.signalMask & signal) != 0 && mode.method == method;
    });
}

// Every slice of the protocol has the geometry of its slice group, so the first slice in acquisition order has it too.
double getNextSmallerReadoutFOV(MrProt* prot)
{
    return nextSmaller(fovTable_mm, prot->sliceGroup().readoutFOV);
}

double getNextSmallerPhaseFOV(MrProt* prot)
{
    return nextSmaller(fovTable_mm, prot->sliceGroup().phaseFOV);
}

double getNextSmallerThickness(MrProt* prot)
{
    return nextSmaller(thicknessTable_mm, prot->sliceGroup().thickness);
}

// In 3D the table is applied to one partition, not to the slab: 80 mm in 32 partitions is 2.5 mm
// and gives 2.0. The caller has to multiply by the partitions again to get a slab thickness.
double getNextSmallerPartitionThickness(MrProt* prot)
{
    const double partitions = prot->is3D() ? static_cast<double>(prot->kSpace().partitions) : 1.0;
    return nextSmaller(thicknessTable_mm, prot->sliceGroup().thickness / partitions);
}

extern "C" SEQ_EXPORT Status fSEQInit(SeqLim* lim)
{
    traceEntry(*lim);
    // The regional bands have to be in mySBBList before the preparation calls prepSBBAll on that
    // list.
    for (SeqBuildBlockRSat& band : RSat)
        band.addToSBBList(&mySBBList);
    lim->setMyOrigFilename(sourcePath);
    lim->setSequenceOwner(sequenceOwner);
    lim->setSequenceHintText(hint());
    const bool lowField = theMSU().getNominalB0() < lowFieldLimit_T;
    setResolution(*lim);
    setPreparations(*lim, lowField);
    setPhysiologyAndPulses(*lim, lowField);
    nameBlocks();
    // The kernel callback plays the oscillator bit itself.
    mySeqLoop.setPerformOscBit(false);
    // This is no template, so the compiler checks the branch in every build: initialiseHost must
    // be declared everywhere, though only the host needs its definition.
    if constexpr (build::isHost)
        return initialiseHost(*lim);
    return status::ok;
}
