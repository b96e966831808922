/*
 * Keeps borrowed block pointers in joining order, each mirrored by the block's own back pointer;
 * add, remove and the destructor change both sides and raise the shared revision counter.
 * Preparation walks the same array and sums the energy. A block sits in one list at a time, since
 * joining another makes it leave the first.
 */
#include "platform/blocks/SBBList.h"

#include "platform/blocks/BlockStatus.h"
#include "platform/blocks/SeqBuildBlock.h"
#include "platform/protocol/MrProt.h"
#include "platform/system/BlockTrace.h"

#include <algorithm>

unsigned long long SBBList::s_ullMembershipRevision = 0;

SBBList::~SBBList()
{
    ++s_ullMembershipRevision;
    // Without this, a block that outlives the list would call remove on a destroyed object from
    // its own destructor.
    for (std::size_t i = 0; i < m_lCount; ++i)
        m_apMembers[i]->m_pSBBList = nullptr;
}

bool SBBList::contains(const SeqBuildBlock* block) const
{
    return std::find(m_apMembers.begin(), m_apMembers.begin() + static_cast<std::ptrdiff_t>(m_lCount), block) !=
           m_apMembers.begin() + static_cast<std::ptrdiff_t>(m_lCount);
}

bool SBBList::add(SeqBuildBlock* block)
{
    if (!block)
        return false;
    if (contains(block))
        return true;
    // Checked before the block leaves its former list, so a refused block stays where it was.
    if (m_lCount == capacity) {
        m_NLSStatus = block_status::listFull;
        return false;
    }
    if (block->m_pSBBList)
        block->m_pSBBList->remove(block);
    m_apMembers[m_lCount++] = block;
    block->m_pSBBList = this;
    ++s_ullMembershipRevision;
    return true;
}

void SBBList::remove(SeqBuildBlock* block)
{
    const auto begin = m_apMembers.begin();
    const auto end = begin + static_cast<std::ptrdiff_t>(m_lCount);
    const auto it = std::find(begin, end, block);
    if (it == end)
        return;
    // Closing the gap keeps the joining order: removing B from A, B, C moves C to slot 1 and
    // clears slot 2.
    std::copy(it + 1, end, it);
    m_apMembers[--m_lCount] = nullptr;
    block->m_pSBBList = nullptr;
    ++s_ullMembershipRevision;
    if (m_pSBBLastPrep == block)
        m_pSBBLastPrep = nullptr;
}

bool SBBList::prepSBBAll(MrProt* prot, SeqLim* lim, SeqExpo* expo, double* energy_Ws)
{
    double energy = 0.0;
    m_NLSStatus = status::ok;
    const double measurements = prot ? static_cast<double>(prot->repetitions + 1) : 1.0;
    for (std::size_t i = 0; i < m_lCount; ++i) {
        SeqBuildBlock* block = m_apMembers[i];
        m_pSBBLastPrep = block;
        if (!block->prep(prot, lim, expo)) {
            m_NLSStatus = status::isFailure(block->getNLSStatus()) ? block->getNLSStatus() : status::general;
            blockTrace(traceInfo, "SBBList::prepSBBAll: preparing %s failed:_NLS_0x%lx", block->getIdent(),
                       static_cast<unsigned long>(m_NLSStatus));
            return false;
        }
        // Read after prep, since an unprepared block reports 0. With 2 Ws per request, 10 requests
        // and 4 repetitions a block adds 2 x 10 x 5 = 100 Ws.
        energy += block->getEnergyPerRequest() * static_cast<double>(block->getRequestsPerMeasurement()) * measurements;
    }
    if (energy_Ws)
        *energy_Ws = energy;
    return true;
}
