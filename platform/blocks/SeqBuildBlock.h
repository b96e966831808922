#pragma once
// The base of every building block: a named piece of a sequence that is prepared for a protocol and then played any
// number of times. It keeps what the loop and the sequence ask of every block: its status, whether it is prepared, how
// often it is requested per measurement, its energy and duration per request, and the gradient performance it may use,
// one value per gradient mode and role.

#include "platform/protocol/SeqEnums.h"
#include "platform/system/Status.h"

#include <array>

class MrProt;
class SeqLim;
class SeqExpo;
class sSLICE_POS;
class SBBList;
class KernelCalculationLimits;

// The gradient modes of the performance table: the three modes of falling performance and their GSWD variants.
constexpr int gradientModeCount = 6;
constexpr std::array<SEQ::Gradients, gradientModeCount> gradientModes = {
    SEQ::GRAD_FAST,
    SEQ::GRAD_NORMAL,
    SEQ::GRAD_WHISPER,
    SEQ::GRAD_FAST_GSWD_RISETIME,
    SEQ::GRAD_NORMAL_GSWD_RISETIME,
    SEQ::GRAD_WHISPER_GSWD_RISETIME,
};
// The roles of the table (0..6); -1 addresses every role at once.
constexpr long gradientRoles = 7;
constexpr long allGradientRoles = -1;
// The modes that the setters taking three values fill, in this order.
constexpr std::array<SEQ::Gradients, 3> plainGradientModes = {SEQ::GRAD_FAST, SEQ::GRAD_NORMAL, SEQ::GRAD_WHISPER};

// Position of a mode in the table, or -1 for a value that is no gradient mode.
int gradientModeIndex(long mode);

// Maximum amplitude (mT/m) and minimum rise time (us per mT/m) for every mode and role.
class GradientPerformanceTable
{
public:
    // The current scanner's values.
    GradientPerformanceTable();

    void setDefaults();
    // An unknown mode reads as mode 1, an unknown role as role 0.
    double maxMagnitude(long mode, long role) const;
    double minRiseTime(long mode, long role) const;
    // Setting role -1 sets every role; an unknown mode or role changes nothing and answers false.
    bool setMaxMagnitude(long mode, long role, double value);
    bool setMinRiseTime(long mode, long role, double value);

private:
    struct Entry
    {
        double maxMagnitude = 0.0;
        double minRiseTime = 0.0;
    };
    const Entry& entry(long mode, long role) const;
    std::array<std::array<Entry, gradientRoles>, gradientModeCount> m_aEntries{};
};

class SeqBuildBlock
{
public:
    static constexpr int identSize = 32; // characters of the identifier, the terminating zero included

    // A block constructed with a list joins it.
    explicit SeqBuildBlock(SBBList* list = nullptr);
    SeqBuildBlock(const SeqBuildBlock&) = delete;
    SeqBuildBlock& operator=(const SeqBuildBlock&) = delete;
    virtual ~SeqBuildBlock();

    // The virtual operations, in the order the loops and sequences rely on.
    virtual void setRequestsPerMeasurement(long requests);
    virtual void setLastRampDownOutsideSBB(bool outside);
    // The block's own flip angle (degrees); a value of 0 or below means the protocol's.
    virtual void setFlipAngle(double flipAngle);
    virtual bool prep(MrProt* prot, SeqLim* lim, SeqExpo* expo) = 0;
    virtual bool run(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice) = 0;
    // Ws per request; 0 while the block is not prepared.
    virtual double getEnergyPerRequest();
    // us per request; 0 while the block is not prepared.
    virtual long getDurationPerRequest();
    // The part of the block's last ramp that it leaves to the next block (us).
    virtual long getRampTimeOutsideSBB();
    virtual long getRequestsPerMeasurement();
    // Copies the performance of the mode into the block's own events; the base has none.
    virtual void updateGradientPerformance(SEQ::Gradients mode);
    // Joins the list; joining a list twice changes nothing. False for a null list.
    virtual bool addToSBBList(SBBList* list);

    // Identifier, at most 31 characters (longer ones are cut).
    void setIdent(const char* ident);
    const char* getIdent() const { return m_pIdent; }

    // Status of the last operation. A failure status is traced as "<operation> <text>:_NLS_0x<status>" when an
    // operation is given; a success is stored silently.
    Status getNLSStatus() const { return m_NLSStatus; }
    void setNLSStatus(Status status);
    void setNLSStatus(Status status, const char* operation, const char* text);

    bool isPrepared() const { return m_bPrepared; }
    // Forgets the preparation, so that the next prep recomputes everything.
    void resetPrepared() { m_bPrepared = false; }

    double getFlipAngle() const { return m_dFlipAngle; }

    // The gradient-performance table, per mode and role.
    double getMinRiseTime(SEQ::Gradients mode, long role) const;
    double getMaxMagnitude(SEQ::Gradients mode, long role) const;
    // Three values for the modes 1, 2 and 4 of one role, or of every role with -1.
    void setMinRiseTimes(const double values[3], long role);
    void setMinRiseTimes(double fast, double normal, double whisper, long role);
    void setMaxMagnitudes(const double values[3], long role);
    void setMaxMagnitudes(double fast, double normal, double whisper, long role);
    // The value of the GSWD variant of mode 1 (0x11) for one role, or every role with -1.
    void setMinRiseTimeGSWD(double value, long role);
    void setMaxMagnitudeGSWD(double value, long role);
    // The scanner's values for every mode and role.
    void setDefaultGradientPerformance();
    // Sets only the GSWD modes: their rise time becomes the protocol's GSWD rise time for every role (that of mode 1
    // when the protocol has none), their amplitude that of their base mode.
    void setGSWDGradientPerformance(MrProt* prot, SeqLim* lim);

    // The limits the block's timing calculation respects; null is refused with a failure status (answer 0).
    int setPointerToCalculationLimits(KernelCalculationLimits* limits);
    KernelCalculationLimits* getPointerToCalculationLimits() const { return m_pCalcLimits; }

    SBBList* getSBBList() const { return m_pSBBList; }

protected:
    void setPrepared(bool prepared) { m_bPrepared = prepared; }
    void setEnergyPerRequest(double energy_Ws) { m_dEnergyPerRequest_Ws = energy_Ws; }
    void setDurationPerRequest(long duration_us) { m_lSBBDurationPerRequest_us = duration_us; }
    void setRampTimeOutsideSBB(long ramp_us) { m_lRampTimeOutsideSBB = ramp_us; }
    // The flip angle a block plays: its own when set, else the protocol's.
    double effectiveFlipAngle(const MrProt& prot) const;

    char m_pIdent[identSize] = "SeqBuildBlock";
    Status m_NLSStatus = status::ok;
    bool m_bPrepared = false;
    long m_lRequestsPerMeasurement = 0;
    double m_dEnergyPerRequest_Ws = 0.0;
    long m_lSBBDurationPerRequest_us = 0;
    bool m_bLastRampDownOutsideSBB = false;
    long m_lRampTimeOutsideSBB = 0;
    double m_dFlipAngle = -1.0;
    KernelCalculationLimits* m_pCalcLimits = nullptr;
    GradientPerformanceTable m_GradPerf;

private:
    friend class SBBList;
    SBBList* m_pSBBList = nullptr;
};
