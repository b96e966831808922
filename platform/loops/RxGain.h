#pragma once
// The receiver's gain, set once per preparation.

#include "platform/system/Status.h"

class MrProt;
class SeqLim;

namespace rxgain {
constexpr long high = 1;
constexpr long low = 2;
// The gain the receiver was last set to (high before the first preparation).
long current();
} // namespace rxgain

// Sets the receiver's gain. Succeeds with 0x28140002; an unknown code fails with 0xEE14000D and changes nothing.
Status fSSLSetRxGain(long lGainCode, MrProt* pProt, SeqLim* pLim);
