// A building block's failure during a limit search's trial is an answer, not an error: it leaves no trace, while the
// same failure in a plain preparation is traced.

#include "platform/dialog/Sequence.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/BlockTrace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

Status failingBlock(MrProt*, SeqLim*, SeqExpo*)
{
    traceBlockFailure("TrialBlock::prep", "gradient", status::general);
    return status::general;
}

std::string tracedBy(unsigned long context)
{
    SeqLim limits;
    SeqExpo expo;
    MrProt prot;
    Sequence sequence(limits, expo, failingBlock);
    testing::internal::CaptureStdout();
    sequence.prepare(&prot, context);
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(TrialTraces, BlockFailuresAreSilentOnlyWhileALimitSearchTries)
{
    EXPECT_EQ(tracedBy(prep_context::binarySearch), "");
    EXPECT_EQ(tracedBy(prep_context::binarySearch | prep_context::mayChangeProt), "");
    EXPECT_NE(tracedBy(prep_context::normal).find("TrialBlock::prep gradient:_NLS_0x"), std::string::npos);
    EXPECT_NE(tracedBy(prep_context::mayChangeProt).find("TrialBlock::prep gradient:_NLS_0x"), std::string::npos);
}
