// The binomial water (and fat) excitation: flip angles, spacing, what the played train does to water and fat, and the
// moments the kernel refocuses, integrated from the played slice gradient.

#include "BlockTestSetup.h"

#include "platform/blocks/KernelCalculationLimits.h"
#include "platform/blocks/SeqBuildBlockBinomialPulses.h"
#include "src/blocks/BinomialWeights.h"
#include "tests/kernel/TraceCapture.h"

#include <cmath>
#include <ostream>

namespace {

using events::LogicalAxis;

// Negative, so in the simulation fat turns backwards relative to water, which is taken as on
// resonance.
constexpr double fatShift_ppm = -3.3;
constexpr double pi = 3.14159265358979323846;

// Weight n of a train of count pulses is the binomial coefficient of count - 1 over n, divided by
// 2^(count - 1): four pulses give 1, 3, 3, 1 over 8.
TEST(BinomialWeights, FollowTheBinomialCoefficientsAndAddUpToOne)
{
    struct Row
    {
        long count;
        std::vector<double> weights;
    };
    const Row rows[] = {
        {2, {0.5, 0.5}},
        {3, {0.25, 0.5, 0.25}},
        {4, {1 / 8.0, 3 / 8.0, 3 / 8.0, 1 / 8.0}},
        {10,
         {1 / 512.0, 9 / 512.0, 36 / 512.0, 84 / 512.0, 126 / 512.0, 126 / 512.0, 84 / 512.0, 36 / 512.0, 9 / 512.0,
          1 / 512.0}},
    };
    for (const Row& row : rows)
        for (long n = 0; n < row.count; ++n)
            EXPECT_DOUBLE_EQ(binomialWeight(n, row.count), row.weights[n]) << row.count << " " << n;
    // An index outside the train, on either side, has weight 0 and is no error.
    EXPECT_EQ(binomialWeight(3, 3), 0.0);
    EXPECT_EQ(binomialWeight(-1, 3), 0.0);
}

// Rotation of m about the transverse axis at azimuth phi by alpha, the same handedness as free precession below.
struct Magnetisation
{
    // Starts at rest along z with length 1.
    double x = 0.0, y = 0.0, z = 1.0;

    // The component along the pulse's axis, u, is left alone while v and z turn into each other.
    // From rest, a pulse at azimuth 0 by 90 degrees moves z onto +y.
    void pulse(double phi_deg, double alpha_deg)
    {
        const double phi = phi_deg * pi / 180.0;
        const double a = alpha_deg * pi / 180.0;
        // Into the frame of the pulse's axis, about x, and back.
        const double u = std::cos(phi) * x + std::sin(phi) * y;
        double v = -std::sin(phi) * x + std::cos(phi) * y;
        // The new z needs the old v, and the new v on the next line needs the old z, so w holds
        // the result until both are done.
        const double w = std::cos(a) * z - std::sin(a) * v;
        v = std::cos(a) * v + std::sin(a) * z;
        z = w;
        x = std::cos(phi) * u - std::sin(phi) * v;
        y = std::sin(phi) * u + std::cos(phi) * v;
    }
    // Free precession by an angle (degrees) in the frame of the oscillator.
    void precess(double angle_deg)
    {
        const double t = -angle_deg * pi / 180.0;
        // Held apart because the next line still needs the old x.
        const double nx = std::cos(t) * x + std::sin(t) * y;
        y = -std::sin(t) * x + std::cos(t) * y;
        x = nx;
    }
    // The angle from +z, between 0 and 180 degrees. Dividing by the length takes out rounding
    // gathered over the rotations.
    double tip() const { return std::acos(z / std::sqrt(x * x + y * y + z * z)) * 180.0 / pi; }
};

// One train to play and the component it should tip. The suppression values choose the kind of
// excitation, the remaining settings go to the block's constructor.
struct TrainCase
{
    const char* name;
    long fatSuppression;
    long waterSuppression;
    bool bipolar;
    long subPulses;
    // Degrees that fat should turn against water from one sub-pulse to the next; 180 puts them in
    // opposition.
    double phaseEvolution;
    // Swaps the expectations: fat is then tipped by the full angle and water is left near rest.
    bool excitesFat;
};

// Names the case in test listings and failure messages.
void PrintTo(const TrainCase& c, std::ostream* os)
{
    *os << c.name;
}

// Sets up the block for one train but does not prepare it, so that a test can still change
// settings or register pulses before calling prep().
class BinomialTrain : public BlockTest, public ::testing::WithParamInterface<TrainCase>
{
protected:
    void SetUp() override
    {
        BlockTest::SetUp();
        const TrainCase& c = GetParam();
        prot.preparations().fatSuppression = c.fatSuppression;
        prot.preparations().waterSuppression = c.waterSuppression;
        prot.txSpec().flipAngle = flip;
        prot.sliceGroup().thickness = 10.0;
        block =
            std::make_unique<SeqBuildBlockBinomialPulses>(nullptr, c.bipolar, c.phaseEvolution, c.subPulses, "Excit");
        block->setThickness(prot.sliceGroup().thickness);
        block->setNonWEExcitationRFPulse(&plainPulse, &prot, &expo);
    }

    // Plays the train in an event block of its own, at the isocentre.
    bool play() { return block->run(&prot, &lim, &expo, &slice()); }

    // Tip of the on- and off-resonant magnetisation after the played train.
    std::pair<double, double> simulatePlayed() const
    {
        // The shift in ppm times gamma in MHz/T times the field in T is already in Hz, as the
        // factors 1e-6 and 1e6 cancel. At 42.58 MHz/T and 1.5 T it comes to about -211 Hz.
        const double fat_Hz = fatShift_ppm * 1e-6 * currentScanner().gamma * 1e6 * currentScanner().nominalB0;
        Magnetisation water;
        Magnetisation fat;
        double last = 0.0;
        // Treats each sub-pulse as an instant rotation at its centre. For 5, 10, 5 degrees at
        // equal phase, water adds up to 20, while fat, turned by 180 degrees in each gap, gets 5 -
        // 10 + 5 = 0.
        for (std::size_t i = 0; i < recorder.rfPulses.size(); ++i) {
            const PlayedRF& rf = recorder.rfPulses[i];
            // Nothing precedes the first pulse, and at rest along z precession would change
            // nothing anyway. Times are in microseconds, hence 1e-6.
            if (i > 0)
                fat.precess(360.0 * fat_Hz * (rf.centre - last) * 1e-6);
            water.pulse(rf.phase, rf.flip);
            fat.pulse(rf.phase, rf.flip);
            last = rf.centre;
        }
        return {water.tip(), fat.tip()};
    }

    static constexpr double flip = 20.0;
    // Declared before the block, so it is destroyed after the block that was handed its address.
    sRF_PULSE_SINC plainPulse;
    std::unique_ptr<SeqBuildBlockBinomialPulses> block;
};

TEST_P(BinomialTrain, TipsTheExcitedComponentAndLeavesTheOtherNearRest)
{
    const TrainCase& c = GetParam();
    ASSERT_TRUE(block->prep(&prot, &lim, &expo)) << std::hex << block->getNLSStatus();
    ASSERT_TRUE(block->checkGradients(&prot, &lim));
    ASSERT_TRUE(block->isBinomialMode());
    ASSERT_TRUE(play());
    ASSERT_EQ(static_cast<long>(recorder.rfPulses.size()), c.subPulses);
    const auto [water, fat] = simulatePlayed();
    // Flip angles and spacing are alike for water and fat trains, so it is the played phases that
    // decide which component adds up.
    const double excited = c.excitesFat ? fat : water;
    const double suppressed = c.excitesFat ? water : fat;
    EXPECT_NEAR(excited, flip, 0.5);
    // Not zero, because the spacing is rounded to 10 us. At 42.58 MHz/T and 1.5 T half a turn
    // takes 2372 us; 2370 us gives 179.8 degrees, and a little of the suppressed component stays
    // tipped.
    EXPECT_LT(suppressed, 1.5);
}

// The centre sub-pulse stands for the train's excitation; the others are normal pulses of it.
TEST_P(BinomialTrain, TypesOnlyTheCentreSubPulseAsTheExcitation)
{
    ASSERT_TRUE(block->prep(&prot, &lim, &expo)) << std::hex << block->getNLSStatus();
    ASSERT_TRUE(play());
    // The centre is n / 2 in whole numbers: index 1 for three sub-pulses and also for two, where
    // it is the last one.
    const long n = GetParam().subPulses;
    ASSERT_EQ(static_cast<long>(recorder.rfPulses.size()), n);
    for (long i = 0; i < n; ++i)
        EXPECT_EQ(recorder.rfPulses[static_cast<std::size_t>(i)].role, i == n / 2 ? RFRole::Excitation : RFRole::Normal)
            << i;
    // Another count of sub-pulses moves the centre: until the next preparation none is the excitation.
    block->setNoOfWERFPulses(n + 2);
    // The sub-pulses still exist after the change. For n = 3 the centre moves from index 1 to 2,
    // so a role left at index 1 would mark the wrong pulse.
    for (long i = 0; i < n; ++i) {
        ASSERT_NE(block->getSubPulse(i), nullptr) << i;
        EXPECT_EQ(block->getSubPulse(i)->getRole(), RFRole::Normal) << i;
    }
}

TEST_P(BinomialTrain, SpacesTheSubPulsesByTheFatPhaseEvolution)
{
    const TrainCase& c = GetParam();
    ASSERT_TRUE(block->prep(&prot, &lim, &expo));
    ASSERT_TRUE(play());
    const double shift_Hz = std::fabs(fatShift_ppm * currentScanner().gamma * currentScanner().nominalB0);
    // Turns divided by turns per second, in microseconds: 180 degrees is half a turn, so the exact
    // spacing is half a period of the fat shift.
    const double exact = c.phaseEvolution / 360.0 / shift_Hz * 1e6;
    EXPECT_EQ(block->getRFSpacing() % 10, 0);
    // Rounding to the nearest 10 us moves the spacing by 5 us at most.
    EXPECT_LE(std::fabs(static_cast<double>(block->getRFSpacing()) - exact), 5.0);
    // Start to start equals centre to centre only because the sub-pulses of a train share one
    // shape and duration.
    for (std::size_t i = 1; i < recorder.rfPulses.size(); ++i)
        EXPECT_DOUBLE_EQ(recorder.rfPulses[i].start - recorder.rfPulses[i - 1].start,
                         static_cast<double>(block->getRFSpacing()));
    // The weights share out the total angle: 20 degrees become 5, 10, 5 for three sub-pulses and
    // 10, 10 for two.
    for (long i = 0; i < c.subPulses; ++i)
        EXPECT_NEAR(recorder.rfPulses[i].flip, binomialWeight(i, c.subPulses) * flip, 0.01) << i;
    // The energy reported for the block has to cover the whole train, not one sub-pulse.
    EXPECT_NEAR(block->getEnergyPerRequest(), recorder.energy(), 1e-12);
}

// Compares what the block reports with integrals over the recorded slice gradient, from the centre
// of the centre sub-pulse to the end of the block's busy time. Playing must come first, or there
// is nothing to integrate.
TEST_P(BinomialTrain, ReportsTheRefocusingAndFirstMomentThatItPlays)
{
    ASSERT_TRUE(block->prep(&prot, &lim, &expo));
    ASSERT_TRUE(play());
    const GradAxisDataForSBBExcitation data = block->getGSData();
    const double centre = recorder.rfPulses[block->getCenterWERF()].centre;
    // The reported centre time has to agree with the played one, since the integrals below start
    // from it.
    ASSERT_DOUBLE_EQ(centre, static_cast<double>(block->getlRFCenterTime()));
    const double busy = static_cast<double>(data.getlBusyTime());
    // The refocusing moment has the opposite sign of the area left after the centre, so that the
    // two add up to zero. In a train this area includes the lobes of the later sub-pulses.
    EXPECT_NEAR(data.getdRequiredRefocusingMoment(), -recorder.moment(LogicalAxis::Slice, centre, busy), 1e-6);
    // Here time is counted from the centre as well, so gradient played later weighs more.
    EXPECT_NEAR(block->getFirstMoment(), recorder.moment(LogicalAxis::Slice, centre, busy, 1, centre), 1e-2);
    EXPECT_NEAR(data.getdMaxwellIntegral(), recorder.maxwell(LogicalAxis::Slice, centre, busy), 1e-6);
    // Each sub-pulse lies on the flat top of its own lobe.
    for (const PlayedRF& rf : recorder.rfPulses) {
        // Looks 1 us inside either end of the pulse, where a ramp reaching into it would show as a
        // different amplitude.
        const double g = recorder.amplitude(LogicalAxis::Slice, rf.start + 1.0);
        EXPECT_NEAR(recorder.amplitude(LogicalAxis::Slice, rf.start + static_cast<double>(rf.duration) - 1.0), g, 1e-9);
        // Compared by size, because the lobes of a bipolar train differ in sign.
        EXPECT_NEAR(std::fabs(g), std::fabs(data.getdFirstAmplitude()), 1e-9);
    }
}

// Fat excitation is chosen through the water suppression field with fat suppression off; the water
// trains set it the other way round.
INSTANTIATE_TEST_SUITE_P(
    Trains, BinomialTrain,
    ::testing::Values(
        TrainCase{"Water121Monopolar", SEQ::WATER_EXCITATION, SEQ::WATER_SUPPRESSION_NO, false, 3, 180.0, false},
        TrainCase{"Water11Monopolar", SEQ::WATER_EXCITATION_FAST, SEQ::WATER_SUPPRESSION_NO, false, 2, 180.0, false},
        TrainCase{"Water121Bipolar", SEQ::WATER_EXCITATION, SEQ::WATER_SUPPRESSION_NO, true, 3, 180.0, false},
        TrainCase{"Fat121Monopolar", SEQ::FAT_SUPPRESSION_OFF, SEQ::FAT_EXCITATION, false, 3, 180.0, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// For tests that build their own blocks, with settings that do not come from a train case.
class BinomialBlock : public BlockTest
{
protected:
    sRF_PULSE_SINC plainPulse;
};

TEST_F(BinomialBlock, WithoutWaterOrFatExcitationPlaysThePlainPulse)
{
    plainPulse.setDuration(2000);
    plainPulse.setSamples(400);
    plainPulse.setFlipAngle(15.0);
    plainPulse.setThickness(5.0);
    plainPulse.setBandwidthTimeProduct(2.7);
    // Three sub-pulses are configured here, yet one RF pulse is played: the protocol's choice of
    // excitation decides, not the block's own settings.
    SeqBuildBlockBinomialPulses block(nullptr, false, 180.0, 3, "Excit");
    block.setThickness(5.0);
    block.setNonWEExcitationRFPulse(&plainPulse, &prot, &expo);
    ASSERT_TRUE(block.prep(&prot, &lim, &expo));
    EXPECT_FALSE(block.isBinomialMode());
    ASSERT_TRUE(block.run(&prot, &lim, &expo, &slice()));
    ASSERT_EQ(recorder.rfPulses.size(), 1u);
    // Exactly the angle of the plain pulse, neither split by weights nor replaced.
    EXPECT_EQ(recorder.rfPulses[0].flip, 15.0);
}

TEST_F(BinomialBlock, RefusesATrainItCannotPlay)
{
    prot.preparations().fatSuppression = SEQ::WATER_EXCITATION;
    struct Case
    {
        const char* what;
        Status status;
    };
    // A default-made block has no sub-pulses. The thickness is set so that the missing pulses are
    // what prep() reports.
    SeqBuildBlockBinomialPulses noSubPulses;
    noSubPulses.setThickness(5.0);
    EXPECT_FALSE(noSubPulses.prep(&prot, &lim, &expo));
    EXPECT_EQ(noSubPulses.getNLSStatus(), 0xE8240010u) << "missing RF pulses for WE excitation";

    // The reverse case: the sub-pulses are there and the thickness is missing.
    SeqBuildBlockBinomialPulses noThickness(nullptr, false, 180.0, 3, "Excit");
    EXPECT_FALSE(noThickness.prep(&prot, &lim, &expo));
    EXPECT_EQ(noThickness.getNLSStatus(), 0xE8240015u) << "missing slice thickness";

    sRF_PULSE_SINC shared;
    // A train of two takes the indices 0 and 1, so 2 is refused at once. The shared pulse passes
    // registration at both places and is found out only by prep().
    SeqBuildBlockBinomialPulses twice(nullptr, false, 180.0, 2, "Excit");
    twice.setThickness(5.0);
    ASSERT_TRUE(twice.registerBinomialRFPulse(0, &shared));
    ASSERT_TRUE(twice.registerBinomialRFPulse(1, &shared));
    EXPECT_FALSE(twice.registerBinomialRFPulse(2, &shared)) << "beyond the train";
    EXPECT_FALSE(twice.prep(&prot, &lim, &expo)) << "one pulse registered twice";
    EXPECT_EQ(twice.getNLSStatus(), status::general);
}

TEST_F(BinomialBlock, ClampsItsSettings)
{
    struct Count
    {
        long asked;
        long kept;
        long centre;
    };
    // The count is held between 2 and 10 and the centre follows the kept count, not the asked one:
    // 11 becomes 10 with centre 5.
    for (const Count& c : {Count{0, 2, 1}, Count{1, 2, 1}, Count{3, 3, 1}, Count{5, 5, 2}, Count{11, 10, 5}}) {
        SeqBuildBlockBinomialPulses block(nullptr, false, 180.0, c.asked, "Excit");
        EXPECT_EQ(block.getNoOfWERFPulses(), c.kept) << c.asked;
        EXPECT_EQ(block.getCenterWERF(), c.centre) << c.asked;
    }
    // Outside 10 to 360 degrees the value falls back to 180 and not to the nearer bound: 9.99
    // gives 180, while 10.0 is kept.
    for (const auto& [asked, kept] : {std::pair{9.99, 180.0}, {360.01, 180.0}, {10.0, 10.0}, {360.0, 360.0}}) {
        SeqBuildBlockBinomialPulses block(nullptr, false, asked, 3, "Excit");
        EXPECT_EQ(block.getPhaseEvolutionWanted(), kept) << asked;
    }
    SeqBuildBlockBinomialPulses block(nullptr, false, 180.0, 3, "Excit");
    // Here a value that is too small is raised to the lower bound, from 0.3 to 0.5.
    block.setBandwidthTimeProduct(0.3);
    EXPECT_EQ(block.getBandwidthTimeProduct(), 0.5);
    block.setThickness(4.0);
    // A negative thickness is ignored and the earlier 4.0 stays.
    block.setThickness(-1.0);
    EXPECT_EQ(block.getThickness(), 4.0);
    // Only the sign is kept, so -3.0 becomes -1.0; zero has no sign and counts as positive.
    block.setRequiredGSPolarity(0.0);
    EXPECT_EQ(block.getRequiredGSPolarity(), 1.0);
    block.setRequiredGSPolarity(-3.0);
    EXPECT_EQ(block.getRequiredGSPolarity(), -1.0);
}

TEST_F(BinomialBlock, SpacingAt1p5TeslaIsThatOfThePhaseEvolution)
{
    ScannerConfig scanner = *findScannerPreset("1.5t");
    // The scanner is shared state that the spacing depends on, so it has to be set before the
    // block is prepared.
    setCurrentScanner(scanner);
    prot.preparations().fatSuppression = SEQ::WATER_EXCITATION;
    SeqBuildBlockBinomialPulses block(nullptr, false, 180.0, 3, "Excit");
    block.setThickness(5.0);
    ASSERT_TRUE(block.prep(&prot, &lim, &expo)) << std::hex << block.getNLSStatus();
    const double shift_Hz = std::fabs(fatShift_ppm * scanner.gamma * scanner.nominalB0);
    // Adding 5 before the floor rounds to the nearest 10 us. At 42.58 MHz/T and 1.5 T, 2372 + 5 =
    // 2377 gives 237 steps, so 2370 us.
    const long expected = static_cast<long>(std::floor((0.5 / shift_Hz * 1e6 + 5.0) / 10.0)) * 10;
    EXPECT_EQ(block.getRFSpacing(), expected);
    // The reported evolution is that of the rounded spacing, not the wanted 180, and carries the
    // sign of the shift: about -179.8 degrees for 2370 us. The factor 360e-6 turns Hz times
    // microseconds into degrees.
    EXPECT_NEAR(block.getPhaseEvolution(),
                fatShift_ppm * scanner.gamma * scanner.nominalB0 * static_cast<double>(expected) * 360e-6, 1e-9);
}

} // namespace

namespace {

// Trains of a fixed sub-pulse duration: rectangular sub-pulses of a non-selective excitation, or sub-pulses the owner
// registered. Both still tip water and spare fat.
class FixedDurationTrain : public BinomialTrain
{
protected:
    static constexpr long registeredDuration = 600;

    // Gives each sub-pulse an object of its own, as prep() refuses one registered twice. Flip
    // angles are not set here; the block derives them from the weights. An assertion that fails in
    // here ends the helper, not the test that called it.
    void registerSubPulses(double bandwidthTimeProduct)
    {
        for (long i = 0; i < GetParam().subPulses; ++i) {
            sRF_PULSE_SINC& pulse = registered[static_cast<std::size_t>(i)];
            pulse.setDuration(registeredDuration);
            // One sample for every 5 us, so 120 samples for 600 us.
            pulse.setSamples(registeredDuration / 5);
            pulse.setBandwidthTimeProduct(bandwidthTimeProduct);
            pulse.setThickness(prot.sliceGroup().thickness);
            ASSERT_TRUE(block->registerBinomialRFPulse(i, &pulse));
        }
    }

    // Three are enough for the longest train among this fixture's cases; a longer case would need
    // a larger array.
    std::array<sRF_PULSE_SINC, 3> registered;
};

TEST_P(FixedDurationTrain, PlaysSubPulsesOfTheFixedDuration)
{
    prot.txSpec().excitation = SEQ::EXCITATION_VOLUME_SELECTIVE;
    constexpr long rectDuration = 400;
    // Has to be set before prep(), which builds the rectangular sub-pulses from it.
    block->setNonSelectiveWERFDuration(rectDuration);
    ASSERT_TRUE(block->prep(&prot, &lim, &expo)) << std::hex << block->getNLSStatus();
    ASSERT_TRUE(play());
    ASSERT_EQ(static_cast<long>(recorder.rfPulses.size()), GetParam().subPulses);
    for (const PlayedRF& rf : recorder.rfPulses) {
        EXPECT_EQ(rf.duration, rectDuration);
        // Read at the pulse's centre, where a slice-selective train would have its flat top.
        EXPECT_EQ(recorder.amplitude(LogicalAxis::Slice, rf.centre), 0.0) << "no slice selection";
    }
    const auto [water, fat] = simulatePlayed();
    EXPECT_NEAR(water, flip, 0.5);
    EXPECT_LT(fat, 1.5);
}

TEST_P(FixedDurationTrain, PlaysTheRegisteredSubPulses)
{
    registerSubPulses(2.0);
    ASSERT_TRUE(block->prep(&prot, &lim, &expo)) << std::hex << block->getNLSStatus();
    ASSERT_TRUE(block->checkGradients(&prot, &lim));
    ASSERT_TRUE(play());
    ASSERT_EQ(static_cast<long>(recorder.rfPulses.size()), GetParam().subPulses);
    // The owner's pulse now bears a name made from the block's own, \"Excit\", and its index.
    EXPECT_STREQ(registered[0].getIdent(), "ExcitWEex 0");
    for (const PlayedRF& rf : recorder.rfPulses)
        EXPECT_EQ(rf.duration, registeredDuration);
    const auto [water, fat] = simulatePlayed();
    EXPECT_NEAR(water, flip, 0.5);
    EXPECT_LT(fat, 1.5);
}

// Sub-pulses that ask for more slice gradient than the lobes may give are refused by the gradient check.
TEST_P(FixedDurationTrain, RefusesRegisteredSubPulsesBeyondTheGradientLimit)
{
    // The bandwidth is this product divided by the duration: 6 over 600 us is 10 kHz, against 3.3
    // kHz for the product of 2 used above. At equal thickness that asks for three times the
    // gradient. prep() still succeeds, so an owner has to call checkGradients() to learn of it.
    registerSubPulses(6.0);
    ASSERT_TRUE(block->prep(&prot, &lim, &expo));
    EXPECT_FALSE(block->checkGradients(&prot, &lim));
    EXPECT_EQ(block->getNLSStatus(), status::gradientAmplitude);
}

// A sub-pulse whose transmitter plays its asked angle off by a fixed amount.
class OffsetPulse : public sRF_PULSE_SINC
{
public:
    double offset_deg = 0.0;
    // Set to 0.1, a pulse asked for 10 degrees reports 10.1, while getFlipAngle() still returns
    // 10.
    double getActualFlipAngle() const override { return getFlipAngle() + offset_deg; }
};

// The centre sub-pulse plays what it plays: from 0.1 degrees off the asked angle every sub-pulse follows it by the same
// factor, so that the weights stay binomial and the energy is that of the played train; less is left alone.
TEST_P(FixedDurationTrain, FollowsTheAngleThatTheCentreSubPulsePlays)
{
    constexpr const char* warning = "WARNING: Binomial FlipAngles scaled by dScale";
    const long n = GetParam().subPulses;
    // Prepares and plays the train with fresh pulses that are off by offset_deg, and returns what
    // was recorded. warned tells whether prep() traced the scaling. The earlier round's pulses are
    // unregistered first, so that the new ones can take their indices.
    const auto playedWith = [&](double offset_deg, unsigned long context, bool& warned) {
        std::array<OffsetPulse, 3> pulses;
        block->unregisterBinomialRFPulses();
        for (long i = 0; i < n; ++i) {
            OffsetPulse& pulse = pulses[static_cast<std::size_t>(i)];
            pulse.setDuration(registeredDuration);
            pulse.setSamples(registeredDuration / 5);
            pulse.setBandwidthTimeProduct(2.0);
            pulse.offset_deg = offset_deg;
            EXPECT_TRUE(block->registerBinomialRFPulse(i, &pulse));
        }
        // Set for prep() alone: a value of 1 stands for a limit search, and 0 is restored before
        // the train is played.
        lim.setContext(static_cast<long>(context));
        const TraceCapture trace;
        EXPECT_TRUE(block->prep(&prot, &lim, &expo)) << std::hex << block->getNLSStatus();
        lim.setContext(0);
        warned = trace.contains(warning);
        // Starts a new record at the present time, so that the pulses of an earlier round are not
        // counted again.
        recorder.restart(sRT.getTime_us());
        EXPECT_TRUE(play());
        EXPECT_EQ(static_cast<long>(recorder.rfPulses.size()), n);
        double energy = 0.0;
        for (const PlayedRF& rf : recorder.rfPulses)
            energy += rf.energy;
        EXPECT_NEAR(block->getEnergyPerRequest(), energy, 1e-12) << "exported is what plays";
        return recorder.rfPulses;
    };
    bool warned = false;
    const std::vector<PlayedRF> exact = playedWith(0.0, 0, warned);
    EXPECT_FALSE(warned);
    // 10 degrees in both cases, as the centre weight is 0.5 for two sub-pulses and for three.
    const double centre = exact[static_cast<std::size_t>(n / 2)].flip;
    // 0.05 degrees is under the threshold, so the angles stay those of the exact round and nothing
    // is traced.
    const std::vector<PlayedRF> near = playedWith(0.05, 0, warned);
    EXPECT_FALSE(warned);
    for (long i = 0; i < n; ++i)
        EXPECT_DOUBLE_EQ(near[static_cast<std::size_t>(i)].flip, exact[static_cast<std::size_t>(i)].flip) << i;
    for (const unsigned long context : {0UL, 1UL}) {
        // The factor is (10 + 0.1) / 10 = 1.01 for every sub-pulse, so an outer one of 5 degrees
        // becomes 5.05. The context changes the warning but not the scaling, so a limit search
        // sees the same angles as the real preparation.
        const std::vector<PlayedRF> off = playedWith(0.1, context, warned);
        EXPECT_EQ(warned, context == 0) << "quiet in a limit search";
        for (long i = 0; i < n; ++i)
            EXPECT_NEAR(off[static_cast<std::size_t>(i)].flip / exact[static_cast<std::size_t>(i)].flip,
                        (centre + 0.1) / centre, 1e-9)
                << i;
    }
}

// Water excitation only, because the tests of this fixture expect water tipped and fat at rest
// without looking at excitesFat.
INSTANTIATE_TEST_SUITE_P(Trains, FixedDurationTrain,
                         ::testing::Values(TrainCase{"Water11", SEQ::WATER_EXCITATION_FAST, SEQ::WATER_SUPPRESSION_NO,
                                                     false, 2, 180.0, false},
                                           TrainCase{"Water121", SEQ::WATER_EXCITATION, SEQ::WATER_SUPPRESSION_NO,
                                                     false, 3, 180.0, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
