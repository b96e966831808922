#pragma once
// The host's unit-test hooks. A sequence tells the framework's test bench what to expect of a protocol: which test
// cases to skip and why, how many physiological halts, the RF thickness of a pulse, ... The hooks only record; the
// driver and the tests read the record back.

#include <array>
#include <string>
#include <vector>

class sRF_PULSE;

class cSeqUT
{
public:
    struct TestCaseSwitch
    {
        long testCase;
        long kind;
        bool enabled;
        std::string reason;
    };
    struct RFThickness
    {
        const sRF_PULSE* pulse;
        double thickness; // mm
    };

    static void EnableTestCase(long testCase, long kind);
    static void DisableTestCase(long testCase, long kind, const char* reason);
    static void setExpectedPhysioHalts(long halts);
    static void setRFThicknessInfo(const sRF_PULSE* pulse, double thickness);
    static void setSizeOfDimSet(long size);
    static void setVencIndex(long index);
    static void setAbsTETolerance(double tolerance_us);
    // A remark of the sequence to the test bench; each text is kept once.
    static void addMessage(const char* text);

    // The record: the latest state of each test case and of each pulse's thickness.
    struct Record
    {
        std::vector<TestCaseSwitch> testCases;
        std::vector<RFThickness> rfThickness;
        long expectedPhysioHalts = 0;
        long sizeOfDimSet = 0;
        long vencIndex = 0;
        double absTETolerance = 0.0;
        std::vector<std::string> messages;
        long testReports = 0;                           // fSEQTest calls
        long lastTestReport[6] = {};                    // the six values of the latest one
        std::vector<std::array<long, 6>> testReportLog; // the six values of every one, in order
    };
    static const Record& record();
    static void clear();
};

class MrProt;
class SeqLim;
class SeqExpo;

// The debug host builds' report of a point of the measurement to the test bench: a code and five values.
void fSEQTest(MrProt* prot, SeqLim* lim, SeqExpo* expo, long code, long value1, long value2, long value3, long value4,
              long value5);
