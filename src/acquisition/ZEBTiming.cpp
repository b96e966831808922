#include "src/acquisition/ZEBTiming.h"

#include "platform/protocol/MrProt.h"
#include "platform/system/HardwareProxies.h"
#include "src/kernels/gradient_echo/SeqBuildBlockZEBKernel.h"

#include <cmath>

namespace {

// A readout window: relative width, echo position in the window (asymmetry) and echo centre.
struct ReadoutWindow
{
    double width;
    double asymmetry;
    double centre;
};

constexpr ReadoutWindow symmetricWindow = {1.0, 0.5, 0.5};
// The echo moved forward, so that the prephaser and the TE shrink.
constexpr ReadoutWindow asymmetricWindow = {0.854, 0.414, 0.5};
// The first of two echoes on a weak or slow gradient system at 1.5 T needs a narrower window still.
constexpr ReadoutWindow narrowAsymmetricWindow = {0.762, 0.441, 0.5};

constexpr long twoContrasts = 2;
constexpr double weakSystemField_T = 1.5;
constexpr double fieldTolerance_T = 0.1;
constexpr double weakSystemAmplitude = 20.0; // mT/m
constexpr double slowSystemRiseTime = 10.1;  // us per mT/m

void setWindow(SeqBuildBlockZEBKernel& kernel, long contrast, const ReadoutWindow& window)
{
    kernel.setadRelWinWidthCol(contrast, window.width);
    kernel.setadRelWinAsymCol(contrast, window.asymmetry);
    kernel.setadRelCenterCol(contrast, window.centre);
}

Status calculate(SeqBuildBlockZEBKernel& kernel, MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo)
{
    return kernel.calculateTiming(pMrProt, pSeqLim, pSeqExpo) ? status::ok : kernel.getNLSStatus();
}

bool isWeakOrSlowSystemAtOnePointFive(const GPAProxy& gpa, const MSUProxy& msu)
{
    return std::fabs(msu.getNominalB0() - weakSystemField_T) <= fieldTolerance_T &&
           (gpa.getGradMaxAmplAbsolute() <= weakSystemAmplitude ||
            gpa.getGradMinRiseTimeAbsolute() > slowSystemRiseTime);
}

} // namespace

Status fCalculateZEBTiming(SeqBuildBlockZEBKernel& kernel, MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo)
{
    static const GPAProxy theGPA;
    static const MSUProxy theMSU;
    const bool hasTwoContrasts = pMrProt->contrasts == twoContrasts;

    setWindow(kernel, 0, symmetricWindow);
    if (hasTwoContrasts)
        setWindow(kernel, 1, symmetricWindow);
    const Status first = calculate(kernel, pMrProt, pSeqLim, pSeqExpo);
    if (first == status::ok)
        return first;
    if (first != status::negativeTEFill || !pMrProt->kSpace().asymmetricEcho)
        return first;

    if (hasTwoContrasts) {
        setWindow(kernel, 0,
                  isWeakOrSlowSystemAtOnePointFive(theGPA, theMSU) ? narrowAsymmetricWindow : asymmetricWindow);
        setWindow(kernel, 1, asymmetricWindow);
    } else {
        setWindow(kernel, 0, asymmetricWindow);
    }
    return calculate(kernel, pMrProt, pSeqLim, pSeqExpo);
}
