#include "platform/dialog/ValueText.h"

#include "platform/dialog/ParameterBinding.h"
#include "platform/protocol/SeqEnums.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int shownDecimals = 4;

// The value with shownDecimals decimals, as printf's "%.*f" writes it. to_chars writes the same without printf's format
// machinery, which the editor would run for every parameter after every edit; a text too long for the buffer is left to
// printf, which cuts it.
std::string fixedText(double value)
{
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, shownDecimals);
    if (error == std::errc{})
        return std::string(text, end);
    std::snprintf(text, sizeof text, "%.*f", shownDecimals, value);
    return text;
}

bool parseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

// "on", "off", or the protocol's numbers for them.
bool parseSwitch(const std::string& text, double& value)
{
    double number = 0.0;
    if (text == "on" || text == "off")
        number = text == "on" ? SEQ::SWITCH_ON : SEQ::SWITCH_OFF;
    else if (!parseNumber(text, number))
        return false;
    if (number != SEQ::SWITCH_ON && number != SEQ::SWITCH_OFF)
        return false;
    value = number == SEQ::SWITCH_ON ? 1.0 : 0.0;
    return true;
}

// A readable name, or the protocol's number for an option.
bool parseOption(MrUILinkBase& link, const std::string& text, double& value)
{
    const ParameterBinding* binding = link.binding();
    if (const OptionName* option = binding ? binding->optionByName(text) : nullptr) {
        value = option->id;
        return true;
    }
    double number = 0.0;
    if (!parseNumber(text, number) || number < 0.0 || number != std::floor(number))
        return false;
    // A sequence's own selection, and one without option names, takes its option ids as its numbers.
    unsigned id = static_cast<unsigned>(number);
    if (binding && !binding->idOf(static_cast<long>(number), id))
        return false;
    value = id;
    return true;
}

} // namespace

bool parseValue(MrUILinkBase& link, const std::string& text, double& value)
{
    switch (link.kind()) {
    case LinkKind::Long:
        return parseNumber(text, value) && value == std::floor(value);
    case LinkKind::Double:
        return parseNumber(text, value);
    case LinkKind::Selection:
        return parseOption(link, text, value);
    case LinkKind::Switch:
        return parseSwitch(text, value);
    case LinkKind::Text:
        return false;
    }
    return false;
}

std::string formatNumber(double value)
{
    std::string shown = fixedText(value);
    if (shown.find('.') != std::string::npos) {
        shown.erase(shown.find_last_not_of('0') + 1);
        if (shown.back() == '.')
            shown.pop_back();
    }
    return shown == "-0" ? "0" : shown;
}

std::string optionName(MrUILinkBase& link, unsigned id)
{
    if (link.kind() == LinkKind::Switch)
        return id != 0 ? "on" : "off";
    const OptionName* option = link.binding() ? link.binding()->optionById(id) : nullptr;
    return option ? option->name : std::to_string(id);
}

std::string formatValue(MrUILinkBase& link, double value)
{
    switch (link.kind()) {
    case LinkKind::Selection:
    case LinkKind::Switch:
        return optionName(link, static_cast<unsigned>(std::lround(value)));
    case LinkKind::Text:
        return static_cast<MrUILinkString&>(link).value(link.defaultIndex());
    case LinkKind::Long:
    case LinkKind::Double:
        break;
    }
    return formatNumber(value);
}
