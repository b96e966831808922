#pragma once
// What a preparation exports: times, energy, reconstruction settings and the numbers the raw-data handling needs. Every
// value can be read back; a new SeqExpo holds 0 everywhere except the acquisition-window factor (1), the additional
// scale factor (1) and the reference lines (-1: none).

#include "platform/protocol/FieldVisitor.h"

#include <array>
#include <string>

constexpr int maxAsymmetricEchoes = 16;
constexpr int ravaProgramParams = 64;

class SeqExpo
{
public:
    // ---- Time and energy ---------------------------------------------------------------------------------------
    void setMeasureTimeUsec(double t) { m_dMeasureTime = t; }
    double getMeasureTimeUsec() const { return m_dMeasureTime; }
    void setTotalMeasureTimeUsec(double t) { m_dTotalMeasureTime = t; }
    double getTotalMeasureTimeUsec() const { return m_dTotalMeasureTime; }
    void setEstimatedMeasureTimeUsec(double t) { m_dEstimatedMeasureTime = t; }
    double getEstimatedMeasureTimeUsec() const { return m_dEstimatedMeasureTime; }
    void setRFEnergyInSequence_Ws(double e) { m_dRFEnergy = e; }
    double getRFEnergyInSequence_Ws() const { return m_dRFEnergy; }
    void setMeasTimePerBreathholdUSec(double t) { m_dMeasTimePerBreathhold = t; }
    double getMeasTimePerBreathholdUSec() const { return m_dMeasTimePerBreathhold; }
    void setNoOfBreathholdsPerMeas(long n) { m_lBreathholds = n; }
    long getNoOfBreathholdsPerMeas() const { return m_lBreathholds; }
    // The fill time that a failed timing calculation found missing (negative, us).
    void setNegativeFillTime(long t) { m_lNegativeFillTime = t; }
    long getNegativeFillTime() const { return m_lNegativeFillTime; }
    void setTimeToKSpaceCenter(double t) { m_dTimeToKSpaceCenter = t; }
    double getTimeToKSpaceCenter() const { return m_dTimeToKSpaceCenter; }
    void displayTimeToKSpaceCenter(bool display) { m_bDisplayTimeToKSpaceCenter = display; }
    bool isTimeToKSpaceCenterDisplayed() const { return m_bDisplayTimeToKSpaceCenter; }
    // Lines per trigger window (segments under respiratory triggering); 1 by default.
    void setAcqWindowFactor(long f) { m_lAcqWindowFactor = f; }
    long getAcqWindowFactor() const { return m_lAcqWindowFactor; }

    // ---- Scans and lines ---------------------------------------------------------------------------------------
    void setPreScans(long n) { m_lPreScans = n; }
    long getPreScans() const { return m_lPreScans; }
    void setPhaseCorScans(long n) { m_lPhaseCorScans = n; }
    long getPhaseCorScans() const { return m_lPhaseCorScans; }
    void setMeasuredPELines(long n) { m_lMeasuredPELines = n; }
    long getMeasuredPELines() const { return m_lMeasuredPELines; }
    void setMeasured3dPartitions(long n) { m_lMeasured3dPartitions = n; }
    long getMeasured3dPartitions() const { return m_lMeasured3dPartitions; }
    void setRelevantReadoutsForMeasTime(long n) { m_lRelevantReadouts = n; }
    long getRelevantReadoutsForMeasTime() const { return m_lRelevantReadouts; }
    void setMaxReceiverChannels(long n) { m_lMaxReceiverChannels = n; }
    long getMaxReceiverChannels() const { return m_lMaxReceiverChannels; }
    void setNoOfImagScanPerPhaseStabScan(long n) { m_lImagScansPerPhaseStab = n; }
    long getNoOfImagScanPerPhaseStabScan() const { return m_lImagScansPerPhaseStab; }
    void setPhaseStabScanPosition(long p) { m_lPhaseStabScanPosition = p; }
    long getPhaseStabScanPosition() const { return m_lPhaseStabScanPosition; }

    // ---- Parallel acquisition ------------------------------------------------------------------------------------
    void setCoilElementCombinationAllowed(int allowed) { m_lCoilCombinationAllowed = allowed; }
    long getCoilElementCombinationAllowed() const { return m_lCoilCombinationAllowed; }
    void setFirstFourierLine(long l) { m_lFirstFourierLine = l; }
    long getFirstFourierLine() const { return m_lFirstFourierLine; }
    void setFirstRefLine(long l) { m_lFirstRefLine = l; }
    long getFirstRefLine() const { return m_lFirstRefLine; }
    void setFirstFourierPartition(long p) { m_lFirstFourierPartition = p; }
    long getFirstFourierPartition() const { return m_lFirstFourierPartition; }
    void setFirstRefPartition(long p) { m_lFirstRefPartition = p; }
    long getFirstRefPartition() const { return m_lFirstRefPartition; }

    // ---- Reconstruction ----------------------------------------------------------------------------------------
    void setApplicationCard(long card) { m_lApplicationCard = card; }
    long getApplicationCard() const { return m_lApplicationCard; }
    void setApplicationCardName(long name) { m_lApplicationCardName = name; }
    long getApplicationCardName() const { return m_lApplicationCardName; }
    void setPCAlgorithm(long a) { m_lPCAlgorithm = a; }
    long getPCAlgorithm() const { return m_lPCAlgorithm; }
    void setNoOfPhaseCorrLines(long n) { m_lPhaseCorrLines = n; }
    long getNoOfPhaseCorrLines() const { return m_lPhaseCorrLines; }
    void setLinSlopeLength(long n) { m_lLinSlopeLength = n; }
    long getLinSlopeLength() const { return m_lLinSlopeLength; }
    void setNoOfPhaseCorrColumns(long n) { m_lPhaseCorrColumns = n; }
    long getNoOfPhaseCorrColumns() const { return m_lPhaseCorrColumns; }
    void setColSlopeLength(long n) { m_lColSlopeLength = n; }
    long getColSlopeLength() const { return m_lColSlopeLength; }
    void setNoOfDisplayedAsymmetricEchoes(long n) { m_lDisplayedAsymmetricEchoes = n; }
    long getNoOfDisplayedAsymmetricEchoes() const { return m_lDisplayedAsymmetricEchoes; }
    // How far ahead of the present gradient load the stimulation watchdog looks (a factor).
    void setGSWDLookaheadFactor(double factor) { m_dGSWDLookaheadFactor = factor; }
    double getGSWDLookaheadFactor() const { return m_dGSWDLookaheadFactor; }
    // Index outside 0..15 is ignored (reads 0).
    void setAsymmetricEcho(long index, double asymmetry);
    double getAsymmetricEcho(long index) const;
    void setAdditionalScaleFactor(double f) { m_dAdditionalScaleFactor = f; }
    double getAdditionalScaleFactor() const { return m_dAdditionalScaleFactor; }
    void setSharedDimension(long d) { m_lSharedDimension = d; }
    long getSharedDimension() const { return m_lSharedDimension; }
    void setOnlineFFT(long f) { m_lOnlineFFT = f; }
    long getOnlineFFT() const { return m_lOnlineFFT; }
    // Parameters of the reconstruction program, 0..63; an index outside is ignored (reads 0).
    void setRAVAProgramParam(long index, long value);
    long getRAVAProgramParam(long index) const;
    void setSequenceString(const std::string& s) { m_sequenceString = s; }
    const std::string& getSequenceString() const { return m_sequenceString; }
    // The variant shown beside the sequence string ("TOF"), built from parts; true when it fits.
    void clearSequenceVariant() { m_sequenceVariant.clear(); }
    bool addtoSequenceVariant(const std::string& part);
    const std::string& getSequenceVariant() const { return m_sequenceVariant; }
    // The reconstruction's mode for 3D slabs (1: slabs reconstructed each on its own).
    void setRAVAMode(long mode) { m_lRAVAMode = mode; }
    long getRAVAMode() const { return m_lRAVAMode; }

    // Every export by a stable name, for reports.
    void visitFields(ConstFieldVisitor& visitor) const;

private:
    double m_dMeasureTime = 0.0;
    double m_dTotalMeasureTime = 0.0;
    double m_dEstimatedMeasureTime = 0.0;
    double m_dRFEnergy = 0.0;
    double m_dMeasTimePerBreathhold = 0.0;
    double m_dTimeToKSpaceCenter = 0.0;
    double m_dAdditionalScaleFactor = 1.0;
    long m_lBreathholds = 0;
    long m_lNegativeFillTime = 0;
    long m_lAcqWindowFactor = 1;
    long m_lPreScans = 0;
    long m_lPhaseCorScans = 0;
    long m_lMeasuredPELines = 0;
    long m_lMeasured3dPartitions = 0;
    long m_lRelevantReadouts = 0;
    long m_lMaxReceiverChannels = 0;
    long m_lImagScansPerPhaseStab = 0;
    long m_lPhaseStabScanPosition = 0;
    long m_lCoilCombinationAllowed = 0;
    long m_lFirstFourierLine = 0;
    long m_lFirstRefLine = -1;
    long m_lFirstFourierPartition = 0;
    long m_lFirstRefPartition = -1;
    long m_lApplicationCard = 0;
    long m_lApplicationCardName = 0;
    long m_lPCAlgorithm = 0;
    long m_lPhaseCorrLines = 0;
    long m_lLinSlopeLength = 0;
    long m_lPhaseCorrColumns = 0;
    long m_lColSlopeLength = 0;
    long m_lDisplayedAsymmetricEchoes = 0;
    double m_dGSWDLookaheadFactor = 1.0;
    long m_lSharedDimension = 0;
    long m_lOnlineFFT = 0;
    bool m_bDisplayTimeToKSpaceCenter = false;
    std::array<double, maxAsymmetricEchoes> m_adAsymmetricEcho{};
    std::array<long, ravaProgramParams> m_alRavaParams{};
    std::string m_sequenceString;
    std::string m_sequenceVariant;
    long m_lRAVAMode = 0;
};
