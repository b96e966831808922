// The forbidden-TR table: bands from the gradient coil's acoustic resonances and their harmonics, sorted and merged,
// and a TR inside a band moved to its upper edge on the 10 us raster.

#include "src/kernels/susceptibility/ZEBForbidden.h"

#include "platform/system/ScannerConfig.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ForbiddenTR : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = currentScanner(); }
    void TearDown() override { setCurrentScanner(m_saved); }

    void resonances(const std::vector<AcousticResonanceSpec>& list)
    {
        ScannerConfig scanner = m_saved;
        scanner.acousticResonances = list;
        setCurrentScanner(scanner);
    }

    long m_source = 0;
    ScannerConfig m_saved;
};

// 1000 Hz wide 100 Hz, two harmonics: [0.952381, 1.052632] ms and [1.904762, 2.105263] ms.
TEST_F(ForbiddenTR, MovesATRInsideABandToItsUpperEdge)
{
    resonances({{1000.0, 100.0}});
    ZEB_Forbidden table;
    ASSERT_TRUE(table.init(&m_source, 2));
    ASSERT_EQ(table.getSize(), 2u);
    EXPECT_NEAR(table.getInterval()[0].lower, 0.952381, 1e-6);
    EXPECT_NEAR(table.getInterval()[1].upper, 2.105263, 1e-6);
    struct Case
    {
        long tr;
        long allowed;
    };
    for (const Case c : std::vector<Case>{{1000, 1060}, {2000, 2110}, {1500, 1500}, {950, 950}, {-5, 0}, {1201, 1210}})
        EXPECT_EQ(table.getAllowedTR_us(c.tr), c.allowed) << c.tr;
}

TEST_F(ForbiddenTR, OverlappingBandsMergeAndASecondInitKeepsTheTable)
{
    resonances({{1000.0, 100.0}, {1020.0, 100.0}});
    ZEB_Forbidden table;
    ASSERT_TRUE(table.init(&m_source, 1));
    ASSERT_EQ(table.getSize(), 1u);
    EXPECT_NEAR(table.getInterval()[0].lower, 1000.0 / 1070.0, 1e-9);
    EXPECT_NEAR(table.getInterval()[0].upper, 1000.0 / 950.0, 1e-9);
    EXPECT_TRUE(table.init(&m_source, 3));
    EXPECT_EQ(table.getSize(), 1u);
}

// A call without harmonics adds no band; the call with harmonics after it gets room for its own bands.
TEST_F(ForbiddenTR, RefusesWhatGivesNoBandAndSizesTheFillingCall)
{
    resonances({{1000.0, 100.0}});
    ZEB_Forbidden table;
    EXPECT_FALSE(table.init(nullptr, 2));
    EXPECT_FALSE(table.init(&m_source, 0));
    EXPECT_EQ(table.getSize(), 0u);
    EXPECT_EQ(table.getAllowedTR_us(1001), 1010);
    ASSERT_TRUE(table.init(&m_source, 2));
    EXPECT_EQ(table.getSize(), 2u);
    EXPECT_EQ(table.getAllowedTR_us(2000), 2110);

    resonances({});
    ZEB_Forbidden none;
    EXPECT_FALSE(none.init(&m_source, 2));
    EXPECT_EQ(none.getAllowedTR_us(1000), 1000);
}

} // namespace
