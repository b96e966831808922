// The PowerPC controller build is 32-bit and big-endian; the native one 64-bit and little-endian. Played on the same
// example protocol, both must give the same event log: integers equal, reals within rounding.

#include "tests/fixture/ScratchFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr double relativeRounding = 1e-9;
constexpr double absoluteRounding = 1e-9;

struct Case
{
    std::string sequence;
    fs::path protocol;
};

void PrintTo(const Case& example, std::ostream* out)
{
    *out << example.sequence;
}

std::vector<Case> examples()
{
    std::vector<Case> cases;
    if (!fs::is_directory(PROTOCOL_DIR))
        return cases;
    for (const auto& entry : fs::directory_iterator(PROTOCOL_DIR))
        if (entry.path().extension() == ".json" && fs::exists(fs::path(NATIVE_CONTROLLER_DIR) / entry.path().stem()))
            cases.push_back({entry.path().stem().string(), entry.path()});
    return cases;
}

std::string quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// Runs one controller program on the protocol and returns its exit status; the event log goes to `events`.
int play(const std::string& launcher, const fs::path& program, const Case& example, const fs::path& events)
{
    const fs::path result = fs::path(events).replace_extension(".result.json");
    const std::string command = "SCANSIM_SCANNER_FILE=" + quoted(fs::path(SCANNER_DIR) / "3t.json") + " " + launcher +
                                quoted(program) + " --sequence " + example.sequence + " --protocol " +
                                quoted(example.protocol) + " --result " + quoted(result) + " --events " +
                                quoted(events) + " > /dev/null";
    // The command is made of the build's own paths and the repository's example names, each path quoted.
    return std::system(command.c_str()); // NOLINT(cert-env33-c)
}

std::vector<json> readLines(const fs::path& file)
{
    std::vector<json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));
    return lines;
}

// Compares two parsed values; returns the path of the first difference, or an empty string.
std::string difference(const json& a, const json& b, const std::string& path)
{
    if (a.is_number_float() || b.is_number_float()) {
        if (!a.is_number() || !b.is_number())
            return path;
        const double x = a.get<double>(), y = b.get<double>();
        const double tolerance = absoluteRounding + relativeRounding * std::max(std::fabs(x), std::fabs(y));
        return std::fabs(x - y) <= tolerance ? "" : path;
    }
    if (a.type() != b.type())
        return path;
    if (a.is_object()) {
        if (a.size() != b.size())
            return path;
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!b.contains(it.key()))
                return path + "." + it.key();
            if (auto d = difference(it.value(), b.at(it.key()), path + "." + it.key()); !d.empty())
                return d;
        }
        return "";
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return path;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (auto d = difference(a[i], b[i], path + "[" + std::to_string(i) + "]"); !d.empty())
                return d;
        return "";
    }
    return a == b ? "" : path;
}

class PowerPcMatchesNative : public testing::TestWithParam<Case>
{
};

TEST_P(PowerPcMatchesNative, PlaysTheSameEvents)
{
    const Case& example = GetParam();
    const fs::path powerpc = fs::path(POWERPC_CONTROLLER_DIR) / example.sequence;
    if (!fs::exists(powerpc)) {
        if (std::getenv("SEQ_REQUIRE_CROSS"))
            FAIL() << powerpc << " is missing: build the PowerPC deliverables first (make powerpc)";
        GTEST_SKIP() << "no PowerPC build at " << powerpc;
    }
    // The two event logs (a long run writes hundreds of megabytes) go, pass or fail, with the test.
    const physics::ScratchFolder scratch(fs::temp_directory_path() /
                                         ("powerpc-" + example.sequence + "-" + std::to_string(::getpid())));
    const fs::path& dir = scratch.path();
    ASSERT_EQ(play("", fs::path(NATIVE_CONTROLLER_DIR) / example.sequence, example, dir / "native.jsonl"), 0);
    ASSERT_EQ(play("qemu-ppc ", powerpc, example, dir / "powerpc.jsonl"), 0);

    const auto native = readLines(dir / "native.jsonl");
    const auto bigEndian = readLines(dir / "powerpc.jsonl");
    ASSERT_EQ(native.size(), bigEndian.size()) << "event blocks played";
    ASSERT_GT(native.size(), 1u) << "the log holds the measurement and its blocks";
    for (std::size_t line = 0; line < native.size(); ++line) {
        const std::string where = difference(native[line], bigEndian[line], "");
        ASSERT_TRUE(where.empty()) << "line " << line + 1 << " differs at " << where;
    }
}

INSTANTIATE_TEST_SUITE_P(ExampleProtocols, PowerPcMatchesNative, testing::ValuesIn(examples()),
                         [](const testing::TestParamInfo<Case>& param) { return param.param.sequence; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PowerPcMatchesNative);

} // namespace
