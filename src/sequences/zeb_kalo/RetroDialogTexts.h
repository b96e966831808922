#pragma once
// What the gating parameters show: their labels, the texts of a selection's choices, the units and the tool-tips,
// each row found by the card entry that the parameter edits.

#include "src/sequences/zeb_kalo/GatingCard.h"

#include <cstddef>

namespace retro_dialog {

// A tool-tip's lines; a line may show the card's minimum RR (ms) once, as "%3ld".
inline constexpr std::size_t toolTipLines = 5;
using ToolTipLines = const char* [toolTipLines];

// The choices of the selections: label, the card values offered with retrospective gating, their texts and tool-tip.
struct SelectionChoices
{
    int position;
    const char* label;
    long count;
    const char* texts[3];
    ToolTipLines toolTip;
};
inline constexpr SelectionChoices selectionChoices[] = {
    {card::arrhythmiaMode,
     "Arrhythmia Handling",
     3,
     {"None", "Ignore", "Repeat"},
     {"  None: The measurement proceeds without regarding RR durations",
      "\nIgnore: Spurious ECG triggers are ignored when the RR period is less than %3ld ms",
      "\nRepeat: Data acquired within any RR interval is reacquired when the RR period is less than %3ld ms"}},
    {card::reconMode, "Image Recon", 2, {"Linear Interp", "Mean"}, {"Algorithm used for interpolation of raw data"}},
    {card::variableSegments,
     "Variable Segmentation",
     2,
     {"Off", "12C-21"},
     {"Variable density segmentation algorithm"}},
    {card::phaseIncMode,
     "RF Phase Increment",
     3,
     {"Default", "Constant", "Linear"},
     {"Defines the algorithm that is used to set the phase of the RF pulses"}},
};

struct EntryText
{
    int position;
    const char* label;
    const char* unit;
    ToolTipLines toolTip;
};
inline constexpr EntryText switchTexts[] = {
    {card::firstImageAtZero,
     "First image TT=0",
     "",
     {"When selected, the reconstruction is scrolled so that the first cine frame is calculated at TT=0"}},
    {card::orbuTrace, "ORBU Trace", "", {"Select this to display the ORBU trace"}},
    {card::debugMode, "Debug Mode", "", {"Select this to display debugging information"}},
    // The text describes the deviation-based window; the window itself is computed as the card's setting says.
    {card::fixedWindow,
     "Fixed RR Window",
     "",
     {"If selected, a fixed RR window is calculated for arrhythmia detection.  The window limits are:\n",
      "RRMean +/- 0.5 * n * RRStdDev, where RRMean and RRStdDev are determined once, at the time \"Apply\"\n",
      "is pressed, and n is the \"Trigger Window\" value shown on the Physio card.\n",
      "If NOT selected, the RR window is dynamically calculated for every heartbeat, using the same\n",
      "algorithm, but with the immediate values of RRMean and RRStdDev."}},
};
inline constexpr EntryText numberTexts[] = {
    {card::cutoffTime, "Cutoff Time", "[ms]", {"Not yet defined"}},
    {card::reconAperture, "Recon Aperture", "%%", {"Not yet defined"}},
    {card::minRR, "Minimum RR", "[ms]", {"Minimum RR period; check for extrasystole events"}},
    {card::maxRR, "Maximum RR", "[ms]", {"Maximum RR period; timeout waiting for trigger"}},
};

// The row of a table for a card entry, or null.
template <class Table> const auto* find(const Table& table, long position)
{
    for (const auto& row : table)
        if (row.position == position)
            return &row;
    return static_cast<decltype(&table[0])>(nullptr);
}

// The kinds of parameter; each composes its tool-tip into a text of its own, which stays valid until that kind's next
// call.
enum class TextKind
{
    Selection,
    Switch,
    Number,
};

// A tool-tip's lines composed with the card's minimum RR (ms) into the text of its kind, handed out in arg[0].
unsigned composeToolTip(TextKind kind, const ToolTipLines& lines, long minRR_ms, char* arg[]);
// The text into arg[0], as a formatted text.
unsigned labelText(char* arg[], const char* text);

} // namespace retro_dialog
