#include "platform/protocol/SeqExpo.h"

namespace {

template <class Array> bool inRange(const Array& array, long index)
{
    return index >= 0 && static_cast<std::size_t>(index) < array.size();
}

} // namespace

void SeqExpo::setAsymmetricEcho(long index, double asymmetry)
{
    if (inRange(m_adAsymmetricEcho, index)) {
        m_adAsymmetricEcho[static_cast<std::size_t>(index)] = asymmetry;
    }
}

double SeqExpo::getAsymmetricEcho(long index) const
{
    return inRange(m_adAsymmetricEcho, index) ? m_adAsymmetricEcho[static_cast<std::size_t>(index)] : 0.0;
}

void SeqExpo::setRAVAProgramParam(long index, long value)
{
    if (inRange(m_alRavaParams, index)) {
        m_alRavaParams[static_cast<std::size_t>(index)] = value;
    }
}

long SeqExpo::getRAVAProgramParam(long index) const
{
    return inRange(m_alRavaParams, index) ? m_alRavaParams[static_cast<std::size_t>(index)] : 0;
}

bool SeqExpo::addtoSequenceVariant(const std::string& part)
{
    constexpr std::size_t maxVariantLength = 63;
    if (m_sequenceVariant.size() + part.size() > maxVariantLength)
        return false;
    m_sequenceVariant += part;
    return true;
}

void SeqExpo::visitFields(ConstFieldVisitor& v) const
{
    v.field("measureTimeUsec", m_dMeasureTime);
    v.field("totalMeasureTimeUsec", m_dTotalMeasureTime);
    v.field("estimatedMeasureTimeUsec", m_dEstimatedMeasureTime);
    v.field("rfEnergyInSequence_Ws", m_dRFEnergy);
    v.field("measTimePerBreathholdUSec", m_dMeasTimePerBreathhold);
    v.field("noOfBreathholdsPerMeas", m_lBreathholds);
    v.field("negativeFillTime", m_lNegativeFillTime);
    v.field("timeToKSpaceCenter", m_dTimeToKSpaceCenter);
    v.field("displayTimeToKSpaceCenter", m_bDisplayTimeToKSpaceCenter);
    v.field("acqWindowFactor", m_lAcqWindowFactor);
    v.field("preScans", m_lPreScans);
    v.field("phaseCorScans", m_lPhaseCorScans);
    v.field("measuredPELines", m_lMeasuredPELines);
    v.field("measured3dPartitions", m_lMeasured3dPartitions);
    v.field("relevantReadoutsForMeasTime", m_lRelevantReadouts);
    v.field("maxReceiverChannels", m_lMaxReceiverChannels);
    v.field("noOfImagScanPerPhaseStabScan", m_lImagScansPerPhaseStab);
    v.field("phaseStabScanPosition", m_lPhaseStabScanPosition);
    v.field("coilElementCombinationAllowed", m_lCoilCombinationAllowed);
    v.field("firstFourierLine", m_lFirstFourierLine);
    v.field("firstRefLine", m_lFirstRefLine);
    v.field("firstFourierPartition", m_lFirstFourierPartition);
    v.field("firstRefPartition", m_lFirstRefPartition);
    v.field("applicationCard", m_lApplicationCard);
    v.field("applicationCardName", m_lApplicationCardName);
    v.field("pcAlgorithm", m_lPCAlgorithm);
    v.field("noOfPhaseCorrLines", m_lPhaseCorrLines);
    v.field("linSlopeLength", m_lLinSlopeLength);
    v.field("noOfPhaseCorrColumns", m_lPhaseCorrColumns);
    v.field("colSlopeLength", m_lColSlopeLength);
    v.field("noOfDisplayedAsymmetricEchoes", m_lDisplayedAsymmetricEchoes);
    v.field("asymmetricEcho", m_adAsymmetricEcho.data(), m_adAsymmetricEcho.size());
    v.field("additionalScaleFactor", m_dAdditionalScaleFactor);
    v.field("sharedDimension", m_lSharedDimension);
    v.field("onlineFFT", m_lOnlineFFT);
    v.field("ravaProgramParams", m_alRavaParams.data(), m_alRavaParams.size());
    v.field("sequenceString", m_sequenceString);
}
