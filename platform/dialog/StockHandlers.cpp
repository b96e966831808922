// The stock handlers: a link reads and writes its protocol field through its binding, offers the declared limit or
// option list, and is available when the sequence declared the parameter.

#include "platform/dialog/ParameterBinding.h"
#include "platform/dialog/ParameterRegistry.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SeqLimTags.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

// Arrays whose elements in use follow the contrasts rather than the declared count.
constexpr const char* perContrastTags[] = {"te", "bw", "flow_comp"};

bool isPerContrast(const std::string& tag)
{
    for (const char* perContrast : perContrastTags)
        if (tag == perContrast)
            return true;
    return false;
}

const ParLim* declaredLimit(const MrUILinkBase& link, long index)
{
    const ParameterBinding& binding = *link.binding();
    return binding.limitTag ? link.seqLimits().find(binding.limitTag, index < 0 ? 0 : index) : nullptr;
}

// The protocol holds one thickness, the slice's in 2D and the slab's in 3D, which both thickness parameters show; each
// offers the declared limit of the meaning the thickness has now, and its own where the sequence declared no other.
const ParLim* offeredLimit(const MrUILinkBase& link, long index)
{
    const char* own = link.binding()->limitTag;
    const bool isThickness =
        own != nullptr && (std::strcmp(own, tags::sliceThickness) == 0 || std::strcmp(own, tags::slabThickness) == 0);
    if (isThickness)
        if (const ParLim* limit =
                link.seqLimits().find(link.prot().is3D() ? tags::slabThickness : tags::sliceThickness))
            return limit;
    return declaredLimit(link, index);
}

// Elements of an array in use: one per contrast for the echo arrays, those the protocol holds for its own settings,
// else those declared.
long elementsInUse(const MrUILinkBase& link)
{
    if (link.binding()->shownWhen != nullptr)
        return link.elements();
    if (isPerContrast(link.tag()))
        return link.prot().contrasts;
    const ParameterBinding& binding = *link.binding();
    return binding.limitTag ? link.seqLimits().declaredCount(binding.limitTag) : 1;
}

void declaredOptions(const MrUILinkBase& link, long index, std::vector<long>& values)
{
    const ParameterBinding& binding = *link.binding();
    if (binding.declaredOptions) {
        binding.declaredOptions(link.seqLimits(), index, values);
        return;
    }
    if (const ParLim* limit = declaredLimit(link, index))
        for (long option : limit->options)
            if (option != 0)
                values.push_back(option);
}

// A limit shown with display mode 1 is hidden from the operator.
constexpr long hiddenDisplayMode = 1;

template <class Link> bool stockIsAvailable(Link* link, long index)
{
    const ParameterBinding& binding = *link->binding();
    if (binding.kind == LinkKind::Text)
        return true;
    if (binding.needsSignal && link->prot().physiology().signal1 == SEQ::SIGNAL_NONE)
        return false;
    if (binding.shownWhen != nullptr && !binding.shownWhen(link->prot(), index))
        return false;
    if (binding.hiddenWhen != nullptr && binding.hiddenWhen(link->prot()))
        return false;
    if (link->isArray() && index >= elementsInUse(*link))
        return false;
    if (const ParLim* limit = declaredLimit(*link, index); limit && limit->displayMode == hiddenDisplayMode)
        return false;
    if (binding.kind == LinkKind::Selection || binding.kind == LinkKind::Switch) {
        std::vector<long> values;
        declaredOptions(*link, index, values);
        return !values.empty();
    }
    return binding.shownWhen != nullptr || binding.fixedStep > 0.0 || declaredLimit(*link, index) != nullptr;
}

template <class Link> unsigned stockLabel(Link* link, char* arg[], long)
{
    arg[0] = const_cast<char*>(link->binding()->label);
    return text_id::plain;
}

template <class Link> unsigned stockUnit(Link* link, char* arg[], long)
{
    arg[0] = const_cast<char*>(link->binding()->unit);
    return text_id::plain;
}

// The stock parameters carry no tool tip of their own.
template <class Link> unsigned stockToolTip(Link*, char*[], long)
{
    return text_id::none;
}

// Every slot of a stock link holds a handler, so that a sequence's handler can call the one it replaced blindly.
template <class Link> void installCommon(Link& link)
{
    link.registerIsAvailableHandler(stockIsAvailable<Link>);
    link.registerGetLabelIdHandler(stockLabel<Link>);
    link.registerGetUnitIdHandler(stockUnit<Link>);
    link.registerGetToolTipIdHandler(stockToolTip<Link>);
    link.registerSolveHandler(standardSolveFor(&link));
}

// ---- numbers ----------------------------------------------------------------------------------------------------
template <class T> T toLinkValue(double protocolValue, double scale)
{
    const double shown = protocolValue * scale;
    return std::is_integral<T>::value ? static_cast<T>(std::llround(shown)) : static_cast<T>(shown);
}

template <class T> T stockGetNumber(MrUILinkLimited<T>* link, long index)
{
    const ParameterBinding& binding = *link->binding();
    return toLinkValue<T>(binding.read(link->prot(), link->seqLimits(), index), binding.scale);
}

template <class T> T stockSetNumber(MrUILinkLimited<T>* link, T value, long index)
{
    const ParameterBinding& binding = *link->binding();
    binding.write(link->prot(), link->seqLimits(), index, static_cast<double>(value) / binding.scale);
    return stockGetNumber(link, index);
}

// A range declared without an increment admits every value between its ends; the editor offers it in the finest
// step it types: whole numbers, or hundredths of the link's unit.
constexpr double finestStep = 0.01;
template <class T> T continuousStep()
{
    return std::is_integral<T>::value ? T(1) : static_cast<T>(finestStep);
}

template <class T>
bool appendRange(mrstd::vector<MrLimit<T>>& limits, double first, double last, double step, double scale)
{
    MrLimit<T> limit;
    const T typedFirst = toLinkValue<T>(first, scale);
    const T typedStep = step > 0.0 ? toLinkValue<T>(step, scale) : continuousStep<T>();
    if (last <= first || !limit.setEqualSpaced(typedFirst, toLinkValue<T>(last, scale), typedStep))
        limit.setSingleValue(typedFirst);
    limits.push_back(limit);
    return true;
}

template <class T>
bool stockGetLimits(MrUILinkLimited<T>* link, mrstd::vector<MrLimit<T>>& limits, unsigned long& searchMode, long index)
{
    const ParameterBinding& binding = *link->binding();
    limits.clear();
    searchMode = search_mode::bisect;
    if (const ParLim* limit = offeredLimit(*link, index)) {
        if (limit->kind != ParLim::Numeric)
            return false;
        searchMode = static_cast<unsigned long>(limit->searchMode);
        for (const LimitRange& range : limit->ranges)
            appendRange(limits, range.first, range.last, range.step, binding.scale);
    } else if (binding.fixedStep > 0.0) {
        appendRange(limits, binding.fixedFirst, binding.fixedLast, binding.fixedStep, binding.scale);
    }
    return !limits.empty();
}

template <class T> void installNumber(MrUILinkLimited<T>& link)
{
    link.registerGetValueHandler(stockGetNumber<T>);
    link.registerSetValueHandler(stockSetNumber<T>);
    link.registerGetLimitsHandler(stockGetLimits<T>);
    installCommon(link);
}

// ---- selections -------------------------------------------------------------------------------------------------
// A selection without option names takes the protocol's numbers as its option ids.
unsigned stockGetOption(MrUILinkSelection<unsigned>* link, long index)
{
    const ParameterBinding& binding = *link->binding();
    unsigned id = 0;
    return binding.idOf(std::lround(binding.read(link->prot(), link->seqLimits(), index)), id) ? id : 0;
}

unsigned stockSetOption(MrUILinkSelection<unsigned>* link, unsigned id, long index)
{
    const ParameterBinding& binding = *link->binding();
    long value = 0;
    if (binding.valueOf(id, value))
        binding.write(link->prot(), link->seqLimits(), index, static_cast<double>(value));
    return stockGetOption(link, index);
}

bool stockGetOptions(MrUILinkSelection<unsigned>* link, mrstd::vector<unsigned>& options, unsigned long& searchMode,
                     long index)
{
    std::vector<long> values;
    declaredOptions(*link, index, values);
    options.clear();
    for (long value : values) {
        unsigned id = 0;
        if (link->binding()->idOf(value, id))
            options.push_back(id);
    }
    searchMode = search_mode::trustLimits;
    return !options.empty();
}

// The readable name; an option without one is shown by its number, which the editor formats itself.
int stockFormatOption(MrUILinkSelection<unsigned>* link, unsigned id, char* arg[], long)
{
    const OptionName* option = link->binding()->optionById(id);
    arg[0] = const_cast<char*>(option ? option->name : "");
    return option ? static_cast<int>(text_id::plain) : static_cast<int>(text_id::none);
}

// ---- switches ---------------------------------------------------------------------------------------------------
bool stockGetSwitch(MrUILinkSelection<bool>* link, long index)
{
    return std::lround(link->binding()->read(link->prot(), link->seqLimits(), index)) == SEQ::SWITCH_ON;
}

bool stockSetSwitch(MrUILinkSelection<bool>* link, bool on, long index)
{
    link->binding()->write(link->prot(), link->seqLimits(), index, on ? SEQ::SWITCH_ON : SEQ::SWITCH_OFF);
    return stockGetSwitch(link, index);
}

bool stockGetSwitchOptions(MrUILinkSelection<bool>* link, mrstd::vector<bool>& options, unsigned long& searchMode,
                           long index)
{
    std::vector<long> values;
    declaredOptions(*link, index, values);
    options.clear();
    for (long value : values)
        if (value == SEQ::SWITCH_OFF || value == SEQ::SWITCH_ON)
            options.push_back(value == SEQ::SWITCH_ON);
    searchMode = search_mode::trustLimits;
    return !options.empty();
}

int stockFormatSwitch(MrUILinkSelection<bool>*, bool on, char* arg[], long)
{
    arg[0] = const_cast<char*>(on ? "on" : "off");
    return static_cast<int>(text_id::plain);
}

// ---- the measurement time ---------------------------------------------------------------------------------------
constexpr double usPerSecond = 1e6;
constexpr long secondsPerMinute = 60;

// The total time of the last preparation, as minutes and seconds.
std::string stockMeasurementTime(MrUILinkString* link, long)
{
    const long seconds = std::lround(link->sequence().expo().getTotalMeasureTimeUsec() / usPerSecond);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", seconds / secondsPerMinute, seconds % secondsPerMinute);
    return text;
}

template <class T, class Get, class Set, class Options, class Format>
void installSelection(MrUILinkSelection<T>& link, Get get, Set set, Options options, Format format)
{
    link.registerGetValueHandler(get);
    link.registerSetValueHandler(set);
    link.registerGetOptionsHandler(options);
    link.registerFormatHandler(format);
    installCommon(link);
}

} // namespace

template <class T> bool declaredLimits(MrUILinkLimited<T>& link, mrstd::vector<MrLimit<T>>& limits, long index)
{
    unsigned long searchMode = search_mode::trustLimits;
    limits.clear();
    return link.binding() && stockGetLimits(&link, limits, searchMode, index);
}

template bool declaredLimits<long>(MrUILinkLimited<long>&, mrstd::vector<MrLimit<long>>&, long);
template bool declaredLimits<double>(MrUILinkLimited<double>&, mrstd::vector<MrLimit<double>>&, long);

void installStockHandlers(MrUILinkBase& link)
{
    if (!link.binding())
        return;
    switch (link.kind()) {
    case LinkKind::Long:
        installNumber(static_cast<MrUILinkLimited<long>&>(link));
        break;
    case LinkKind::Double:
        installNumber(static_cast<MrUILinkLimited<double>&>(link));
        break;
    case LinkKind::Selection:
        installSelection(static_cast<MrUILinkSelection<unsigned>&>(link), stockGetOption, stockSetOption,
                         stockGetOptions, stockFormatOption);
        break;
    case LinkKind::Switch:
        installSelection(static_cast<MrUILinkSelection<bool>&>(link), stockGetSwitch, stockSetSwitch,
                         stockGetSwitchOptions, stockFormatSwitch);
        break;
    case LinkKind::Text: {
        auto& text = static_cast<MrUILinkString&>(link);
        text.registerGetValueHandler(stockMeasurementTime);
        installCommon(text);
        break;
    }
    }
}
