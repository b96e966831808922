#pragma once
// Synchronisation events: bits the real-time system sends out at a time in a block. The oscillator bit marks the start
// of a kernel on the scope; the wake-up bit wakes the sequence's thread (fRTWaitForWakeup); a halt stops the block at
// its time until the next trigger of its physiological signal.

#include "platform/protocol/SeqEnums.h"

enum class SyncKind
{
    Plain,
    Oscillator,
    WakeUp,
    Halt,
};
const char* syncKindName(SyncKind kind);

class sSYNC
{
public:
    static constexpr int identSize = 32; // 31 characters and the terminating zero

    explicit sSYNC(const char* ident = nullptr, long duration = 0);
    virtual ~sSYNC() = default;
    sSYNC(const sSYNC&) = default;
    sSYNC& operator=(const sSYNC&) = default;

    void setIdent(const char* ident);
    const char* getIdent() const { return m_acIdent; }
    void setDuration(long duration) { m_lDuration = duration; }
    long getDuration() const { return m_lDuration; }
    void setStartTime(long t) { m_lStartTime = t; }
    long getStartTime() const { return m_lStartTime; }
    SyncKind getKind() const { return m_eKind; }
    // The signal whose trigger a halt waits for.
    SEQ::PhysioSignal getSignal() const { return m_eSignal; }
    // The output channel of an oscillator bit; 0 for the other kinds.
    long getChannel() const { return m_lChannel; }

    // Plays the event into the open event block at t + its start time.
    bool run(long t = 0);

protected:
    sSYNC(SyncKind kind, const char* ident, long duration);
    void setSignalOfHalt(SEQ::PhysioSignal signal) { m_eSignal = signal; }
    void setChannelOfOscillator(long channel) { m_lChannel = channel; }

private:
    char m_acIdent[identSize] = {};
    long m_lDuration = 0;
    long m_lStartTime = 0;
    SyncKind m_eKind = SyncKind::Plain;
    SEQ::PhysioSignal m_eSignal = SEQ::SIGNAL_EKG;
    long m_lChannel = 0;
};

// The oscillator bit ("Osc0", 10 us on channel 0 by default). Each channel is an output of its own, so that a scope
// tells the kernel's marks apart.
class sSYNC_OSC : public sSYNC
{
public:
    static constexpr long defaultDuration_us = 10;
    explicit sSYNC_OSC(const char* ident = "Osc0", long duration = defaultDuration_us);
    // The channel and the duration of the bit; a negative one is refused and changes nothing.
    bool prep(long lChannel, long lDuration);
};

// The wake-up bit ("WakeUp", 30 us by default).
class sSYNC_WAKEUP : public sSYNC
{
public:
    static constexpr long defaultDuration_us = 30;
    explicit sSYNC_WAKEUP(const char* ident = "WakeUp", long duration = defaultDuration_us);
};

// A halt: the block stops at the halt's time until the next trigger of the signal (by default the ECG).
class sSYNC_HALT : public sSYNC
{
public:
    static constexpr long defaultDuration_us = 10;
    explicit sSYNC_HALT(const char* ident = "Halt", long duration = defaultDuration_us,
                        SEQ::PhysioSignal signal = SEQ::SIGNAL_EKG);
    void setSignal(SEQ::PhysioSignal signal) { setSignalOfHalt(signal); }
};
