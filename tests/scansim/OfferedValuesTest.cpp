// What the editor offers, it accepts: on every scanner, each value that a parameter offers on a sequence's new
// protocol and on its example protocol (every option, and both ends of every interval) is set alone, as an operator
// would, and taken, directly or through the sequence's solvers. A setting can be undone, and a refusal names the
// sequence's own reason.

#include "BuiltSequences.h"

#include "scansim/HostSequence.h"
#include "scansim/ScannerChoice.h"
#include "scansim/SequenceCatalog.h"
#include "scansim/io/ProtocolFile.h"

#include "platform/dialog/ValueText.h"
#include "platform/system/Status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using scansim_test::buildDir;
using scansim_test::builtSequences;

const char* const scanners[] = {"3t", "1.5t", "1.5t-slow", "0.35t"};

enum class Start
{
    New,
    Example,
};

// Every option, and the first and last value of every interval: the values a search could get wrong.
std::vector<std::string> valuesToTry(const OfferedValues& offered)
{
    std::vector<std::string> values = offered.options;
    for (const OfferedValues::Interval& interval : offered.intervals) {
        values.push_back(formatNumber(interval.first));
        if (interval.last != interval.first)
            values.push_back(formatNumber(interval.last));
    }
    return values;
}

// The protocol the editor starts from; false when the sequence does not take this scanner or protocol.
bool startProtocol(scansim::HostSequence& host, const std::string& sequence, Start start)
{
    std::string why;
    if (status::isFailure(host.init()) || !host.admitsScanner(why))
        return false;
    if (start == Start::New)
        return status::isSuccess(host.newProtocol());
    const std::string file = std::string(SCANSIM_SOURCE_DIR) + "/protocols/" + sequence + ".json";
    if (!scansim::fileExists(file))
        return false;
    return status::isSuccess(host.openProtocol(scansim::readProtocolFile(file).prot));
}

struct Case
{
    std::string sequence;
    std::string scanner;
    Start start;
};

std::string nameOf(const Case& c)
{
    std::string name = c.sequence + "_" + c.scanner + (c.start == Start::New ? "_new" : "_example");
    for (char& character : name)
        if (character == '.' || character == '-')
            character = '_';
    return name;
}

void PrintTo(const Case& c, std::ostream* out)
{
    *out << nameOf(c);
}

class OfferedByTheEditor : public testing::TestWithParam<Case>
{
};

TEST_P(OfferedByTheEditor, IsAcceptedWhenSetAlone)
{
    const auto& [sequence, scanner, start] = GetParam();
    const scansim::BuildPaths paths{buildDir()};
    scansim::HostSequence host(sequence, scansim::chooseScanner(scanner, paths.buildDir).config, paths);
    if (!startProtocol(host, sequence, start))
        GTEST_SKIP() << sequence << " does not start on " << scanner;
    const MrProt before = host.prot();
    long tried = 0;
    for (const std::string& tag : host.editor().tags()) {
        OfferedValues offered;
        if (!host.editor().offered(tag, offered) || !offered.editable)
            continue;
        for (const std::string& value : valuesToTry(offered)) {
            ++tried;
            const EditOutcome outcome = host.editor().apply(tag, value);
            EXPECT_TRUE(outcome.accepted()) << sequence << " on " << scanner << ": " << tag << " = " << value
                                            << " offered (" << offered.text() << "), then: " << outcome.message;
            host.prot() = before;
            host.prepare();
        }
    }
    EXPECT_GT(tried, 0);
}

std::unique_ptr<scansim::HostSequence> newProtocol(const std::string& sequence, const char* scanner = "3t")
{
    const scansim::BuildPaths paths{buildDir()};
    auto host = std::make_unique<scansim::HostSequence>(sequence,
                                                        scansim::chooseScanner(scanner, paths.buildDir).config, paths);
    EXPECT_TRUE(startProtocol(*host, sequence, Start::New));
    return host;
}

// Parallel acquisition writes no reference lines while it is off: switching it off again is no conflict with the
// lines' limits, and leaves the protocol as it was.
TEST(ParallelAcquisition, SwitchesOnAndOffAgain)
{
    for (const char* sequence : {"zeb", "kad_urm", "ustrel"}) {
        const auto host = newProtocol(sequence);
        const std::string before = scansim::protocolToText(host->prot(), sequence);
        ASSERT_TRUE(host->editor().apply("pat", "lines").accepted()) << sequence;
        std::string lines;
        ASSERT_TRUE(host->editor().read("pat_lines_pe", lines));
        EXPECT_GE(std::stol(lines), 2) << sequence;
        const EditOutcome off = host->editor().apply("pat", "off");
        EXPECT_TRUE(off.accepted()) << sequence << ": " << off.message;
        EXPECT_EQ(scansim::protocolToText(host->prot(), sequence), before) << sequence;
    }
}

// A refusal says first what the sequence itself said, then the status and what is allowed now.
TEST(Refusal, NamesTheSequencesOwnReason)
{
    const auto host = newProtocol("zeb");
    const struct
    {
        const char* tag;
        const char* value;
        const char* reason;
    } refusals[] = {
        {"inv", "inversion-selective",
         "the sequence says \"fSEQPrep Error from No inversion or darkblood without "
         "segmentation.\"; 0xEE14000D (general failure"},
        {"tagging", "grid",
         "the sequence says \"fSEQPrep Error from No GridTag without sequential multislice.\"; "
         "0xEE14000D"},
        {"te", "3",
         "the sequence says \"SeqBuildBlockZEBKernel::prep Kernel timing has not been calculated, yet.\"; "
         "0xEE14000D"},
    };
    for (const auto& refusal : refusals) {
        const EditOutcome outcome = host->editor().apply(refusal.tag, refusal.value);
        EXPECT_EQ(outcome.result, EditResult::Refused) << refusal.tag;
        EXPECT_NE(outcome.message.find(refusal.reason), std::string::npos) << outcome.message;
        EXPECT_NE(outcome.message.find(". Allowed now: "), std::string::npos) << outcome.message;
    }
}

// A conflict that the solver does not settle is told with the sequence's reason: switching simultaneous excitation on
// with 10 slices, in an interleaved series that the solver does not change, leaves 10 slices off its grid of four.
TEST(Refusal, TellsTheConflictAsTheEditLeftIt)
{
    const auto host = newProtocol("zeb_ost", "1.5t");
    ASSERT_TRUE(host->editor().apply("slices", "10").accepted());
    const EditOutcome outcome = host->editor().apply("simult_excit", "hadamard");
    EXPECT_EQ(outcome.result, EditResult::Refused);
    EXPECT_NE(outcome.message.find("Simultaneous excitation pairs the slices in groups of 4, not 10 slices."),
              std::string::npos)
        << outcome.message;
    ASSERT_TRUE(host->editor().apply("series", "ascending").accepted());
    const EditOutcome ascending = host->editor().apply("simult_excit", "hadamard");
    EXPECT_TRUE(ascending.accepted()) << ascending.message;
    std::string size;
    host->editor().read("sg.size", size);
    EXPECT_EQ(size, "12");
}

// The edits of a protocol, each accepted.
void applyAll(scansim::HostSequence& host, const std::vector<std::pair<const char*, const char*>>& edits)
{
    for (const auto& [tag, value] : edits) {
        const EditOutcome outcome = host.editor().apply(tag, value);
        ASSERT_TRUE(outcome.accepted()) << tag << " = " << value << ": " << outcome.message;
    }
}

bool offers(scansim::HostSequence& host, const char* tag, const std::string& option)
{
    OfferedValues offered;
    host.editor().offered(tag, offered);
    return std::find(offered.options.begin(), offered.options.end(), option) != offered.options.end();
}

// Setting the signal mode again re-derives the heart phases from the RR interval: trunc(1000 ms / 150 ms - 3/4) = 5
// in place of the protocol's one. Five phases of 125 slices of 346 lines, two encodings, seven channels and 256
// columns are about 5900 MB, past the 4000 MB that the scanner stores: the mode that the protocol already has is
// refused when set again, and so it is not offered.
TEST(HeartPhases, ASettingThatReDerivesThemIsJudgedAsAnEdit)
{
    const auto host = newProtocol("kad_bel_lumo", "1.5t-slow");
    applyAll(*host, {{"coil_elements.0", "off"},
                     {"sg.size", "125"},
                     {"lines", "346"},
                     {"series", "interleaved"},
                     {"averages", "4"}});
    const MrProt before = host->prot();
    const EditOutcome again = host->editor().apply("sig_mode1", "ecg-trigger");
    EXPECT_EQ(again.result, EditResult::Refused) << again.message;
    EXPECT_NE(again.message.find("Data amount too large"), std::string::npos) << again.message;
    EXPECT_TRUE(host->prot() == before);
    EXPECT_FALSE(offers(*host, "sig_mode1", "ecg-trigger"));
}

// TR re-derives the heart phases, trunc(1000 ms / TR - 3/4) with 7 segments, and all of them must fit the acquisition
// window of 638 ms: TR 320 to 363 ms gives two phases that do not, 364 ms one that does. Every TR offered fits.
TEST(HeartPhases, EveryOfferedTRFitsThemIntoTheAcquisitionWindow)
{
    const auto host = newProtocol("kad_bel_lumo", "1.5t-slow");
    applyAll(*host, {{"lines", "962"},
                     {"acq_win1_for_Capture_RR", "638"},
                     {"coil_elements.7", "off"},
                     {"matrix", "64"},
                     {"pcangio_vel", "28"}});
    std::string tr;
    host->editor().read("tr.0", tr);
    ASSERT_EQ(tr, "364");
    constexpr double rr_ms = 1000.0;
    constexpr double window_ms = 638.0;
    constexpr double segmentShare = 0.75;
    OfferedValues offered;
    ASSERT_TRUE(host->editor().offered("tr.0", offered));
    ASSERT_FALSE(offered.intervals.empty());
    for (const OfferedValues::Interval& interval : offered.intervals)
        for (double value = interval.first; value <= interval.last + 1e-9; value += std::max(interval.step, 1.0)) {
            const double phases = std::trunc(rr_ms / value - segmentShare);
            EXPECT_LE(phases * value, window_ms) << "TR " << value << " ms offered (" << offered.text() << ")";
        }
    EXPECT_EQ(host->editor().apply("tr.0", "338").result, EditResult::Refused);
    EXPECT_TRUE(host->editor().apply("tr.0", "300").accepted());
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const std::string& sequence : builtSequences())
        for (const char* scanner : scanners)
            for (Start start : {Start::New, Start::Example})
                all.push_back({sequence, scanner, start});
    return all;
}

INSTANTIATE_TEST_SUITE_P(EveryScanner, OfferedByTheEditor, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& param) { return nameOf(param.param); });

} // namespace
