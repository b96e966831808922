#pragma once
// The scanner that the measurement software runs on: magnet, gradient system, receiver, coils and the registry values
// of the site. The driver sets it once, before a deliverable is loaded (the sequences' static objects already read it);
// the hardware proxies, the nucleus table and the registry answer from it.

#include <array>
#include <string>
#include <vector>

// Gradient modes are 1, 2 and 4 (falling performance); adding 16 gives the same mode's GSWD values.
constexpr long gradientModeGSWDOffset = 16;
// Role indices of the gradient-performance tables: 0..6.
constexpr int gradientRoleCount = 7;

// The performance of one gradient mode: its amplitude and rise-time limits, and the same per role.
struct GradientModeSpec
{
    long mode = 1;                                            // 1, 2, 4, 17, 18 or 20
    double maxAmplitude = 0.0;                                // mT/m
    double minRiseTime = 0.0;                                 // us per mT/m
    std::array<double, gradientRoleCount> roleMaxAmplitude{}; // mT/m, per role
    std::array<double, gradientRoleCount> roleMinRiseTime{};  // us per mT/m, per role
};

// A receive coil: its elements, each connected to one receiver channel, and its application properties ("BREAST").
struct CoilElementSpec
{
    std::string name; // the element's own name; its identifier in a protocol is "coil name" + ":" + element name
    long channel = 0; // receiver channel 0..18
};

struct CoilSpec
{
    std::string name;
    std::vector<CoilElementSpec> elements;
    std::vector<std::string> properties;
};

// A registry value of the site: 32-bit number or text, under a key below the local-machine root.
struct RegistryValueSpec
{
    std::string key;  // e.g. "SOFTWARE\\...\\MaxRavaBlocChest"
    std::string name; // e.g. "V1"
    bool isText = false;
    long number = 0;
    std::string text;
};

// An acoustic resonance of the gradient coil, where the sequences must not switch periodically.
struct AcousticResonanceSpec
{
    double frequency = 0.0; // Hz
    double bandwidth = 0.0; // Hz
};

struct ScannerConfig
{
    std::string name = "3t";
    double nominalB0 = 2.9;                                // T
    double gamma = 42.5774785;                             // MHz/T of 1H
    double maxAmplitudeAbsolute = 40.0;                    // mT/m, per physical axis
    double minRiseTimeAbsolute = 5.0;                      // us per mT/m, per physical axis
    double maxAmplitudeNominal = 22.0;                     // mT/m, the amplitude of mode 1
    std::string systemType = "101";                        // the system-type text
    double minFrequency = 8000000.0;                       // Hz, lowest transmit frequency the system admits
    double maxFrequency = 130000000.0;                     // Hz
    double gradientCoilFoVMax = 500.0;                     // mm, largest field of view of the gradient coil
    long maxMeasData = 4000;                               // MB, the site's largest measurement
    std::vector<AcousticResonanceSpec> acousticResonances; // up to 5
    std::vector<GradientModeSpec> gradientModes;           // modes 1, 2, 4, 17, 18, 20
    std::vector<CoilSpec> coils;
    std::vector<RegistryValueSpec> registry;

    // The mode's entry, or nullptr when the scanner does not offer it.
    const GradientModeSpec* findMode(long mode) const;
};

// The four scanners of the site: "3t" (the default), "1.5t", "1.5t-slow", "0.35t". Unknown names give nullptr.
const ScannerConfig* findScannerPreset(const std::string& name);
// The preset names, the default first.
const std::vector<std::string>& scannerPresetNames();

// Derives the mode tables from the absolute limits and fills every role with its mode's values: mode 1 has the given
// amplitude (at most 1/1.73 of the absolute one; 0 takes exactly that) and twice the absolute rise time, modes 2 and 4
// are gentler, the GSWD modes equal their base mode; the nominal amplitude becomes that of mode 1. The presets are
// built with it; a driver may call it after reading a scanner file without mode tables.
void deriveGradientModes(ScannerConfig& scanner, double mode1Amplitude = 0.0);

// The scanner in use. Until the driver sets one it is the default preset.
const ScannerConfig& currentScanner();
void setCurrentScanner(const ScannerConfig& scanner);
