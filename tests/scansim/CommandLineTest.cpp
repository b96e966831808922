// scansim on the command line: exit status, the errors a person reads, and the files it writes.

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. Handing it to posix_spawn is what lets a variable
// set with setenv in a test reach the child.
extern char** environ;

namespace {

// The exit code stays -1 when the program could not be started, a value that no test expects.
struct Outcome
{
    int exitCode = -1;
    std::string output;         // standard output, then standard error
    std::string standardOutput; // scansim's own text
};

// A file that cannot be opened reads as an empty string, so a missing output shows up in the
// comparison and not as an error here.
std::string contents(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each test a folder of its own and runs programs as child processes whose output lands in
// that folder. Tests obtain their file names from file(), which is how TearDown knows what to
// delete.
class CommandLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array and not a pointer to a literal, because mkdtemp replaces the X
        // characters in place.
        char pattern[] = "/tmp/scansim-cli.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    // Deletes by name, and rmdir removes only an empty folder: a file that was not announced
    // through file() would keep the folder in place. A name listed twice does no harm, as the
    // second removal just fails.
    void TearDown() override
    {
        m_files.push_back("output");
        m_files.push_back("errors");
        for (const std::string& name : m_files)
            std::remove((m_folder + "/" + name).c_str());
        ::rmdir(m_folder.c_str());
    }

    // Only records the name and returns the path; the file itself is created by the test or by the
    // program it starts.
    std::string file(const char* name)
    {
        m_files.push_back(name);
        return m_folder + "/" + name;
    }

    Outcome scansim(const std::vector<std::string>& arguments) { return start(SCANSIM_PROGRAM, arguments); }

    // Starts the program without a shell, so arguments arrive exactly as written, and waits for
    // its end. Output goes to files instead of pipes, so a long output cannot fill a pipe and
    // block the child while the parent waits.
    Outcome start(const std::string& program, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // The pointers refer to the strings in argv, which therefore must not grow or change from
        // here until the child has started. The null pointer ends the list.
        std::vector<char*> pointers;
        for (std::string& argument : argv)
            pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        const std::string output = m_folder + "/output";
        const std::string errors = m_folder + "/errors";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // A test may start several programs that share these two files. Without truncation a short
        // output would keep the tail of a longer one before it.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        Outcome outcome;
        // Success is the return value 0; failures come back as an error number. The program is
        // given by its path and is not looked up in PATH.
        if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ) == 0) {
            int state = 0;
            ::waitpid(pid, &state, 0);
            // A child ended by a signal gets 128 plus the signal's number, as shells do it: a
            // segmentation fault, signal 11, gives 139. A crash is thus never taken for the exit
            // statuses 0, 1 or 2.
            outcome.exitCode = WIFEXITED(state) ? WEXITSTATUS(state) : 128 + WTERMSIG(state);
        }
        posix_spawn_file_actions_destroy(&actions);
        outcome.standardOutput = contents(output);
        outcome.output = outcome.standardOutput + contents(errors);
        return outcome;
    }

    // Cuts the program's path at its last slash, so /build/scansim gives /build.
    static std::string buildDir()
    {
        const std::string program = SCANSIM_PROGRAM;
        return program.substr(0, program.rfind('/'));
    }

    // Looks for the sequence's host plug-in in the build folder. Tests use it to skip or pass over
    // sequences that a partial build left out.
    static bool isBuilt(const std::string& sequence)
    {
        struct stat info = {};
        return ::stat((buildDir() + "/sequences/" + sequence + ".so").c_str(), &info) == 0;
    }
    static bool zebIsBuilt() { return isBuilt("zeb"); }

    std::string m_folder;
    std::vector<std::string> m_files;
};

struct UsageCase
{
    std::vector<std::string> arguments;
    const char* expectedInOutput;
};

TEST_F(CommandLine, RefusesBadUsageWithExitStatusTwoAndSaysWhy)
{
    // Each case pairs the arguments with a piece of text that the answer must contain on either
    // stream. Both -1 and nan can be read as numbers, and nan compares false with any bound, so a
    // plain range check could let it through.
    const UsageCase cases[] = {
        {{}, "subcommand"},
        {{"frobnicate"}, "subcommand"},
        {{"prep"}, "SEQUENCE"},
        {{"prep", "zbe"}, "Did you mean: zeb"},
        {{"prep", "../../etc/passwd"}, "unknown sequence"},
        {{"prep", "zeb", "--scanner", "3tt"}, "Did you mean: 3t"},
        {{"prep", "zeb", "--protocol", "/nonexistent/old.json"}, "/nonexistent/old.json"},
        {{"prep", "zeb", "--set", "te"}, "TAG=VALUE"},
        {{"run", "zeb", "--build", "mainframe"}, "mainframe"},
        {{"run", "zeb", "--stop-after", "-1"}, "stop-after"},
        {{"run", "zeb", "--stop-after", "nan"}, "stop-after"},
        {{"convert", "zeb", "--save", "x.json"}, "--protocol"},
    };
    for (const UsageCase& usage : cases) {
        const Outcome outcome = scansim(usage.arguments);
        EXPECT_EQ(outcome.exitCode, 2) << outcome.output;
        EXPECT_NE(outcome.output.find(usage.expectedInOutput), std::string::npos)
            << "expected \"" << usage.expectedInOutput << "\" in: " << outcome.output;
    }
}

TEST_F(CommandLine, ListsTheSequencesAndHelpsWithExamples)
{
    const Outcome list = scansim({"list"});
    EXPECT_EQ(list.exitCode, 0);
    // The blank after zeb keeps the longer name zeb_vask from satisfying the search for zeb.
    for (const char* name : {"zeb ", "zeb_vask", "ustrel", "kad_orm"})
        EXPECT_NE(list.output.find(name), std::string::npos) << name;
    const Outcome help = scansim({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("Examples:"), std::string::npos);
}

TEST_F(CommandLine, ABadFileGivesTheFileAndTheFieldAndTouchesNoOutput)
{
    if (!zebIsBuilt())
        GTEST_SKIP() << "zeb is not built";
    const std::string bad = file("bad.json");
    std::ofstream(bad) << R"({"format": "scansim protocol", "version": 1, "sequence": "zeb", "fields": {"te": 5}})";
    const std::string save = file("kept.json");
    // The file to save to holds known text beforehand. If scansim opened it for writing before the
    // protocol had been read and accepted, that text would be lost.
    std::ofstream(save) << "keep me";
    const Outcome outcome = scansim({"prep", "zeb", "--protocol", bad, "--save", save});
    EXPECT_EQ(outcome.exitCode, 2);
    // The message must give the file first and then the place within it, written as a JSON
    // pointer.
    EXPECT_NE(outcome.output.find(bad + ": /fields/te"), std::string::npos) << outcome.output;
    EXPECT_EQ(contents(save), "keep me");
}

TEST_F(CommandLine, AProtocolOfAnotherSequenceIsNeitherOpenedNorConverted)
{
    if (!isBuilt("kad_urm") || !zebIsBuilt())
        GTEST_SKIP() << "kad_urm or zeb is not built";
    const std::string zebProtocol = std::string(SCANSIM_SOURCE_DIR) + "/protocols/zeb.json";
    // The name zeb_vask begins with zeb, so comparing only the beginnings of the names would
    // accept this protocol for zeb.
    const std::string vaskProtocol = std::string(SCANSIM_SOURCE_DIR) + "/protocols/zeb_vask.json";
    const std::string save = file("kept.json");
    std::ofstream(save) << "keep me";
    const struct
    {
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        {{"run", "kad_urm", "--protocol", zebProtocol, "--save", save},
         zebProtocol + ": /sequence: is \"zeb\", a protocol of another sequence, not one of kad_urm"},
        {{"convert", "zeb", "--protocol", vaskProtocol, "--save", save},
         vaskProtocol + ": /sequence: is \"zeb_vask\", a protocol of another sequence, not one of zeb"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = scansim(c.arguments);
        EXPECT_EQ(outcome.exitCode, 2) << outcome.output;
        EXPECT_NE(outcome.output.find(c.expected), std::string::npos) << outcome.output;
        EXPECT_EQ(contents(save), "keep me");
    }
}

TEST_F(CommandLine, AProtocolSurvivesSaveAndLoad)
{
    if (!zebIsBuilt())
        GTEST_SKIP() << "zeb is not built";
    // The first file is saved from a new protocol, the second after loading the first. They must
    // agree byte for byte, so a field lost on loading or a number written differently the second
    // time would show.
    const std::string first = file("first.json"), second = file("second.json");
    const Outcome saved = scansim({"prep", "zeb", "--save", first});
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    const Outcome again = scansim({"prep", "zeb", "--protocol", first, "--save", second});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(contents(first), contents(second));
}

TEST_F(CommandLine, EditsApplyInTheOrderGiven)
{
    if (!zebIsBuilt())
        GTEST_SKIP() << "zeb is not built";
    const struct
    {
        std::vector<std::string> edits;
        // The two cases give the same edits in opposite order, and the later one must win.
        // Handling all --set options before all --force options would pass the first case and fail
        // the second.
        double te;
    } cases[] = {{{"--set", "te=5", "--force", "te=7"}, 7.0}, {{"--force", "te=7", "--set", "te=5"}, 5.0}};
    for (const auto& c : cases) {
        const std::string report = file("edits.json");
        std::vector<std::string> arguments = {"prep", "zeb", "--report", report};
        arguments.insert(arguments.end(), c.edits.begin(), c.edits.end());
        const Outcome outcome = scansim(arguments);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
        // The values 5 and 7 are exact in binary, so plain equality will do.
        EXPECT_EQ(nlohmann::json::parse(contents(report)).at("parameters").at("te.0").get<double>(), c.te);
    }
}

TEST_F(CommandLine, ARefusalExitsWithOneAndStillWritesTheReport)
{
    if (!zebIsBuilt())
        GTEST_SKIP() << "zeb is not built";
    const std::string report = file("refused.json");
    const Outcome outcome = scansim({"prep", "zeb", "--set", "te=0.5", "--report", report});
    // Exit status 1 means that the input was understood but refused, as opposed to 2 for bad usage
    // or an unreadable file. The report is expected in this case too and names the stage that
    // refused.
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("Allowed now"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("(success)"), std::string::npos)
        << "a refusal shown as a success: " << outcome.output;
    const nlohmann::json result = nlohmann::json::parse(contents(report));
    EXPECT_FALSE(result.at("ok").get<bool>());
    EXPECT_EQ(result.at("stage"), "edit");
}

TEST_F(CommandLine, AValueOutsideTheLimitsIsNotReportedAsASuccess)
{
    if (!zebIsBuilt())
        GTEST_SKIP() << "zeb is not built";
    const Outcome outcome = scansim({"prep", "zeb", "--set", "tr=20000"});
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("outside its limits"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("(success)"), std::string::npos) << outcome.output;
}

// Switching simultaneous excitation on asks for slice groups in fours: the 10 slices that prepared before would lie
// outside the group size's limits, and the solver makes them 12, keeping the 4 concatenations.
TEST_F(CommandLine, AnEditThatPushesAnotherParameterOutOfItsLimitsIsSolved)
{
    if (!isBuilt("zeb_ost"))
        GTEST_SKIP() << "zeb_ost is not built";
    const std::string report = file("hadamard.json");
    const Outcome outcome =
        scansim({"run", "zeb_ost", "--scanner", "1.5t", "--set", "series=ascending", "--set", "slices=10", "--set",
                 "concatenations=4", "--set", "simult_excit=hadamard", "--report", report});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
    // The solver must take the next multiple of four above 10. The user is to see the change on
    // the group's size, and the number of slices in the report has to follow it: 12 slices over 4
    // concatenations, 3 in each.
    EXPECT_NE(outcome.output.find("simult_excit = hadamard also changed sg.size from 10 to 12"), std::string::npos)
        << outcome.output;
    const nlohmann::json result = nlohmann::json::parse(contents(report));
    EXPECT_EQ(result.at("stage"), "run");
    EXPECT_EQ(result.at("parameters").at("slices"), 12);
    EXPECT_EQ(result.at("parameters").at("sg.size"), 12);
    EXPECT_EQ(result.at("parameters").at("concatenations"), 4);
    EXPECT_GT(result.at("played").at("readouts").get<long>(), 0);
}

// kad_orm's declared TR is too short for its new protocol, which the editor raises to fit: the preparation that
// found it too short is the editor's own question, so a new user sees no failure where the protocol prepares. Where
// no raise helps (zeb_vask's water-excitation pulse cannot be prepared on 0.35t's gradients), that preparation's
// account of why is shown.
TEST_F(CommandLine, ANewProtocolShowsTheFirstPreparationsTracesOnlyWhenItFails)
{
    if (!isBuilt("kad_orm") || !isBuilt("zeb_vask"))
        GTEST_SKIP() << "kad_orm or zeb_vask is not built";
    const Outcome raised = scansim({"prep", "kad_orm"});
    ASSERT_EQ(raised.exitCode, 0) << raised.output;
    // The search covers both streams, so a trace of the first, too short preparation would be
    // found wherever it was written.
    EXPECT_EQ(raised.output.find("failed"), std::string::npos) << raised.output;

    const Outcome refused = scansim({"prep", "zeb_vask", "--scanner", "0.35t"});
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_NE(refused.output.find("SeqBuildBlockExcitationRFPulse::prep slice-selection gradient"), std::string::npos)
        << refused.output;
}

// The sequences' and the platform's traces and error lines, the host's and those of the controller program, go to
// standard error; standard output holds scansim's own text. Forced past its solver, the simultaneous excitation of 10
// slices is refused by the host's preparation, which says why on its way; the controller's kernel dump, asked for by
// its debug mask from the environment, takes the same road.
TEST_F(CommandLine, StandardOutputHoldsOnlyScansimsOwnText)
{
    if (!isBuilt("zeb_ost"))
        GTEST_SKIP() << "zeb_ost is not built";
    // Only the last edit is forced. The earlier ones go through --set, so their solver messages
    // still appear on standard output, while the 10 slices stay as they are until the preparation.
    const Outcome refused = scansim({"run", "zeb_ost", "--scanner", "1.5t", "--set", "series=ascending", "--set",
                                     "slices=10", "--set", "concatenations=4", "--force", "simult_excit=hadamard"});
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    for (const char* trace : {"readHostMask: Cannot open registry key", "Simultaneous excitation pairs the slices"}) {
        // Each trace is looked for in the combined text and then ruled out in standard output,
        // which shows that it was redirected and not merely lost.
        EXPECT_NE(refused.output.find(trace), std::string::npos) << refused.output;
        EXPECT_EQ(refused.standardOutput.find(trace), std::string::npos) << refused.standardOutput;
    }
    // A search from the back that starts at position 0 can match only there, so this asks whether
    // the output begins with the text.
    EXPECT_EQ(refused.standardOutput.rfind("scansim: slices = 10 also changed", 0), 0u) << refused.standardOutput;
    EXPECT_NE(refused.standardOutput.find("zeb_ost on 1.5t: FAILED at prep"), std::string::npos)
        << refused.standardOutput;

    constexpr const char* kernelDumpMask = "1";
    // The variable is set in the test's own process and inherited by the child. It is removed
    // right after the run, before the checks, so that programs started later do not inherit it.
    ASSERT_EQ(::setenv("DEBUG_SEQ_CARDIAC", kernelDumpMask, 1), 0);
    const Outcome played = scansim({"run", "zeb_ost", "--scanner", "1.5t"});
    ::unsetenv("DEBUG_SEQ_CARDIAC");
    EXPECT_EQ(played.exitCode, 0) << played.output;
    EXPECT_NE(played.output.find("Kernel information:"), std::string::npos) << played.output;
    EXPECT_EQ(played.standardOutput.find("Kernel information:"), std::string::npos) << played.standardOutput;
}

TEST_F(CommandLine, TheControllerProgramRefusesBadInputWithExitStatusTwo)
{
    const std::string controller = buildDir() + "/controller/zeb";
    struct stat info = {};
    if (::stat(controller.c_str(), &info) != 0)
        GTEST_SKIP() << "the controller build of zeb is not built";
    const std::string result = file("result.json");
    // Neither a call without arguments nor one with an unknown option may get as far as playing;
    // both count as bad usage.
    EXPECT_EQ(start(controller, {}).exitCode, 2);
    EXPECT_EQ(start(controller, {"--sequence", "zeb", "--protocol", "p.json", "--bogus", "x"}).exitCode, 2);

    const std::string scanner = file("scanner.json");
    // Valid JSON that holds nothing but a name, so it is the content of the scanner description
    // that must be refused, not its syntax.
    std::ofstream(scanner) << R"({"name": "broken"})";
    ASSERT_EQ(::setenv("SCANSIM_SCANNER_FILE", scanner.c_str(), 1), 0);
    const Outcome outcome = start(controller, {"--sequence", "zeb", "--protocol", "p.json", "--result", result});
    ::unsetenv("SCANSIM_SCANNER_FILE");
    EXPECT_EQ(outcome.exitCode, 2);
    // Even this early failure must leave a result file that can be parsed. The messages are
    // searched as one dumped text, so the scanner file may be named in any of them. No p.json is
    // created by the test, yet the scanner is what has to be reported.
    const nlohmann::json report = nlohmann::json::parse(contents(result));
    EXPECT_FALSE(report.at("ok").get<bool>());
    EXPECT_NE(report.at("messages").dump().find(scanner), std::string::npos) << report.dump();
}

TEST_F(CommandLine, AnUnknownTagNamesTheNearOnes)
{
    if (!zebIsBuilt())
        GTEST_SKIP() << "zeb is not built";
    // A misspelt tag counts as bad usage, status 2, and not as a refused value. The message must
    // offer the right spelling.
    const Outcome outcome = scansim({"prep", "zeb", "--set", "matrx=256"});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.output.find("matrix"), std::string::npos) << outcome.output;
}

TEST_F(CommandLine, LimitsShowTheToolTipsOfTheSequencesHandlers)
{
    if (!isBuilt("zeb_tolvik"))
        GTEST_SKIP() << "zeb_tolvik is not built";
    const Outcome outcome = scansim({"limits", "zeb_tolvik", "contrasts", "te.1", "tr"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    const std::size_t contrasts = outcome.output.find("contrasts ");
    const std::size_t secondTE = outcome.output.find("te.1 ");
    const std::size_t tr = outcome.output.find("tr ");
    // The order is asserted before the text is cut: the lengths below are differences of unsigned
    // positions and would wrap round to huge values if a parameter came too early.
    ASSERT_LT(contrasts, secondTE) << outcome.output;
    ASSERT_LT(secondTE, tr) << outcome.output;
    // Each tool-tip stands indented under its own parameter; TR has none.
    const std::string underContrasts = outcome.output.substr(contrasts, secondTE - contrasts);
    const std::string underSecondTE = outcome.output.substr(secondTE, tr - secondTE);
    EXPECT_NE(underContrasts.find("\n    Separate excitation for each contrast.\n"), std::string::npos)
        << outcome.output;
    EXPECT_NE(underSecondTE.find("\n    Second TE is fixed relative to first TE.\n"), std::string::npos)
        << outcome.output;
    // This part runs from TR to the end of the output, so no indented line may follow at all.
    EXPECT_EQ(outcome.output.substr(tr).find("\n    "), std::string::npos) << outcome.output;
}

TEST_F(CommandLine, ARunReportsWhatWasPlayedOnEveryBuild)
{
    if (!zebIsBuilt())
        GTEST_SKIP() << "zeb is not built";
    std::vector<std::string> builds = {"host", "controller"};
    // The PowerPC build lives in its own build folder, beside the native one, when it has been made.
    struct stat info = {};
    if (::stat((buildDir() + "/powerpc/controller/zeb").c_str(), &info) == 0)
        builds.push_back("powerpc");
    for (const std::string& build : builds) {
        // Adds the build's name to any failure in this round, as the assertions are the same for
        // each.
        SCOPED_TRACE(build);
        const std::string report = file("run.json"), events = file("events.jsonl");
        const Outcome outcome = scansim({"run", "zeb", "--build", build, "--report", report, "--events", events});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
        const nlohmann::json result = nlohmann::json::parse(contents(report));
        EXPECT_EQ(result.at("stage"), "run");
        EXPECT_TRUE(result.at("ok").get<bool>());
        EXPECT_GT(result.at("played").at("readouts").get<long>(), 0);
        std::ifstream log(events);
        std::string line;
        long blocks = 0;
        // The first line of the log describes the measurement and names the sequence; each line
        // after it is one block. It has to be taken off before counting, or the count would be one
        // above the report's.
        std::getline(log, line);
        EXPECT_EQ(nlohmann::json::parse(line).at("sequence"), "zeb");
        while (std::getline(log, line))
            ++blocks;
        EXPECT_EQ(blocks, result.at("played").at("blocks").get<long>());
    }
}

// The framework's debug mask DEBUG_SEQ and the cardiac family's DEBUG_SEQ_CARDIAC, as a user sets them: on the host in
// the scanner file's registry values, for the controller program in the environment. Each switches on what it gates,
// on standard error: zeb's run entry trace (bits 0x2000 and 0x1), its kernel's imported values (0x80004) and the
// flow-compensated kernel's dump after zeb_ost's preparation (0x01 of the cardiac mask).
TEST_F(CommandLine, TheDebugMasksShowTheirTracesAndDumpsOnEveryBuild)
{
    // Together the bits make 0x82005, the same mask that the controller gets further down as the
    // text 82005. The two must be changed together.
    constexpr std::uint32_t runTraceAndImports = 0x2001 | 0x80004;
    constexpr std::uint32_t kernelDump = 0x01;
    struct Shown
    {
        const char* sequence;
        const char* text;
    };
    const Shown cases[] = {
        {"zeb", "fSEQRun: () <src/sequences/zeb/Limits.cpp> started"},
        {"zeb", "SeqBuildBlockZEBKernel::calculateTiming *                  Imported Parameter"},
        {"zeb_ost", "Kernel information:           Dump of (some) Kernel variables"},
    };
    // The mask's name is appended directly, so the key has to end with a separator.
    const char* maskKey = "SOFTWARE\\Valdrin\\Castrel4\\Config\\Modality\\Sequence\\";
    // The shipped 3t description is the base, so the site file is complete and differs from it
    // only by the two added registry values.
    nlohmann::json scanner = nlohmann::json::parse(contents(std::string(SCANSIM_SOURCE_DIR) + "/scanners/3t.json"));
    scanner["registry"].push_back(
        {{"key", std::string(maskKey) + "DEBUG_SEQ"}, {"name", "V1"}, {"number", runTraceAndImports}});
    scanner["registry"].push_back(
        {{"key", std::string(maskKey) + "DEBUG_SEQ_CARDIAC"}, {"name", "V1"}, {"number", kernelDump}});
    const std::string site = file("site.json");
    std::ofstream(site) << scanner.dump();

    for (const Shown& shown : cases) {
        if (!isBuilt(shown.sequence))
            continue;
        SCOPED_TRACE(shown.text);
        // A run without masks must not show the text; otherwise finding it afterwards would prove
        // nothing about the masks.
        const Outcome plain = scansim({"run", shown.sequence});
        EXPECT_EQ(plain.output.find(shown.text), std::string::npos) << plain.output;

        // The masks reach the host only through the registry values of the site file, as the
        // environment variables are not set at this point.
        const Outcome host = scansim({"run", shown.sequence, "--build", "host", "--scanner", site});
        ASSERT_EQ(host.exitCode, 0) << host.output;
        EXPECT_NE(host.output.find(shown.text), std::string::npos) << host.output;
        EXPECT_EQ(host.standardOutput.find(shown.text), std::string::npos) << host.standardOutput;

        // Written in hexadecimal without a prefix, as the controller reads it. The run below uses
        // the default scanner, which lacks the added registry values, so only the environment can
        // switch the text on.
        ASSERT_EQ(::setenv("DEBUG_SEQ", "82005", 1), 0);
        ASSERT_EQ(::setenv("DEBUG_SEQ_CARDIAC", "1", 1), 0);
        const Outcome controller = scansim({"run", shown.sequence});
        ::unsetenv("DEBUG_SEQ");
        ::unsetenv("DEBUG_SEQ_CARDIAC");
        ASSERT_EQ(controller.exitCode, 0) << controller.output;
        EXPECT_NE(controller.output.find(shown.text), std::string::npos) << controller.output;
        EXPECT_EQ(controller.standardOutput.find(shown.text), std::string::npos) << controller.standardOutput;
    }
}

// A trigger delay before the trigger cannot be waited: the preparation refuses it in every sequence, so that no
// measurement starts that would end without its readouts.
TEST_F(CommandLine, ANegativeTriggerDelayIsRefusedBeforeTheMeasurement)
{
    // Sequences that are not built are passed over with continue, since GTEST_SKIP would end the
    // test for the remaining ones as well.
    for (const char* sequence : {"zeb_parvo", "ustrel", "kad_bel_lumo"}) {
        if (!isBuilt(sequence))
            continue;
        SCOPED_TRACE(sequence);
        const std::string report = file("refused.json");
        // The trigger mode is set first, the way a user would do it. The negative delay is then
        // forced, so that the edit itself does not stop it and the refusal has to come from the
        // preparation, which the stage in the report confirms.
        const Outcome outcome = scansim(
            {"run", sequence, "--set", "sig_mode1=ecg-trigger", "--force", "trig_delay1=-100", "--report", report});
        EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
        EXPECT_NE(outcome.output.find("No negative trigger delay"), std::string::npos) << outcome.output;
        const nlohmann::json result = nlohmann::json::parse(contents(report));
        EXPECT_EQ(result.at("stage"), "prep");
        EXPECT_EQ(result.at("status"), "0xE8240015");
    }
}

} // namespace
