// The field map's dialog on the host plug-in: the echo times after the first follow it and cannot be edited unless
// the control mask frees them, which the "te" handlers read anew on every call; the tool tips name the excitation per
// contrast and the echo times at which fat and water are in phase.

#include "scansim/HostSequence.h"
#include "scansim/Paths.h"
#include "scansim/ScannerChoice.h"

#include "platform/dialog/UILink.h"
#include "platform/protocol/MrProt.h"
#include "platform/system/MaskReader.h"
#include "platform/system/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace {

using DoubleLink = MrUILinkLimited<double>;
using LongLink = MrUILinkLimited<long>;

constexpr std::int32_t independentMask = static_cast<std::int32_t>(0xF000F000u);
const std::string maskKey = std::string(maskKeyPrefix) + "CTRL_zeb_tolvik";

class FieldMapDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        const scansim::BuildPaths paths{BUILD_DIR};
        const scansim::ScannerChoice scanner = scansim::chooseScanner("3t", paths.buildDir);
        host = std::make_unique<scansim::HostSequence>("zeb_tolvik", scanner.config, paths);
        ASSERT_EQ(host->init(), status::ok);
        ASSERT_EQ(host->newProtocol(), status::ok);
        te = linkAs<DoubleLink>(fUILinkFind(&host->limits(), "te"));
        contrasts = linkAs<LongLink>(fUILinkFind(&host->limits(), "contrasts"));
        ASSERT_NE(te, nullptr);
        ASSERT_NE(contrasts, nullptr);
    }
    void TearDown() override
    {
        host.reset();
        registry::resetRegistry();
    }

    void setMask(std::int32_t value)
    {
        registry::Key key;
        bool created = false;
        ASSERT_EQ(key.create(maskKey, created), registry::success);
        ASSERT_EQ(key.setNumber("V1", value), registry::success);
    }
    std::string toolTip(MrUILinkBase* link, long index)
    {
        char* arg[4] = {};
        EXPECT_EQ(link->toolTipId(arg, index), text_id::format);
        return arg[0] != nullptr ? arg[0] : "";
    }
    bool editable(long index)
    {
        mrstd::vector<MrLimit<double>> limits;
        unsigned long mode = 0;
        return te->offeredLimits(limits, mode, index) && !limits.empty();
    }

    std::unique_ptr<scansim::HostSequence> host;
    DoubleLink* te = nullptr;
    LongLink* contrasts = nullptr;
};

TEST_F(FieldMapDialog, TheSecondEchoFollowsTheFirst)
{
    EXPECT_TRUE(editable(0));
    EXPECT_FALSE(editable(1));
    EXPECT_DOUBLE_EQ(te->value(7.0, 0), 7.0);
    EXPECT_EQ(host->prot().te()[1], 9450); // 7000 + 2454 on the 10-us grid
    // The second echo cannot be set on its own.
    EXPECT_DOUBLE_EQ(te->value(20.0, 1), 9.45);
    EXPECT_EQ(host->prot().te()[1], 9450);
}

TEST_F(FieldMapDialog, TheMaskIsReadAtEveryCall)
{
    setMask(independentMask);
    EXPECT_TRUE(editable(1));
    EXPECT_DOUBLE_EQ(te->value(20.0, 1), 20.0);
    EXPECT_EQ(host->prot().te()[0], 10000);
    EXPECT_NE(toolTip(te, 1).find("Second TE is variable.\n"), std::string::npos);
    // One bit off is the standard mode again.
    setMask(independentMask + 1);
    EXPECT_FALSE(editable(1));
    EXPECT_NE(toolTip(te, 1).find("Second TE is fixed relative to first TE.\n"), std::string::npos);
}

TEST_F(FieldMapDialog, ToolTipsNameTheInPhaseEchoTimes)
{
    EXPECT_EQ(toolTip(contrasts, 0), "Separate excitation for each contrast.\n");
    // 2454.19 us in phase at 2.9 T: TE 10 ms lies between the fourth and the fifth period.
    EXPECT_EQ(toolTip(te, 0), "Separate excitation for each contrast.\nFirst TE is variable.\n"
                              "TE for fat/water in phase: 9.82ms, 12.27ms.\n");
    EXPECT_EQ(toolTip(te, 1), "Separate excitation for each contrast.\nSecond TE is fixed relative to first TE.\n"
                              "TE for fat/water in phase: 12.27ms, 14.73ms.\n");
    // Shorter than one period: the first two in-phase times.
    host->prot().te()[0] = 2000;
    EXPECT_NE(toolTip(te, 0).find("TE for fat/water in phase: 2.45ms, 4.91ms.\n"), std::string::npos);
}

TEST_F(FieldMapDialog, AnAddedEchoTakesTheReadoutAndFlowCompensationOfThePrevious)
{
    setMask(independentMask);
    MrProt& prot = host->prot();
    prot.rxSpec().effDwellTime()[1] = 7700;
    prot.flowCompensation()[1] = SEQ::FLOW_COMPENSATION_NO;
    EXPECT_EQ(contrasts->value(3, 0), 3);
    EXPECT_EQ(prot.te()[2], 14900);
    EXPECT_EQ(prot.rxSpec().effDwellTime(2), 7700);
    EXPECT_EQ(prot.flowCompensation()[2], SEQ::FLOW_COMPENSATION_NO);
}

// An added echo whose contrast has a bandwidth of its own samples at that bandwidth, per pixel over the base
// resolution's samples or over the whole readout: one oversampled sample lasts 1 / (bandwidth x oversampling), on the
// 100-ns raster.
struct DeclaredBandwidth
{
    const char* name;
    void (SeqLim::*declare)(long, double, double, double, double);
    double value_Hz;
    bool perPixel;
};

std::ostream& operator<<(std::ostream& out, const DeclaredBandwidth& b)
{
    return out << b.name;
}

class AddedEchoBandwidth : public FieldMapDialog, public testing::WithParamInterface<DeclaredBandwidth>
{
};

TEST_P(AddedEchoBandwidth, SetsTheDwellTimeOfTheAddedEcho)
{
    const DeclaredBandwidth& b = GetParam();
    setMask(independentMask);
    constexpr long echoes = 3;
    for (long i = 0; i < echoes; ++i)
        (host->limits().*b.declare)(i, 1.0, 1.0e6, 1.0, b.value_Hz);
    EXPECT_EQ(contrasts->value(echoes, 0), echoes);
    const double samples = b.perPixel ? static_cast<double>(host->prot().kSpace().baseResolution) : 1.0;
    const double dwell_ns = 1.0e9 / (b.value_Hz * samples * host->limits().getReadoutOSFactor());
    EXPECT_EQ(host->prot().rxSpec().effDwellTime(echoes - 1), std::lround(dwell_ns / 100.0) * 100);
}

INSTANTIATE_TEST_SUITE_P(Declared, AddedEchoBandwidth,
                         testing::Values(DeclaredBandwidth{"per_pixel", &SeqLim::setBandWidthPerPixel, 400.0, true},
                                         DeclaredBandwidth{"total", &SeqLim::setBandWidth, 80000.0, false}),
                         [](const testing::TestParamInfo<DeclaredBandwidth>& p) { return std::string(p.param.name); });

} // namespace
