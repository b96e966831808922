/*
 * Builds the sync events of each kind on one common constructor and plays them by inserting them
 * into the open block.
 */
#include "platform/events/Sync.h"

#include "platform/events/EventBlock.h"
#include "platform/events/Ident.h"

namespace {

// Indexed by the enum's value, so the order must follow SyncKind and a new kind needs its name
// here.
const char* const kindNames[] = {"sync", "oscillator", "wake-up", "halt"};

} // namespace

const char* syncKindName(SyncKind kind)
{
    return kindNames[static_cast<int>(kind)];
}

sSYNC::sSYNC(const char* ident, long duration) : sSYNC(SyncKind::Plain, ident, duration) {}

sSYNC::sSYNC(SyncKind kind, const char* ident, long duration) : m_lDuration(duration), m_eKind(kind)
{
    setIdent(ident);
}

void sSYNC::setIdent(const char* ident)
{
    copyIdent(m_acIdent, ident);
}

bool sSYNC::run(long t)
{
    // The sync event is the eighth argument; the nulls leave the other event slots empty.
    return status::isSuccess(fRTEI(t + m_lStartTime, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, this));
}

sSYNC_OSC::sSYNC_OSC(const char* ident, long duration) : sSYNC(SyncKind::Oscillator, ident, duration) {}

bool sSYNC_OSC::prep(long lChannel, long lDuration)
{
    // Both values are tested before either is stored, so a refusal cannot leave half a change.
    if (lChannel < 0 || lDuration < 0)
        return false;
    setChannelOfOscillator(lChannel);
    setDuration(lDuration);
    return true;
}

sSYNC_WAKEUP::sSYNC_WAKEUP(const char* ident, long duration) : sSYNC(SyncKind::WakeUp, ident, duration) {}

sSYNC_HALT::sSYNC_HALT(const char* ident, long duration, SEQ::PhysioSignal signal)
    : sSYNC(SyncKind::Halt, ident, duration)
{
    setSignal(signal);
}
