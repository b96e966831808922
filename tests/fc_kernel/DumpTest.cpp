// The kernel dump: labels and values of an unprepared kernel, and the spoiler's axis line.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(FCKernelDump, UnpreparedKernelDumpsItsInitialValues)
{
    SeqBuildBlockZEBFCKernel kernel;
    std::ostringstream out;
    out << kernel;
    const std::string dump = out.str();
    EXPECT_EQ(dump.rfind("Dump of (some) Kernel variables\n", 0), 0u);
    for (const char* line : {"m_Asymmetry                       :0.5\n", "m_GradMinRiseTime                 :99999\n",
                             "m_RFPrevSlicePosTra               :999999\n",
                             "m_PhaseStabilizationBeforeROSelected  :0\n", "m_TABPERefoc.getStartTime()       :0\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line;
    // Detail lines follow the lobes' start times.
    EXPECT_NE(dump.find("m_RO.getStartTime()               :0\n                                  : 0 0 0\n"),
              std::string::npos);
    // The spoiler of a fresh kernel lies on the readout axis (the events' default).
    EXPECT_NE(dump.find(" AXIS_READOUT\n"), std::string::npos);
    EXPECT_EQ(dump.find(" AXIS_SLICE\n"), std::string::npos);
    std::istringstream in("anything");
    in >> kernel;
    EXPECT_EQ(in.tellg(), 0);
}
