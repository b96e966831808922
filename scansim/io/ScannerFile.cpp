/*
 * Reads a scanner description from JSON into a ScannerConfig, checking values against plausible
 * ranges, and writes one back out. Both reading entry points parse the text and pass its root to
 * readScanner, which walks the document through JsonField and stops with an exception at a bad
 * field. scannerToText is the mirror image and uses the same keys, so a field added to one side
 * belongs on the other too. Gradient modes missing from the file are derived from the limits read
 * just before.
 */
#include "scansim/io/ScannerFile.h"

#include "scansim/io/FileError.h"
#include "scansim/io/Json.h"

#include <cstdint>
#include <limits>

namespace scansim {
namespace {

// What a plausible scanner may hold; anything beyond is a mistake in the file, not a scanner.
struct ScannerBounds
{
    static constexpr double maxField = 12.0;         // T
    static constexpr double maxGamma = 100.0;        // MHz/T
    static constexpr double maxAmplitude = 500.0;    // mT/m
    static constexpr double maxRiseTime = 1000.0;    // us per mT/m
    static constexpr double maxFrequency = 1.0e9;    // Hz
    static constexpr double maxFieldOfView = 2000.0; // mm
    static constexpr long maxMeasData = 1L << 30;    // MB
    static constexpr std::size_t maxResonances = 5;
    static constexpr std::size_t maxModes = 6;
    static constexpr std::size_t maxCoils = 64;
    static constexpr std::size_t maxElements = 64;
    static constexpr std::size_t maxProperties = 16;
    static constexpr std::size_t maxRegistryValues = 256;
    static constexpr std::size_t maxText = 255;
    static constexpr long maxChannel = 127;
};

// Registry numbers keep to 32 bits even where long has 64, so a file is accepted or refused alike
// on either build.
constexpr long registryNumberLow = std::numeric_limits<std::int32_t>::min();
constexpr long registryNumberHigh = static_cast<long>(std::numeric_limits<std::int32_t>::max());
// The second three are the first three with the offset added: 1, 2 and 4 become 17, 18 and 20, the
// numbers that readMode names in its message.
constexpr long knownModes[] = {
    1, 2, 4, 1 + gradientModeGSWDOffset, 2 + gradientModeGSWDOffset, 4 + gradientModeGSWDOffset};

bool isKnownMode(long mode)
{
    for (long known : knownModes)
        if (known == mode)
            return true;
    return false;
}

// Passes the limit on before it touches an element, so the size is checked before read stores
// anything. Elements are read in file order.
template <class Read> void forEachElement(const JsonField& array, std::size_t maxElements, Read read)
{
    const std::size_t count = array.arraySize(maxElements);
    for (std::size_t i = 0; i < count; ++i)
        read(array.element(i));
}

std::array<double, gradientRoleCount> readRoleValues(const JsonField& array, double high)
{
    std::array<double, gradientRoleCount> values{};
    // The limit given to arraySize bounds the count from above; the comparison refuses a shorter
    // array, so each role gets its own value from the file and none is left at the initial 0.
    if (array.arraySize(gradientRoleCount) != gradientRoleCount)
        array.fail("needs one value for each of the " + std::to_string(gradientRoleCount) + " roles");
    for (std::size_t role = 0; role < values.size(); ++role)
        values[role] = array.element(role).number(0.0, high);
    return values;
}

GradientModeSpec readMode(const JsonField& field)
{
    GradientModeSpec mode;
    // The range alone would let through numbers between the known modes, such as 3 or 19, so
    // isKnownMode decides after it.
    mode.mode = field.member("mode").integer(1, 4 + gradientModeGSWDOffset);
    if (!isKnownMode(mode.mode))
        field.member("mode").fail("is not a gradient mode (1, 2, 4, 17, 18 or 20)");
    mode.maxAmplitude = field.member("max_amplitude").number(0.0, ScannerBounds::maxAmplitude);
    mode.minRiseTime = field.member("min_rise_time").number(0.0, ScannerBounds::maxRiseTime);
    mode.roleMaxAmplitude = readRoleValues(field.member("role_max_amplitude"), ScannerBounds::maxAmplitude);
    mode.roleMinRiseTime = readRoleValues(field.member("role_min_rise_time"), ScannerBounds::maxRiseTime);
    return mode;
}

// A coil needs a name and its elements; properties may be left out and then stay as in a new
// CoilSpec.
CoilSpec readCoil(const JsonField& field)
{
    CoilSpec coil;
    coil.name = field.member("name").text(ScannerBounds::maxText);
    forEachElement(field.member("elements"), ScannerBounds::maxElements, [&](const JsonField& element) {
        coil.elements.push_back({element.member("name").text(ScannerBounds::maxText),
                                 element.member("channel").integer(0, ScannerBounds::maxChannel)});
    });
    if (field.has("properties"))
        forEachElement(field.member("properties"), ScannerBounds::maxProperties, [&](const JsonField& property) {
            coil.properties.push_back(property.text(ScannerBounds::maxText));
        });
    return coil;
}

RegistryValueSpec readRegistryValue(const JsonField& field)
{
    RegistryValueSpec value;
    value.key = field.member("key").text(ScannerBounds::maxText);
    value.name = field.member("name").text(ScannerBounds::maxText);
    const bool hasNumber = field.has("number");
    // Equal answers mean that both fields are there or neither is; either way it would be unclear
    // which value counts. With only "number" the two differ and the entry is numeric.
    if (hasNumber == field.has("text"))
        field.fail("needs exactly one of \"number\" and \"text\"");
    value.isText = !hasNumber;
    if (hasNumber)
        value.number = field.member("number").integer(registryNumberLow, registryNumberHigh);
    else
        value.text = field.member("text").text(ScannerBounds::maxText);
    return value;
}

void readGradients(const JsonField& gradients, ScannerConfig& scanner)
{
    scanner.maxAmplitudeAbsolute = gradients.member("max_amplitude").number(0.0, ScannerBounds::maxAmplitude);
    scanner.minRiseTimeAbsolute = gradients.member("min_rise_time").number(0.0, ScannerBounds::maxRiseTime);
    scanner.maxAmplitudeNominal = gradients.member("nominal_amplitude").number(0.0, ScannerBounds::maxAmplitude);
    // The range check above lets 0 through, so these two limits are tested again.
    if (scanner.maxAmplitudeAbsolute <= 0.0)
        gradients.member("max_amplitude").fail("must be above 0");
    if (scanner.minRiseTimeAbsolute <= 0.0)
        gradients.member("min_rise_time").fail("must be above 0");
    // Cleared so that the list holds either the derived modes or the file's, with nothing left
    // from the default configuration.
    scanner.gradientModes.clear();
    if (!gradients.has("modes")) {
        deriveGradientModes(scanner);
        return;
    }
    // A list that is present is taken as it stands: an empty one gives a scanner without modes and
    // derives nothing.
    forEachElement(gradients.member("modes"), ScannerBounds::maxModes,
                   [&](const JsonField& mode) { scanner.gradientModes.push_back(readMode(mode)); });
}

ScannerConfig readScanner(const JsonField& root)
{
    ScannerConfig scanner;
    scanner.name = root.member("name").text(ScannerBounds::maxText);
    scanner.nominalB0 = root.member("nominal_b0").number(0.0, ScannerBounds::maxField);
    if (scanner.nominalB0 <= 0.0)
        root.member("nominal_b0").fail("must be above 0");
    scanner.gamma = root.member("gamma").number(0.0, ScannerBounds::maxGamma);
    scanner.systemType = root.member("system_type").text(ScannerBounds::maxText);
    const JsonField frequency = root.member("frequency");
    scanner.minFrequency = frequency.member("min").number(0.0, ScannerBounds::maxFrequency);
    // The minimum just read is the lower bound here, so the order matters: with min 1.2e8, a max
    // of 1.1e8 is refused and one equal to min is accepted.
    scanner.maxFrequency = frequency.member("max").number(scanner.minFrequency, ScannerBounds::maxFrequency);
    scanner.gradientCoilFoVMax = root.member("gradient_coil_fov_max").number(0.0, ScannerBounds::maxFieldOfView);
    scanner.maxMeasData = root.member("max_meas_data").integer(0, ScannerBounds::maxMeasData);
    // If the modes are derived here, deriveGradientModes sees the field strength, system type and
    // frequencies already filled in, but no resonances, coils or registry values from the file
    // yet.
    readGradients(root.member("gradients"), scanner);
    if (root.has("acoustic_resonances"))
        forEachElement(root.member("acoustic_resonances"), ScannerBounds::maxResonances, [&](const JsonField& r) {
            scanner.acousticResonances.push_back({r.member("frequency").number(0.0, ScannerBounds::maxFrequency),
                                                  r.member("bandwidth").number(0.0, ScannerBounds::maxFrequency)});
        });
    // Unlike the resonances, the coils and the registry must be present in the file.
    forEachElement(root.member("coils"), ScannerBounds::maxCoils,
                   [&](const JsonField& coil) { scanner.coils.push_back(readCoil(coil)); });
    forEachElement(root.member("registry"), ScannerBounds::maxRegistryValues,
                   [&](const JsonField& value) { scanner.registry.push_back(readRegistryValue(value)); });
    return scanner;
}

using OrderedJson = nlohmann::ordered_json;

// The two role arrays come out in role order, the order in which readRoleValues assigns them.
OrderedJson modeToJson(const GradientModeSpec& mode)
{
    return {{"mode", mode.mode},
            {"max_amplitude", mode.maxAmplitude},
            {"min_rise_time", mode.minRiseTime},
            {"role_max_amplitude", mode.roleMaxAmplitude},
            {"role_min_rise_time", mode.roleMinRiseTime}};
}

OrderedJson coilToJson(const CoilSpec& coil)
{
    // Starts as an array, so that a coil without elements gives [] and not null.
    OrderedJson elements = OrderedJson::array();
    for (const CoilElementSpec& element : coil.elements)
        elements.push_back({{"name", element.name}, {"channel", element.channel}});
    return {{"name", coil.name}, {"elements", elements}, {"properties", coil.properties}};
}

OrderedJson registryToJson(const RegistryValueSpec& value)
{
    OrderedJson entry = {{"key", value.key}, {"name", value.name}};
    // Writes one of the two keys, never both, as readRegistryValue demands.
    if (value.isText)
        entry["text"] = value.text;
    else
        entry["number"] = value.number;
    return entry;
}

} // namespace

// The name takes the place that the path has in readScannerFile.
ScannerConfig parseScannerText(const std::string& name, const std::string& text)
{
    const Json document = parseJsonText(name, text);
    return readScanner(JsonField(name, document));
}

ScannerConfig readScannerFile(const std::string& path)
{
    const Json document = parseJsonFile(path);
    return readScanner(JsonField(path, document));
}

std::string scannerToText(const ScannerConfig& scanner)
{
    // The modes are written even when they were derived, so reading the text back takes them from
    // the list and does not derive them again.
    OrderedJson modes = OrderedJson::array();
    for (const GradientModeSpec& mode : scanner.gradientModes)
        modes.push_back(modeToJson(mode));
    OrderedJson resonances = OrderedJson::array();
    for (const AcousticResonanceSpec& resonance : scanner.acousticResonances)
        resonances.push_back({{"frequency", resonance.frequency}, {"bandwidth", resonance.bandwidth}});
    OrderedJson coils = OrderedJson::array();
    for (const CoilSpec& coil : scanner.coils)
        coils.push_back(coilToJson(coil));
    OrderedJson registry = OrderedJson::array();
    for (const RegistryValueSpec& value : scanner.registry)
        registry.push_back(registryToJson(value));
    const OrderedJson document = {
        {"name", scanner.name},
        {"nominal_b0", scanner.nominalB0},
        {"gamma", scanner.gamma},
        {"system_type", scanner.systemType},
        {"frequency", {{"min", scanner.minFrequency}, {"max", scanner.maxFrequency}}},
        {"gradient_coil_fov_max", scanner.gradientCoilFoVMax},
        {"max_meas_data", scanner.maxMeasData},
        {"gradients",
         {{"max_amplitude", scanner.maxAmplitudeAbsolute},
          {"min_rise_time", scanner.minRiseTimeAbsolute},
          {"nominal_amplitude", scanner.maxAmplitudeNominal},
          {"modes", modes}}},
        {"acoustic_resonances", resonances},
        {"coils", coils},
        {"registry", registry},
    };
    // The library prints a double with enough digits to read back the same value, so the limits
    // survive the round trip exactly.
    return document.dump(2) + "\n";
}

} // namespace scansim
