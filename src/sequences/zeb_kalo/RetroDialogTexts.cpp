/*
 * Writes tool-tips and labels into static buffers, since callers receive only a pointer through
 * arg[0] that has to outlive the call.
 */
#include "src/sequences/zeb_kalo/RetroDialogTexts.h"

#include "platform/dialog/UILink.h"

#include <cstdio>
#include <cstring>

namespace retro_dialog {

namespace {

constexpr std::size_t toolTipLineSize = 132;
constexpr std::size_t toolTipSize = 1024;
constexpr std::size_t labelSize = 64;

struct ToolTipText
{
    char text[toolTipSize];
};
ToolTipText toolTips[3];

ToolTipText& toolTipOf(TextKind kind)
{
    return toolTips[static_cast<std::size_t>(kind)];
}

} // namespace

unsigned composeToolTip(TextKind kind, const ToolTipLines& lines, long minRR_ms, char* arg[])
{
    ToolTipText& out = toolTipOf(kind);
    out.text[0] = '\0';
    for (const char* line : lines) {
        // Unused entries of the array are null, so the first null ends the text.
        if (line == nullptr)
            break;
        char buffer[toolTipLineSize];
        // The line itself is the format, so a literal percent sign in it must be doubled. Lines
        // without a placeholder ignore the number.
        std::snprintf(buffer, sizeof buffer, line, minRR_ms);
        // The bound is the room left, less one for the terminator, so an overlong text is cut.
        std::strncat(out.text, buffer, sizeof out.text - std::strlen(out.text) - 1);
    }
    arg[0] = out.text;
    return text_id::format;
}

unsigned labelText(char* arg[], const char* text)
{
    // Shared by all labels and units: each call replaces the previous text.
    static char buffer[labelSize];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    arg[0] = buffer;
    return text_id::format;
}

} // namespace retro_dialog
