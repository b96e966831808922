#pragma once
// The decimal form of a number in a solve message: a value slot of kind 127 followed by four slots, the integer part,
// the separator ('.' with decimals, a blank without), the number of decimals and the fractional digits as an integer.

constexpr long decimalValueKind = 127;
constexpr long decimalSlots = 4;

// The decimals of the value as "%.6f" prints it, trailing zeros removed: 0 to 6.
long fCountDecimals(double dValue);
// The value with the given decimals in the four slots of `out`; answers the value kind 127.
long fFormatDecimal(long out[decimalSlots], double dValue, long lDecimals);
