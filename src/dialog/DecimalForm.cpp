/*
 * Splits a number into integer slots by printing it and reading the digits back, so rounding is
 * that of printf.
 */
#include "src/dialog/DecimalForm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int printedSize = 64;
constexpr int mostDecimals = 6;

} // namespace

long fCountDecimals(double dValue)
{
    char text[printedSize];
    std::snprintf(text, sizeof text, "%.*f", mostDecimals, dValue);
    const char* point = std::strchr(text, '.');
    if (point == nullptr)
        return 0;
    long decimals = static_cast<long>(std::strlen(point + 1));
    // Index 0 is the point itself, so point[decimals] is the last digit left: "2.500000" shrinks
    // from 6 decimals to 1.
    while (decimals > 0 && point[decimals] == '0')
        --decimals;
    return decimals;
}

long fFormatDecimal(long out[decimalSlots], double dValue, long lDecimals)
{
    char text[printedSize];
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(lDecimals), dValue);
    constexpr int decimalBase = 10;
    char* end = nullptr;
    const long integerPart = std::strtol(text, &end, decimalBase);
    // Leading zeros vanish here; the decimals in out[2] preserve them: 3.05 gives 3, '.', 2, 5.
    const long fraction = *end == '.' ? std::strtol(end + 1, nullptr, decimalBase) : 0;
    out[0] = integerPart;
    out[1] = static_cast<unsigned char>(lDecimals != 0 ? '.' : ' ');
    out[2] = lDecimals;
    out[3] = fraction;
    return decimalValueKind;
}
