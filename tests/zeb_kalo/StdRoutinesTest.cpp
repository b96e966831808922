// The site's registry numbers of the retrospective gating: read with their default stored when missing, written,
// added and fetched-and-added in 32 bits; every failure says why on standard output and answers false. A setting that
// cannot be read falls back to its default, and the preparation and the dialog say which.

#include "src/sequences/zeb_kalo/StdRoutines.h"
#include "src/sequences/zeb_kalo/RetroDialog.h"
#include "src/sequences/zeb_kalo/RetroUI.h"

#include "src/sequences/zeb_kalo/GatingCard.h"

#include "platform/dialog/Sequence.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/Registry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace {

// Ends with a backslash because the tests append a setting's key name straight onto it. Dropping
// the separator would make them store under a key other than the intended one.
constexpr const char* folder = "SOFTWARE\\Valdrin\\Castrel4\\MRConfig\\ModalityPermanent\\Sequence\\";
constexpr const char* probeKey = "SOFTWARE\\Valdrin\\Castrel4\\MRConfig\\ModalityPermanent\\Sequence\\TRetroProbe";

// The tests share one registry, so whatever a test stores has to go before the next one starts.
// TearDown clears it even when an ASSERT ends the test body early. The helpers each open their own
// key, so a test names only the path, the value and its content.
class RegistryNumbers : public ::testing::Test
{
protected:
    void TearDown() override { registry::resetRegistry(); }

    // Creates the key if needed, so it serves both an empty registry and an existing key. A
    // failing ASSERT leaves only this helper; the calling test carries on.
    static void store(const std::string& key, const char* name, std::int32_t value)
    {
        registry::Key k;
        bool created = false;
        ASSERT_EQ(k.create(key, created), registry::success);
        ASSERT_EQ(k.setNumber(name, value), registry::success);
    }
    static void storeText(const std::string& key, const char* name, const wchar_t* text)
    {
        registry::Key k;
        bool created = false;
        ASSERT_EQ(k.create(key, created), registry::success);
        ASSERT_EQ(k.setText(name, text), registry::success);
    }
    // EXPECT stands here because GoogleTest's ASSERT macros need a function returning void. The
    // value starts at -1, so a failed query is not mistaken for a stored 0.
    static std::int32_t stored(const std::string& key, const char* name)
    {
        registry::Key k;
        std::int32_t value = -1;
        EXPECT_EQ(k.open(key), registry::success);
        EXPECT_EQ(k.queryNumber(name, value), registry::success);
        return value;
    }
};

TEST_F(RegistryNumbers, EachOperationAnswersAndStoresIn32Bits)
{
    struct Case
    {
        const char* what;
        bool keyExists;
        bool valueStored;
        std::int32_t before;
        long operation, number, expectedNumber;
        std::int32_t expectedStored;
    };
    // Differs from the operands 0 and 5 and from the stored 42, so a 7 in a result can only have
    // come from the default.
    constexpr long fallback = 7;
    // The last two columns part where the answer and the stored value differ. Fetch and add with 5
    // on a stored 42 answers 42 and stores 47; with no value it answers the default 7 and stores 7
    // + 5 = 12, whereas a plain add answers 12 as well.
    const Case cases[] = {
        {"read, no key", false, false, 0, reg_op::read, 0, fallback, fallback},
        {"read, no value", true, false, 0, reg_op::read, 0, fallback, fallback},
        {"read", true, true, 42, reg_op::read, 0, 42, 42},
        {"write", true, true, 42, reg_op::write, 5, 5, 5},
        {"add", true, true, 42, reg_op::add, 5, 47, 47},
        {"add, no key", false, false, 0, reg_op::add, 5, 12, 12},
        {"fetch and add", true, true, 42, reg_op::fetchAndAdd, 5, 42, 47},
        {"fetch and add, no value", true, false, 0, reg_op::fetchAndAdd, 5, fallback, 12},
        {"add wraps at 32 bits", true, true, INT32_MAX, reg_op::add, 1, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // TearDown runs only after the whole test, so each case clears the registry itself.
        // Otherwise a "no key" case would find the key left by the one before.
        registry::resetRegistry();
        // Storing an unrelated value makes the key exist while V1 is still missing.
        if (c.keyExists)
            store(probeKey, "Other", 0);
        if (c.valueStored)
            store(probeKey, "V1", c.before);
        // Carries the operand in and the answer out, hence a fresh copy for each case.
        long number = c.number;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(RegIntOperator(false, probeKey, "V1", c.operation, &number, fallback));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(number, c.expectedNumber);
        EXPECT_EQ(stored(probeKey, "V1"), c.expectedStored);
    }
}

TEST_F(RegistryNumbers, FailuresSayWhyAndChangeNothing)
{
    storeText(probeKey, "V1", L"four");
    struct Case
    {
        const char* key;
        const char* name;
        long operation;
        bool withNumber;
        const char* said;
    };
    // The unknown operation uses V2, which was never stored, so the text in V1 cannot be what
    // makes it fail. The last two cases do reach that text.
    const Case cases[] = {
        {nullptr, "V1", reg_op::read, true, "RegIntOperator: ERROR: Invalid argument\n"},
        {probeKey, nullptr, reg_op::read, true, "RegIntOperator: ERROR: Invalid argument\n"},
        {probeKey, "V1", reg_op::read, false, "RegIntOperator: ERROR: Invalid argument\n"},
        {probeKey, "V2", 5, true, "RegIntOperator: ERROR: Unknown argument # 4: 5\n"},
        {probeKey, "V1", reg_op::read, true, "Error: Data of this type is not supported. 35\n"},
        {probeKey, "V1", reg_op::add, true, "Error: Data of this type is not supported. 35\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // Neither 0 nor the default 1 passed below, so a failure that wrote either one into the
        // caller's number would show.
        long number = 3;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(RegIntOperator(false, c.key, c.name, c.operation, c.withNumber ? &number : nullptr, 1));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said);
        EXPECT_EQ(number, 3);
    }
    registry::Key k;
    ASSERT_EQ(k.open(probeKey), registry::success);
    std::wstring text;
    EXPECT_EQ(k.queryText("V1", text), registry::success);
    EXPECT_EQ(text, L"four");
}

// A poll interval that the registry holds as text is no number: the preparation says so and polls every fourth call.
TEST_F(RegistryNumbers, AnUnreadablePollIntervalIsTracedAndGivesFour)
{
    constexpr long defaultPollInterval = 4;
    // The text is a digit on purpose: if it were converted, the card would get 2 instead of the
    // default 4.
    storeText(std::string(folder) + "TRetroPMUPollInterval", "V1", L"2");
    MrProt prot;
    SeqLim lim;
    SeqExpo expo;
    lim.setContext(prep_context::mayChangeProt);
    testing::internal::CaptureStdout();
    EXPECT_EQ(RetroUI().prep(&prot, &lim, &expo), status::okPrepared);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Data of this type is not supported. 35\n"
                                                      " Cannot retrieve TRetroPMUPollInterval-V1 from registry\n");
    EXPECT_EQ(prot.specialCard().longs[card::pollInterval], defaultPollInterval);

    // Replaces the text with a number under the same name. The second preparation reuses the same
    // protocol, so the entry must change from 4 to 2, which shows that the registry is read again
    // and the earlier fallback does not stick.
    store(std::string(folder) + "TRetroPMUPollInterval", "V1", 2);
    EXPECT_EQ(RetroUI().prep(&prot, &lim, &expo), status::okPrepared);
    EXPECT_EQ(prot.specialCard().longs[card::pollInterval], 2);
}

// The dialog's switches are read in their table's order; one that cannot be read is off and named with its variable.
TEST_F(RegistryNumbers, AnUnreadableSwitchIsOffAndNamed)
{
    storeText(std::string(folder) + "TRetroReconMode", "SEQ_SPECIAL_CARD", L"on");
    store(std::string(folder) + "TRetroCutoff", "SEQ_SPECIAL_CARD", 1);
    testing::internal::CaptureStdout();
    const GatingSwitches on = readGatingSwitches();
    const std::string said = testing::internal::GetCapturedStdout();
    // Searches for the one line instead of comparing the whole output, which may hold other
    // messages too.
    EXPECT_NE(said.find(" Cannot retrieve TRetroReconMode-ulSeqSpecialCardReconMode from registry\n"),
              std::string::npos)
        << said;
    // Positional: the fourth entry is the cutoff switch, the only one stored as 1. The unreadable
    // switch and the missing ones are all off, so reordering the members of GatingSwitches means
    // reordering this list.
    const GatingSwitches expected = {false, false, false, true, false, false};
    EXPECT_EQ(on, expected);
    EXPECT_EQ(stored(std::string(folder) + "TRetroDebug", "SEQ_SPECIAL_CARD"), 0) << "a missing switch is stored off";
}

} // namespace
