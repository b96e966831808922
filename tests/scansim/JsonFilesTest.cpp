// Scanner, feedback and report files and the command line's small values: each is read as written and refused with
// the file and the field named when it is not right.

#include "scansim/io/FeedbackFile.h"
#include "scansim/io/FileError.h"
#include "scansim/io/Report.h"
#include "scansim/io/Rhythm.h"
#include "scansim/io/ScannerFile.h"

#include "platform/system/ScannerConfig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace scansim {
namespace {

// Checks the readers and writers of scanner, feedback, rhythm and report data with files under
// scanners/, texts built in place and one temporary file. Equality is judged on printed text: two
// scanners or two reports count as the same when scannerToText or reportToText writes them alike.
// Refusals of JSON texts go through expectRefused, which runs a reader and compares the path that
// its FileError carries.
const std::string scannerDir = std::string(SCANSIM_SOURCE_DIR) + "/scanners";

void expectSameScanner(const ScannerConfig& a, const ScannerConfig& b)
{
    EXPECT_EQ(scannerToText(a), scannerToText(b));
}

TEST(ScannerFiles, EachOfTheSiteMatchesThePlatformsPreset)
{
    for (const std::string& name : scannerPresetNames()) {
        SCOPED_TRACE(name);
        const ScannerConfig* preset = findScannerPreset(name);
        // Ends the test when the preset is missing, because the pointer is dereferenced below.
        ASSERT_NE(preset, nullptr);
        std::string file = scannerDir;
        file.append("/").append(name).append(".json");
        expectSameScanner(readScannerFile(file), *preset);
    }
}

TEST(ScannerFiles, TheDefaultHasTheReconstructionBlockLimit)
{
    const ScannerConfig scanner = readScannerFile(scannerDir + "/3t.json");
    EXPECT_DOUBLE_EQ(scanner.nominalB0, 2.9);
    EXPECT_DOUBLE_EQ(scanner.maxAmplitudeAbsolute, 40.0);
    EXPECT_DOUBLE_EQ(scanner.minRiseTimeAbsolute, 5.0);
    bool found = false;
    // One entry must meet all three conditions together; its number passes from 1000 up to, but
    // not including, 10000.
    for (const RegistryValueSpec& value : scanner.registry)
        found = found || (value.key.find("MaxRavaBlocChest") != std::string::npos && value.name == "V1" &&
                          value.number >= 1000 && value.number < 10000);
    EXPECT_TRUE(found);
}

TEST(ScannerFiles, SurviveARoundTrip)
{
    const ScannerConfig scanner = readScannerFile(scannerDir + "/1.5t-slow.json");
    expectSameScanner(parseScannerText("again.json", scannerToText(scanner)), scanner);
}

// Passes only when read throws a FileError whose field equals the path exactly; other exceptions
// are not caught here. FAIL returns from this helper, not from the calling test, so the refusals
// after it are still tried.
void expectRefused(const std::function<void()>& read, const std::string& field)
{
    try {
        read();
        FAIL() << "accepted; expected a refusal of " << field;
    } catch (const FileError& error) {
        EXPECT_EQ(error.field(), field) << error.what();
    }
}

TEST(ScannerFiles, AreRefusedFieldByField)
{
    std::string text;
    {
        std::ifstream in(scannerDir + "/3t.json");
        // The empty braces make the end-of-stream iterator, so the whole file is taken, spaces
        // included.
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Each call edits a fresh copy, so one case never carries the damage of another. Only the
    // first match is replaced, and it must match the file's spelling and spacing; when it is
    // missing, the expectation fails and replace then throws std::out_of_range.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string copy = text;
        const std::size_t at = copy.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return copy.replace(at, from.size(), to);
    };
    expectRefused([&] { parseScannerText("s.json", replaced("\"nominal_b0\": 2.9", "\"nominal_b0\": -1")); },
                  "/nominal_b0");
    expectRefused([&] { parseScannerText("s.json", replaced("\"max_amplitude\": 40.0", "\"max_amplitude\": \"x\"")); },
                  "/gradients/max_amplitude");
    // The first match belongs to the first element of the first coil, hence both zeros in the
    // expected path.
    expectRefused([&] { parseScannerText("s.json", replaced("\"channel\": 0", "\"channel\": 1000")); },
                  "/coils/0/elements/0/channel");
    // With a misspelt key the path stops at the registry entry and does not name the key.
    expectRefused([&] { parseScannerText("s.json", replaced("\"number\": ", "\"numbr\": ")); }, "/registry/0");
}

TEST(FeedbackFile, HandsTheRecordsOverInTheOrderOfTime)
{
    // The record at 2000 is written first, so a reader that kept the file's order would return
    // "late" at index 0.
    const std::vector<SEQData> records =
        parseFeedbackText("f.json", R"({"records": [{"t": 2000, "id": "late", "values": [1, 2]},
                                  {"t": 1000, "id": "early", "values": [0, 0, 10, 0, 0, 1, 0]}]})");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].getID(), "early");
    EXPECT_EQ(records[0].getCount(), 7u);
    EXPECT_DOUBLE_EQ(records[0].getValue(2), 10.0);
    EXPECT_EQ(records[1].getTime_us(), 2000);
}

TEST(FeedbackFile, RefusesWhatARecordCannotHold)
{
    expectRefused([] { parseFeedbackText("f.json", R"({"records": [{"t": -1, "id": "a", "values": []}]})"); },
                  "/records/0/t");
    expectRefused(
        [] {
            // The first raw string ends with an opening quote and the last begins with the closing
            // one, so the forty letters form a single JSON string.
            parseFeedbackText("f.json",
                              R"({"records": [{"t": 0, "id": ")" + std::string(40, 'x') + R"(", "values": []}]})");
        },
        "/records/0/id");
    std::string values = "[0";
    // The text already holds one zero and the loop adds maxValues more, which makes exactly one
    // value too many.
    for (std::size_t i = 1; i <= SEQData::maxValues; ++i)
        values += ",0";
    values += "]";
    expectRefused(
        [&] { parseFeedbackText("f.json", R"({"records": [{"t": 0, "id": "a", "values": )" + values + "}]}"); },
        "/records/0/values");
}

TEST(Rhythm, ReadsIntervalsAndTheFlatLine)
{
    EXPECT_TRUE(parseRhythm("flat").flat);
    EXPECT_TRUE(parseRhythm("").intervals_ms.empty());
    EXPECT_EQ(parseRhythm("800,1200").intervals_ms, (std::vector<long>{800, 1200}));
    // "50" is a well-formed whole number and is refused all the same, so the value is checked as
    // well as the form.
    for (const char* bad : {"800,", "abc", "800.5", "50", "1e9", ",800"})
        EXPECT_THROW(parseRhythm(bad), std::invalid_argument) << bad;
}

TEST(Report, IsReadBackAsWritten)
{
    Report report;
    report.sequence = "zeb";
    report.ok = false;
    report.stage = Stage::Check;
    report.status = 0xEE14000Bu;
    report.messages = {"te.0 = 1.2 is refused"};
    ExportValues exports;
    exports.measureTime = 1.5e6;
    exports.totalTime = 1.6e6;
    exports.rfEnergy = 0.25;
    exports.sequenceString = "fl";
    // The value holds single backslashes, which JSON must escape on writing and restore on
    // reading.
    exports.reconstructionProgram = "%ValdrinRavaProgs%\\RavaProgramOnline2D";
    exports.reconstructionParameters = {2, 4, -26};
    report.exports = exports;
    report.played = PlayedCounts{10, 8, 100000, 120000, 0.125};
    char path[] = "/tmp/report-test.XXXXXX";
    // mkstemp creates the file and writes its name over the X's, so path must be a writable array.
    // The descriptor is not needed, as the report is saved and read by name.
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    saveReport(path, report);
    const Report read = readReport(path);
    // The report is in memory by now, so the file is gone even if the comparison fails.
    std::remove(path);
    EXPECT_EQ(reportToText(read), reportToText(report));
}

} // namespace
} // namespace scansim
