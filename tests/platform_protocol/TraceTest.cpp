/*
 * Checks the way of a trace line from its format string to its sink. Text is first fitted into a
 * buffer of fixed size; a host line then goes to standard output and to the MrTrace sink, a
 * controller line only to the record sink. The TraceSinks fixture leads both sinks into one
 * Captured object, so a test can also assert that the other route stayed empty.
 */
#include "platform/system/TracePath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns the variable arguments into the va_list that formatTraceText takes, with a buffer of the
// very size from which the tests derive their limits.
std::string format(const char* fmt, ...)
{
    char buffer[traceTextSize];
    std::va_list args;
    va_start(args, fmt);
    seqtrace::formatTraceText(buffer, fmt, args);
    va_end(args);
    return buffer;
}

struct Captured
{
    std::vector<MrTrace::Entry> entries;
    std::vector<std::string> texts;
    std::vector<std::string> functions;
    std::vector<TraceRecord> records;
};

// Text and function name are copied into strings during the call, so the later comparisons do not
// depend on how long the entry's own text lives.
void captureEntry(const MrTrace::Entry& entry, void* context)
{
    auto* captured = static_cast<Captured*>(context);
    captured->entries.push_back(entry);
    captured->texts.push_back(entry.text);
    captured->functions.push_back(entry.function);
}

void captureRecord(const TraceRecord& record, void* context)
{
    static_cast<Captured*>(context)->records.push_back(record);
}

// Redirects both sinks for the life of a test.
class TraceSinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MrTrace::setSink(captureEntry, &captured);
        setTracePutSink(captureRecord, &captured);
    }
    // Both sinks hold the address of a member of this fixture, so they must be taken away before
    // it is destroyed.
    void TearDown() override
    {
        MrTrace::setSink(nullptr);
        setTracePutSink(nullptr);
    }
    Captured captured;
};

} // namespace

TEST(TraceText, KeepsTextsThatFitTheBuffer)
{
    // One character less than the buffer, which leaves room for the terminating zero.
    const std::string longest(traceTextSize - 1, 'a');
    EXPECT_EQ(format("%s", longest.c_str()), longest);
    EXPECT_EQ(format("%s: Unknown sequence dimension = %d  ", "fSEQPrep", 8),
              "fSEQPrep: Unknown sequence dimension = 8  ");
}

TEST(TraceText, CutsALongerTextToItsBeginningAndAMark)
{
    const std::string tooLong(traceTextSize, 'b');
    // A text that is too long keeps its first ten characters, followed by the mark. "fSEQPrep: "
    // is exactly ten long, and the mark brings a blank of its own, hence the two blanks.
    EXPECT_EQ(format("fSEQPrep: %s", tooLong.c_str()), "fSEQPrep:  *** TRUNCATED ***");
    EXPECT_EQ(format("%s", std::string(traceTextSize, 'c').c_str()), "cccccccccc *** TRUNCATED ***");
}

TEST_F(TraceSinks, HostLineGoesToStandardOutputBehindATimeStampAndToTheTraceObject)
{
    testing::internal::CaptureStdout();
    seqtrace::put(seqtrace::Target::Host, traceError, "a_zeb.cpp", 42, "fSEQInit", "%s: Unknown sequence type = %d  ",
                  "fSEQInit", 3);
    const std::string out = testing::internal::GetCapturedStdout();
    // The expression must match the whole output, so a second line or any text before the time
    // stamp would fail.
    EXPECT_THAT(out, ::testing::MatchesRegex("[A-Z][a-z][a-z] [A-Z][a-z][a-z] [0-9][0-9] "
                                             "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\\.[0-9][0-9][0-9] "
                                             "fSEQInit: Unknown sequence type = 3  \n"));
    ASSERT_EQ(captured.entries.size(), 1u);
    EXPECT_EQ(captured.texts[0], "fSEQInit: Unknown sequence type = 3  ");
    EXPECT_EQ(captured.functions[0], "fSEQInit");
    EXPECT_EQ(captured.entries[0].severity, traceError);
    EXPECT_EQ(captured.entries[0].category, traceCategory);
    EXPECT_EQ(captured.entries[0].line, 42);
    EXPECT_TRUE(captured.records.empty());
}

TEST_F(TraceSinks, ControllerLineIsARecordForTheTraceSink)
{
    testing::internal::CaptureStdout();
    seqtrace::put(seqtrace::Target::Controller, traceInfo, "a_zeb.cpp", 7, "fSEQRun", "%s: () <%s> started", "fSEQRun",
                  "a_zeb.cpp");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(captured.records.size(), 1u);
    const TraceRecord& record = captured.records[0];
    EXPECT_STREQ(record.text, "fSEQRun: () <a_zeb.cpp> started");
    EXPECT_EQ(record.severity, traceInfo);
    EXPECT_EQ(record.category, traceCategory);
    // The bound lies some fifty years after the Unix epoch, so a clock that counts from system
    // start would fail.
    EXPECT_GT(record.seconds, 1600000000u) << "real-time clock";
    EXPECT_LT(record.nanoseconds, 1000000000u);
    EXPECT_TRUE(captured.entries.empty());
}

TEST_F(TraceSinks, ErrorLinesAndBlockFailuresHaveTheirOwnForms)
{
    testing::internal::CaptureStdout();
    seqtrace::errorLine("fSEQPrep", "fSUPrepSlicePosArray");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "fSEQPrep Error from fSUPrepSlicePosArray \n");
    EXPECT_TRUE(captured.entries.empty()) << "a plain line, not a trace";

    seqtrace::blockFailure(seqtrace::Target::Controller, "k.cpp", 1, "prep", "SBBZEBKernel", status::general);
    ASSERT_EQ(captured.records.size(), 1u);
    // The status appears in hexadecimal behind the block's name, which ties this text to the value
    // of status::general.
    EXPECT_STREQ(captured.records[0].text, "prep SBBZEBKernel:_NLS_0xee14000d");
}
