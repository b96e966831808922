#pragma once
// The protocol editor's view of one protocol parameter: a link, found by its tag, through which the editor reads and
// writes the value, asks for the allowed values, the label, unit and tool tip, and hands a conflict to a solver. Every
// question goes to a handler, a plain function; a sequence replaces a handler by registering its own, which returns the
// one it replaced, so that the new handler can call it first. Registering null removes a handler. The stock handlers
// that bind the link to its protocol field are installed before the sequence's fSEQInit runs.
//
// An array parameter (te, tr, ti, bw, flow_comp, ...) is one link for all of its elements: "tr.0", "tr.3" and the
// element search for "tr" all find it, and the index argument of each handler names the element.

#include "platform/dialog/MrLimit.h"

#include <algorithm>
#include <string>
#include <vector>

class MrProt;
class SeqLim;
class SeqExpo;
class Sequence;
class ParameterRegistry;
struct ParameterBinding;

// Answers of a solve handler.
namespace solve_answer {
constexpr unsigned notSolved = 0;
constexpr unsigned solved = 129;
constexpr unsigned solvedByReplaced = 27; // the handler that was replaced solved it already
} // namespace solve_answer

// Text ids that label, unit and tool-tip handlers answer.
namespace text_id {
constexpr unsigned none = 0;
constexpr unsigned plain = 1;  // arg[0] is the text
constexpr unsigned format = 2; // arg[0] is the text or a format, arg[1..] its arguments
} // namespace text_id

enum class LinkKind
{
    Long,      // MrUILinkLimited<long>
    Double,    // MrUILinkLimited<double>
    Selection, // MrUILinkSelection<unsigned>: the values are option ids
    Switch,    // MrUILinkSelection<bool>
    Text       // MrUILinkString
};

class MrUILinkBase
{
public:
    MrUILinkBase(const MrUILinkBase&) = delete;
    MrUILinkBase& operator=(const MrUILinkBase&) = delete;
    virtual ~MrUILinkBase();

    virtual LinkKind kind() const = 0;
    const std::string& tag() const { return m_tag; } // the base tag: "te", "matrix", "seq_res5"
    bool isArray() const { return m_elements > 0; }
    long elements() const { return m_elements; } // number of elements of an array parameter, else 0
    long position() const { return m_position; } // the special-card entry of a created parameter, else -1
    // The index the editor passes for a plain parameter: 0, or the position of a created one.
    long defaultIndex() const { return m_position >= 0 ? m_position : 0; }

    MrProt& prot() const;
    SeqLim& seqLimits() const;
    Sequence& sequence() const;

    bool isAvailable(long index);
    // Available, with a setter, and with values to offer: limits (see offeredLimits) or options.
    virtual bool isEditable(long index) = 0;
    unsigned labelId(char* arg[], long index);
    unsigned unitId(char* arg[], long index);
    unsigned toolTipId(char* arg[], long index);

    // A memory holds the whole protocol as it was, so that recalling it also restores what depended on the value.
    // storeInMemory keeps the edited protocol (scratch may be null: it only serves as the caller's own protocol);
    // recallMemory writes the memory into the edited protocol, or the protocol given when the memory is null.
    void* storeInMemory(MrProt* scratch, long index);
    bool recallMemory(const void* memory, const MrProt* orig, long index);
    void clearMemory(void* memory);

    // Whether the edited protocol prepares as a trial of a binary search. memory and orig are the state the conflict
    // started from; they are not changed.
    bool tryProt(const void* memory, const MrProt* orig, long index);

    // Hands a conflict of this parameter to its solve handler; solve_answer::notSolved without one.
    virtual unsigned solve(char** message, const void* memory, const MrProt* orig, long index) = 0;

    // The editor's own access, in the link's unit, for any kind: numbers as they are, option ids, switches 0/1.
    virtual double numericValue(long index) = 0;
    virtual double setNumericValue(double value, long index) = 0;

    const ParameterBinding* binding() const { return m_binding; }
    ParameterRegistry& registry() const { return *m_registry; }

protected:
    MrUILinkBase(ParameterRegistry& registry, std::string tag, long elements, long position,
                 const ParameterBinding* binding);

    virtual bool callIsAvailable(long index) = 0;
    virtual unsigned callLabelId(char* arg[], long index) = 0;
    virtual unsigned callUnitId(char* arg[], long index) = 0;
    virtual unsigned callToolTipId(char* arg[], long index) = 0;

private:
    ParameterRegistry* m_registry;
    std::string m_tag;
    long m_elements;
    long m_position;
    const ParameterBinding* m_binding;
};

// One handler slot of a link. A registration returns the handler the slot held, so that the new handler can call it.
// When fSEQInit runs again on limits that stay loaded, the sequence registers the handlers of its first run once more:
// handed the chain they head as the one they replaced, they would call themselves. The slot therefore remembers what
// each handler replaced when it came first and, when a handler comes again, makes it current and returns that: a second
// run rebuilds the chains of the first. The slot's first handler, the stock one, calls no other; registering it again
// while another holds the slot puts it back and returns the one it displaces, as a registration does.
template <class F> class HandlerSlot
{
public:
    F get() const { return m_current; }
    F registerHandler(F handler)
    {
        const F held = m_current;
        m_current = handler;
        const auto earlier = std::find_if(m_registrations.begin(), m_registrations.end(),
                                          [handler](const Registration& r) { return r.handler == handler; });
        if (earlier == m_registrations.end()) {
            m_registrations.push_back({handler, held});
            return held;
        }
        const bool restoresStock = earlier == m_registrations.begin() && handler != held;
        return restoresStock ? held : earlier->replaced;
    }

private:
    struct Registration
    {
        F handler;
        F replaced;
    };
    F m_current = nullptr;
    std::vector<Registration> m_registrations;
};

// The handler slots every kind of link has, with the link's own type in their signatures.
template <class Link> class MrUILinkHandlers : public MrUILinkBase
{
public:
    using PFctIsAvailable = bool (*)(Link* link, long index);
    using PFctGetLabelId = unsigned (*)(Link* link, char* arg[], long index);
    using PFctGetUnitId = unsigned (*)(Link* link, char* arg[], long index);
    using PFctGetToolTipId = unsigned (*)(Link* link, char* arg[], long index);
    using PFctSolve = unsigned (*)(Link* link, char** message, const void* memory, const MrProt* orig, long index);

    PFctIsAvailable registerIsAvailableHandler(PFctIsAvailable handler) { return swap(m_isAvailable, handler); }
    PFctGetLabelId registerGetLabelIdHandler(PFctGetLabelId handler) { return swap(m_labelId, handler); }
    PFctGetUnitId registerGetUnitIdHandler(PFctGetUnitId handler) { return swap(m_unitId, handler); }
    PFctGetToolTipId registerGetToolTipIdHandler(PFctGetToolTipId handler) { return swap(m_toolTipId, handler); }
    PFctSolve registerSolveHandler(PFctSolve handler) { return swap(m_solve, handler); }

    unsigned solve(char** message, const void* memory, const MrProt* orig, long index) override
    {
        const PFctSolve handler = m_solve.get();
        return handler ? handler(self(), message, memory, orig, index) : solve_answer::notSolved;
    }

protected:
    using MrUILinkBase::MrUILinkBase;

    template <class F> static F swap(HandlerSlot<F>& slot, F handler) { return slot.registerHandler(handler); }
    Link* self() { return static_cast<Link*>(this); }

    bool callIsAvailable(long index) override
    {
        const PFctIsAvailable handler = m_isAvailable.get();
        return handler && handler(self(), index);
    }
    unsigned callLabelId(char* arg[], long index) override { return call(m_labelId.get(), arg, index); }
    unsigned callUnitId(char* arg[], long index) override { return call(m_unitId.get(), arg, index); }
    unsigned callToolTipId(char* arg[], long index) override { return call(m_toolTipId.get(), arg, index); }

private:
    template <class F> unsigned call(F handler, char* arg[], long index)
    {
        return handler ? handler(self(), arg, index) : text_id::none;
    }

    HandlerSlot<PFctIsAvailable> m_isAvailable;
    HandlerSlot<PFctGetLabelId> m_labelId;
    HandlerSlot<PFctGetUnitId> m_unitId;
    HandlerSlot<PFctGetToolTipId> m_toolTipId;
    HandlerSlot<PFctSolve> m_solve;
};

// A number within limits: long (counts, matrix sizes, ms windows) or double (times in ms, lengths in mm, Hz/pixel).
template <class T> class MrUILinkLimited : public MrUILinkHandlers<MrUILinkLimited<T>>
{
public:
    using value_type = T;
    using PFctGetValue = T (*)(MrUILinkLimited* link, long index);
    using PFctSetValue = T (*)(MrUILinkLimited* link, T value, long index);
    using PFctGetLimits = bool (*)(MrUILinkLimited* link, mrstd::vector<MrLimit<T>>& limits, unsigned long& searchMode,
                                   long index);

    PFctGetValue registerGetValueHandler(PFctGetValue handler) { return this->swap(m_getValue, handler); }
    PFctSetValue registerSetValueHandler(PFctSetValue handler) { return this->swap(m_setValue, handler); }
    PFctGetLimits registerGetLimitsHandler(PFctGetLimits handler) { return this->swap(m_getLimits, handler); }

    // The value of element index; 0 without a get-value handler.
    T value(long index) { return m_getValue.get() ? m_getValue.get()(this, index) : T{}; }
    // Writes through the set-value handler and answers the value set; without one nothing changes.
    T value(T newValue, long index)
    {
        return m_setValue.get() ? m_setValue.get()(this, newValue, index) : value(index);
    }
    bool hasGetLimitsHandler() const { return m_getLimits.get() != nullptr; }
    // Fills limits and the search mode; false (no limits) without a handler.
    bool getLimits(mrstd::vector<MrLimit<T>>& limits, unsigned long& searchMode, long index)
    {
        limits.clear();
        return m_getLimits.get() && m_getLimits.get()(this, limits, searchMode, index);
    }
    // The limits the editor works with: the get-limits handler's; when it gives none (answers false), the limits the
    // sequence declared, searched as the handler asked. A handler that answers true with no interval makes the
    // parameter read-only.
    bool offeredLimits(mrstd::vector<MrLimit<T>>& limits, unsigned long& searchMode, long index);

    bool isEditable(long index) override;
    LinkKind kind() const override;
    double numericValue(long index) override { return static_cast<double>(value(index)); }
    double setNumericValue(double newValue, long index) override;

    MrUILinkLimited(ParameterRegistry& registry, std::string tag, long elements, long position,
                    const ParameterBinding* binding);

private:
    HandlerSlot<PFctGetValue> m_getValue;
    HandlerSlot<PFctSetValue> m_setValue;
    HandlerSlot<PFctGetLimits> m_getLimits;
};

// A choice among options: option ids (unsigned) or a switch (bool).
template <class T> class MrUILinkSelection : public MrUILinkHandlers<MrUILinkSelection<T>>
{
public:
    using value_type = T;
    using PFctGetValue = T (*)(MrUILinkSelection* link, long index);
    using PFctSetValue = T (*)(MrUILinkSelection* link, T option, long index);
    using PFctGetOptions = bool (*)(MrUILinkSelection* link, mrstd::vector<T>& options, unsigned long& searchMode,
                                    long index);
    // Writes the option's text into arg[] and answers a text id.
    using PFctFormat = int (*)(MrUILinkSelection* link, T option, char* arg[], long index);

    PFctGetValue registerGetValueHandler(PFctGetValue handler) { return this->swap(m_getValue, handler); }
    PFctSetValue registerSetValueHandler(PFctSetValue handler) { return this->swap(m_setValue, handler); }
    PFctGetOptions registerGetOptionsHandler(PFctGetOptions handler) { return this->swap(m_getOptions, handler); }
    PFctFormat registerFormatHandler(PFctFormat handler) { return this->swap(m_format, handler); }

    T value(long index) { return m_getValue.get() ? m_getValue.get()(this, index) : T{}; }
    T value(T option, long index) { return m_setValue.get() ? m_setValue.get()(this, option, index) : value(index); }
    bool getOptions(mrstd::vector<T>& options, unsigned long& searchMode, long index)
    {
        options.clear();
        return m_getOptions.get() && m_getOptions.get()(this, options, searchMode, index);
    }
    int format(T option, char* arg[], long index)
    {
        return m_format.get() ? m_format.get()(this, option, arg, index) : 0;
    }

    bool isEditable(long index) override;
    LinkKind kind() const override;
    double numericValue(long index) override { return static_cast<double>(value(index)); }
    double setNumericValue(double newValue, long index) override;

    MrUILinkSelection(ParameterRegistry& registry, std::string tag, long elements, long position,
                      const ParameterBinding* binding);

private:
    HandlerSlot<PFctGetValue> m_getValue;
    HandlerSlot<PFctSetValue> m_setValue;
    HandlerSlot<PFctGetOptions> m_getOptions;
    HandlerSlot<PFctFormat> m_format;
};

// A text shown by the editor (the measurement time, ...); it carries a tool tip and a label, no value to edit.
class MrUILinkString : public MrUILinkHandlers<MrUILinkString>
{
public:
    using PFctGetValue = std::string (*)(MrUILinkString* link, long index);
    PFctGetValue registerGetValueHandler(PFctGetValue handler) { return swap(m_getValue, handler); }
    std::string value(long index) { return m_getValue.get() ? m_getValue.get()(this, index) : std::string(); }

    bool isEditable(long) override { return false; }
    LinkKind kind() const override { return LinkKind::Text; }
    double numericValue(long) override { return 0.0; }
    double setNumericValue(double, long) override { return 0.0; }

    MrUILinkString(ParameterRegistry& registry, std::string tag, long position, const ParameterBinding* binding);

private:
    HandlerSlot<PFctGetValue> m_getValue;
};

extern template class MrUILinkLimited<long>;
extern template class MrUILinkLimited<double>;
extern template class MrUILinkSelection<unsigned>;
extern template class MrUILinkSelection<bool>;

template <class Link> struct LinkKindOf;
template <> struct LinkKindOf<MrUILinkLimited<long>>
{
    static constexpr LinkKind value = LinkKind::Long;
};
template <> struct LinkKindOf<MrUILinkLimited<double>>
{
    static constexpr LinkKind value = LinkKind::Double;
};
template <> struct LinkKindOf<MrUILinkSelection<unsigned>>
{
    static constexpr LinkKind value = LinkKind::Selection;
};
template <> struct LinkKindOf<MrUILinkSelection<bool>>
{
    static constexpr LinkKind value = LinkKind::Switch;
};
template <> struct LinkKindOf<MrUILinkString>
{
    static constexpr LinkKind value = LinkKind::Text;
};

// The link as the kind asked for, or null when it is of another kind. The kind is compared rather than the dynamic
// type, so that a link made by one module is recognised by another.
template <class Link> Link* linkAs(MrUILinkBase* link)
{
    return link && link->kind() == LinkKindOf<Link>::value ? static_cast<Link*>(link) : nullptr;
}

// Link finders. A tag "te.2" finds the array link "te"; _searchElm finds an array link by its base tag. Each answers
// null when the parameter does not exist or is of another kind.
MrUILinkBase* fUILinkFind(SeqLim* limits, const char* tag);
MrUILinkBase* fUILinkFindElm(SeqLim* limits, const char* tag);
// Creates a sequence parameter that edits special-card entry position; null when the tag exists already.
MrUILinkBase* fUILinkCreate(SeqLim* limits, const char* tag, long position, LinkKind kind);

template <class Link> Link* _search(SeqLim* limits, const char* tag)
{
    return linkAs<Link>(fUILinkFind(limits, tag));
}
template <class Link> Link* _search(MrUILinkBase* from, const char* tag)
{
    return from ? _search<Link>(&from->seqLimits(), tag) : nullptr;
}
template <class Link> Link* _searchElm(SeqLim* limits, const char* tag)
{
    return linkAs<Link>(fUILinkFindElm(limits, tag));
}
template <class Link> Link* _searchElm(MrUILinkBase* from, const char* tag)
{
    return from ? _searchElm<Link>(&from->seqLimits(), tag) : nullptr;
}
template <class Link> Link* _create(SeqLim* limits, const char* tag, long position)
{
    return linkAs<Link>(fUILinkCreate(limits, tag, position, LinkKindOf<Link>::value));
}
