// The local loop's trigger decision and slice counters, and the conversion of older protocols.

#include "src/acquisition/LocalSeqLoop.h"

#include "platform/protocol/MrProt.h"
#include "platform/system/EntryPoints.h"

#include <gtest/gtest.h>

namespace {

// The loop as the base loop leaves it between two kernel calls.
template <class Base> class LoopBetweenCalls : public LocalSeqLoopOn<Base>
{
public:
    // The trigger decision needs a slice count, so one concatenation is created before its
    // m_Slices is set. The members belong to a dependent base class, which is why they are reached
    // through this->.
    explicit LoopBetweenCalls(long slicesInConcat)
    {
        this->m_SeqConcat.resize(1);
        this->m_SeqConcat[0].m_Slices = slicesInConcat;
    }
    void setKernelCalls(long calls) { this->m_lKernelCallsInConcat = calls; }
    void setSliceInConcat(long slice) { this->m_lSliceInConcat = slice; }
};

template <class Base> class LocalLoop : public ::testing::Test
{
};
using Bases = ::testing::Types<SeqLoopBH, SeqLoop>;
// Each typed test runs once per base loop, so the local loop's answers have to be the same on
// both.
TYPED_TEST_SUITE(LocalLoop, Bases);

// A new loop has one line per trigger, so with three slices the period is 1 * 3 calls: 0, 3, 6 and
// 9 await a trigger. Both pointers are null, so the decision must come from the counters alone.
TYPED_TEST(LocalLoop, AwaitsATriggerEverySlicesCallsWhenNew)
{
    LoopBetweenCalls<TypeParam> loop(3);
    EXPECT_EQ(loop.getlLinesPerTrigger(), 1);
    for (long calls = 0; calls < 12; ++calls) {
        loop.setKernelCalls(calls);
        EXPECT_EQ(loop.performStandardECG(nullptr, nullptr), calls % 3 == 0) << calls;
    }
}

// Four lines of three slices give a period of 4 * 3 = 12 calls, counted from call 0.
TYPED_TEST(LocalLoop, AwaitsATriggerEveryLinesTimesSlicesCalls)
{
    LoopBetweenCalls<TypeParam> loop(3);
    loop.setlLinesPerTrigger(4);
    for (long calls = 0; calls <= 36; ++calls) {
        loop.setKernelCalls(calls);
        EXPECT_EQ(loop.performStandardECG(nullptr, nullptr), calls == 0 || calls == 12 || calls == 24 || calls == 36)
            << calls;
    }
}

// The two arguments differ only in bit 0x40. With it set, the answer is the dummy slice counter
// instead of m_lSliceInConcat.
TYPED_TEST(LocalLoop, NamesTheSliceOfTheRunningCallOutsideDummies)
{
    LoopBetweenCalls<TypeParam> loop(3);
    loop.setSliceInConcat(2);
    EXPECT_EQ(loop.getlSliceNumber(0x01), 2);
    EXPECT_EQ(loop.getlSliceNumber(0x41), loop.getlDummySliceCounter());
}

// Only the first row is converted, to mode 2. Each other row changes one condition, the contrasts,
// the version or the mode, and must keep its mode.
TEST(ProtocolConversion, MovesOnlyVeldaProtocolsWithSeveralContrastsOfVersion2010)
{
    const struct
    {
        long version;
        long mode;
        long contrasts;
        long convertedMode;
    } cases[] = {
        {2010, SEQ::PAT_MODE_VELDA, 2, 2},
        {2010, SEQ::PAT_MODE_VELDA, 1, SEQ::PAT_MODE_VELDA},
        {2009, SEQ::PAT_MODE_VELDA, 2, SEQ::PAT_MODE_VELDA},
        {2010, SEQ::PAT_MODE_NONE, 2, SEQ::PAT_MODE_NONE},
    };
    for (const auto& c : cases) {
        MrProt source;
        source.softwareVersion = c.version;
        source.pat().mode = c.mode;
        source.contrasts = c.contrasts;
        MrProt target = source;
        EXPECT_EQ(fSEQConvProt(&source, &target), status::okPrepared);
        MrProt expected = source;
        expected.pat().mode = c.convertedMode;
        // Comparing whole protocols shows that the conversion touches nothing but the mode.
        EXPECT_TRUE(target == expected) << c.version << " " << c.mode << " " << c.contrasts;
    }
}

} // namespace
