#include "src/dialog/DecimalForm.h"

#include <cstdio>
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
    while (decimals > 0 && point[decimals] == '0')
        --decimals;
    return decimals;
}

long fFormatDecimal(long out[decimalSlots], double dValue, long lDecimals)
{
    char text[printedSize];
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(lDecimals), dValue);
    int integerPart = 0;
    int fraction = 0;
    if (std::sscanf(text, "%d.%d", &integerPart, &fraction) < 1)
        integerPart = 0;
    out[0] = integerPart;
    out[1] = lDecimals != 0 ? '.' : ' ';
    out[2] = lDecimals;
    out[3] = fraction;
    return decimalValueKind;
}
