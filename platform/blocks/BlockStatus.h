#pragma once
// Status words that the building blocks raise themselves.

#include "platform/system/Status.h"

namespace block_status {

constexpr Status missingSubPulses = 0xE8240010u; // a binomial train without its sub-pulses
constexpr Status badTrainSetting = 0xE8240015u;  // thickness, spacing or sub-pulse duration that a train cannot play
constexpr Status listFull = status::general;     // a building-block list without room

} // namespace block_status
