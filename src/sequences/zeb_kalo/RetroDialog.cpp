/*
 * Builds the gating card's dialog parameters and answers the dialog's questions about them. The
 * site's switches are read first, and each row of the table that is on gets a link with the
 * handlers of its kind. The handlers hold no value of their own: they read and write the special
 * card's entry at the link's position, and find labels, choices and tool-tips by that same
 * position. While retrospective gating is inactive the parameters stay, but their choices shrink
 * to a single value.
 */
#include "src/sequences/zeb_kalo/RetroDialog.h"

#include "src/sequences/zeb_kalo/GatingCard.h"
#include "src/sequences/zeb_kalo/RetroDialogTexts.h"
#include "src/sequences/zeb_kalo/StdRoutines.h"

#include "platform/dialog/MrLimit.h"
#include "platform/dialog/UILink.h"
#include "platform/protocol/MrProt.h"

#include <cstdio>

namespace {

using namespace retro_dialog;

using LongLink = MrUILinkLimited<long>;
using SelectionLink = MrUILinkSelection<unsigned>;
using SwitchLink = MrUILinkSelection<bool>;

constexpr const char* switchValueName = "SEQ_SPECIAL_CARD";

// An option id carries the card value n as n x 65536 + 2.
constexpr unsigned optionShift = 16;
constexpr unsigned optionMark = 2;
// Eight bits of the card value survive the round trip: 3 becomes 3 x 65536 + 2 = 196610 and comes
// back as 3, while 256 would come back as 0.
constexpr unsigned optionValueMask = 0xFF;
// A switch is stored as 1 or 2, so a stored "off" differs from an entry of 0.
constexpr long entryTrue = 1;
constexpr long entryFalse = 2;

// Decides the link type and the set of handlers that createGatingParameters attaches.
enum class Kind
{
    Selection,
    Switch,
    Number,
};

// Ties a dialog tag to its card entry and to the registry setting that switches it on.
struct GatingParameter
{
    const char* tag;
    // Index into the special card's longs and, at the same time, the key into the text tables; a
    // row whose position has no text there would show "Invalid" as its label.
    int position;
    Kind kind;
    const char* registryKey;
    const char* variable;
};
// The order of the rows is the order of GatingSwitches, as row i is paired with switch i; it is
// also the order in which the parameters are created.
constexpr GatingParameter gatingParameters[] = {
    {"seq_wip6", card::orbuTrace, Kind::Switch, "TRetroDebug", "ulSeqSpecialCardDebug"},
    {"seq_wip1", card::arrhythmiaMode, Kind::Selection, "TRetroArrhythmiaMode", "ulSeqSpecialCardArrhythmiaMode"},
    {"seq_wip2", card::reconMode, Kind::Selection, "TRetroReconMode", "ulSeqSpecialCardReconMode"},
    {"seq_wip11", card::cutoffTime, Kind::Number, "TRetroCutoff", "ulSeqSpecialCardCutoff"},
    {"seq_wip3", card::reconAperture, Kind::Number, "TRetroReconAperture", "ulSeqSpecialCardReconAperture"},
    {"seq_wip10", card::fixedWindow, Kind::Switch, "TRetroFixedRRWindow", "ulSeqSpecialCardFixedRRWindow"},
};
// Catches a row added or removed without changing the count in the header, but not two rows that
// swap places.
static_assert(std::size(gatingParameters) == gatingParameterCount);

constexpr long apertureMin = 100;
constexpr long apertureMax = 400;
constexpr long apertureStep = 25;
constexpr double cutoffShareOfMaxRR = 0.8;
constexpr long maxRRCeiling = 10000;
constexpr long rrStep = 10;

// Returns a reference into the protocol, so assigning to it edits the protocol directly. The
// link's position must be a valid index of longs.
long& entry(MrUILinkBase* link)
{
    return link->prot().specialCard().longs[static_cast<std::size_t>(link->position())];
}

// Shared by the three kinds, which differ in their table and in the text buffer that kind selects.
// The minimum RR is passed for every row, though few of the lines show it.
template <class Table, class Link> unsigned toolTipOf(const Table& table, TextKind kind, Link* link, char* arg[])
{
    const auto* row = find(table, link->position());
    if (row == nullptr)
        return text_id::none;
    return composeToolTip(kind, row->toolTip, link->prot().specialCard().longs[card::minRR], arg);
}

// ---- selections ---------------------------------------------------------------------------------------------------

unsigned selectionLabel(SelectionLink* link, char* arg[], long)
{
    const SelectionChoices* c = find(selectionChoices, link->position());
    return labelText(arg, c ? c->label : "Invalid");
}

// With gating active it offers the values 1 to count. Otherwise one option is left, so the
// operator cannot change the entry; a position without a row returns false.
bool selectionOptions(SelectionLink* link, mrstd::vector<unsigned>& options, unsigned long& searchMode, long)
{
    const SelectionChoices* c = find(selectionChoices, link->position());
    if (c == nullptr)
        return false;
    searchMode = search_mode::tryEvery;
    options.clear();
    MrProt& prot = link->prot();
    const auto option = [](long n) { return static_cast<unsigned>(n) << optionShift | optionMark; };
    if (m_checkRetroUI.isRetroActive(&prot)) {
        for (long n = 1; n <= c->count; ++n)
            options.push_back(option(n));
    } else if (link->position() == card::arrhythmiaMode) {
        // Listing the options also changes the protocol here: the entry is set to the one value
        // offered, so that the current value is among the options and no arrhythmia handling stays
        // behind from a gated protocol.
        entry(link) = card::arrhythmiaNone;
        options.push_back(option(card::arrhythmiaNone));
    } else {
        // Offers the present value whatever it is, so that switching the gating off leaves this
        // entry as it was.
        options.push_back(option(entry(link)));
    }
    return true;
}

int selectionFormat(SelectionLink* link, unsigned option, char* arg[], long)
{
    const SelectionChoices* c = find(selectionChoices, link->position());
    if (c == nullptr)
        return text_id::plain;
    const long n = static_cast<long>(option >> optionShift & optionValueMask);
    // Static, because the dialog reads the text through arg[0] after the return; the next call
    // overwrites it.
    static char buffer[32];
    // Card values start at 1 and texts at 0. Option 131074 gives n = 2 and thus texts[1], "Mean"
    // for the image reconstruction. The range test comes first, so an n of 0 or above count shows
    // "Invalid" and never indexes the array.
    std::snprintf(buffer, sizeof buffer, "%s", n >= 1 && n <= c->count ? c->texts[n - 1] : "Invalid");
    arg[0] = buffer;
    return text_id::plain;
}

unsigned selectionGetValue(SelectionLink* link, long)
{
    // Must pack the entry exactly as selectionOptions does, or the current value would match none
    // of the options listed.
    return static_cast<unsigned>(entry(link) & optionValueMask) << optionShift | optionMark;
}

unsigned selectionSetValue(SelectionLink* link, unsigned value, long index)
{
    entry(link) = static_cast<long>(value >> optionShift & optionValueMask);
    // Answers with the link's value read again after the write, not with the argument.
    return link->value(index);
}

unsigned selectionToolTipText(SelectionLink* link, char* arg[], long)
{
    return toolTipOf(selectionChoices, TextKind::Selection, link, arg);
}

// ---- switches -----------------------------------------------------------------------------------------------------

unsigned switchLabel(SwitchLink* link, char* arg[], long)
{
    const EntryText* t = find(switchTexts, link->position());
    return labelText(arg, t ? t->label : "Invalid");
}

// Offers off and on with gating active, otherwise only the state stored in the entry.
bool switchOptions(SwitchLink* link, mrstd::vector<bool>& options, unsigned long& searchMode, long)
{
    searchMode = search_mode::tryEvery;
    options.clear();
    MrProt& prot = link->prot();
    if (m_checkRetroUI.isRetroActive(&prot)) {
        options.push_back(false);
        options.push_back(true);
    } else {
        options.push_back(entry(link) == entryTrue);
    }
    return true;
}

bool switchGetValue(SwitchLink* link, long)
{
    // Anything but 2 reads as on, an entry of 0 included.
    return entry(link) != entryFalse;
}

bool switchSetValue(SwitchLink* link, bool value, long)
{
    entry(link) = value ? entryTrue : entryFalse;
    return true;
}

unsigned switchToolTipText(SwitchLink* link, char* arg[], long)
{
    return toolTipOf(switchTexts, TextKind::Switch, link, arg);
}

// ---- numbers ------------------------------------------------------------------------------------------------------

unsigned numberLabel(LongLink* link, char* arg[], long)
{
    const EntryText* t = find(numberTexts, link->position());
    return labelText(arg, t ? t->label : "Invalid");
}

unsigned numberUnit(LongLink* link, char* arg[], long)
{
    const EntryText* t = find(numberTexts, link->position());
    return labelText(arg, t ? t->unit : "?");
}

// One interval of the entry's range; a range that ends below its start offers nothing.
struct EntryRange
{
    long first, last, step;
};

// The range of one entry while it can be edited. The two RR bounds limit each other and stay one
// step of 10 ms apart: a maximum of 1000 lets the minimum run from 0 to 990, and a minimum of 600
// lets the maximum run from 610 to 10000.
EntryRange activeRange(long position, const MrSpecialCard& c)
{
    const auto& longs = c.longs;
    switch (position) {
    case card::cutoffTime:
        // The cast drops the fraction: a maximum RR of 1000 ms allows a cutoff up to 800 ms, one
        // of 1001 ms also 800.
        return {0, static_cast<long>(cutoffShareOfMaxRR * static_cast<double>(longs[card::maxRR])), 1};
    case card::reconAperture:
        return {apertureMin, apertureMax, apertureStep};
    case card::minRR:
        return {0, longs[card::maxRR] - rrStep, rrStep};
    case card::maxRR:
        return {longs[card::minRR] + rrStep, maxRRCeiling, rrStep};
    default:
        return {0, 0, 1};
    }
}

// Gives a single interval, or none. The ranges are worked out from the card on each call, so a
// changed RR bound shows in the other limits at the next query.
bool numberLimits(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& searchMode, long)
{
    MrProt& prot = link->prot();
    searchMode = search_mode::trustLimits;
    const bool known = find(numberTexts, link->position()) != nullptr;
    MrLimit<long> interval;
    // Without active gating the present value is the only one allowed. A position without a text
    // row skips this and gets the default range, 0 to 0.
    if (known && !m_checkRetroUI.isRetroActive(&prot)) {
        interval.setSingleValue(entry(link));
    } else {
        const EntryRange range = activeRange(link->position(), prot.specialCard());
        // A maximum RR of 0, for example, would give the minimum the range 0 to -10. The list is
        // then emptied, yet the handler still reports success.
        if (!interval.setEqualSpaced(range.first, range.last, range.step)) {
            limits.clear();
            return true;
        }
    }
    limits.assign(1, interval);
    return true;
}

// The RR bounds are the operator's only with a fixed window; the dynamic one follows the measured rhythm.
bool numberAvailable(LongLink* link, long)
{
    switch (link->position()) {
    case card::cutoffTime:
    case card::reconAperture:
        return true;
    case card::minRR:
    case card::maxRR:
        return link->prot().specialCard().longs[card::fixedWindow] == card::windowFixed;
    default:
        return false;
    }
}

long numberGetValue(LongLink* link, long)
{
    return entry(link);
}

long numberSetValue(LongLink* link, long value, long)
{
    // Stores the value as it arrives; the range is kept by numberLimits alone.
    entry(link) = value;
    return value;
}

unsigned numberToolTipText(LongLink* link, char* arg[], long)
{
    return toolTipOf(numberTexts, TextKind::Number, link, arg);
}

// Selections and switches stay visible without gating; their option handlers do the restricting.
// It is a template because each link type needs a handler that takes its own type.
template <class Link> bool alwaysAvailable(Link*, long)
{
    return true;
}

// Without a link from _create it returns quietly, and the card does without this parameter; the
// other two creators do the same.
void createSelection(SeqLim* lim, const GatingParameter& p)
{
    SelectionLink* link = _create<SelectionLink>(lim, p.tag, p.position);
    if (link == nullptr)
        return;
    link->registerGetLabelIdHandler(selectionLabel);
    link->registerGetOptionsHandler(selectionOptions);
    link->registerFormatHandler(selectionFormat);
    link->registerGetValueHandler(selectionGetValue);
    link->registerSetValueHandler(selectionSetValue);
    link->registerIsAvailableHandler(alwaysAvailable<SelectionLink>);
    link->registerGetToolTipIdHandler(selectionToolTipText);
}

// Needs no format handler, unlike a selection, as its options are plain booleans.
void createSwitch(SeqLim* lim, const GatingParameter& p)
{
    SwitchLink* link = _create<SwitchLink>(lim, p.tag, p.position);
    if (link == nullptr)
        return;
    link->registerGetLabelIdHandler(switchLabel);
    link->registerGetOptionsHandler(switchOptions);
    link->registerGetValueHandler(switchGetValue);
    link->registerSetValueHandler(switchSetValue);
    link->registerIsAvailableHandler(alwaysAvailable<SwitchLink>);
    link->registerGetToolTipIdHandler(switchToolTipText);
}

// Differs from the other kinds in having a unit, limits in place of options, and an availability
// that depends on the card.
void createNumber(SeqLim* lim, const GatingParameter& p)
{
    LongLink* link = _create<LongLink>(lim, p.tag, p.position);
    if (link == nullptr)
        return;
    link->registerGetLabelIdHandler(numberLabel);
    link->registerGetUnitIdHandler(numberUnit);
    link->registerGetLimitsHandler(numberLimits);
    link->registerGetValueHandler(numberGetValue);
    link->registerSetValueHandler(numberSetValue);
    link->registerIsAvailableHandler(numberAvailable);
    link->registerGetToolTipIdHandler(numberToolTipText);
}

} // namespace

GatingSwitches readGatingSwitches()
{
    GatingSwitches on = {};
    for (std::size_t i = 0; i < std::size(gatingParameters); ++i) {
        const GatingParameter& p = gatingParameters[i];
        // The default of 0 means off, and any other number means on.
        on[i] = readSequenceSetting(p.registryKey, switchValueName, 0, p.variable) != 0;
    }
    return on;
}

// The switches must be in the order of the table, as readGatingSwitches returns them.
void createGatingParameters(SeqLim* lim, const GatingSwitches& on)
{
    for (std::size_t i = 0; i < std::size(gatingParameters); ++i) {
        if (!on[i])
            continue;
        const GatingParameter& p = gatingParameters[i];
        switch (p.kind) {
        case Kind::Selection:
            createSelection(lim, p);
            break;
        case Kind::Switch:
            createSwitch(lim, p);
            break;
        case Kind::Number:
            createNumber(lim, p);
            break;
        }
    }
}
