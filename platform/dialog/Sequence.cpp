#include "platform/dialog/Sequence.h"

#include "platform/protocol/SeqLim.h"
#include "platform/system/TracePath.h"

namespace {

// Sets the context word for one preparation and puts the previous one back, however the preparation ends. A limit
// search's trial keeps the building blocks quiet.
class ContextScope
{
public:
    ContextScope(SeqLim& limits, unsigned long context)
        : m_limits(limits), m_previous(limits.getSeqBuffContext().word()),
          m_silence((context & prep_context::binarySearch) != 0)
    {
        m_limits.setContext(static_cast<long>(context));
    }
    ~ContextScope() { m_limits.setContext(m_previous); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    SeqLim& m_limits;
    long m_previous;
    seqtrace::BlockTraceSilence m_silence;
};

} // namespace

Sequence::Sequence(SeqLim& limits, SeqExpo& expo, entry_points::Prep prepareEntry) : m_prepare(prepareEntry)
{
    m_buffer.limits = &limits;
    m_buffer.expo = &expo;
}

Status Sequence::prepare(MrProt* prot, unsigned long context)
{
    if (!m_prepare || !prot)
        return m_lastStatus = status::general;
    ContextScope scope(*m_buffer.limits, context);
    m_buffer.prot = prot;
    ++m_preparations;
    return m_lastStatus = m_prepare(prot, m_buffer.limits, m_buffer.expo);
}

int Sequence::prepareForBinarySearch(MrProt* prot)
{
    return status::isSuccess(prepare(prot, prep_context::binarySearch)) ? 1 : 0;
}
