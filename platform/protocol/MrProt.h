#pragma once
// The measurement protocol: every value that the operator sets and the sequences read. It is a plain value that copies
// deeply; the host edits and prepares it, and it is the only thing that passes to the controller build.
//
// A new MrProt holds the neutral value of every parameter (switches off, "none" options, one segment, contrast and
// phase, selective excitation, resolutions 1.0, acceleration factors 1); the declared defaults of a sequence are
// applied on top of it by applyDeclaredDefaults (ProtocolDefaults.h).
//
// Units: times in us, lengths in mm, angles in degrees, frequencies in Hz, RR intervals and acquisition windows in ms.

#include "platform/protocol/FieldVisitor.h"
#include "platform/protocol/SeqEnums.h"

#include <array>
#include <string>

constexpr int protocolArraySize = 16; // TE, TR, TI, TD, dwell and flow compensation
constexpr int maxRegionalSats = 8;
constexpr int maxCoilElements = 18;
constexpr int maxFlowEncodings = 4;
constexpr int specialCardLongs = 64;
constexpr int specialCardDoubles = 16;
constexpr int physioSignalCount = 4; // the signals 2, 4, 8 and 16

using ProtocolLongs = std::array<long, protocolArraySize>;
using Vector3 = std::array<double, 3>; // sagittal, coronal, transverse

// k-space and encoding.
struct MrKSpace
{
    long baseResolution = 128;
    long phaseEncodingLines = 128;
    long partitions = 1;
    long imagesPerSlab = 1;
    long dimension = SEQ::DIM_2;
    double phaseResolution = 1.0;
    double sliceResolution = 1.0;
    double phaseOversampling = 0.0;
    double sliceOversampling = 0.0;
    long phasePartialFourier = SEQ::PF_OFF;
    long slicePartialFourier = SEQ::PF_OFF;
    bool ellipticalScanning = false;
    bool asymmetricEcho = false;
    long averagingMode = SEQ::INNER_LOOP;
    long multiSliceMode = SEQ::MSM_INTERLEAVED;
    bool readoutOversampling = true; // the readout is sampled with SeqLim's oversampling factor
    bool dravik = false;             // 3D view-sharing reordering
    long reorderingMode = SEQ::REORDERING_LINEAR;

    // Partitions measured after partial Fourier in the slice direction (ceil of fraction x partitions).
    long partitionsToMeasureWithPFF() const;
};

// Segmented fast imaging.
struct MrFastImaging
{
    long segments = 1;
    long turboFactor = 1; // lines per excitation where a sequence calls its segmentation so
    bool rfSpoiling = false;
};

// Transmit side.
struct MrTxSpec
{
    double flipAngle = 15.0;
    long rfPulseType = SEQ::RF_NORMAL;
    long excitation = SEQ::EXCITATION_SLICE_SELECTIVE;
    std::string nucleus = "1H";
    long tonePulseType = 0; // external 3D excitation shape: type byte
    long tonePulseFlag = 0; // and its flag byte
    long amplitude_V = 0;   // the transmitter's reference amplitude; 0 until adjusted
};

// Receive side: dwell time per oversampled sample, per contrast.
struct MrRxSpec
{
    ProtocolLongs dwellTime_ns{};
    long effDwellTime(int contrast) const { return dwellTime_ns[static_cast<std::size_t>(contrast)]; }
    ProtocolLongs& effDwellTime() { return dwellTime_ns; }
    const ProtocolLongs& effDwellTime() const { return dwellTime_ns; }
};

struct MrGradSpec
{
    long mode = SEQ::GRAD_FAST;
    double gswdMinRiseTime = 0.0; // us per mT/m; 0 takes that of mode 1
};

// One slice group's geometry: its centre, normal and in-plane rotation, thickness (the slab's in 3D), gap and FOVs.
struct MrProtSliceGroup
{
    Vector3 position{0.0, 0.0, 0.0};
    Vector3 normal{0.0, 0.0, 1.0};
    double inPlaneRotation = 0.0; // degrees about the normal
    double thickness = 5.0;
    double distanceFactor = 0.2; // gap between slices in units of the thickness
    double readoutFOV = 300.0;
    double phaseFOV = 300.0;
};

struct MrSliceSeries
{
    long slices = 1; // slabs in 3D
    long concatenations = 1;
    long seriesMode = SEQ::ASCENDING;
    long groups = 1;
};

// A regional saturation band.
struct MrRSat
{
    double thickness = 50.0;
    Vector3 position{0.0, 0.0, 0.0};
    Vector3 normal{1.0, 0.0, 0.0};
    bool quick = false;
};

struct MrPreparations
{
    long fatSuppression = SEQ::FAT_SUPPRESSION_OFF;
    long waterSuppression = SEQ::WATER_SUPPRESSION_NO;
    long fatSatMode = SEQ::FAT_SAT_WEAK;
    double waterExcitationOffset_Hz = 0.0;
    long inversion = SEQ::INVERSION_OFF;
    long saturationRecovery = SEQ::SATREC_NONE;
    bool darkBlood = false;
    bool mtc = false;
    long tagging = SEQ::TAGGING_NONE;
    double gridTagDistance = 8.0;
    double lineTagDistance = 20.0;
    long rsats = 0; // used entries of rsat
    std::array<MrRSat, maxRegionalSats> rsat{};
    long tsats = 0; // travelling saturation: 0 or 1
    double tsatThickness = 40.0;
    double tsatGapToSlice = 10.0;
    long psatMode = SEQ::PSAT_NONE;
    double psatThickness = 50.0;
    double psatGapToSlice = 10.0;

    bool hasTSat() const { return tsats > 0; }
    bool hasLineTag() const { return tagging == SEQ::TAGGING_LINE; }
    bool hasGridTag() const { return tagging == SEQ::TAGGING_GRID; }
};

// The settings of one physiological signal.
struct MrPhysioSignal
{
    long rrInterval_ms = 1000;
    long acquisitionWindow_ms = 1000;
    long triggerDelay_us = 0;
    long triggerPulses = 1;
    long triggerWindow = 5; // percent of the RR interval
    long arrhythmiaDetection = SEQ::AD_NONE;
};

struct MrPhysiology
{
    long signal1 = SEQ::SIGNAL_NONE;
    long method1 = SEQ::METHOD_NONE;
    long signal2 = SEQ::SIGNAL_NONE;
    long method2 = SEQ::METHOD_NONE;
    long phases = 1;
    long rspCompMode = SEQ::RESP_COMP_OFF;
    bool breathHold = false;
    bool cardiacScanWindow = false;
    bool captureCycle = false;
    std::array<MrPhysioSignal, physioSignalCount> signals{};

    // The settings of a signal (2, 4, 8 or 16). Any other signal reads as all zeros and keeps nothing written to it.
    MrPhysioSignal& signal(long physioSignal);
    const MrPhysioSignal& signal(long physioSignal) const;
    // Array index of a signal (2 -> 0, 4 -> 1, 8 -> 2, 16 -> 3), -1 for other values.
    static int indexOf(long physioSignal);
};

struct MrCoilElement
{
    std::string id; // "coil name:element name"; empty when the entry is unused
    long selected = 0;
    long rxChannel = 0;

    // The coil's name: the identifier up to the first ':'.
    std::string coilName() const;
};

struct MrCoilSelect
{
    std::array<MrCoilElement, maxCoilElements> elements{};
};

struct MrPat
{
    long mode = SEQ::PAT_MODE_NONE;
    long accelFactorPE = 1;
    long accelFactor3D = 1;
    long refLinesPE = 0;
    long refLines3D = 0;
    long refScanMode = SEQ::PAT_REF_SCAN_INPLACE;
    // The 'Velda' mode wants two reconstruction switches off and its flag on.
    bool veldaFilter = false;
    bool veldaNormalize = false;
    bool veldaFlag = true;
};

struct MrRecon
{
    long mode = SEQ::RECONMODE_MAGNITUDE;
    bool interpolation2D = false; // doubles the base resolution in the image
    bool phaseCorrection = false;
    bool magnitudeImages = true;
    bool phaseImages = false;
    bool rephasedImage = false;
    long retroGatedImages = 0;
    long multipleSeries = 1; // stored inverted: the option "on" (2) reads 0, "off" (1) reads 1

    bool hasRealPart() const { return (mode & (SEQ::RECONMODE_REAL_PART | SEQ::RECONMODE_REAL_PHASE)) != 0; }
};

// Velocity encodings of phase-contrast flow measurements.
struct MrFlow
{
    long count = 0;
    std::array<double, maxFlowEncodings> venc{};    // cm/s
    std::array<long, maxFlowEncodings> direction{}; // SEQ::FlowDir
    long pcAngioFlowMode = 0;
    long sensitivity = 0;
};

// Sequence-specific entries that travel with the protocol.
struct MrSpecialCard
{
    std::array<long, specialCardLongs> longs{};
    std::array<double, specialCardDoubles> doubles{};
};

class MrProt
{
public:
    MrProt();

    // Times per contrast or index (us).
    ProtocolLongs& te() { return m_te; }
    const ProtocolLongs& te() const { return m_te; }
    ProtocolLongs& tr() { return m_tr; }
    const ProtocolLongs& tr() const { return m_tr; }
    ProtocolLongs& ti() { return m_ti; }
    const ProtocolLongs& ti() const { return m_ti; }
    ProtocolLongs& td() { return m_td; }
    const ProtocolLongs& td() const { return m_td; }
    ProtocolLongs& flowCompensation() { return m_flowCompensation; }
    const ProtocolLongs& flowCompensation() const { return m_flowCompensation; }

    MrKSpace& kSpace() { return m_kSpace; }
    const MrKSpace& kSpace() const { return m_kSpace; }
    MrFastImaging& fastImaging() { return m_fastImaging; }
    const MrFastImaging& fastImaging() const { return m_fastImaging; }
    MrTxSpec& txSpec() { return m_txSpec; }
    const MrTxSpec& txSpec() const { return m_txSpec; }
    MrRxSpec& rxSpec() { return m_rxSpec; }
    const MrRxSpec& rxSpec() const { return m_rxSpec; }
    MrGradSpec& gradSpec() { return m_gradSpec; }
    const MrGradSpec& gradSpec() const { return m_gradSpec; }
    MrProtSliceGroup& sliceGroup() { return m_sliceGroup; }
    const MrProtSliceGroup& sliceGroup() const { return m_sliceGroup; }
    MrSliceSeries& sliceSeries() { return m_sliceSeries; }
    const MrSliceSeries& sliceSeries() const { return m_sliceSeries; }
    MrPreparations& preparations() { return m_preparations; }
    const MrPreparations& preparations() const { return m_preparations; }
    MrPhysiology& physiology() { return m_physiology; }
    const MrPhysiology& physiology() const { return m_physiology; }
    MrCoilSelect& coilSelect() { return m_coilSelect; }
    const MrCoilSelect& coilSelect() const { return m_coilSelect; }
    MrPat& pat() { return m_pat; }
    const MrPat& pat() const { return m_pat; }
    MrRecon& recon() { return m_recon; }
    const MrRecon& recon() const { return m_recon; }
    MrFlow& flow() { return m_flow; }
    const MrFlow& flow() const { return m_flow; }
    MrSpecialCard& specialCard() { return m_specialCard; }
    const MrSpecialCard& specialCard() const { return m_specialCard; }

    // Plain counts and settings.
    long contrasts = 1;
    long averages = 1;
    long repetitions = 0;
    long repetitionsDelayTime = 0; // us between repetitions
    long measPause = 0;            // us
    bool endlessMeasurement = false;
    bool intro = false;
    bool phaseStabilisation = false;
    long adjShim = SEQ::ADJSHIM_TUNEUP;
    long simultaneousExcitation = SEQ::SIMULTANEOUS_EXCITATION_OFF;
    long simultaneousExcitationMode = 1;
    long softwareVersion = 0;
    long sequenceField = 0; // an integer that a sequence marks its protocols with

    // Shorthands.
    long slices() const { return m_sliceSeries.slices; }
    long concatenations() const { return m_sliceSeries.concatenations; }
    long segments() const { return m_fastImaging.segments; }
    long phases() const { return m_physiology.phases; }
    bool is3D() const { return m_kSpace.dimension == SEQ::DIM_3; }
    bool isInterleaved() const { return m_kSpace.multiSliceMode == SEQ::MSM_INTERLEAVED; }
    bool isSequential() const { return m_kSpace.multiSliceMode == SEQ::MSM_SEQUENTIAL; }
    // Sets the slice count of the slice group.
    void resizeSliceGroup(long slices) { m_sliceSeries.slices = slices; }

    // Every field by a stable dotted name ("kSpace.baseResolution", "te", "preparations.rsat.3.thickness", ...), in a
    // fixed order. Reading and writing a protocol through these two gives the same protocol back.
    void visitFields(FieldVisitor& visitor);
    void visitFields(ConstFieldVisitor& visitor) const;

    friend bool operator==(const MrProt& a, const MrProt& b);
    friend bool operator!=(const MrProt& a, const MrProt& b) { return !(a == b); }

private:
    ProtocolLongs m_te{};
    ProtocolLongs m_tr{};
    ProtocolLongs m_ti{};
    ProtocolLongs m_td{};
    ProtocolLongs m_flowCompensation{};
    MrKSpace m_kSpace;
    MrFastImaging m_fastImaging;
    MrTxSpec m_txSpec;
    MrRxSpec m_rxSpec;
    MrGradSpec m_gradSpec;
    MrProtSliceGroup m_sliceGroup;
    MrSliceSeries m_sliceSeries;
    MrPreparations m_preparations;
    MrPhysiology m_physiology;
    MrCoilSelect m_coilSelect;
    MrPat m_pat;
    MrRecon m_recon;
    MrFlow m_flow;
    MrSpecialCard m_specialCard;
};
