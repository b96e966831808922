/*
 * Builds a link for each entry of the parameter bindings, owns the links in the order they were
 * added and indexes them by tag. The constructor enters the registry in a process-wide map under
 * the address of its SeqLim, where of() finds it until the destructor takes it out. Tags are split
 * by parseTag, and the index holds them without an element number. Trials run on the protocol
 * passed in, which need not be the one set by edit().
 */
#include "platform/dialog/ParameterRegistry.h"

#include "platform/dialog/ParameterBinding.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

namespace {

// Each registry is found through the SeqLim it serves.
std::map<const SeqLim*, ParameterRegistry*>& registries()
{
    static std::map<const SeqLim*, ParameterRegistry*> byLimits;
    return byLimits;
}

// The protocol a link works on before the editor hands it one: a neutral protocol, so that nothing is undefined.
MrProt& neutralProtocol()
{
    static MrProt neutral;
    return neutral;
}

std::unique_ptr<MrUILinkBase> makeLink(ParameterRegistry& registry, const std::string& tag, LinkKind kind,
                                       long elements, long position, const ParameterBinding* binding)
{
    switch (kind) {
    case LinkKind::Long:
        return std::make_unique<MrUILinkLimited<long>>(registry, tag, elements, position, binding);
    case LinkKind::Double:
        return std::make_unique<MrUILinkLimited<double>>(registry, tag, elements, position, binding);
    case LinkKind::Selection:
        return std::make_unique<MrUILinkSelection<unsigned>>(registry, tag, elements, position, binding);
    case LinkKind::Switch:
        return std::make_unique<MrUILinkSelection<bool>>(registry, tag, elements, position, binding);
    case LinkKind::Text:
        return std::make_unique<MrUILinkString>(registry, tag, position, binding);
    }
    // Reached only by a kind without a case above. add() dereferences what it gets, so a new
    // LinkKind needs its case here first.
    return nullptr;
}

} // namespace

ParsedTag parseTag(const std::string& tag)
{
    ParsedTag parsed;
    // The last dot splits, so "sg.size.1" gives base "sg.size" and element 1.
    const std::size_t dot = tag.rfind('.');
    if (dot == std::string::npos) {
        parsed.base = tag;
        parsed.valid = !tag.empty();
        return parsed;
    }
    const std::string digits = tag.substr(dot + 1);
    // A name after the dot ("sg.size") is part of a plain tag; only digits select an element.
    if (!digits.empty() && std::isdigit(static_cast<unsigned char>(digits.front())) == 0) {
        parsed.base = tag;
        parsed.valid = dot > 0;
        return parsed;
    }
    parsed.base = tag.substr(0, dot);
    constexpr std::size_t maxElementDigits = 4;
    // "te." and "te.12345" are invalid; four digits at most also keep strtol within range. The
    // loop below refuses "te.1x", whose first digit let it get this far. The base stays filled in
    // on failure, so callers must check valid.
    parsed.valid = !parsed.base.empty() && !digits.empty() && digits.size() <= maxElementDigits;
    for (char c : digits)
        parsed.valid = parsed.valid && std::isdigit(static_cast<unsigned char>(c)) != 0;
    parsed.element = parsed.valid ? std::strtol(digits.c_str(), nullptr, 10) : -1;
    return parsed;
}

ParameterRegistry::ParameterRegistry(SeqLim& limits, SeqExpo& expo, entry_points::Prep prepare)
    : m_limits(limits), m_sequence(limits, expo, prepare)
{
    registries()[&limits] = this;
    installStockLinks();
}

ParameterRegistry::~ParameterRegistry()
{
    // A later registry for the same SeqLim replaces the map entry; erasing without the comparison
    // would make that newer one unfindable.
    auto found = registries().find(&m_limits);
    if (found != registries().end() && found->second == this)
        registries().erase(found);
}

ParameterRegistry* ParameterRegistry::of(const SeqLim* limits)
{
    auto found = registries().find(limits);
    return found == registries().end() ? nullptr : found->second;
}

void ParameterRegistry::installStockLinks()
{
    // Iterates by reference because each link is handed its binding's address.
    for (const ParameterBinding& binding : parameterBindings())
        installStockHandlers(*add(makeLink(*this, binding.tag, binding.kind, binding.elements, -1, &binding)));
}

// A tag's first link is the one found.
MrUILinkBase* ParameterRegistry::add(std::unique_ptr<MrUILinkBase> link)
{
    // The index points at the heap objects, so growth of the vector leaves its pointers valid.
    m_links.push_back(std::move(link));
    m_byTag.emplace(m_links.back()->tag(), m_links.back().get());
    return m_links.back().get();
}

MrUILinkBase* ParameterRegistry::find(const std::string& baseTag) const
{
    const auto found = m_byTag.find(baseTag);
    return found == m_byTag.end() ? nullptr : found->second;
}

MrUILinkBase* ParameterRegistry::create(const std::string& tag, long position, LinkKind kind)
{
    // Null for a tag already taken, malformed or naming an element: "te.2" is refused, while
    // "sg.size" can be created.
    if (find(tag) || !parseTag(tag).valid || parseTag(tag).element >= 0)
        return nullptr;
    return add(makeLink(*this, tag, kind, 0, position, nullptr));
}

MrProt& ParameterRegistry::prot() const
{
    return m_prot ? *m_prot : neutralProtocol();
}

bool ParameterRegistry::trial(MrProt& prot, TryProtFunction tryProt, long* alTEMin)
{
    // Cleared first because the fallback below never receives the array: its trials report 0
    // throughout.
    std::fill(alTEMin, alTEMin + maxContrastsInTrial, 0L);
    if (tryProt)
        return tryProt(&prot, &m_limits, &m_sequence.expo(), &m_sequence, alTEMin);
    return m_sequence.prepareForBinarySearch(&prot) != 0;
}
