#pragma once
// The retrospective-gating settings. They travel with the protocol from the host to the controller in its special
// card; checkRetroUI reads them and derives the RR acceptance window, the arrhythmia handling and the check of the
// cardiac phases per heartbeat from them and from the protocol's physiology.

class MrProt;

namespace card {

// Long entries of the special card.
constexpr int initialised = 1;       // 999 once the defaults are in
constexpr int arrhythmiaMode = 2;    // 1 none, 2 ignore, 3 repeat
constexpr int reconMode = 3;         // 1 linear interpolation, 2 mean
constexpr int variableSegments = 4;  // 1 off
constexpr int phaseIncMode = 5;      // 1 default, 2 constant, 3 linear
constexpr int cutoffTime = 6;        // ms
constexpr int reconAperture = 7;     // %
constexpr int minRR = 8;             // ms
constexpr int maxRR = 9;             // ms
constexpr int firstImageAtZero = 11; // 1 yes, 2 no
constexpr int orbuTrace = 12;        // 1 on, 2 off
constexpr int debugMode = 13;        // 1 on, 2 off
constexpr int fixedWindow = 14;      // 1 fixed, 2 dynamic
constexpr int rrMean = 15;           // us
constexpr int rrStdDev = 16;         // us
constexpr int rrSaveTime = 17;       // s since 1970
constexpr int constantEntry = 18;
constexpr int orbu3 = 19;        // 1 third-generation control unit
constexpr int pollInterval = 20; // kernel calls between two reads of the monitoring unit
// Double entries.
constexpr int phaseIncrement = 0; // degrees

constexpr long initialisedMark = 999;
constexpr long arrhythmiaNone = 1;
constexpr long arrhythmiaIgnore = 2;
constexpr long arrhythmiaRepeat = 3;
constexpr long windowFixed = 1;
constexpr long windowDynamic = 2;
constexpr long switchOn = 1;

} // namespace card

// The first physio signal carries a trigger window when cardiac (ECG, pulse, external), an RR interval also when
// respiratory.
bool isCardiacSignal(long signal);
bool isTriggerSignal(long signal);

// PMU ticks of 2.5 ms.
long msToTicks(long ms);
constexpr double msPerTick = 2.5;

class checkRetroUI
{
public:
    checkRetroUI();
    virtual ~checkRetroUI() = default;

    bool checkNPhsPerHB(MrProt* prot) const;
    void saveRRInProt_us(MrProt* prot, long mean_us, long stdDev_us) const;
    bool setRRWindow(MrProt* prot) const;
    long getRRMean_us(MrProt* prot) const;
    long getRRSDev_us(MrProt* prot) const;
    bool isRetroActive(MrProt* prot) const;
    bool isArrhythmiaModeActive(MrProt* prot) const;
    long getArrhythmiaMode(MrProt* prot) const;
    long getTargetRR_ms(MrProt* prot) const;
    long getRRAccepanceWindow_ms(MrProt* prot) const;
    long getMinRR_ms(MrProt* prot) const;
    long getMaxRR_ms(MrProt* prot) const;
    bool isORBUTrace(MrProt* prot) const;
    bool isDebugMode(MrProt* prot) const;
    long getPhaseIncrementMode(MrProt* prot) const;
    double getPhaseIncrement(MrProt* prot) const;
    bool isORBU3Installed(MrProt* prot) const;
    long getPMUPollInterval(MrProt* prot) const;
    bool fixedWindow(MrProt* prot) const;
    bool dynamicWindow(MrProt* prot) const;

    void setAutoTRLimits(long value) { m_lAutoTRLimits = value; }

private:
    long m_lAutoTRLimits = 0;
};

// The one instance of each build, defined with the sequence's other global objects.
extern checkRetroUI m_checkRetroUI;

// The cardiac phases that one heartbeat of H segments can hold: twice 512 / H rounded up, within 3 and 512.
long retroPhaseLimit(long segments);
