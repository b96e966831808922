#pragma once
// The raw-data header of a readout: 128 bytes that travel with the samples to the reconstruction. It holds the loop
// counters, the k-space centre, the cut-offs, free parameters and the 64-bit evaluation-info mask (two 32-bit words,
// bit n of the mask being bit n mod 32 of word n / 32). The sample count is not kept here: it is the readout's column
// count, written when the readout is played, so a copied header never carries another readout's size.

#include <cstdint>

using MdhFlag = std::uint64_t;

constexpr MdhFlag mdhBit(unsigned bit)
{
    return MdhFlag{1} << bit;
}

// The evaluation-info flags, in bit order.
constexpr MdhFlag MDH_ONLINE = mdhBit(3);
constexpr MdhFlag MDH_LASTSCANINCONCAT = mdhBit(8);
constexpr MdhFlag MDH_LASTSCANINMEAS = mdhBit(11);
constexpr MdhFlag MDH_SWAPPED = mdhBit(16);
constexpr MdhFlag MDH_POSTSHAREDLINE = mdhBit(17);
constexpr MdhFlag MDH_PHASCOR = mdhBit(21);
constexpr MdhFlag MDH_PATREFSCAN = mdhBit(22);
constexpr MdhFlag MDH_PATREFANDIMASCAN = mdhBit(23);
constexpr MdhFlag MDH_REFLECT = mdhBit(24);
constexpr MdhFlag MDH_PHASEFFT = mdhBit(26);
constexpr MdhFlag MDH_D3FFT = mdhBit(27);
constexpr MdhFlag MDH_FIRSTSCANINSLICE = mdhBit(28);
constexpr MdhFlag MDH_LASTSCANINSLICE = mdhBit(29);
constexpr MdhFlag MDH_LASTMEASUREDLINE = mdhBit(30);
constexpr MdhFlag MDH_SHARENOW = mdhBit(31);
constexpr MdhFlag MDH_2NDHADAMARPULSE = mdhBit(35);
constexpr MdhFlag MDH_REFPHASESTABSCAN = mdhBit(36);
constexpr MdhFlag MDH_PHASESTABSCAN = mdhBit(37);
// The flags of retrospective gating.
constexpr MdhFlag MDH_LASTPHASE = mdhBit(45);
constexpr MdhFlag MDH_ENDOFMEAS = mdhBit(46);
constexpr MdhFlag MDH_REPEATTHISHEARTBEAT = mdhBit(47);
constexpr MdhFlag MDH_REPEATPREVHEARTBEAT = mdhBit(48);
constexpr MdhFlag MDH_ABORTSCANNOW = mdhBit(49);
constexpr MdhFlag MDH_LASTHEARTBEAT = mdhBit(50);
constexpr MdhFlag MDH_DUMMYSCAN = mdhBit(51);
constexpr MdhFlag MDH_ARRDETDISABLED = mdhBit(52);

// Every flag with its name without the prefix ("ONLINE"), in bit order.
struct MdhFlagName
{
    MdhFlag flag;
    const char* name;
};
extern const MdhFlagName mdhFlagNames[];
extern const int mdhFlagNameCount;

constexpr int mdhFreeParameters = 4;

class MdhProxy
{
public:
    // Evaluation-info mask, kept as two 32-bit words. Inline: every kernel sets and asks several flags of each header.
    void setEvalInfoMask(MdhFlag mask)
    {
        m_aulEvalInfoMask[0] = static_cast<std::uint32_t>(mask & lowWordMask);
        m_aulEvalInfoMask[1] = static_cast<std::uint32_t>(mask >> bitsPerWord);
    }
    MdhFlag getEvalInfoMask() const
    {
        return (MdhFlag{m_aulEvalInfoMask[1]} << bitsPerWord) | MdhFlag{m_aulEvalInfoMask[0]};
    }
    void addToEvalInfoMask(MdhFlag flags) { setEvalInfoMask(getEvalInfoMask() | flags); }
    void deleteFromEvalInfoMask(MdhFlag flags) { setEvalInfoMask(getEvalInfoMask() & ~flags); }
    bool isInEvalInfoMask(MdhFlag flags) const { return (getEvalInfoMask() & flags) == flags; }

    // Loop counters (16 bits each).
    void setClin(long v) { m_ushLine = counter(v); }
    void setCacq(long v) { m_ushAcquisition = counter(v); }
    void setCslc(long v) { m_ushSlice = counter(v); }
    void setCpar(long v) { m_ushPartition = counter(v); }
    void setCeco(long v) { m_ushEcho = counter(v); }
    void setCphs(long v) { m_ushPhase = counter(v); }
    void setCrep(long v) { m_ushRepetition = counter(v); }
    void setCset(long v) { m_ushSet = counter(v); }
    void setCseg(long v) { m_ushSegment = counter(v); }
    long getClin() const { return m_ushLine; }
    long getCacq() const { return m_ushAcquisition; }
    long getCslc() const { return m_ushSlice; }
    long getCpar() const { return m_ushPartition; }
    long getCeco() const { return m_ushEcho; }
    long getCphs() const { return m_ushPhase; }
    long getCrep() const { return m_ushRepetition; }
    long getCset() const { return m_ushSet; }
    long getCseg() const { return m_ushSegment; }

    // k-space centre.
    void setKSpaceCentreColumn(long v) { m_ushKSpaceCentreColumn = counter(v); }
    void setKSpaceCentreLineNo(long v) { m_ushKSpaceCentreLineNo = counter(v); }
    void setKSpaceCentrePartitionNo(long v) { m_ushKSpaceCentrePartitionNo = counter(v); }
    long getKSpaceCentreColumn() const { return m_ushKSpaceCentreColumn; }
    long getKSpaceCentreLineNo() const { return m_ushKSpaceCentreLineNo; }
    long getKSpaceCentrePartitionNo() const { return m_ushKSpaceCentrePartitionNo; }

    // Samples cut off before and after the acquired window.
    void setPreCutOff(long v) { m_ushPreCutOff = counter(v); }
    void setPostCutOff(long v) { m_ushPostCutOff = counter(v); }
    void setCutOffData(long pre, long post)
    {
        setPreCutOff(pre);
        setPostCutOff(post);
    }
    long getPreCutOff() const { return m_ushPreCutOff; }
    long getPostCutOff() const { return m_ushPostCutOff; }

    // Time since the last RF pulse (us).
    void setTimeSinceLastRF(long t) { m_ulTimeSinceLastRF = static_cast<std::uint32_t>(t); }
    long getTimeSinceLastRF() const { return static_cast<long>(m_ulTimeSinceLastRF); }

    // Free parameters 0..3 (16 bits each); false for any other index.
    bool setFreeParameterByIndex(unsigned short index, unsigned short value);
    unsigned short getFreeParameterByIndex(unsigned short index) const;

    // Written by the platform when the readout is played.
    void setSamplesInScan(long columns) { m_ushSamplesInScan = counter(columns); }
    long getSamplesInScan() const { return m_ushSamplesInScan; }

private:
    static constexpr unsigned bitsPerWord = 32;
    static constexpr MdhFlag lowWordMask = 0xFFFFFFFFu;

    static std::uint16_t counter(long v) { return static_cast<std::uint16_t>(v); }

    std::uint32_t m_aulEvalInfoMask[2] = {0, 0};
    std::uint32_t m_ulMeasUID = 0;
    std::uint32_t m_ulScanCounter = 0;
    std::uint32_t m_ulTimeStamp = 0;
    std::uint32_t m_ulPMUTimeStamp = 0;
    std::uint32_t m_ulTimeSinceLastRF = 0;
    std::uint16_t m_ushSamplesInScan = 0;
    std::uint16_t m_ushUsedChannels = 0;
    std::uint16_t m_ushLine = 0;
    std::uint16_t m_ushAcquisition = 0;
    std::uint16_t m_ushSlice = 0;
    std::uint16_t m_ushPartition = 0;
    std::uint16_t m_ushEcho = 0;
    std::uint16_t m_ushPhase = 0;
    std::uint16_t m_ushRepetition = 0;
    std::uint16_t m_ushSet = 0;
    std::uint16_t m_ushSegment = 0;
    std::uint16_t m_ushIda = 0;
    std::uint16_t m_ushIdb = 0;
    std::uint16_t m_ushIdc = 0;
    std::uint16_t m_ushIdd = 0;
    std::uint16_t m_ushIde = 0;
    std::uint16_t m_ushPreCutOff = 0;
    std::uint16_t m_ushPostCutOff = 0;
    std::uint16_t m_ushKSpaceCentreColumn = 0;
    std::uint16_t m_ushCoilSelect = 0;
    float m_flReadOutOffcentre = 0.0f;
    std::uint16_t m_ushKSpaceCentreLineNo = 0;
    std::uint16_t m_ushKSpaceCentrePartitionNo = 0;
    std::uint16_t m_aushFreePara[mdhFreeParameters] = {0, 0, 0, 0};
    float m_aflSlicePosition[3] = {0.0f, 0.0f, 0.0f};
    float m_aflQuaternion[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::uint16_t m_ushChannelId = 0;
    std::uint16_t m_ushPTABPosNeg = 0;
    std::uint32_t m_aulReserved[3] = {0, 0, 0};
};

static_assert(sizeof(MdhProxy) == 128, "the raw-data header is 128 bytes");
