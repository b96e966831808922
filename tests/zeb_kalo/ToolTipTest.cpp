// The tool-tips of the gating card's parameters and of the measurement time, read from the loaded plug-in as the
// protocol editor reads them, also after a second initialisation.

#include "scansim/HostSequence.h"
#include "scansim/Paths.h"
#include "scansim/ScannerChoice.h"

#include "platform/dialog/UILink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr unsigned breathHoldTimeToolTip = 609;
constexpr std::intptr_t positiveNumber = 127;

class GatingToolTips : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string site = std::string(TEST_SOURCE_DIR) + "/site-with-gating-card.json";
        host = std::make_unique<scansim::HostSequence>("zeb_kalo", scansim::chooseScanner(site, KALO_BUILD_DIR).config,
                                                       scansim::BuildPaths{KALO_BUILD_DIR});
        ASSERT_EQ(host->init(), status::okPrepared);
        ASSERT_TRUE(status::isSuccess(host->newProtocol()));
        for (const auto& [tag, value] : {std::pair{"sig_mode1", "ecg-retro"}, std::pair{"segments", "3"}})
            ASSERT_TRUE(host->editor().apply(tag, value).accepted()) << tag;
    }
    std::string toolTip(const char* tag, unsigned expected = text_id::format)
    {
        MrUILinkBase* link = fUILinkFind(&host->limits(), tag);
        if (link == nullptr)
            return "(no " + std::string(tag) + ")";
        char* arg[8] = {};
        EXPECT_EQ(link->toolTipId(arg, link->defaultIndex()), expected) << tag;
        return arg[0] != nullptr ? std::string(arg[0]) : std::string();
    }
    std::unique_ptr<scansim::HostSequence> host;
};

TEST_F(GatingToolTips, EachCardParameterTellsWhatItDoes)
{
    const struct
    {
        const char* tag;
        const char* begins;
    } rows[] = {
        {"seq_wip2", "Algorithm used for interpolation of raw data"},
        {"seq_wip3", "Not yet defined"},
        {"seq_wip6", "Select this to display the ORBU trace"},
        {"seq_wip10", "If selected, a fixed RR window is calculated for arrhythmia detection.  The window limits are:\n"
                      "RRMean +/- 0.5 * n * RRStdDev"},
        {"seq_wip11", "Not yet defined"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(toolTip(row.tag).rfind(row.begins, 0), 0u) << row.tag << ": " << toolTip(row.tag);
    const std::string fixedWindow = toolTip("seq_wip10");
    const std::string lastLine = "\nalgorithm, but with the immediate values of RRMean and RRStdDev.";
    ASSERT_GE(fixedWindow.size(), lastLine.size());
    EXPECT_EQ(fixedWindow.substr(fixedWindow.size() - lastLine.size()), lastLine);
}

// The fixed window of the nominal beat runs from 1000 - 200 / 2 ms: the arrhythmia handling names that bound.
TEST_F(GatingToolTips, ArrhythmiaHandlingNamesTheShortestAcceptedBeat)
{
    const std::string text = toolTip("seq_wip1");
    EXPECT_NE(text.find("\nIgnore: Spurious ECG triggers are ignored when the RR period is less than 900 ms"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("reacquired when the RR period is less than 900 ms"), std::string::npos) << text;
}

// With breath-holds the measurement time is told per breath-hold: 42 segments of 3 lines, one beat each.
TEST_F(GatingToolTips, MeasurementTimePerBreathHold)
{
    ASSERT_TRUE(host->editor().apply("resp_comp", "breath-hold").accepted());
    MrUILinkBase* time = fUILinkFind(&host->limits(), "time");
    ASSERT_NE(time, nullptr);
    char* arg[8] = {};
    ASSERT_EQ(time->toolTipId(arg, 0), breathHoldTimeToolTip);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(arg[0]), positiveNumber);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(arg[1]), 42);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(arg[2]), ' ');
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(arg[3]), 0);
}

// A second initialisation of the loaded plug-in finds its own hooks in place: they must not end up calling
// themselves.
// Without retrospective gating the trigger window keeps the editor's own unit, and its hook answers as it does with
// retro gating, where the unit is milliseconds: a formatted text.
TEST_F(GatingToolTips, TriggerWindowHooksAnswerAlikeWithAndWithoutRetroGating)
{
    MrUILinkBase* window = fUILinkFind(&host->limits(), "trig_win");
    ASSERT_NE(window, nullptr);
    for (const char* mode : {"ecg-retro", "none"}) {
        SCOPED_TRACE(mode);
        const EditOutcome edit = host->editor().apply("sig_mode1", mode);
        ASSERT_TRUE(edit.accepted()) << edit.message;
        char* arg[8] = {};
        EXPECT_EQ(window->unitId(arg, window->defaultIndex()), text_id::format);
        if (std::string(mode) == "ecg-retro") {
            EXPECT_EQ(std::string(arg[0]), "[ms]");
        }
    }
}

TEST_F(GatingToolTips, SecondInitialisationKeepsTheHooksChained)
{
    ASSERT_EQ(host->init(), status::okPrepared);
    ASSERT_TRUE(status::isSuccess(host->newProtocol()));
    ASSERT_TRUE(host->editor().apply("sig_mode1", "ecg-retro").accepted());
    MrUILinkBase* phases = fUILinkFind(&host->limits(), "phys_phas");
    ASSERT_NE(phases, nullptr);
    EXPECT_FALSE(phases->isAvailable(0)) << "the phases follow the segments under retro gating";
    ASSERT_TRUE(host->editor().apply("sig_mode1", "none").accepted());
    (void)phases->isAvailable(0);
    EXPECT_EQ(toolTip("seq_wip6").rfind("Select this to display the ORBU trace", 0), 0u);
}

} // namespace
