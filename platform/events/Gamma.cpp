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
    const MeasNucleus nucleus(prot->txSpec().nucleus.c_str());
    const double gamma = std::fabs(nucleus.getLarmorConstMHz());
    return nucleus.isValid() && gamma > 0.0 ? gamma : scannerGamma();
}
