/*
 * Gives the code that declares limits and the code that looks them up one spelling for each
 * parameter, so that a mistyped name fails to compile instead of naming an unknown parameter. The
 * SeqLim setters pass these constants to setNumeric together with an index. Each text must stay
 * unique, as two parameters with the same text could not be told apart, and free of dots, which
 * set off the index in the dialog. The constants have internal linkage, so many sources can
 * include them; compare the texts, not the pointers.
 */
#pragma once
// The dialog's tags of the parameters whose limits SeqLim keeps. The dialog binds each to its protocol field; array
// parameters take ".N" for index N in the dialog ("te.0"), while SeqLim keeps the bare tag with the index.

namespace tags {

// The setters of these four times and of the two bandwidths take an index; the other numeric
// setters in SeqLimParameters.cpp use index 0.
constexpr const char* te = "te";
constexpr const char* tr = "tr";
constexpr const char* ti = "ti";
constexpr const char* td = "td";
constexpr const char* bandwidth = "bw";
constexpr const char* totalBandwidth = "bw_total"; // Hz over the whole readout; no dialog parameter shows it
constexpr const char* flowComp = "flow_comp";

// The text differs from the constant's name here and in many tags below, so a search for a tag has
// to use the quoted text.
constexpr const char* baseResolution = "matrix";
constexpr const char* peLines = "lines";
constexpr const char* segments = "segments";
constexpr const char* turbo = "turbo"; // the segment-like count of sequences that call their segmentation so
constexpr const char* txAmplitude = "tx_ampl";
constexpr const char* partitions = "partitions";
constexpr const char* imagesPerSlab = "ips";
constexpr const char* contrasts = "contrasts";
constexpr const char* phaseOversampling = "phase_os";
constexpr const char* sliceOversampling = "sl_os";
constexpr const char* phasePF = "phase_pf";
constexpr const char* slicePF = "slice_pf";
constexpr const char* dimension = "dim";
constexpr const char* asymmetricEcho = "aecho";
// Of the reorderings, reorder3dE reads this setting of the protocol; reorder lays out the full
// rectangle regardless.
constexpr const char* elliptical = "elliptical";
constexpr const char* averagingMode = "avg_mode";
constexpr const char* dravik = "dravik";
constexpr const char* reorderingMode = "reorder";

constexpr const char* slices = "slices";
constexpr const char* concatenations = "concatenations";
constexpr const char* sliceThickness = "thickness";
// Separate from "thickness" and "part_thickness": each of the three has its own setter and its own
// limits.
constexpr const char* slabThickness = "slab_thickness";
constexpr const char* distanceFactor = "dist_factor";
constexpr const char* partitionThickness = "part_thickness";
constexpr const char* readoutFOV = "readout_fov";
constexpr const char* phaseFOV = "phase_fov";
constexpr const char* multiSliceMode = "msm";
// The protocol's series mode picks the order in sliceAcquisitionOrder, where a value other than
// descending or interleaved gives ascending.
constexpr const char* seriesMode = "series";

constexpr const char* flipAngle = "flip";
constexpr const char* rfSpoiling = "rf_spoiling";
constexpr const char* rfPulseType = "rf_type";
constexpr const char* excitationPulse = "excit_pulse";
constexpr const char* gradientMode = "grad_mode";
constexpr const char* measPause = "meas_pause";
constexpr const char* intro = "intro";

constexpr const char* fatSuppression = "fat_sat";
constexpr const char* waterSuppression = "h2o_sat";
constexpr const char* fatSatMode = "fat_sat_mode";
constexpr const char* mtc = "mtc";
constexpr const char* inversion = "inv";
constexpr const char* saturationRecovery = "sat_rec";
constexpr const char* darkBlood = "db";
constexpr const char* tagging = "tagging";
constexpr const char* gridTagDistance = "grid_tag_distance";
constexpr const char* lineTagDistance = "line_tag_distance";
constexpr const char* rsatMode = "rsat_mode";
constexpr const char* rsats = "rsats";
constexpr const char* rsatThickness = "rsat_thickness";
constexpr const char* tsats = "tsats";
constexpr const char* tsatThickness = "tsat_thickness";
constexpr const char* tsatGap = "tsat_gap";
constexpr const char* psatMode = "psat_mode";
constexpr const char* psatThickness = "psat_thickness";
constexpr const char* psatGap = "psat_gap";

constexpr const char* averages = "averages";
constexpr const char* repetitions = "repetitions";
constexpr const char* repetitionsDelay = "rep_delay";
constexpr const char* endless = "endless";
constexpr const char* phases = "phys_phas";
constexpr const char* cardiacScanWindow = "cardiac_scan_window";
constexpr const char* arrhythmia = "arrhythmia";
constexpr const char* rspCompMode = "resp_comp";
constexpr const char* retroGatedImages = "retro_images";

constexpr const char* reconMode = "recon_mode";
constexpr const char* interpolation2D = "interpolation_2d";
constexpr const char* phaseStab = "phase_stab";
constexpr const char* multipleSeries = "multiple_series";
constexpr const char* adjShim = "adj_shim";
constexpr const char* magnitudeImages = "magn_images";
constexpr const char* phaseImages = "phase_images";
constexpr const char* rephasedImage = "rephased_image";

// While the protocol's mode is SEQ::PAT_MODE_NONE, ReorderInfo works with factor 1 and no
// reference lines, whatever the values below are.
constexpr const char* patMode = "pat";
constexpr const char* refScanMode = "pat_ref_scan";
constexpr const char* accelFactorPE = "pat_acc_pe";
// Applies along the partitions, and so only in 3D; 2D protocols get factor 1 there.
constexpr const char* accelFactor3D = "pat_acc_3d";
constexpr const char* refLinesPE = "pat_lines_pe";
constexpr const char* refLines3D = "pat_lines_3d";

constexpr const char* simultaneousExcitation = "simultaneous_excitation";
constexpr const char* velocity = "venc";
constexpr const char* noOfVelocities = "velocities";
constexpr const char* flowDir = "flow_dir";
constexpr const char* flowSensitivity = "flow_sensitivity";
constexpr const char* pcFlowMode = "pc_flow_mode";

} // namespace tags
