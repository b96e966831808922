#pragma once
// The conversions between the units the sequences count in: times in us (long), the dialog's ms.

namespace units {

constexpr long us_per_ms = 1000;
constexpr double ms_per_us = 0.001;

} // namespace units
