/*
 * Checks what protocol code learns from the platform: magnet, gradient and receiver figures, the
 * table of nuclei, registry values, debug masks, recorded test hooks and whether a sequence admits
 * the scanner. The current scanner and the registry are shared by the whole process, so tests that
 * depend on them use the OnScanner fixture, which puts the 3t preset and a reset registry back
 * afterwards. A test picks its preset first and only then creates the proxies that report on it.
 * The record of test hooks is shared too and is cleared by its own test.
 */
#include "platform/protocol/SeqLim.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/MaskReader.h"
#include "platform/system/MeasNucleus.h"
#include "platform/system/Registry.h"
#include "platform/system/ScannerConfig.h"
#include "platform/system/SeqUT.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Puts a preset in place for one test and the default back afterwards.
class OnScanner : public ::testing::Test
{
protected:
    // A fatal assertion ends only this helper, not the test that called it: after an unknown name
    // the test goes on with the scanner that was current before.
    void use(const char* name)
    {
        const ScannerConfig* preset = findScannerPreset(name);
        ASSERT_NE(preset, nullptr) << name;
        setCurrentScanner(*preset);
        registry::resetRegistry();
    }
    void TearDown() override
    {
        // The result is dereferenced directly, so a preset named 3t has to stay in the table.
        setCurrentScanner(*findScannerPreset("3t"));
        registry::resetRegistry();
    }
};

constexpr const char* testKey = "SOFTWARE\\Test\\ProtocolArea";

} // namespace

// No preset is chosen here: the figures come from the state the process starts in, or from the one
// TearDown restored.
TEST_F(OnScanner, DefaultIsTheTwoPointNineTeslaSystem)
{
    EXPECT_EQ(scannerPresetNames().front(), "3t");
    const MSUProxy magnet;
    const GPAProxy gradients;
    EXPECT_FLOAT_EQ(magnet.getNominalB0(), 2.9f);
    EXPECT_DOUBLE_EQ(gradients.getGradMaxAmplAbsolute(), 40.0);
    EXPECT_DOUBLE_EQ(gradients.getGradMinRiseTimeAbsolute(), 5.0);
    EXPECT_DOUBLE_EQ(gradients.getGradMaxAmpl(1), 22.0);
}

TEST_F(OnScanner, GradientModesLeaveRoomForObliqueSlicesAndFallInPerformance)
{
    for (const std::string& name : scannerPresetNames()) {
        use(name.c_str());
        const GPAProxy gradients;
        const double absolute = gradients.getGradMaxAmplAbsolute();
        // Three oblique gradients of equal amplitude can add up along one physical axis to the
        // square root of 3, about 1.73, times that amplitude. On the default system 22 * 1.73 =
        // 38.06 stays below 40.
        EXPECT_LE(gradients.getGradMaxAmpl(1) * 1.73, absolute + 1e-9) << name;
        EXPECT_DOUBLE_EQ(gradients.getGradMinRiseTime(1), 2.0 * gradients.getGradMinRiseTimeAbsolute()) << name;
        EXPECT_DOUBLE_EQ(gradients.getGradMaxAmplNominal(), gradients.getGradMaxAmpl(1)) << name;
        EXPECT_GE(gradients.getGradMaxAmpl(1), gradients.getGradMaxAmpl(4)) << name;
        // Rise times are in microseconds per mT/m, so a larger number means a slower ramp and
        // modes 2 and 4 may not be faster than mode 1.
        EXPECT_LE(gradients.getGradMinRiseTime(1), gradients.getGradMinRiseTime(2)) << name;
        EXPECT_LE(gradients.getGradMinRiseTime(2), gradients.getGradMinRiseTime(4)) << name;
        EXPECT_DOUBLE_EQ(gradients.getGradMaxAmpl(17), gradients.getGradMaxAmpl(1)) << name;
        EXPECT_DOUBLE_EQ(gradients.getGradMaxAmpl(99), gradients.getGradMaxAmpl(1)) << "unknown mode: mode 1";
    }
}

TEST_F(OnScanner, SlowSystemIsGradientSystemA)
{
    use("1.5t-slow");
    const GPAProxy gradients;
    // The bounds leave little room: with at most 20 absolute and the factor 1.73 for oblique
    // slices, mode 1 must lie between 11.5 and about 11.56. A ramp to 10 mT/m within 950 us allows
    // a rise time of at most 95.
    EXPECT_LE(gradients.getGradMaxAmplAbsolute(), 20.0);
    EXPECT_GE(gradients.getGradMinRiseTimeAbsolute(), 40.0);
    // The flow-compensated spoiler: 11.5 mT/m in mode 1, 10 in the others, its ramp within 950 us.
    EXPECT_GE(gradients.getGradMaxAmpl(1), 11.5);
    for (long mode : {2L, 4L}) {
        EXPECT_GE(gradients.getGradMaxAmpl(mode), 10.0) << mode;
        EXPECT_LE(10.0 * gradients.getGradMinRiseTime(mode), 950.0) << mode;
    }
}

TEST(Receiver, GapsGrowWithSixDwellTimes)
{
    const RX4Proxy receiver;
    // Six dwell times of 10 make 60, and a fixed 30 brings 90; a dwell time of -10 would give -30
    // and is held at 0. Before an RF pulse the fixed part is 20, and the 26 reached at a dwell
    // time of 1 is raised to 50.
    EXPECT_DOUBLE_EQ(receiver.getMinDurationBetweenReadoutAndReadout(10.0), 90.0);
    EXPECT_DOUBLE_EQ(receiver.getMinDurationBetweenReadoutAndReadout(-10.0), 0.0);
    EXPECT_DOUBLE_EQ(receiver.getMinDurationBetweenReadoutAndRFPulse(10.0), 80.0);
    EXPECT_DOUBLE_EQ(receiver.getMinDurationBetweenReadoutAndRFPulse(1.0), 50.0);
}

TEST(Nuclei, KnowTheProtonAndRefuseUnknownNames)
{
    EXPECT_DOUBLE_EQ(MeasNucleus("1H").getLarmorConstHz(), 42577478.5);
    EXPECT_EQ(MeasNucleus("1H").getIndex(), 0);
    // Xenon-129 has a negative gyromagnetic ratio, so a negative constant is a valid answer; 0 is
    // the one that stands for an unknown or null name.
    EXPECT_LT(MeasNucleus("129Xe").getLarmorConstHz(), 0.0);
    EXPECT_FALSE(MeasNucleus("2X").isValid());
    EXPECT_DOUBLE_EQ(MeasNucleus(nullptr).getLarmorConstHz(), 0.0);
    EXPECT_EQ(AccMeasPerm::getInstance().get_asNucleus_tType(MeasNucleus::count), "");
}

// Asked by name, the table gives each entry's constant, and 0 for names that only begin like the proton's and for
// unknown ones.
TEST(Nuclei, AnswerTheirConstantByName)
{
    for (int i = 0; i < MeasNucleus::count; ++i)
        EXPECT_EQ(MeasNucleus::larmorConstHzOf(MeasNucleus::nameAt(i)), MeasNucleus::larmorConstHzAt(i))
            << MeasNucleus::nameAt(i);
    EXPECT_EQ(MeasNucleus::larmorConstHzOf("13C"), 10707700.0);
    // The cast gives the null pointer the type of the other names; a bare nullptr would leave the
    // list without one common element type.
    for (const char* name : {"1", "1H ", "1Hx", "H1", "", "2X", static_cast<const char*>(nullptr)})
        EXPECT_EQ(MeasNucleus::larmorConstHzOf(name), 0.0) << (name ? name : "null");
}

TEST_F(OnScanner, RegistryHoldsTheSiteLimitOfReconstructionBlocks)
{
    registry::Key key;
    ASSERT_EQ(key.open(registry::maxReconstructionBlocksKey), registry::success);
    std::int32_t blocks = 0;
    EXPECT_EQ(key.queryNumber("V1", blocks), registry::success);
    EXPECT_GE(blocks, 1000);
    std::int32_t untouched = 17;
    EXPECT_NE(key.queryNumber("V2", untouched), registry::success);
    EXPECT_EQ(untouched, 17) << "a missing value leaves the number as it was";
    EXPECT_NE(registry::Key{}.open("SOFTWARE\\Missing"), registry::success);
}

TEST_F(OnScanner, RegistryTellsACreatedKeyFromAnExistingOneAndHoldsWideText)
{
    // The first key goes out of scope before the second create, so what is read back must live in
    // the registry and not in the handle. As created is true by then, the later false also shows
    // that create writes the flag for an existing key.
    bool created = false;
    {
        registry::Key key;
        ASSERT_EQ(key.create(testKey, created), registry::success);
        EXPECT_TRUE(created);
        EXPECT_EQ(key.setNumber("V1", 0x2A), registry::success);
        EXPECT_EQ(key.setText("ORBU", L"third \u00e9"), registry::success);
    }
    registry::Key again;
    ASSERT_EQ(again.create(testKey, created), registry::success);
    EXPECT_FALSE(created);
    std::wstring text;
    EXPECT_EQ(again.queryText("ORBU", text), registry::success);
    EXPECT_EQ(text, L"third \u00e9");
    EXPECT_EQ(readRegistryMask(testKey), 0x2Au);

    registry::resetRegistry();
    // Starts as true so that the false below can only come from the call.
    bool opened = true;
    EXPECT_EQ(readRegistryMask(testKey, &opened), 0u);
    EXPECT_FALSE(opened) << "a reset forgets what was written";
}

TEST(Masks, ControllerReadsThemFromTheEnvironmentInHexadecimal)
{
    // The digits are read as hexadecimal without a prefix, 1f being 31. Text that is no number
    // gives 0, just like an unset variable.
    setenv("PROTOCOL_AREA_MASK", "1f", 1);
    EXPECT_EQ(readEnvironmentMask("PROTOCOL_AREA_MASK"), 0x1Fu);
    setenv("PROTOCOL_AREA_MASK", "zz", 1);
    EXPECT_EQ(readEnvironmentMask("PROTOCOL_AREA_MASK"), 0u);
    unsetenv("PROTOCOL_AREA_MASK");
    EXPECT_EQ(readEnvironmentMask("PROTOCOL_AREA_MASK"), 0u);
}

TEST(TestHooks, RecordTheLatestStateOfEachCase)
{
    cSeqUT::clear();
    for (int call = 0; call < 1000; ++call) {
        cSeqUT::EnableTestCase(79, 3);
    }
    // The same pair of numbers as in the loop, so this call must overwrite the entry made there
    // instead of adding a second.
    cSeqUT::DisableTestCase(79, 3, "No common Tr with sequences with grid tag");
    cSeqUT::setExpectedPhysioHalts(12);
    ASSERT_EQ(cSeqUT::record().testCases.size(), 1u) << "repeated hooks do not grow the record";
    EXPECT_FALSE(cSeqUT::record().testCases[0].enabled);
    EXPECT_EQ(cSeqUT::record().testCases[0].reason, "No common Tr with sequences with grid tag");
    EXPECT_EQ(cSeqUT::record().expectedPhysioHalts, 12);
    cSeqUT::clear();
}

TEST_F(OnScanner, HostMasksAreReadByNameAndAMissingKeyIsTraced)
{
    bool created = false;
    registry::Key key;
    ASSERT_EQ(key.create(std::string(maskKeyPrefix) + "CTRL_probe", created), registry::success);
    // The mask does not fit a positive 32-bit integer, so it is stored as a negative one with the
    // same bits; reading must give those bits back unsigned.
    key.setNumber("V1", static_cast<std::int32_t>(0xF000F000u));
    EXPECT_EQ(readHostMask("CTRL_probe"), 0xF000F000u);

    testing::internal::CaptureStdout();
    EXPECT_EQ(readHostMask("DEBUG_SEQ_CARDIAC"), 0u);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Cannot open registry key 'DEBUG_SEQ_CARDIAC'."),
              std::string::npos);
}

TEST_F(OnScanner, SequencesAdmitOnlyScannersThatMeetTheirRequirements)
{
    SeqLim positioning;
    positioning.setAllowedFrequency(120000000, 175000000);
    positioning.setNotSupportedSystemTypes("091");
    positioning.setRequiredGradAmpl(1.0);
    positioning.setRequiredGradSlewRate(5.0);
    EXPECT_TRUE(positioning.isSystemSupported()) << "1H at 2.9 T: 123.5 MHz";
    use("1.5t");
    EXPECT_FALSE(positioning.isSystemSupported()) << "1H at 1.5 T: 63.9 MHz";

    use("3t");
    ScannerConfig excluded = currentScanner();
    excluded.systemType = "091";
    setCurrentScanner(excluded);
    EXPECT_FALSE(positioning.isSystemSupported());
    // The new list replaces the former one. The scanner's type 091 is the beginning of 0911, so a
    // search for part of a name would wrongly refuse it.
    positioning.setNotSupportedSystemTypes("0911");
    EXPECT_TRUE(positioning.isSystemSupported()) << "whole type names only";
}
