/*
 * Carries out the parts of a link that need the registry or the protocol: whole-protocol
 * snapshots, the tests for availability and editability, numeric writes, and the lookup from tag
 * to link. A link keeps no value of its own; its handlers read and write it, and the edited
 * protocol, limits and sequence are reached through the registry. The finders go from the limits
 * to their registry and answer an untyped link, which the header's templates then check by kind.
 */
#include "platform/dialog/UILink.h"

#include "platform/dialog/ParameterRegistry.h"
#include "platform/protocol/MrProt.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>

// The registry and binding are kept as bare pointers and never freed here, so both must outlive
// the link. The binding may be null.
MrUILinkBase::MrUILinkBase(ParameterRegistry& registry, std::string tag, long elements, long position,
                           const ParameterBinding* binding)
    : m_registry(&registry), m_tag(std::move(tag)), m_elements(elements), m_position(position), m_binding(binding)
{
}

MrUILinkBase::~MrUILinkBase() = default;

MrProt& MrUILinkBase::prot() const
{
    return m_registry->prot();
}
SeqLim& MrUILinkBase::seqLimits() const
{
    return m_registry->limits();
}
Sequence& MrUILinkBase::sequence() const
{
    return m_registry->sequence();
}

bool MrUILinkBase::isAvailable(long index)
{
    // With 3 elements, indexes 0 to 2 pass. A plain parameter is not range-checked, because its
    // index may be the position of a created entry.
    if (isArray() && (index < 0 || index >= m_elements))
        return false;
    return callIsAvailable(index);
}

unsigned MrUILinkBase::labelId(char* arg[], long index)
{
    return callLabelId(arg, index);
}
unsigned MrUILinkBase::unitId(char* arg[], long index)
{
    return callUnitId(arg, index);
}
unsigned MrUILinkBase::toolTipId(char* arg[], long index)
{
    return callToolTipId(arg, index);
}

void* MrUILinkBase::storeInMemory(MrProt*, long)
{
    // The caller owns this heap copy until it hands it to clearMemory; recalling does not free it.
    return new MrProt(prot());
}

bool MrUILinkBase::recallMemory(const void* memory, const MrProt* orig, long)
{
    // The memory wins over orig. With both null the protocol stays untouched and the answer is
    // false.
    const MrProt* source = memory ? static_cast<const MrProt*>(memory) : orig;
    if (!source)
        return false;
    prot() = *source;
    return true;
}

void MrUILinkBase::clearMemory(void* memory)
{
    // The cast back to MrProt is needed for its destructor to run, so pass only pointers that came
    // from storeInMemory, or null.
    delete static_cast<MrProt*>(memory);
}

bool MrUILinkBase::tryProt(const void*, const MrProt*, long)
{
    return sequence().prepareForBinarySearch(&prot()) != 0;
}

// ---- limited ----------------------------------------------------------------------------------------------------
template <class T>
MrUILinkLimited<T>::MrUILinkLimited(ParameterRegistry& registry, std::string tag, long elements, long position,
                                    const ParameterBinding* binding)
    : MrUILinkHandlers<MrUILinkLimited<T>>(registry, std::move(tag), elements, position, binding)
{
}

template <class T>
bool MrUILinkLimited<T>::offeredLimits(mrstd::vector<MrLimit<T>>& limits, unsigned long& searchMode, long index)
{
    // A handler that answers true has the last word: an empty list then gives false and the
    // declared limits are not consulted.
    if (getLimits(limits, searchMode, index))
        return !limits.empty();
    return declaredLimits(*this, limits, index);
}

template <class T> bool MrUILinkLimited<T>::isEditable(long index)
{
    if (!m_setValue.get() || !this->isAvailable(index))
        return false;
    mrstd::vector<MrLimit<T>> limits;
    unsigned long searchMode = search_mode::trustLimits;
    return offeredLimits(limits, searchMode, index);
}

template <class T> LinkKind MrUILinkLimited<T>::kind() const
{
    // linkAs casts on the strength of this answer, so it must stay in step with LinkKindOf.
    return std::is_integral<T>::value ? LinkKind::Long : LinkKind::Double;
}

template <class T> double MrUILinkLimited<T>::setNumericValue(double newValue, long index)
{
    // Whole-number links round to nearest, halves away from zero: 2.6 becomes 3, where a bare cast
    // would give 2.
    const T typed = std::is_integral<T>::value ? static_cast<T>(std::llround(newValue)) : static_cast<T>(newValue);
    return static_cast<double>(value(typed, index));
}

// ---- selection --------------------------------------------------------------------------------------------------
template <class T>
MrUILinkSelection<T>::MrUILinkSelection(ParameterRegistry& registry, std::string tag, long elements, long position,
                                        const ParameterBinding* binding)
    : MrUILinkHandlers<MrUILinkSelection<T>>(registry, std::move(tag), elements, position, binding)
{
}

template <class T> bool MrUILinkSelection<T>::isEditable(long index)
{
    if (!m_setValue.get() || !this->isAvailable(index))
        return false;
    mrstd::vector<T> options;
    unsigned long searchMode = search_mode::trustLimits;
    return getOptions(options, searchMode, index) && !options.empty();
}

template <class T> LinkKind MrUILinkSelection<T>::kind() const
{
    return std::is_same<T, bool>::value ? LinkKind::Switch : LinkKind::Selection;
}

template <class T> double MrUILinkSelection<T>::setNumericValue(double newValue, long index)
{
    return static_cast<double>(value(static_cast<T>(std::llround(newValue)), index));
}

MrUILinkString::MrUILinkString(ParameterRegistry& registry, std::string tag, long position,
                               const ParameterBinding* binding)
    : MrUILinkHandlers<MrUILinkString>(registry, std::move(tag), 0, position, binding)
{
}

// The member templates are defined only in this source and the header declares these instances
// extern, so a further value type needs its own line here to link.
template class MrUILinkLimited<long>;
template class MrUILinkLimited<double>;
template class MrUILinkSelection<unsigned>;
template class MrUILinkSelection<bool>;

// ---- finders ----------------------------------------------------------------------------------------------------
MrUILinkBase* fUILinkFind(SeqLim* limits, const char* tag)
{
    ParameterRegistry* registry = ParameterRegistry::of(limits);
    if (!registry || !tag)
        return nullptr;
    const ParsedTag parsed = parseTag(tag);
    if (!parsed.valid)
        return nullptr;
    MrUILinkBase* link = registry->find(parsed.base);
    // With 3 elements "tr.2" passes and "tr.3" gives null; a plain parameter has 0, so even ".0"
    // fails. The link found stands for the whole array, so the caller still passes the index to
    // its handlers.
    if (link && parsed.element >= 0 && parsed.element >= std::max(link->elements(), 0L))
        return nullptr; // an element that a plain parameter or the array does not have
    return link;
}

MrUILinkBase* fUILinkFindElm(SeqLim* limits, const char* tag)
{
    ParameterRegistry* registry = ParameterRegistry::of(limits);
    // The tag goes to the registry unparsed, with no element split off or checked.
    return registry && tag ? registry->find(tag) : nullptr;
}

MrUILinkBase* fUILinkCreate(SeqLim* limits, const char* tag, long position, LinkKind kind)
{
    ParameterRegistry* registry = ParameterRegistry::of(limits);
    return registry && tag ? registry->create(tag, position, kind) : nullptr;
}
