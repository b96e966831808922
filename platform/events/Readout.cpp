/*
 * Plays a readout by inserting it into the open block; a failed insertion comes back as false.
 */
#include "platform/events/Readout.h"

#include "platform/events/EventBlock.h"
#include "platform/events/Ident.h"

#include <cmath>

sREADOUT::sREADOUT(const char* ident)
{
    setIdent(ident);
}

void sREADOUT::setIdent(const char* ident)
{
    copyIdent(m_acIdent, ident);
}

long sREADOUT::getRoundedDuration() const
{
    // 3 columns of 2500 ns sample for 7.5 us and occupy 8.
    return static_cast<long>(std::ceil(getDuration()));
}

bool sREADOUT::run(long t)
{
    return status::isSuccess(fRTEI(t + m_lStartTime, nullptr, nullptr, this));
}
