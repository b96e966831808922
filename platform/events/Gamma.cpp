#include "platform/events/Gamma.h"

#include "platform/protocol/MrProt.h"
#include "platform/system/MeasNucleus.h"
#include "platform/system/ScannerConfig.h"

#include <cmath>

double scannerGamma()
{
    return currentScanner().gamma;
}

double protocolGamma(const MrProt* prot)
{
    if (prot == nullptr)
        return scannerGamma();
    // An unknown nucleus has the constant 0 and so falls back, as one without a constant would.
    const double gamma = std::fabs(MeasNucleus::larmorConstMHzOf(prot->txSpec().nucleus.c_str()));
    return gamma > 0.0 ? gamma : scannerGamma();
}
