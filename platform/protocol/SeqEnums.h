#pragma once
// The option codes of the protocol. Each kind is its own enumeration so that an option list reads as what it offers;
// the values are the protocol's numbers, which stored protocols and the dialog's option lists rely on. 0 always marks
// an unused slot of an option list.

namespace SEQ {

enum Switch : long
{
    SWITCH_OFF = 1,
    SWITCH_ON = 2,
};

enum Dimension : long
{
    DIM_1 = 1,
    DIM_2 = 2,
    DIM_3 = 4,
};

enum MultiSliceMode : long
{
    MSM_SEQUENTIAL = 1,
    MSM_INTERLEAVED = 2,
    MSM_SINGLESHOT = 4,
};

enum SeriesMode : long
{
    ASCENDING = 1,
    DESCENDING = 2,
    INTERLEAVED = 4,
};

enum AveragingMode : long
{
    INNER_LOOP = 1,
    OUTER_LOOP = 2,
};

// The order of the lines within a segmented shot.
enum ReorderingMode : long
{
    REORDERING_LINEAR = 1,
    REORDERING_CENTRIC = 2,
};

// 1, 2, 4: falling performance; + 16: the same mode with the GSWD values.
enum Gradients : long
{
    GRAD_FAST = 1,
    GRAD_NORMAL = 2,
    GRAD_WHISPER = 4,
    GRAD_FAST_GSWD_RISETIME = 17,
    GRAD_NORMAL_GSWD_RISETIME = 18,
    GRAD_WHISPER_GSWD_RISETIME = 20,
};

enum GradientAxis : long
{
    AXIS_PHASE = 1,
    AXIS_READOUT = 2,
    AXIS_SLICE = 4,
};

enum FlowCompensation : long
{
    FLOW_COMPENSATION_NO = 1,
    FLOW_COMPENSATION_READ_SLICE = 2,
    FLOW_COMPENSATION_READ = 4,
    FLOW_COMPENSATION_SLICE = 8,
};

enum ExcitationPulse : long
{
    EXCITATION_SLICE_SELECTIVE = 1,
    EXCITATION_VOLUME_SELECTIVE = 2, // non-selective
};

enum RFPulseType : long
{
    RF_FAST = 1,
    RF_NORMAL = 2,
    RF_LOW_SAR = 4,
};

enum FatSuppression : long
{
    FAT_SATURATION = 1,
    WATER_EXCITATION = 2, // 1-2-1
    FAT_SUPPRESSION_OFF = 4,
    FAT_SATURATION_QUICK = 8,
    WATER_EXCITATION_FAST = 16, // 1-1
};

enum WaterSuppression : long
{
    WATER_SATURATION = 1,
    FAT_EXCITATION = 2,
    WATER_SUPPRESSION_NO = 4,
    WATER_SATURATION_QUICK = 8,
};

enum FatSatMode : long
{
    FAT_SAT_WEAK = 1,
    FAT_SAT_STRONG = 2,
};

enum Inversion : long
{
    SLICE_SELECTIVE = 1,
    VOLUME_SELECTIVE = 2,
    INVERSION_OFF = 4,
};

enum SaturationRecovery : long
{
    SATREC_NONE = 1,
    SATREC_SLICE_SELECTIVE = 2,
    SATREC_VOLUME_SELECTIVE = 4,
};

enum Tagging : long
{
    TAGGING_NONE = 1,
    TAGGING_GRID = 2,
    TAGGING_LINE = 4,
};

enum RSatMode : long
{
    RSAT_REG = 1,
    RSAT_QUICK = 2,
};

enum PSatMode : long
{
    PSAT_NONE = 1,
    PSAT_SINGLE_REG = 2,
    PSAT_DOUBLE_REG = 4,
    PSAT_SINGLE_QUICK = 8,
    PSAT_DOUBLE_QUICK = 16,
};

// Partial Fourier: 16 off, 8 = 7/8, 4 = 6/8, 2 = 5/8, 1 = 4/8.
enum PartialFourierFactor : long
{
    PF_HALF = 1,
    PF_5_8 = 2,
    PF_6_8 = 4,
    PF_7_8 = 8,
    PF_OFF = 16,
};

enum PATSelMode : long
{
    PAT_MODE_NONE = 1,
    PAT_MODE_LINES = 2,
    PAT_MODE_VELDA = 3,
};

enum PATRefScanMode : long
{
    PAT_REF_SCAN_UNDEFINED = 1,
    PAT_REF_SCAN_INPLACE = 2,
    PAT_REF_SCAN_EXTRA = 4,
};

// Signals are bits: 1 none, 2, 4 and 8 the cardiac signals, 16 respiration.
enum PhysioSignal : long
{
    SIGNAL_NONE = 1,
    SIGNAL_EKG = 2,
    SIGNAL_PULSE = 4,
    SIGNAL_EXT = 8,
    SIGNAL_CARDIAC = 14, // 2, 4 and 8 together, as the limits admit them
    SIGNAL_RESPIRATION = 16,
};

enum PhysioMethod : long
{
    METHOD_NONE = 1,
    METHOD_TRIGGERING = 2,
    METHOD_GATING = 4,
    METHOD_RETROGATING = 8,
};

enum RspCompMode : long
{
    RESP_COMP_OFF = 4,
    RESP_COMP_BREATH_HOLD = 16,
};

enum ArrhythmiaDetection : long
{
    AD_NONE = 1,
    AD_TIMEBASED = 2,
    AD_PATTERNBASED = 4,
};

// The preparation context of SeqLim.
enum PrepContext : long
{
    PREP_CONTEXT_NORMAL = 0,
    PREP_CONTEXT_BINARY_SEARCH = 1,
    PREP_CONTEXT_MAY_CHANGE_PROTOCOL = 2,
    PREP_CONTEXT_TIME_ESTIMATE = 8,
};

enum Direction : long
{
    DIR_ASCENDING = 1,
    DIR_DESCENDING = 2,
};

// Flow-encoding axis of a phase-contrast encoding; 16 is the reference without encoding.
enum FlowDir : long
{
    FLOW_DIR_PHASE = 1,
    FLOW_DIR_READ = 2,
    FLOW_DIR_SLICE = 4,
    FLOW_DIR_NONE = 16,
};

// Display direction of a flow encoding as the image shows it.
enum FlowDirDisplay : long
{
    FLOW_DIR_R_TO_L = 1,
    FLOW_DIR_L_TO_R = 2,
    FLOW_DIR_A_TO_P = 4,
    FLOW_DIR_P_TO_A = 8,
    FLOW_DIR_F_TO_H = 16,
    FLOW_DIR_H_TO_F = 32,
    FLOW_DIR_TP_IN = 64,
    FLOW_DIR_TP_OUT = 128,
};

enum PCAlgorithm : long
{
    PC_ALGORITHM_NONE = 1,
    PC_ALGORITHM_MARGOSIAN = 3,
};

// Increment codes of the base-resolution and phase-line limits: 8 admits any count, 11 multiples of 64. Any other
// value is a plain step.
enum Increment : long
{
    INC_SINGLE = 1,
    INC_NORMAL = 8,
    INC_BASE2 = 11,
};

enum SimultaneousExcitation : long
{
    SIMULTANEOUS_EXCITATION_OFF = 1,
    SIMULTANEOUS_EXCITATION_HADAMARD = 2,
};

enum AdjShim : long
{
    ADJSHIM_TUNEUP = 1,
    ADJSHIM_STANDARD = 2,
};

// Reconstruction-mode bits.
enum ReconstructionMode : long
{
    RECONMODE_MAGNITUDE = 1,
    RECONMODE_PHASE = 2,
    RECONMODE_REAL_PART = 4,
    RECONMODE_MAGN_PHASE = 8,
    RECONMODE_REAL_PHASE = 16,
};

} // namespace SEQ
