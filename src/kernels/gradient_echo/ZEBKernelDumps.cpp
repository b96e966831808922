// Diagnostic dumps of the timing chain: its inputs as the caller left them, the intermediate values, and every timing
// value and gradient shape it produced. They write trace lines and change nothing.

#include "src/kernels/gradient_echo/SeqBuildBlockZEBKernel.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/HardwareProxies.h"
#include "src/kernels/gradient_echo/ZEBKernelTrace.h"

#include <cstdio>

namespace {

using zeb_kernel::traceLine;

// The one %s takes the module name, so this frame can only be printed together with a module
// argument. It also serves as the closing line of the dumps.
constexpr const char* boxLine = "%s * ------------------------------------------------------------------ *\n";

// titleLine is itself used as a format string and must hold exactly one %s, which receives the
// module name.
void printBoxTitle(const char* module, const char* titleLine)
{
    traceLine("\n\n");
    traceLine(boxLine, module);
    traceLine(titleLine, module);
    traceLine(boxLine, module);
}

// One value line of the result dump: the name padded to 30 characters, the value and its unit, then " *" when the
// value belongs to the axis that set the prephase time, and an empty line when it closes a group.
struct ResultLine
{
    // The struct is filled by position (module, marked, closesGroup). Swapping the two bool fields
    // would still compile but would exchange the mark and the empty line everywhere. The pointer
    // is only borrowed, so the text has to outlive the object.
    const char* module;
    bool marked = false;
    bool closesGroup = false;

    // An unmarked line yields an empty string rather than a null pointer, because the formats
    // below pass the result to %s unconditionally.
    const char* mark() const { return marked ? " *" : ""; }
    const char* end() const { return closesGroup ? "\n\n" : "\n"; }

    // Padding only fills up: "m_lTRMin" has 8 characters and gets 22 blanks before the equals
    // sign, while a name above 30 characters would not be cut but would push its value out of the
    // column.
    void time(const char* name, long value) const
    {
        traceLine("%s %-30s= %6ld [us]%s%s", module, name, value, mark(), end());
    }
    // Six decimals in a field of 11 characters: 12.5 appears as 12.500000 with two blanks in
    // front.
    void amplitude(const char* name, double value) const
    {
        traceLine("%s %-30s= %11.6f[mT/m]%s%s", module, name, value, mark(), end());
    }
    void moment(const char* name, double value) const
    {
        traceLine("%s %-30s= %11.6f[mT/m*us]%s%s", module, name, value, mark(), end());
    }
};

// A name with the contrast index, as "m_lADCDatTime[1]".
struct IndexedName
{
    // The text lives inside the object, so a temporary IndexedName may be passed as .text directly
    // in a call: it exists until the end of that full expression. Do not keep the pointer beyond
    // it.
    char text[64];
    // The format needs exactly one conversion for a long, such as %1ld. snprintf cuts a result
    // that exceeds the buffer and still terminates it.
    IndexedName(const char* format, long index) { std::snprintf(text, sizeof text, format, index); }
};

// What follows the three time lines of a gradient.
enum class GradientTail
{
    none,      // the group goes on
    emptyLine, // the ramp-down closes the group
    amplitude, // the amplitude line closes the group
    // The amplitude line closes the group as well, but also carries the " *".
    markedAmplitude,
};

// Prints ramp-up, duration and ramp-down in that order and, depending on the tail, the amplitude.
// timesMarked affects the three time lines only; the mark of the amplitude is chosen through the
// tail.
void printGradient(const char* module, const char* name, const sGRAD_PULSE_BASE& gradient, bool timesMarked,
                   GradientTail tail)
{
    const bool printAmplitude = tail == GradientTail::amplitude || tail == GradientTail::markedAmplitude;
    // One buffer serves all labels in turn. That works because each label is printed before the
    // next snprintf overwrites it.
    char label[64];
    const ResultLine timeLine{module, timesMarked, false};
    std::snprintf(label, sizeof label, "%s.getRampUpTime()", name);
    timeLine.time(label, gradient.getRampUpTime());
    std::snprintf(label, sizeof label, "%s.getDuration()", name);
    timeLine.time(label, gradient.getDuration());
    std::snprintf(label, sizeof label, "%s.getRampDownTime()", name);
    // Only emptyLine ends the group here. With none, the caller has to print the closing line
    // itself, as printResults does with the moment after m_sTB_3D.
    ResultLine{module, timesMarked, tail == GradientTail::emptyLine}.time(label, gradient.getRampDownTime());
    if (printAmplitude) {
        std::snprintf(label, sizeof label, "%s.getAmplitude()", name);
        ResultLine{module, tail == GradientTail::markedAmplitude, true}.amplitude(label, gradient.getAmplitude());
    }
}

// These codes have to agree with the ones calculatePrephaseTime stores in
// m_lPrephaseDeterminingAxis. That method can also store 3, when the samples cut before the window
// decide; no axis is marked then.
constexpr long axisPhase = 0;
constexpr long axisRead = 1;
constexpr long axisSlice = 2;

// Returns a format, not finished text: each variant, the default included, contains one %s for the
// module name, so the caller can pass the same argument whatever the type.
const char* readoutTypeLine(long type)
{
    switch (type) {
    case SeqBuildBlockZEBKernel::Spoiler:
        return "%s m_ReadOutGradType         = Spoiler \n";
    case SeqBuildBlockZEBKernel::Constant:
        return "%s m_ReadOutGradType         = Constant\n";
    case SeqBuildBlockZEBKernel::Rewinder:
        return "%s m_ReadOutGradType         = Rewinder\n";
    case SeqBuildBlockZEBKernel::Symmetric_Rewinder:
        return "%s m_ReadOutGradType         = Symmetric_Rewinder\n";
    // Values outside the four known types still give a printable format, never a null pointer.
    default:
        return "%s: Unknown read out gradient type \n";
    }
}

} // namespace

// Shows the inputs of the calculation. Nothing is printed, not even the title, unless the imports
// gate is open for this pSeqLim.
void SeqBuildBlockZEBKernel::printImports(MrProt* pMrProt, SeqLim* pSeqLim, const char* ptModule)
{
    if (!zeb_kernel::isGateOpen(pSeqLim, zeb_kernel::gateImports))
        return;
    printBoxTitle(ptModule, "%s *                  Imported Parameter                                *\n");
    // The window arrays are read only after a successful allocation; the scalar inputs below are
    // printed in either case.
    if (m_bAllocationOK) {
        for (long c = 0; c < m_lNumberOfContrasts; ++c) {
            // The three values of a contrast share one output line: only the third format contains
            // the line break.
            traceLine("%s m_adRelWinWidthCol[%1ld]     = %11.6f   ", ptModule, c, m_adRelWinWidthCol[c]);
            traceLine("%s m_adRelWinAsymCol[%1ld]      = %11.6f   ", ptModule, c, m_adRelWinAsymCol[c]);
            traceLine("%s m_adRelCenterCol[%1ld]       = %11.6f\n ", ptModule, c, m_adRelCenterCol[c]);
        }
    }
    traceLine("%s m_FirstLineToMeasure      = %8ld \n", ptModule, m_FirstLineToMeasure);
    traceLine("%s m_lLastLineToMeasure      = %8ld \n", ptModule, m_lLastLineToMeasure);
    traceLine("%s m_lFirstPartToMeasure     = %8ld \n", ptModule, m_lFirstPartToMeasure);
    traceLine("%s m_lLastPartToMeasure      = %8ld \n", ptModule, m_lLastPartToMeasure);
    traceLine(m_bBalancedGradMomentSliceSelect ? "%s m_bBalancedGradMomentSliceSelect = balanced \n"
                                               : "%s m_bBalancedGradMomentSliceSelect = not balanced \n",
              ptModule);
    traceLine(readoutTypeLine(m_ReadOutGradType), ptModule);
    // Without an excitation pulse there is no duration to show.
    traceLine("%s m_pRF_Exc->getDuration()  = %8ld \n", ptModule, m_pRF_Exc ? m_pRF_Exc->getDuration() : 0L);
    // This loop does not depend on m_bAllocationOK, since the echo times come from the protocol
    // and not from the kernel's own arrays.
    for (long c = 0; c < m_lNumberOfContrasts; ++c)
        traceLine("%s MrProt->te()[%1ld]           = %8ld [us]\n", ptModule, c,
                  pMrProt->te()[static_cast<std::size_t>(c)]);
    traceLine("%s MrProt->tr()[0]           = %8ld [us]\n", ptModule, pMrProt->tr()[0]);
    traceLine("%s m_lTRFill                 = %8ld [us]\n", ptModule, m_lTRFill);
    traceLine(boxLine, ptModule);
}

// Reports m_bTimingCalculated as it stands at the moment of the call. There is no gate check
// inside, so the caller decides whether the banner appears.
void SeqBuildBlockZEBKernel::printPrepBanner(SeqLim*, const char* ptModule)
{
    printBoxTitle(ptModule, "%s *                  Imported Parameter                                *\n");
    traceLine(m_bTimingCalculated ? "%s Kernel was calculated.\n" : "%s Kernel has not been calculated, yet.\n",
              ptModule);
    traceLine(boxLine, ptModule);
}

void SeqBuildBlockZEBKernel::printIntermediateResults(SeqLim*, const char* ptModule)
{
    // Full amplitude times rise time per unit of amplitude gives a time: 20 mT/m at 10 us per mT/m
    // would be 200 us.
    const GPAProxy theGPA;
    // The time the gradient amplifier needs to switch to its full amplitude.
    const double switchTime_us = theGPA.getGradMaxAmpl(SEQ::GRAD_FAST) * theGPA.getGradMinRiseTime(SEQ::GRAD_FAST);
    printBoxTitle(ptModule, "%s *                  Intermediate Results                              *\n");
    traceLine("%s theGPA.getGradSwitchTime()    = %11.6f [us]\n\n", ptModule, switchTime_us);
    traceLine("%s m_pRF_WE->getGSData()->getlTimeToFirstFlatTop()  = %6ld [us]\n\n", ptModule,
              m_pRF_WE->getGSData().getlTimeToFirstFlatTop());
    traceLine("%s m_dFactorForPixelSizeRO         = %11.6f\n", ptModule, m_dFactorForPixelSizeRO);
    traceLine("%s m_dFactorForUpperPixelSizeRO    = %11.6f\n", ptModule, m_dFactorForUpperPixelSizeRO);
    traceLine("%s m_dFactorForPixelSizePE         = %11.6f\n", ptModule, m_dFactorForPixelSizePE);
    traceLine("%s m_dFactorForPixelSize3D         = %11.6f\n", ptModule, m_dFactorForPixelSize3D);
    traceLine("%s m_dFactorForSliceThickness      = %11.6f\n\n", ptModule, m_dFactorForSliceThickness);
    traceLine("%s m_lTEFromExcitation             = %6ld [us]\n", ptModule, m_lTEFromExcitation);
    for (long c = 0; c < m_lNumberOfContrasts; ++c) {
        traceLine("%s m_ADC[%1ld].getDuration()        = %11.6f [us]\n", ptModule, c, m_ADC[c].getDuration());
        traceLine("%s m_lROFlatToEcho[%1ld]            = %6ld [us]\n", ptModule, c, m_lROFlatToEcho[c]);
    }
    traceLine(boxLine, ptModule);
}

// Shows what the timing calculation left in the members, so the values and marks are meaningful
// only after it has run. The results gate is separate from the imports gate.
void SeqBuildBlockZEBKernel::printResults(SeqLim* pSeqLim, const char* ptModule)
{
    if (!zeb_kernel::isGateOpen(pSeqLim, zeb_kernel::gateResults))
        return;
    printBoxTitle(ptModule, "%s *                  Exported Parameter                                *\n");
    const ResultLine plain{ptModule, false, false};
    const ResultLine closing{ptModule, false, true};
    // Without a successful allocation the count becomes 0, so all loops over contrasts below are
    // skipped and no per-contrast array is touched.
    const long contrasts = m_bAllocationOK ? m_lNumberOfContrasts : 0;

    plain.time("m_lExcitationAllTime", m_lExcitationAllTime);
    plain.time("m_lPrephaseTime", m_lPrephaseTime);
    for (long c = 0; c < contrasts; ++c)
        plain.time(IndexedName("m_lADCDatTime[%1ld]", c).text, m_lADCDatTime[c]);
    plain.time("m_lRephaseTime", m_lRephaseTime);
    plain.time("m_lOverTime", m_lOverTime);
    for (long c = 0; c < contrasts; ++c)
        plain.time(IndexedName("m_alTEMin[%1ld]", c).text, m_alTEMin[c]);
    plain.time("m_lTRMin", m_lTRMin);
    // Each fill time is followed by an empty line, so with two contrasts they stand as two
    // separate groups.
    for (long c = 0; c < contrasts; ++c)
        closing.time(IndexedName("m_alTEFill[%1ld]", c).text, m_alTEFill[c]);
    plain.time("m_lStartTimeWakeUp", m_lStartTimeWakeUp);
    const GradAxisDataForSBBExcitation slice = m_pRF_WE->getGSData();
    traceLine("%s m_pRF_WE->getGSData().getdFirstAmplitude()   = %11.6f[mT/m]\n", ptModule, slice.getdFirstAmplitude());
    traceLine("%s m_pRF_WE->getGSData().getdRequiredRefocusingMoment() = %11.6f[mT/m]\n\n", ptModule,
              slice.getdRequiredRefocusingMoment());

    plain.time("m_lPrephaseFillTimeSlice", m_lPrephaseFillTimeSlice);
    // The mark shows which axis set the prephase time. Ties were already resolved when the axis
    // was stored, so at most one of slice, phase and read is marked.
    const bool sliceMarked = m_lPrephaseDeterminingAxis == axisSlice;
    printGradient(ptModule, "m_sTB_3D", m_sTB_3D, sliceMarked, GradientTail::none);
    closing.moment("m_dMomentum_TB_3D", m_dMomentum_TB_3D);
    printGradient(ptModule, "m_sTB_3DR", m_sTB_3DR, false, GradientTail::emptyLine);
    closing.moment("m_dMomentum_TB_3DR", m_dMomentum_TB_3DR);

    plain.time("m_lPrephaseFillTimePhase", m_lPrephaseFillTimePhase);
    printGradient(ptModule, "m_sTB_PE", m_sTB_PE, m_lPrephaseDeterminingAxis == axisPhase, GradientTail::emptyLine);
    printGradient(ptModule, "m_sTB_PER", m_sTB_PER, false, GradientTail::emptyLine);

    plain.time("m_lPrephaseFillTimeRead", m_lPrephaseFillTimeRead);
    const bool readMarked = m_lPrephaseDeterminingAxis == axisRead;
    printGradient(ptModule, "m_sP_ROP", m_sP_ROP, readMarked, GradientTail::amplitude);
    // When the read axis decides, this lobe has its amplitude marked along with its times, whereas
    // m_sP_ROP above has only its times marked.
    printGradient(ptModule, "m_sP_ROP_FC", m_sP_ROP_FC, readMarked,
                  readMarked ? GradientTail::markedAmplitude : GradientTail::amplitude);
    for (long c = 0; c < contrasts; ++c)
        printGradient(ptModule, IndexedName("m_sP_RO[%1ld]", c).text, m_sP_RO[c], false, GradientTail::amplitude);
    printGradient(ptModule, "m_sP_ROD", m_sP_ROD, false, GradientTail::amplitude);

    for (long c = 0; c < contrasts; ++c) {
        plain.time(IndexedName("m_lTimeToADC[%1ld]", c).text, m_lTimeToADC[c]);
        plain.time(IndexedName("m_lADCZeroBefore[%1ld]", c).text, m_lADCZeroBefore[c]);
        plain.time(IndexedName("m_lADCZeroAfter[%1ld]", c).text, m_lADCZeroAfter[c]);
    }
    traceLine(boxLine, ptModule);
}
