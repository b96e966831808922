// The protocol file: a protocol survives save and load unchanged, and a bad file is refused with its field named.

#include "scansim/io/ProtocolFile.h"
#include "scansim/io/FileError.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace scansim {
namespace {

// Takes protocols through protocolToText and parseProtocolText in memory, without a file on disk.
// This function supplies the protocol for the round trip, with values that a careless number
// format would alter: a third, which no finite decimal states exactly, 1e-300, a negative integer
// and a nucleus name that starts with a digit. The refusal cases are texts, some built by
// withField and manyOnes, each paired with a piece of the message that the parameterised test
// looks for in the FileError.
MrProt editedProtocol()
{
    MrProt prot;
    prot.te()[0] = 4300;
    prot.te()[1] = 9870;
    prot.tr()[0] = 123450;
    prot.kSpace().baseResolution = 256;
    prot.kSpace().dimension = SEQ::DIM_3;
    prot.kSpace().phaseOversampling = 0.2;
    prot.sliceGroup().normal = {0.1234567890123, -0.98, 0.15625};
    prot.sliceGroup().inPlaneRotation = 1.0 / 3.0;
    prot.txSpec().nucleus = "1H";
    prot.coilSelect().elements[3].id = "Holmen:H4";
    prot.coilSelect().elements[3].selected = 1;
    prot.specialCard().longs[20] = -7;
    prot.specialCard().doubles[15] = 1e-300;
    prot.endlessMeasurement = true;
    return prot;
}

TEST(ProtocolFile, SurvivesARoundTripUnchanged)
{
    const MrProt original = editedProtocol();
    const std::string text = protocolToText(original, "zeb");
    const ProtocolFile read = parseProtocolText("saved.json", text);
    EXPECT_EQ(read.sequence, "zeb");
    EXPECT_TRUE(read.prot == original);
    // Equal protocols must also print alike, so saving a loaded file again leaves its text as it
    // was.
    EXPECT_EQ(protocolToText(read.prot, "zeb"), text) << "a second round trip changes the text";
}

TEST(ProtocolFile, FieldsTheFileLacksKeepTheValuesOfANewProtocol)
{
    const ProtocolFile read =
        parseProtocolText("short.json", R"({"format": "scansim protocol", "version": 1, "sequence": "zeb",
                                            "fields": {"averages": 3}})");
    // The expected protocol is a default-constructed one with a single change, so a field missing
    // from the file must match the constructor's value, whether or not that is zero.
    MrProt expected;
    expected.averages = 3;
    EXPECT_TRUE(read.prot == expected);
}

// The development machine's long holds what a 32-bit controller's cannot: such a protocol is not written at all,
// for the file would not read back.
TEST(ProtocolFile, AnIntegerBeyondThirtyTwoBitsIsNotWritten)
{
    // The value is past 2^31 - 1 = 2147483647, and the constant itself needs a long of 64 bits.
    constexpr long beyondThirtyTwoBits = 1000000000000L;
    MrProt prot;
    prot.te()[0] = beyondThirtyTwoBits;
    try {
        protocolToText(prot, "zeb");
        // ADD_FAILURE does not return, so the negative case below still runs.
        ADD_FAILURE() << "a protocol that cannot be read back was written";
    } catch (const FileError& error) {
        EXPECT_EQ(error.field(), "/fields/te/0");
    }
    // The echo time is made valid again, so that only the repetition time can cause the second
    // refusal, this time below the negative limit.
    prot.te()[0] = 10000;
    prot.tr()[0] = -beyondThirtyTwoBits;
    EXPECT_THROW(protocolToText(prot, "zeb"), FileError);
}

// The value is pasted in as raw JSON: a text must bring its own quotes, and something that is not
// JSON, such as NaN, can be passed too. withField("averages", "2.5") ends in "fields":
// {"averages": 2.5}}.
std::string withField(const std::string& name, const std::string& value)
{
    return R"({"format": "scansim protocol", "version": 1, "sequence": "zeb", "fields": {")" + name + R"(": )" + value +
           "}}";
}

// The first 1 stands before the loop, which adds count - 1 more: 3 gives [1,1,1], and a count
// below 1 still gives [1].
std::string manyOnes(int count)
{
    std::string array = "[1";
    for (int i = 1; i < count; ++i)
        array += ",1";
    return array + "]";
}

struct BadProtocol
{
    const char* what;
    std::string text;
    // A piece of the message, not the whole: a field path, a reason or both.
    const char* expectedInMessage;
};

// Names the case in test listings and failure messages.
void PrintTo(const BadProtocol& c, std::ostream* os)
{
    *os << c.what;
}

class BadProtocolFile : public ::testing::TestWithParam<BadProtocol>
{
};

TEST_P(BadProtocolFile, IsRefusedNamingTheFileAndTheField)
{
    try {
        parseProtocolText("bad.json", GetParam().text);
        FAIL() << GetParam().what << " was accepted";
    } catch (const FileError& error) {
        EXPECT_EQ(error.file(), "bad.json");
        EXPECT_NE(std::string(error.what()).find(GetParam().expectedInMessage), std::string::npos)
            << GetParam().what << ": " << error.what();
    }
}

// The bracket case is well-formed JSON, so its depth is what must stop it. 1e999 is valid JSON
// grammar but exceeds the range of a double, while NaN is no JSON at all. 4294967296 is 2^32, one
// more than even an unsigned 32-bit integer holds. The arrays of 40 and of 2 entries miss the
// required 16 from either side.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadProtocolFile,
    ::testing::Values(
        BadProtocol{"empty", "", "is empty"},
        BadProtocol{"truncated", R"({"format": "scansim protocol", "fields": {"averages": )", "not valid JSON"},
        BadProtocol{"deeply nested", std::string(100000, '[') + std::string(100000, ']'), "nested deeper"},
        BadProtocol{"not a protocol", R"({"format": "something else"})", "/format"},
        BadProtocol{"a text for a number", withField("averages", R"("three")"), "/fields/averages: expected a number"},
        BadProtocol{"a fraction for an integer", withField("averages", "2.5"), "expected an integer"},
        BadProtocol{"NaN", withField("kSpace.phaseResolution", "NaN"), "not valid JSON"},
        BadProtocol{"an infinite number", withField("kSpace.phaseResolution", "1e999"), "1e999"},
        BadProtocol{"an integer past 32 bits", withField("averages", "4294967296"), "is outside"},
        BadProtocol{"an over-long array", withField("te", manyOnes(40)), "at most 16"},
        BadProtocol{"a short array", withField("te", "[1, 2]"), "the protocol holds 16"},
        BadProtocol{"a misspelt field", withField("averagse", "2"), "Did you mean: averages"}),
    [](const ::testing::TestParamInfo<BadProtocol>& param) {
        // GoogleTest takes only letters, digits and underscores in these names, and they must stay
        // distinct: "a short array" becomes a_short_array. The cast is needed because isalnum is
        // undefined for negative char values.
        std::string name = param.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
} // namespace scansim
