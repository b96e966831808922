#include "platform/system/ScannerConfig.h"

#include <algorithm>

namespace {

// Per logical axis, mode 1 leaves room for all three axes to add up on one magnet axis after any rotation, and for two
// ramps to add on one axis.
constexpr double obliqueAmplitudeDivisor = 1.73;
constexpr double obliqueRiseTimeFactor = 2.0;

// The gentler modes relative to mode 1. They stay strong enough for the spoilers of the flow-compensated kernels
// (10 mT/m in modes 2 and 4, with the ramp within 950 us even on the slow system).
struct ModeScaling
{
    long mode;
    double amplitudeFactor;
    double riseTimeFactor;
};
constexpr ModeScaling modeScalings[] = {
    {1, 1.0, 1.0},
    {2, 1.0, 1.125},
    {4, 0.9, 1.1875},
};

constexpr const char* maxReconstructionBlocksKey =
    "SOFTWARE\\Valdrin\\Castrel4\\Config\\Site\\Acquisition\\MaxRavaBlocChest";
constexpr long defaultMaxReconstructionBlocks = 4096;

GradientModeSpec modeSpec(long mode, double amplitude, double riseTime)
{
    GradientModeSpec spec;
    spec.mode = mode;
    spec.maxAmplitude = amplitude;
    spec.minRiseTime = riseTime;
    spec.roleMaxAmplitude.fill(amplitude);
    spec.roleMinRiseTime.fill(riseTime);
    return spec;
}

CoilSpec coil(const char* name, int elements, long firstChannel, std::vector<std::string> properties = {})
{
    CoilSpec spec;
    spec.name = name;
    for (int i = 0; i < elements; ++i) {
        spec.elements.push_back({"E" + std::to_string(i + 1), firstChannel + i});
    }
    spec.properties = std::move(properties);
    return spec;
}

// The coils every site scanner carries: a head array, the two body arrays, the spine array and a breast array.
std::vector<CoilSpec> siteCoils()
{
    return {
        coil("Holmen", 8, 0),  coil("Tarvik_Front", 6, 0),       coil("Tarvik_Back", 6, 6),
        coil("Sprell", 4, 12), coil("Brinda", 4, 0, {"BREAST"}),
    };
}

ScannerConfig preset(const char* name, double b0, double amplitude, double riseTime, double mode1Amplitude,
                     const char* systemType)
{
    ScannerConfig scanner;
    scanner.name = name;
    scanner.nominalB0 = b0;
    scanner.maxAmplitudeAbsolute = amplitude;
    scanner.minRiseTimeAbsolute = riseTime;
    scanner.systemType = systemType;
    scanner.acousticResonances = {{590.0, 110.0}, {1140.0, 220.0}};
    scanner.coils = siteCoils();
    scanner.registry = {{maxReconstructionBlocksKey, "V1", false, defaultMaxReconstructionBlocks, ""}};
    deriveGradientModes(scanner, mode1Amplitude);
    return scanner;
}

const std::vector<ScannerConfig>& presets()
{
    static const std::vector<ScannerConfig> all = {
        preset("3t", 2.9, 40.0, 5.0, 22.0, "101"),
        preset("1.5t", 1.5, 30.0, 5.0, 17.0, "102"),
        preset("1.5t-slow", 1.5, 20.0, 40.0, 11.5, "103"),
        preset("0.35t", 0.35, 15.0, 10.0, 8.5, "104"),
    };
    return all;
}

ScannerConfig& current()
{
    static ScannerConfig scanner = presets().front();
    return scanner;
}

// The scanner in use once it has been asked for or set. A played block asks for it many times: a plain pointer,
// null until then (constant-initialised, so before any static constructor runs), keeps each look-up to a load.
const ScannerConfig* inUse = nullptr;

} // namespace

const GradientModeSpec* ScannerConfig::findMode(long mode) const
{
    auto found = std::find_if(gradientModes.begin(), gradientModes.end(),
                              [mode](const GradientModeSpec& spec) { return spec.mode == mode; });
    return found == gradientModes.end() ? nullptr : &*found;
}

void deriveGradientModes(ScannerConfig& scanner, double mode1Amplitude)
{
    const double amplitude =
        mode1Amplitude > 0.0 ? mode1Amplitude : scanner.maxAmplitudeAbsolute / obliqueAmplitudeDivisor;
    scanner.maxAmplitudeNominal = amplitude;
    const double riseTime = scanner.minRiseTimeAbsolute * obliqueRiseTimeFactor;
    scanner.gradientModes.clear();
    for (const ModeScaling& scaling : modeScalings) {
        scanner.gradientModes.push_back(
            modeSpec(scaling.mode, amplitude * scaling.amplitudeFactor, riseTime * scaling.riseTimeFactor));
    }
    for (const ModeScaling& scaling : modeScalings) {
        scanner.gradientModes.push_back(modeSpec(scaling.mode + gradientModeGSWDOffset,
                                                 amplitude * scaling.amplitudeFactor,
                                                 riseTime * scaling.riseTimeFactor));
    }
}

const ScannerConfig* findScannerPreset(const std::string& name)
{
    for (const ScannerConfig& scanner : presets()) {
        if (scanner.name == name) {
            return &scanner;
        }
    }
    return nullptr;
}

const std::vector<std::string>& scannerPresetNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        for (const ScannerConfig& scanner : presets()) {
            result.push_back(scanner.name);
        }
        return result;
    }();
    return names;
}

const ScannerConfig& currentScanner()
{
    if (inUse == nullptr)
        inUse = &current();
    return *inUse;
}

void setCurrentScanner(const ScannerConfig& scanner)
{
    current() = scanner;
    inUse = &current();
}
