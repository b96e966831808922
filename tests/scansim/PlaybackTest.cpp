// The fixture's two roads give the same measurement: in-process on the host build, and the controller program read
// back from its event log. Every play starts with a freshly loaded plug-in.

#include "tests/fixture/Playback.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace physics {
namespace {

const std::string buildDir = std::string(SCANSIM_PROGRAM).substr(0, std::string(SCANSIM_PROGRAM).rfind('/'));

bool built(const std::string& sequence)
{
    struct stat info = {};
    return ::stat((buildDir + "/sequences/" + sequence + ".so").c_str(), &info) == 0 &&
           ::stat((buildDir + "/controller/" + sequence).c_str(), &info) == 0;
}

// On the slow scanner the gradient events that the sequence builds at load time get other limits: the controller
// program must see that scanner before its static objects are built, as the plug-in does.
class HostAndController : public ::testing::TestWithParam<const char*>
{
};

TEST_P(HostAndController, PlayTheSameEvents)
{
    if (!built("zeb"))
        GTEST_SKIP() << "zeb is not built";
    PlayOptions options;
    options.scanner = GetParam();
    options.edits = {set("slices", "2")};
    const Playback host = play("zeb", options);
    options.build = Build::Controller;
    const Playback controller = play("zeb", options);
    ASSERT_TRUE(host.ok());
    ASSERT_TRUE(controller.ok());
    ASSERT_EQ(host.blocks().size(), controller.blocks().size());
    ASSERT_EQ(host.readouts().size(), controller.readouts().size());
    ASSERT_FALSE(host.readouts().empty());
    for (std::size_t i = 0; i < host.readouts().size(); ++i) {
        const Readout& a = host.readouts()[i];
        const Readout& b = controller.readouts()[i];
        EXPECT_EQ(a.start, b.start);
        EXPECT_EQ(a.header().line, b.header().line);
        EXPECT_EQ(a.header().flags, b.header().flags);
        for (Axis axis : {Axis::Phase, Axis::Read, Axis::Slice})
            EXPECT_DOUBLE_EQ(a.k(axis), b.k(axis)) << a;
    }
    EXPECT_DOUBLE_EQ(host.playedEnergy(), controller.playedEnergy());
    EXPECT_EQ(host.playedDuration(), controller.playedDuration());
}

INSTANTIATE_TEST_SUITE_P(Scanners, HostAndController, ::testing::Values("3t", "1.5t-slow"));

TEST(Playback, UnloadsThePlugInSoThatTheNextPlayStartsAfresh)
{
    if (!built("zeb"))
        GTEST_SKIP() << "zeb is not built";
    PlayOptions options;
    options.run = false;
    options.scanner = "1.5t";
    const Playback first = play("zeb", options);
    EXPECT_TRUE(first.ok());
    const std::string plugin = buildDir + "/sequences/zeb.so";
    EXPECT_EQ(::dlopen(plugin.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "zeb.so stayed loaded: its static objects would outlive the play";
}

// The loader never unloads a shared object that defines a GNU-unique symbol (an instantiated static data member, a
// function-local static of an inline function, a constant bound to a reference): its globals would outlive the close.
// Every host plug-in that the build made, the debug host build too, must be gone after its only handle closes.
TEST(Playback, EveryPlugInIsGoneOnceClosed)
{
    std::vector<std::string> plugins;
    for (const char* folder : {"/sequences", "/debug-host/sequences"}) {
        const std::string path = buildDir + folder;
        if (!std::filesystem::is_directory(path))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            if (entry.path().extension() == ".so")
                plugins.push_back(entry.path().string());
    }
    if (plugins.empty())
        GTEST_SKIP() << "no plug-in is built";
    for (const std::string& plugin : plugins) {
        void* handle = ::dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
        EXPECT_EQ(::dlclose(handle), 0) << plugin;
        void* left = ::dlopen(plugin.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(left, nullptr) << plugin << " stayed loaded: nm -D --defined-only lists its unique symbols as 'u'";
        if (left != nullptr)
            ::dlclose(left);
    }
}

TEST(Playback, UnknownTagsAreTheTestsMistakeNotARefusal)
{
    if (!built("zeb"))
        GTEST_SKIP() << "zeb is not built";
    EXPECT_THROW(play("zeb", {set("matrx", "256")}), std::runtime_error);
}

} // namespace
} // namespace physics
