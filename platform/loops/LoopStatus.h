#pragma once
// Status words of the measurement loops (besides status::loopOk, loopTRConflict and loopTIConflict of Status.h).

#include "platform/system/Status.h"

namespace status {

constexpr Status loopFailed = 0xE8240015u;            // a failed level, block or setting; quick saturation not allowed
constexpr Status loopConcatenations = 0xE8240002u;    // more concatenations than slices, or more needed than allowed
constexpr Status loopNegativeTIFill = 0xE824000Bu;    // the TI cannot be filled
constexpr Status loopAcquisitionWindow = 0xE8240015u; // the phases and the trigger delay exceed the acquisition window
constexpr Status loopNegativeTriggerDelay = 0xE8240015u;       // a trigger delay before the trigger
constexpr Status loopNegativeConcatenationDelay = 0xE8240015u; // a negative delay between concatenations

} // namespace status
