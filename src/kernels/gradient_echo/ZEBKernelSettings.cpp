/*
 * Builds the kernel in its initial state and holds the setters for the readout window. The
 * constructor gives each per-contrast array two slots and records a failed allocation in a flag,
 * which calculateCheckSetting later turns into an error status. Each setter stores one value and
 * cancels the calculated timing, so calculateTiming has to run again. The pre-scan and add-on
 * steps do nothing here and report success.
 */
#include "src/kernels/gradient_echo/SeqBuildBlockZEBKernel.h"

#include "src/kernels/gradient_echo/ZEBKernelTrace.h"

#include <new>

namespace {

constexpr long contrastSlots = 2; // the kernel plays one or two contrasts

// Binomial blocks: monopolar trains with the given phase evolution (degrees) and number of sub-pulses.
constexpr bool monopolar = false;
constexpr long oneOne = 2;    // a 1-1 train
constexpr long oneTwoOne = 3; // a 1-2-1 train
constexpr const char* excitationName = "Excit";
constexpr double mediumPhaseEvolution = 75.0;

// Returns null instead of throwing when memory runs out. The flag is only ever cleared here, so
// one failure survives later successful calls.
template <class T> std::unique_ptr<T[]> allocateSlots(bool& allocationOK)
{
    std::unique_ptr<T[]> slots(new (std::nothrow) T[contrastSlots]);
    if (!slots)
        allocationOK = false;
    return slots;
}

} // namespace

SeqBuildBlockZEBKernel::SeqBuildBlockZEBKernel(SBBList* pSBBList)
    : SeqBuildBlock(pSBBList), m_RF_WE121_180(nullptr, monopolar, 180.0, oneTwoOne, excitationName),
      m_RF_WE121_90(nullptr, monopolar, 90.0, oneTwoOne, excitationName),
      m_RF_WE11_45(nullptr, monopolar, 45.0, oneOne, excitationName),
      m_RF_WE11_medium(nullptr, monopolar, mediumPhaseEvolution, oneOne, excitationName),
      m_RF_WE11_180(nullptr, monopolar, 180.0, oneOne, excitationName), m_PhaseStabScan(nullptr),
      m_RF_WE11_90(nullptr, monopolar, 90.0, oneOne, excitationName)
{
    setIdent("SBBKernel");
    m_sP_RO = allocateSlots<sGRAD_PULSE_RO>(m_bAllocationOK);
    m_alTEMin = allocateSlots<long>(m_bAllocationOK);
    m_alTEFill = allocateSlots<long>(m_bAllocationOK);
    m_lADCDatTime = allocateSlots<long>(m_bAllocationOK);
    m_lTimeToADC = allocateSlots<long>(m_bAllocationOK);
    m_lADCZeroBefore = allocateSlots<long>(m_bAllocationOK);
    m_lADCZeroAfter = allocateSlots<long>(m_bAllocationOK);
    m_lROFlatToEcho = allocateSlots<long>(m_bAllocationOK);
    m_adRelWinWidthCol = allocateSlots<double>(m_bAllocationOK);
    m_adRelWinAsymCol = allocateSlots<double>(m_bAllocationOK);
    m_adRelCenterCol = allocateSlots<double>(m_bAllocationOK);
    if (m_bAllocationOK) {
        // Plain new leaves long and double slots uninitialised, hence the explicit zeros. With the
        // window values at zero, calculateCheckSetting refuses Symmetric_Rewinder until contrast 0
        // is set to width 1.0, asymmetry 0.5 and centre 0.5.
        for (long c = 0; c < contrastSlots; ++c) {
            m_alTEMin[c] = m_alTEFill[c] = m_lADCDatTime[c] = m_lTimeToADC[c] = 0;
            m_lADCZeroBefore[c] = m_lADCZeroAfter[c] = m_lROFlatToEcho[c] = 0;
            m_adRelWinWidthCol[c] = m_adRelWinAsymCol[c] = m_adRelCenterCol[c] = 0.0;
        }
    }

    m_sTB_3D.setIdent("3D phase encoding gradient");
    m_sTB_3DR.setIdent("3D phase encoding rewinder");
    m_sTB_PE.setIdent("Phase encoding gradient");
    m_sTB_PER.setIdent("Phase encoding rewinder");
    m_sP_ROP.setIdent("Read out prephasing gradient");
    m_sP_ROP_FC.setIdent("undefined");
    m_sP_3D_FC.setIdent("undefined");
    m_sP_ROD.setIdent("Read out dephasing gradient");
    for (long c = 0; c < contrastSlots; ++c) {
        // This loop also runs after a failed allocation, when the array may be null.
        if (m_sP_RO)
            m_sP_RO[c].setIdent("PulRO");
        m_ADC[c].setIdent("ADC");
    }
}

SeqBuildBlockZEBKernel::~SeqBuildBlockZEBKernel() = default;

// lContrast is 0 or 1 and indexes the slot directly.
void SeqBuildBlockZEBKernel::setadRelWinWidthCol(long lContrast, double dValue)
{
    m_adRelWinWidthCol[lContrast] = dValue;
    m_bTimingCalculated = false;
    resetPrepared();
}

void SeqBuildBlockZEBKernel::setadRelWinAsymCol(long lContrast, double dValue)
{
    m_adRelWinAsymCol[lContrast] = dValue;
    m_bTimingCalculated = false;
    resetPrepared();
}

// The value is a fraction of the readout duration: for the second contrast, 0.5 of a 2560 us
// readout puts the echo 1280 us after its start.
void SeqBuildBlockZEBKernel::setadRelCenterCol(long lContrast, double dValue)
{
    m_adRelCenterCol[lContrast] = dValue;
    m_bTimingCalculated = false;
    resetPrepared();
}

bool SeqBuildBlockZEBKernel::calculatePreScanTiming(MrProt*, SeqLim*, SeqExpo*)
{
    return true;
}

bool SeqBuildBlockZEBKernel::prepPreScan(SeqLim*)
{
    return true;
}

bool SeqBuildBlockZEBKernel::runPreScan(MrProt*, SeqLim*, SeqExpo*, sSLICE_POS*)
{
    return true;
}

// calculateTiming calls this after calculateOverTime and before calculateTEMin, so an add-on can
// still influence the minimum TE. Returning false would end the timing calculation.
bool SeqBuildBlockZEBKernel::calculateAddOn(MrProt*, SeqLim*, SeqExpo*)
{
    return true;
}

bool SeqBuildBlockZEBKernel::prepAndCheckAddOn(MrProt*, SeqLim*, SeqExpo*)
{
    return true;
}
