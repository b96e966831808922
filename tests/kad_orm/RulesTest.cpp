// The rules of the time-of-flight preparation and what it exports: refusals with their status and text, RF spoiling
// switched on where the editor may, the readout's asymmetric echo, the excitation pulses by field and suppression, and
// the editor finding a TR for the new protocol.

#include "tests/fixture/Playback.h"

#include "platform/events/EventStatus.h"
#include "platform/events/RFPulse.h"
#include "platform/loops/LoopStatus.h"
#include "scansim/io/ProtocolFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using physics::force;
using physics::Playback;
using physics::set;

Playback prepare(const std::vector<scansim::Edit>& edits, const std::string& scanner = "3t")
{
    physics::PlayOptions options;
    options.edits = edits;
    options.scanner = scanner;
    options.run = false;
    return physics::play("kad_orm", options);
}

bool traced(const Playback& p, const std::string& text)
{
    return std::any_of(p.traces().begin(), p.traces().end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

struct Refusal
{
    const char* name;
    std::vector<scansim::Edit> edits;
    Status status;
    std::string text; // empty: refused without a trace of its own
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class Refused : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(Refused, WithItsStatusAndText)
{
    const Playback p = prepare(GetParam().edits);
    EXPECT_FALSE(p.ok());
    EXPECT_EQ(p.status(), GetParam().status) << std::hex << p.status();
    if (!GetParam().text.empty()) {
        EXPECT_TRUE(traced(p, GetParam().text)) << GetParam().text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    KadOrm, Refused,
    ::testing::Values(
        Refusal{"fat_saturation_in_3d", {force("fat_sat", "saturation")}, status::general, ""},
        Refusal{"water_saturation_in_3d", {force("h2o_sat", "saturation")}, status::general, ""},
        // 64 images a slab and a distance factor of -0.04 overlap by 2.56 images: three are needed.
        Refusal{"slabs_overlap_too_little", {set("ips", "64"), force("dist_factor", "-0.04")}, status::general, ""},
        Refusal{"rf_spoiling_off", {force("rf_spoiling", "off")}, status::general, "ERROR: RF spoiling is required."},
        Refusal{"single_series_in_3d",
                {force("multiple_series", "off")},
                status::general,
                "Multiple series = off not allowed for 3D imaging"},
        // The water excitation's sub-pulses would keep the slab of the editor's earlier preparations.
        Refusal{"negative_thickness_with_water_excitation",
                {set("fat_sat", "water-excitation"), force("part_thickness", "-5.01")},
                status::rfInvalidPulse,
                "SBBExcitation.prep failed"},
        // The loop refuses it before the run, which would wait for a trigger before it came.
        Refusal{"negative_trigger_delay",
                {set("sig_mode1", "ecg-trigger"), force("trig_delay1", "-3")},
                status::loopNegativeTriggerDelay,
                "No negative trigger delay"},
        // The kernel gates on the breath only; a retrospective or cardiac gate would play far longer than exported.
        Refusal{"gating_on_the_heart",
                {set("dim", "2D"), force("sig_mode1", "ecg-gate")},
                status::general,
                "Physiological signal 2 with method 4 is not offered."},
        Refusal{"retrospective_gating",
                {set("dim", "2D"), force("sig_mode1", "ecg-retro")},
                status::general,
                "Physiological signal 2 with method 8 is not offered."},
        // No excitation: the water excitation's sub-pulses would differ between the host and the controller.
        Refusal{"zero_flip_angle", {force("flip", "0")}, status::general, "excites nothing"},
        Refusal{"negative_flip_angle_with_water_excitation",
                {set("fat_sat", "water-excitation"), force("flip", "-5")},
                status::general,
                "A flip angle of -5 degrees excites nothing."},
        Refusal{"te_shorter_than_the_prephaser", {force("te", "1")}, status::negativeTEFill, "SEQU__NEGATIV_TEFILL"},
        // 2 slabs x 64 partitions x 33 measurements exceed the site's 4096 reconstruction blocks.
        Refusal{"too_many_reconstruction_blocks",
                {set("slices", "2"), set("partitions", "64"), force("repetitions", "32")},
                status::general,
                "ERROR: Maximum number of RAVA blocks exceeded."}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

TEST(Rules, ThreeImagesOfOverlapAreEnough)
{
    EXPECT_TRUE(prepare({set("ips", "64"), set("dist_factor", "-0.05")}).ok());
    EXPECT_TRUE(prepare({set("slices", "2"), set("partitions", "64"), set("repetitions", "31")}).ok());
}

TEST(Rules, TheEditorSwitchesRFSpoilingBackOn)
{
    const Playback p = prepare({set("rf_spoiling", "off")});
    ASSERT_TRUE(p.ok());
    EXPECT_TRUE(p.protocol().fastImaging().rfSpoiling);
    EXPECT_TRUE(traced(p, "RF spoiling is required, switching it on."));
}

// The sequence corrects neither TE nor TR: its declared TR of 2 ms is below TE, and the editor raises it.
TEST(Rules, TheEditorFindsATRForTheNewProtocol)
{
    const Playback p = prepare({});
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    EXPECT_EQ(p.protocol().te()[0], 10000);
    EXPECT_GT(p.protocol().tr()[0], 20000);
}

// Elliptical scanning leaves out the corners of the line-partition plane: the dialog shows it for slabs only, and
// shows it again when a 2D protocol goes back to 3D.
TEST(Rules, EllipticalScanningIsOfferedForSlabsOnly)
{
    EXPECT_TRUE(prepare({set("es", "on")}).ok());
    EXPECT_FALSE(prepare({set("dim", "2D"), set("es", "on")}).ok());
    EXPECT_TRUE(prepare({set("dim", "2D"), set("dim", "3D"), set("es", "on")}).ok());
}

struct Columns
{
    const char* matrix;
    long columns;
    long centre;
};

void PrintTo(const Columns& columns, std::ostream* out)
{
    *out << "matrix_" << columns.matrix;
}

class AsymmetricEcho : public ::testing::TestWithParam<Columns>
{
};

TEST_P(AsymmetricEcho, SamplesTheEarlySideShort)
{
    physics::PlayOptions options;
    options.edits = {set("dim", "2D"), set("matrix", GetParam().matrix)};
    const Playback p = physics::play("kad_orm", options);
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    ASSERT_FALSE(p.readouts().empty());
    const physics::Readout& r = p.readouts().front();
    EXPECT_EQ(r.adc.columns, GetParam().columns);
    EXPECT_EQ(r.header().centreColumn, GetParam().centre);
}

INSTANTIATE_TEST_SUITE_P(KadOrm, AsymmetricEcho,
                         ::testing::Values(Columns{"256", 178, 50}, Columns{"512", 320, 64}, Columns{"1024", 640, 128}),
                         [](const ::testing::TestParamInfo<Columns>& param) {
                             return std::string("matrix_") + param.param.matrix;
                         });

// The played excitation pulses: one tone pulse in 3D (768 us at high field with water excitation, else 1536 us),
// two sub-pulses with water excitation; a 2 ms sinc in 2D.
struct Pulses
{
    const char* name;
    std::vector<scansim::Edit> edits;
    std::string scanner;
    std::size_t count;
    long duration;
};

void PrintTo(const Pulses& pulses, std::ostream* out)
{
    *out << pulses.name;
}

class ExcitationPulses : public ::testing::TestWithParam<Pulses>
{
};

TEST_P(ExcitationPulses, HaveTheirDurationAndCount)
{
    physics::PlayOptions options;
    options.edits = GetParam().edits;
    options.scanner = GetParam().scanner;
    options.stopAfter = 0.5;
    const Playback p = physics::play("kad_orm", options);
    ASSERT_TRUE(p.ok()) << std::hex << p.status();
    for (const physics::PlayedBlock& block : p.blocks()) {
        std::vector<long> durations;
        for (const physics::PlayedRF& rf : block.rfPulses)
            if (rf.excites())
                durations.push_back(rf.duration);
        if (durations.empty())
            continue;
        EXPECT_EQ(durations.size(), GetParam().count);
        for (long d : durations)
            EXPECT_EQ(d, GetParam().duration);
    }
}

INSTANTIATE_TEST_SUITE_P(
    KadOrm, ExcitationPulses,
    ::testing::Values(Pulses{"slab_3t", {}, "3t", 1, 1536},
                      Pulses{"water_excitation_3t", {set("fat_sat", "water-excitation")}, "3t", 2, 768},
                      Pulses{"water_excitation_1_5t", {set("fat_sat", "water-excitation")}, "1.5t", 2, 1536},
                      Pulses{"slice_2d", {set("dim", "2D")}, "3t", 1, 2000}),
    [](const ::testing::TestParamInfo<Pulses>& param) { return std::string(param.param.name); });

// The slab's tone pulse is the one that the protocol's tone-pulse settings name (type byte, flag byte), whatever
// the flow sensitivity: each plays the energy of that shape of the pulse library at its duration and flip angle.
TEST(TonePulseChoice, FollowsTheProtocolsToneSettings)
{
    const struct
    {
        long type;
        long flag;
        const char* flowSensitivity;
        const char* shape;
    } cases[] = {{0, 0, "1", "F3DA.ALPHA_44A2_1"}, {1, 0, "4", "F27J6.EF90"}, {1, 3, "4", "F72J6.EF90"},
                 {2, 0, "1", "F36K6.EF90"},        {2, 1, "2", "F63K6.EF90"}, {3, 1, "1", "F3DA.ALPHA_44A2_1"}};
    const std::string folder = ::testing::TempDir();
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.type) + "-" + std::to_string(c.flag) + "-" + c.flowSensitivity;
        MrProt prot = prepare({force("flow_sensitivity", c.flowSensitivity)}).protocol();
        prot.txSpec().tonePulseType = c.type;
        prot.txSpec().tonePulseFlag = c.flag;
        const std::string file = folder + "kad_orm-tone-" + std::to_string(::getpid()) + "-" + name + ".json";
        scansim::saveProtocolFile(file, prot, "kad_orm");
        physics::PlayOptions options;
        options.protocolFile = file;
        options.stopAfter = 0.2;
        const Playback p = physics::play("kad_orm", options);
        std::remove(file.c_str());
        ASSERT_TRUE(p.ok()) << name << " " << std::hex << p.status();
        const physics::PlayedRF* excitation = nullptr;
        for (const physics::PlayedBlock& block : p.blocks())
            for (const physics::PlayedRF& rf : block.rfPulses)
                if (excitation == nullptr && rf.role == "excitation")
                    excitation = &rf;
        ASSERT_NE(excitation, nullptr) << name;
        sRF_PULSE_EXT expected;
        expected.setExternalName(c.shape);
        expected.setDuration(excitation->duration);
        expected.setThickness(prot.sliceGroup().thickness);
        expected.setFlipAngle(excitation->flip);
        ASSERT_TRUE(expected.prep(&prot, nullptr)) << name;
        EXPECT_NEAR(excitation->energy, expected.getEnergy(), 1e-9 * expected.getEnergy()) << name << " " << c.shape;
    }
}

} // namespace
