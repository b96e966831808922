// The phase-stabilisation scan: its ADC, the echo it puts in the middle of that ADC (by integration of the read axis
// from the moment the kernel leaves), and the header flags it takes over from the kernel's readout.

#include "BlockTestSetup.h"

#include "platform/blocks/SeqBuildBlockPhaseStabScan.h"

#include <cmath>

namespace {

using events::LogicalAxis;
using Scan = SeqBuildBlockPhaseStabScan;

class PhaseStabScanTest : public BlockTest
{
protected:
    void SetUp() override
    {
        BlockTest::SetUp();
        prot.phaseStabilisation = true;
        prot.kSpace().baseResolution = 256;
        prot.sliceGroup().readoutFOV = 300.0;
        prot.rxSpec().dwellTime_ns[0] = 7800;
        kernelADC.setColumns(256);
        kernelADC.setDwellTime(7800);
        scan.setps_First_Kernel_ADC(&kernelADC);
    }

    // Plays the scan alone in a block, from its start.
    void play()
    {
        ASSERT_EQ(playBlock([&] {
                      scan.setlStartTime(0);
                      scan.run(&prot, &lim, &expo, &slice());
                  }),
                  status::ok);
        ASSERT_EQ(recorder.readouts.size(), 1u);
    }

    sREADOUT kernelADC;
    Scan scan;
};

TEST_F(PhaseStabScanTest, DwellTimeKeepsTheADCAtLeastItsNominalDuration)
{
    struct Case
    {
        long base;
        long dwell_ns;
    };
    for (const Case& c : {Case{256, 15000}, Case{512, 7600}}) {
        prot.kSpace().baseResolution = c.base;
        ASSERT_TRUE(scan.prep(&prot, &lim, &expo)) << std::hex << scan.getNLSStatus();
        EXPECT_EQ(scan.getlEffectiveDwellTime_ns(), c.dwell_ns) << c.base;
        EXPECT_GE(scan.getADC().getDuration(), static_cast<double>(Scan::defaultADCDuration_us()));
    }
}

TEST_F(PhaseStabScanTest, ReadsOutOppositeToTheKernelsLastReadout)
{
    struct Case
    {
        Scan::eReadOutPolarity polarity;
        long contrasts;
        double sign;
    };
    for (const Case& c : {Case{Scan::fromContrasts, 2, 1.0}, Case{Scan::fromContrasts, 1, -1.0},
                          Case{Scan::negative, 1, 1.0}, Case{Scan::positive, 2, -1.0}}) {
        prot.contrasts = c.contrasts;
        scan.setePolarity(c.polarity);
        ASSERT_TRUE(scan.prep(&prot, &lim, &expo));
        EXPECT_GT(scan.getROAmplitude() * c.sign, 0.0) << c.polarity << " " << c.contrasts;
    }
}

// The moment the kernel leaves, in units of the scan readout's half moment: below 1 a lobe of its own, above 1 the
// readout is extended (1.203 leaves the longest remainder below the plateau's raster, which the ADC must follow).
class PhaseStabEcho : public PhaseStabScanTest, public ::testing::WithParamInterface<double>
{
};

TEST_P(PhaseStabEcho, PutsTheEchoInTheMiddleOfItsADC)
{
    scan.setePolarity(Scan::positive); // the scan reads out negatively
    ASSERT_TRUE(scan.prep(&prot, &lim, &expo));
    const double half = std::fabs(scan.getROAmplitude()) * 0.5 * scan.getADC().getDuration();
    const double before = GetParam() * half; // positive, as a positive readout leaves it
    scan.setdROMomentBeforePhaseStabADC(before);
    ASSERT_TRUE(scan.prep(&prot, &lim, &expo)) << std::hex << scan.getNLSStatus();
    play();
    const PlayedReadout& adc = recorder.readouts[0];
    const double columnMoment = std::fabs(scan.getROAmplitude()) * static_cast<double>(adc.dwell_ns) / 1000.0;
    EXPECT_NEAR(before + recorder.moment(LogicalAxis::Read, 0.0, adc.centre()), 0.0, 0.1 * columnMoment)
        << "the echo lies within a tenth of a column of the ADC's centre";
    const double end = static_cast<double>(scan.getDurationPerRequest());
    EXPECT_NEAR(before + recorder.moment(LogicalAxis::Read, 0.0, end), scan.getdROMomentAfterPhaseStabADC(), 1e-6);
    EXPECT_EQ(static_cast<long>(adc.start), scan.getlStartTimeADC());
}

INSTANTIATE_TEST_SUITE_P(IncomingMoments, PhaseStabEcho, ::testing::Values(0.0, 0.4, 0.9, 1.203, 1.3, 2.5));

TEST_F(PhaseStabScanTest, TakesOverTheClosingFlagsOfTheKernelsReadout)
{
    kernelADC.getMDH().addToEvalInfoMask(MDH_PHASEFFT | MDH_ONLINE);
    scan.setbLastScanInMeas(true);
    ASSERT_TRUE(scan.prep(&prot, &lim, &expo));
    play();
    const MdhProxy& header = recorder.readouts[0].header;
    EXPECT_TRUE(header.isInEvalInfoMask(MDH_PHASESTABSCAN | MDH_PHASEFFT | MDH_ONLINE | MDH_LASTSCANINMEAS));
    EXPECT_FALSE(header.isInEvalInfoMask(MDH_LASTSCANINCONCAT));
    EXPECT_FALSE(kernelADC.getMDH().isInEvalInfoMask(MDH_PHASEFFT)) << "the imaging echo gives the flag away";
    EXPECT_EQ(header.getKSpaceCentreColumn(), 128);
}

TEST_F(PhaseStabScanTest, AReferenceScanClosesNoTransform)
{
    kernelADC.getMDH().addToEvalInfoMask(MDH_PHASEFFT | MDH_D3FFT | MDH_REFPHASESTABSCAN | MDH_PHASCOR);
    ASSERT_TRUE(scan.prep(&prot, &lim, &expo));
    play();
    const MdhProxy& header = recorder.readouts[0].header;
    EXPECT_TRUE(header.isInEvalInfoMask(MDH_REFPHASESTABSCAN));
    EXPECT_FALSE(header.isInEvalInfoMask(MDH_PHASEFFT));
    EXPECT_FALSE(header.isInEvalInfoMask(MDH_D3FFT));
    EXPECT_FALSE(header.isInEvalInfoMask(MDH_PHASCOR));
}

TEST_F(PhaseStabScanTest, OffItPreparesNothingAndWithoutTheKernelsADCItFails)
{
    prot.phaseStabilisation = false;
    EXPECT_TRUE(scan.prep(&prot, &lim, &expo));
    EXPECT_FALSE(scan.isPrepared());
    EXPECT_EQ(scan.getDurationPerRequest(), 0);
    prot.phaseStabilisation = true;
    scan.setps_First_Kernel_ADC(nullptr);
    EXPECT_FALSE(scan.prep(&prot, &lim, &expo));
    EXPECT_EQ(scan.getNLSStatus(), status::general);
}

} // namespace
