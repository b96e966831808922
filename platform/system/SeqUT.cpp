#include "platform/system/SeqUT.h"

#include <algorithm>
#include <iterator>

namespace {

cSeqUT::Record& mutableRecord()
{
    static cSeqUT::Record record;
    return record;
}

// A hook is called again on every preparation and kernel call: keep the latest state of each test case, so that the
// record does not grow with the measurement.
void switchTestCase(long testCase, long kind, bool enabled, const char* reason)
{
    auto& cases = mutableRecord().testCases;
    for (cSeqUT::TestCaseSwitch& entry : cases) {
        if (entry.testCase == testCase && entry.kind == kind) {
            entry.enabled = enabled;
            entry.reason = reason;
            return;
        }
    }
    cases.push_back({testCase, kind, enabled, reason});
}

} // namespace

void cSeqUT::EnableTestCase(long testCase, long kind)
{
    switchTestCase(testCase, kind, true, "");
}

void cSeqUT::DisableTestCase(long testCase, long kind, const char* reason)
{
    switchTestCase(testCase, kind, false, reason != nullptr ? reason : "");
}

void cSeqUT::setExpectedPhysioHalts(long halts)
{
    mutableRecord().expectedPhysioHalts = halts;
}

void cSeqUT::setRFThicknessInfo(const sRF_PULSE* pulse, double thickness)
{
    for (RFThickness& entry : mutableRecord().rfThickness) {
        if (entry.pulse == pulse) {
            entry.thickness = thickness;
            return;
        }
    }
    mutableRecord().rfThickness.push_back({pulse, thickness});
}

void cSeqUT::setSizeOfDimSet(long size)
{
    mutableRecord().sizeOfDimSet = size;
}

void cSeqUT::setVencIndex(long index)
{
    mutableRecord().vencIndex = index;
}

void cSeqUT::setAbsTETolerance(double tolerance_us)
{
    mutableRecord().absTETolerance = tolerance_us;
}

void fSEQTest(MrProt*, SeqLim*, SeqExpo*, long code, long value1, long value2, long value3, long value4, long value5)
{
    cSeqUT::Record& r = mutableRecord();
    ++r.testReports;
    const long values[] = {code, value1, value2, value3, value4, value5};
    std::copy(std::begin(values), std::end(values), std::begin(r.lastTestReport));
    r.testReportLog.push_back({code, value1, value2, value3, value4, value5});
}

void cSeqUT::addMessage(const char* text)
{
    if (text == nullptr)
        return;
    auto& messages = mutableRecord().messages;
    if (std::find(messages.begin(), messages.end(), text) == messages.end())
        messages.emplace_back(text);
}

const cSeqUT::Record& cSeqUT::record()
{
    return mutableRecord();
}

void cSeqUT::clear()
{
    mutableRecord() = Record{};
}
