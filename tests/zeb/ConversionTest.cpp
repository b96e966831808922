// Protocols of the older software version: the 'Velda' mode of parallel acquisition served one contrast only, so an
// old protocol with two contrasts comes back in the other mode. Every host plug-in of the family converts alike; in
// zeb the framework's conversion, which rewrites the whole destination, runs first and keeps nothing from undoing
// the change.

#include "platform/protocol/MrProt.h"
#include "platform/system/EntryPoints.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

constexpr long olderVersion = 2010;

entry_points::ConvProt conversionOf(const std::string& sequence)
{
    const std::string path = std::string(ZEB_BUILD_DIR) + "/sequences/" + sequence + ".so";
    void* plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr)
        return nullptr;
    return reinterpret_cast<entry_points::ConvProt>(dlsym(plugin, entry_points::convProtName));
}

class Conversion : public ::testing::TestWithParam<const char*>
{
};

TEST_P(Conversion, TakesTheVeldaModeOfSeveralContrastsToTheOtherMode)
{
    const entry_points::ConvProt convert = conversionOf(GetParam());
    ASSERT_NE(convert, nullptr) << dlerror();
    const struct
    {
        long version, mode, contrasts, expected;
    } cases[] = {
        {olderVersion, SEQ::PAT_MODE_VELDA, 2, SEQ::PAT_MODE_LINES},
        {olderVersion, SEQ::PAT_MODE_VELDA, 1, SEQ::PAT_MODE_VELDA},
        {olderVersion + 1, SEQ::PAT_MODE_VELDA, 2, SEQ::PAT_MODE_VELDA},
        {olderVersion, SEQ::PAT_MODE_NONE, 2, SEQ::PAT_MODE_NONE},
    };
    for (const auto& c : cases) {
        MrProt source;
        source.softwareVersion = c.version;
        source.pat().mode = c.mode;
        source.contrasts = c.contrasts;
        source.te()[1] = 12345; // anything else arrives unchanged
        MrProt target = source; // the framework converts a copy of the old protocol
        EXPECT_EQ(convert(&source, &target), status::okPrepared);
        EXPECT_EQ(target.pat().mode, c.expected) << "version " << c.version << ", contrasts " << c.contrasts;
        EXPECT_EQ(target.te()[1], 12345);
        EXPECT_EQ(target.contrasts, c.contrasts);
    }
}

INSTANTIATE_TEST_SUITE_P(Family, Conversion, ::testing::Values("zeb", "zeb_vask", "zeb_parvo"));

} // namespace
