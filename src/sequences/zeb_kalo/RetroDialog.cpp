#include "src/sequences/zeb_kalo/RetroDialog.h"

#include "src/sequences/zeb_kalo/GatingCard.h"

#include "platform/dialog/MrLimit.h"
#include "platform/dialog/UILink.h"
#include "platform/protocol/MrProt.h"
#include "platform/system/Registry.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using LongLink = MrUILinkLimited<long>;
using SelectionLink = MrUILinkSelection<unsigned>;
using SwitchLink = MrUILinkSelection<bool>;

constexpr const char* sequenceKey = "SOFTWARE\\Valdrin\\Castrel4\\MRConfig\\ModalityPermanent\\Sequence\\";
constexpr const char* switchValueName = "SEQ_SPECIAL_CARD";

// An option id carries the card value n as n x 65536 + 2.
constexpr unsigned optionShift = 16;
constexpr unsigned optionMark = 2;
constexpr unsigned optionValueMask = 0xFF;
constexpr long entryTrue = 1;
constexpr long entryFalse = 2;

enum class Kind
{
    Selection,
    Switch,
    Number,
};

struct GatingParameter
{
    const char* tag;
    int position;
    Kind kind;
    const char* registryKey;
    const char* variable;
};
constexpr GatingParameter gatingParameters[] = {
    {"seq_wip6", card::orbuTrace, Kind::Switch, "TRetroDebug", "ulSeqSpecialCardDebug"},
    {"seq_wip1", card::arrhythmiaMode, Kind::Selection, "TRetroArrhythmiaMode", "ulSeqSpecialCardArrhythmiaMode"},
    {"seq_wip2", card::reconMode, Kind::Selection, "TRetroReconMode", "ulSeqSpecialCardReconMode"},
    {"seq_wip11", card::cutoffTime, Kind::Number, "TRetroCutoff", "ulSeqSpecialCardCutoff"},
    {"seq_wip3", card::reconAperture, Kind::Number, "TRetroReconAperture", "ulSeqSpecialCardReconAperture"},
    {"seq_wip10", card::fixedWindow, Kind::Switch, "TRetroFixedRRWindow", "ulSeqSpecialCardFixedRRWindow"},
};

// The choices of the selections: label, the card values offered with retrospective gating and their texts.
struct SelectionChoices
{
    int position;
    const char* label;
    long count;
    const char* texts[3];
};
constexpr SelectionChoices selectionChoices[] = {
    {card::arrhythmiaMode, "Arrhythmia Handling", 3, {"None", "Ignore", "Repeat"}},
    {card::reconMode, "Image Recon", 2, {"Linear Interp", "Mean"}},
    {card::variableSegments, "Variable Segmentation", 2, {"Off", "12C-21"}},
    {card::phaseIncMode, "RF Phase Increment", 3, {"Default", "Constant", "Linear"}},
};

struct EntryText
{
    int position;
    const char* label;
    const char* unit;
};
constexpr EntryText switchTexts[] = {
    {card::firstImageAtZero, "First image TT=0", ""},
    {card::orbuTrace, "ORBU Trace", ""},
    {card::debugMode, "Debug Mode", ""},
    {card::fixedWindow, "Fixed RR Window", ""},
};
constexpr EntryText numberTexts[] = {
    {card::cutoffTime, "Cutoff Time", "[ms]"},
    {card::reconAperture, "Recon Aperture", "%%"},
    {card::minRR, "Minimum RR", "[ms]"},
    {card::maxRR, "Maximum RR", "[ms]"},
};

constexpr long apertureMin = 100;
constexpr long apertureMax = 400;
constexpr long apertureStep = 25;
constexpr double cutoffShareOfMaxRR = 0.8;
constexpr long maxRRCeiling = 10000;

const checkRetroUI& checker()
{
    static const checkRetroUI instance;
    return instance;
}

long& entry(MrUILinkBase* link)
{
    return link->prot().specialCard().longs[static_cast<std::size_t>(link->position())];
}

template <class Table> const auto* find(const Table& table, long position)
{
    for (const auto& row : table)
        if (row.position == position)
            return &row;
    return static_cast<decltype(&table[0])>(nullptr);
}

unsigned labelText(char* arg[], const char* text)
{
    static char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    arg[0] = buffer;
    return text_id::format;
}

bool switchedOn(const GatingParameter& p)
{
    registry::Key key;
    bool created = false;
    std::int32_t value = 0;
    const std::string path = std::string(sequenceKey) + p.registryKey;
    bool ok = key.create(path, created) == registry::success;
    if (ok && (created || key.queryNumber(switchValueName, value) != registry::success))
        ok = key.setNumber(switchValueName, 0) == registry::success;
    if (!ok) {
        std::printf(" Cannot retrieve %s-%s from registry\n", p.registryKey, p.variable);
        return false;
    }
    return value != 0;
}

// ---- selections ---------------------------------------------------------------------------------------------------

unsigned selectionLabel(SelectionLink* link, char* arg[], long)
{
    const SelectionChoices* c = find(selectionChoices, link->position());
    return labelText(arg, c ? c->label : "Invalid");
}

bool selectionOptions(SelectionLink* link, mrstd::vector<unsigned>& options, unsigned long& searchMode, long)
{
    const SelectionChoices* c = find(selectionChoices, link->position());
    if (c == nullptr)
        return false;
    searchMode = search_mode::tryEvery;
    options.clear();
    MrProt& prot = link->prot();
    const auto option = [](long n) { return static_cast<unsigned>(n) << optionShift | optionMark; };
    if (checker().isRetroActive(&prot)) {
        for (long n = 1; n <= c->count; ++n)
            options.push_back(option(n));
    } else if (link->position() == card::arrhythmiaMode) {
        entry(link) = card::arrhythmiaNone;
        options.push_back(option(card::arrhythmiaNone));
    } else {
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
    static char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s", n >= 1 && n <= c->count ? c->texts[n - 1] : "Invalid");
    arg[0] = buffer;
    return text_id::plain;
}

unsigned selectionGetValue(SelectionLink* link, long)
{
    return static_cast<unsigned>(entry(link) & optionValueMask) << optionShift | optionMark;
}

unsigned selectionSetValue(SelectionLink* link, unsigned value, long index)
{
    entry(link) = static_cast<long>(value >> optionShift & optionValueMask);
    return link->value(index);
}

unsigned arrhythmiaToolTip(SelectionLink* link, char* arg[], long)
{
    static char text[1024];
    if (link->position() != card::arrhythmiaMode)
        return text_id::none;
    const long minRR = link->prot().specialCard().longs[card::minRR];
    std::snprintf(text, sizeof text,
                  "  None: The measurement proceeds without regarding RR durations"
                  "\nIgnore: Spurious ECG triggers are ignored when the RR period is less than %3ld ms"
                  "\nRepeat: Data acquired within any RR interval is reacquired when the RR period is less than %3ld "
                  "ms",
                  minRR, minRR);
    arg[0] = text;
    return text_id::format;
}

// ---- switches -----------------------------------------------------------------------------------------------------

unsigned switchLabel(SwitchLink* link, char* arg[], long)
{
    const EntryText* t = find(switchTexts, link->position());
    return labelText(arg, t ? t->label : "Invalid");
}

bool switchOptions(SwitchLink* link, mrstd::vector<bool>& options, unsigned long& searchMode, long)
{
    searchMode = search_mode::tryEvery;
    options.clear();
    MrProt& prot = link->prot();
    if (checker().isRetroActive(&prot)) {
        options.push_back(false);
        options.push_back(true);
    } else {
        options.push_back(entry(link) == entryTrue);
    }
    return true;
}

bool switchGetValue(SwitchLink* link, long)
{
    return entry(link) != entryFalse;
}

bool switchSetValue(SwitchLink* link, bool value, long)
{
    entry(link) = value ? entryTrue : entryFalse;
    return true;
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

bool numberLimits(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& searchMode, long)
{
    const auto& longs = link->prot().specialCard().longs;
    searchMode = search_mode::trustLimits;
    limits.resize(1);
    switch (link->position()) {
    case card::reconAperture:
        return limits[0].setEqualSpaced(apertureMin, apertureMax, apertureStep);
    case card::cutoffTime:
        return limits[0].setEqualSpaced(
            0, static_cast<long>(cutoffShareOfMaxRR * static_cast<double>(longs[card::maxRR])), 1);
    case card::minRR:
        return limits[0].setEqualSpaced(0, longs[card::maxRR], 1);
    case card::maxRR:
        return limits[0].setEqualSpaced(longs[card::minRR], maxRRCeiling, 1);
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
    entry(link) = value;
    return value;
}

template <class Link> bool alwaysAvailable(Link*, long)
{
    return true;
}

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
    link->registerGetToolTipIdHandler(arrhythmiaToolTip);
}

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
}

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
    link->registerIsAvailableHandler(alwaysAvailable<LongLink>);
}

} // namespace

void createGatingParameters(SeqLim* lim)
{
    bool on[std::size(gatingParameters)] = {};
    for (std::size_t i = 0; i < std::size(gatingParameters); ++i)
        on[i] = switchedOn(gatingParameters[i]);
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
