#include "src/acquisition/WaterExcitation.h"

#include "src/common/Trace.h"
#include "src/kernels/gradient_echo/SeqBuildBlockZEBKernel.h"

#include "platform/protocol/MrProt.h"

namespace {

constexpr double lowFieldLimit_T = 0.5;

using WEMode = SeqBuildBlockZEBKernel::WEMode;
constexpr WEMode weMode121 = SeqBuildBlockZEBKernel::WE_121_180; // the kernel's own default
constexpr WEMode weMode11 = SeqBuildBlockZEBKernel::WE_11_180;
constexpr WEMode weModeLow2D = SeqBuildBlockZEBKernel::WE_121_90;
constexpr WEMode weModeLow3D = SeqBuildBlockZEBKernel::WE_11_MEDIUM;
constexpr double weBandwidthTimeProduct = 2.0;
constexpr double weBandwidthTimeProductLowField = 2.9;
constexpr double weBandwidthTimeProduct3D = 10.0;

Status setLowFieldMode(SeqBuildBlockZEBKernel& kernel, const MrProt& prot, const char* function)
{
    switch (prot.kSpace().dimension) {
    case SEQ::DIM_2:
        kernel.seteWEMode(weModeLow2D);
        return status::ok;
    case SEQ::DIM_3:
        kernel.seteWEMode(weModeLow3D);
        return status::ok;
    default:
        SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", function, static_cast<int>(prot.kSpace().dimension));
        return status::general;
    }
}

} // namespace

Status setWaterExcitation(SeqBuildBlockZEBKernel& kernel, const MrProt& prot, double nominalB0_T, const char* function)
{
    if (nominalB0_T < lowFieldLimit_T) {
        const Status s = setLowFieldMode(kernel, prot, function);
        if (s != status::ok)
            return s;
        kernel.setdWEBandwidthTimeProduct(weBandwidthTimeProductLowField);
        kernel.useWEOffsetFrequency(true, prot.preparations().waterExcitationOffset_Hz);
    } else {
        kernel.seteWEMode(prot.preparations().fatSuppression == SEQ::WATER_EXCITATION_FAST ? weMode11 : weMode121);
        kernel.setdWEBandwidthTimeProduct(weBandwidthTimeProduct);
        kernel.useWEOffsetFrequency(false, 0.0);
    }
    if (prot.is3D())
        kernel.setdWEBandwidthTimeProduct(weBandwidthTimeProduct3D);
    return status::ok;
}
